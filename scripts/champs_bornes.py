#!/usr/bin/env python3
"""Every several-line text field of the pages is bounded by the field kit
(ui::bornerChamp, src/platform/ui/champ_borne.h), from the one bounds table:
a field made with `new QPlainTextEdit`, `new QTextEdit`, or a class of the
file deriving from one of them, must in the same file be given to
ui::bornerChamp, or be read-only (`->setReadOnly(true)`), or carry on its
line or the line before a comment "sans borne : <why>" (a text that is never
stored, such as a message opened in another application). One-line fields
of a bounded column are bounded through the same call.

  champs_bornes.py [racine]     (the checkout by default)
  champs_bornes.py --auto-test  plants an unbounded field and checks it is found
"""
import os
import re
import sys
import tempfile

CLASSES = ['QPlainTextEdit', 'QTextEdit']


def dossiers(racine):
    src = os.path.join(racine, 'src')
    for d, _, fichiers in os.walk(src):
        rel = os.path.relpath(d, src).replace(os.sep, '/')
        if rel == 'pages' or rel == 'app' or rel.endswith('/ui') or rel == 'ui':
            if rel.startswith('platform/'):
                continue
            for f in sorted(fichiers):
                if f.endswith('.cpp'):
                    yield os.path.join(d, f)


def fautes(chemin):
    with open(chemin, encoding='utf-8') as f:
        texte = f.read()
    lignes = texte.split('\n')
    classes = list(CLASSES)
    for m in re.finditer(r'class\s+(\w+)\s*(?:final\s*)?:\s*public\s+(\w+)', texte):
        if m.group(2) in CLASSES:
            classes.append(m.group(1))
    motif = re.compile(r'([\w.>\-]+)\s*=\s*new\s+(' + '|'.join(classes) + r')\s*[({]')
    resultat = []
    for i, ligne in enumerate(lignes):
        m = motif.search(ligne)
        if not m:
            continue
        avant = lignes[i - 1] if i > 0 else ''
        if 'sans borne' in ligne or 'sans borne' in avant:
            continue
        nom = m.group(1).split('->')[-1].split('.')[-1]
        borne = re.compile(r'bornerChamp\(\s*(?:[\w.]+(?:->|\.))?' + re.escape(nom) + r'\s*,')
        lecture = re.compile(r'\b' + re.escape(nom) + r'\s*->\s*setReadOnly\(\s*true\s*\)')
        if borne.search(texte) or lecture.search(texte):
            continue
        resultat.append('%s:%d: champ de texte « %s » sans borne (ui::bornerChamp)' % (chemin, i + 1, nom))
    return resultat


def verifier(racine):
    toutes = []
    for chemin in dossiers(racine):
        toutes += fautes(chemin)
    return toutes


def auto_test():
    with tempfile.TemporaryDirectory() as t:
        ui = os.path.join(t, 'src', 'cash', 'ui')
        os.makedirs(ui)
        with open(os.path.join(ui, 'bon.cpp'), 'w', encoding='utf-8') as f:
            f.write('void a() {\n    auto *x = new QPlainTextEdit(d);\n    ui::bornerChamp(x, "motif");\n'
                    '    m_f.y = new QTextEdit(d);\n    ui::bornerChamp(m_f.y, "note");\n'
                    '    auto *z = new QPlainTextEdit(t, d);\n    z->setReadOnly(true);\n'
                    '    // sans borne : ouvert dans une autre application\n'
                    '    auto *w = new QPlainTextEdit(d);\n}\n')
        with open(os.path.join(ui, 'mauvais.cpp'), 'w', encoding='utf-8') as f:
            f.write('class Q : public QPlainTextEdit {};\nvoid a() {\n    auto *x = new QPlainTextEdit(d);\n'
                    '    q = new Q(d);\n    ui::bornerChamp(autre, "motif");\n}\n')
        trouvees = verifier(t)
        attendues = ['mauvais.cpp:3:', 'mauvais.cpp:4:']
        ok = len(trouvees) == 2 and all(any(a in x for x in trouvees) for a in attendues)
        if not ok:
            print('auto-test échoué :', trouvees)
            return 1
    print('champs_bornes : auto-test réussi')
    return 0


def main():
    if '--auto-test' in sys.argv:
        return auto_test()
    args = [a for a in sys.argv[1:] if not a.startswith('--')]
    racine = args[0] if args else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    toutes = verifier(racine)
    for f in toutes:
        print(f)
    if toutes:
        print('%d champ(s) de texte sans borne' % len(toutes))
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
