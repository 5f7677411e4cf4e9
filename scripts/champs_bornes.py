#!/usr/bin/env python3
"""Every text field of the pages is bounded by the field kit
(ui::bornerChamp, src/platform/ui/champ_borne.h), from the one bounds table
(src/base/bornes_textes.cpp).

A field is made with `new QPlainTextEdit`, `new QTextEdit`, `new QLineEdit`,
a class of the file deriving from one of them, or the kit's one-line makers
(`ui::champSaisie`, `ui::ajouterChampEtiquete`, `DialogueSaisie::ajouterChamp`).
After it is made, and before the same name is given another field, it must be:
- given to ui::bornerChamp (a column of the bounds table when named by a
  literal: `bornerChamp(champ, "motif")`, or a bound of its own) or to
  ui::bornerChampDansCarte (a key of a column's map), or
- read-only (`champ->setReadOnly(true)`), or
- read by a ChampLu (`ui::lireChamp(champ, …)`: a number or an amount, which
  is not a free text), or
- marked on its line or the line before with a comment
  "sans borne : <why>" (a password, an e-mail, a code, a search box, a date,
  a text never stored).
A literal column that the bounds table does not know bounds nothing: it is
refused too.

  champs_bornes.py [racine]     (the checkout by default)
  champs_bornes.py --auto-test  plants unbounded fields and checks they are found
"""
import os
import re
import sys
import tempfile

CLASSES = ['QPlainTextEdit', 'QTextEdit', 'QLineEdit']
# The kit's makers of a one-line field.
FABRIQUES = r'(?:ui::)?champSaisie|(?:ui::)?ajouterChampEtiquete|(?:[\w.\]\[]+->)?ajouterChamp'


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


def colonnesBornees(racine):
    chemin = os.path.join(racine, 'src', 'base', 'bornes_textes.cpp')
    with open(chemin, encoding='utf-8') as f:
        return set(re.findall(r'BorneColonne\{\s*"(\w+)"', f.read()))


def nomDe(cible):
    """The field's name: the last member of an expression, its index left out."""
    nom = re.split(r'->|\.', cible)[-1]
    return re.sub(r'\[.*$', '', nom)


def fautes(chemin, colonnes):
    with open(chemin, encoding='utf-8') as f:
        texte = f.read()
    lignes = texte.split('\n')
    debuts = [0]
    for ligne in lignes:
        debuts.append(debuts[-1] + len(ligne) + 1)

    def numero(position):
        n = 0
        while debuts[n + 1] <= position:
            n += 1
        return n

    classes = list(CLASSES)
    for m in re.finditer(r'class\s+(\w+)\s*(?:final\s*)?:\s*public\s+(\w+)', texte):
        if m.group(2) in CLASSES:
            classes.append(m.group(1))
    faiseur = r'(?:new\s+(?:' + '|'.join(classes) + r')\s*[({]|(?:' + FABRIQUES + r')\s*\()'
    motif = re.compile(r'([\w.>\-\[\]]+)\s*=\s*' + faiseur)
    creations = [(m.start(), nomDe(m.group(1))) for m in motif.finditer(texte)]
    resultat = []
    for k, (position, nom) in enumerate(creations):
        i = numero(position)
        avant = lignes[i - 1] if i > 0 else ''
        if 'sans borne :' in lignes[i] or 'sans borne :' in avant:
            continue
        suivante = next((p for p, n in creations[k + 1:] if n == nom), len(texte))
        portee = texte[position:suivante]
        objet = r'(?:[\w.\]\[]+(?:->|\.))?' + re.escape(nom) + r'(?:\[[^\]]*\])?'
        borne = re.compile(r'bornerChamp(?:DansCarte)?\(\s*' + objet + r'\s*,')
        lecture = re.compile(r'\b' + objet + r'\s*->\s*setReadOnly\(\s*true\s*\)')
        lu = re.compile(r'lireChamp\(\s*' + objet + r'\s*,')
        if borne.search(portee) or lecture.search(portee) or lu.search(portee):
            continue
        resultat.append('%s:%d: champ de texte « %s » sans borne (ui::bornerChamp)' % (chemin, i + 1, nom))
    for m in re.finditer(r'bornerChamp\([^;]*?,\s*"(\w+)"\s*\)', texte):
        if m.group(1) not in colonnes:
            resultat.append('%s:%d: colonne « %s » absente de la table des bornes (base/bornes_textes)'
                            % (chemin, numero(m.start()) + 1, m.group(1)))
    return resultat


def verifier(racine):
    colonnes = colonnesBornees(racine)
    toutes = []
    for chemin in dossiers(racine):
        toutes += fautes(chemin, colonnes)
    return toutes


def auto_test():
    with tempfile.TemporaryDirectory() as t:
        ui = os.path.join(t, 'src', 'cash', 'ui')
        os.makedirs(ui)
        os.makedirs(os.path.join(t, 'src', 'base'))
        with open(os.path.join(t, 'src', 'base', 'bornes_textes.cpp'), 'w', encoding='utf-8') as f:
            f.write('constexpr std::array k = {\n    BorneColonne{"motif", 500},\n    BorneColonne{"note", 500},\n};\n')
        with open(os.path.join(ui, 'bon.cpp'), 'w', encoding='utf-8') as f:
            f.write('void a() {\n    auto *x = new QPlainTextEdit(d);\n    ui::bornerChamp(x, "motif");\n'
                    '    m_f.y = new QTextEdit(d);\n    ui::bornerChamp(m_f.y, "note");\n'
                    '    auto *z = new QPlainTextEdit(t, d);\n    z->setReadOnly(true);\n'
                    '    // sans borne : ouvert dans une autre application\n'
                    '    auto *w = new QPlainTextEdit(d);\n'
                    '    QLineEdit *m = d->ajouterChamp(QStringLiteral("Motif"));\n    ui::bornerChamp(m, "motif");\n'
                    '    QLineEdit *n =\n        d->ajouterChamp(QStringLiteral("Nom"));\n    ui::bornerChamp(n, 40);\n'
                    '    f.montant = ui::ajouterChampEtiquete(l, QStringLiteral("Montant"), d);\n'
                    '    ui::lireChamp(f.montant, lecture);\n'
                    '    f.voix[i] = ui::champSaisie(noms[i], d);\n    ui::lireChamp(f.voix[i], lecture);\n'
                    '    m_recherche = new QLineEdit(d); // sans borne : une recherche, jamais enregistrée\n}\n')
        with open(os.path.join(ui, 'mauvais.cpp'), 'w', encoding='utf-8') as f:
            f.write('class Q : public QPlainTextEdit {};\nvoid a() {\n    auto *x = new QPlainTextEdit(d);\n'
                    '    q = new Q(d);\n    ui::bornerChamp(autre, "motif");\n'
                    # 6: a one-line field of a dialog, unbounded: the bound
                    # at 8 is the next field's, made at 7 under its name
                    '    QLineEdit *c = d->ajouterChamp(QStringLiteral("Règle"));\n'
                    '    c = new QLineEdit(d);\n'
                    '    ui::bornerChamp(c, "note");\n'
                    # 9-10: a literal column the table does not know
                    '    auto *e = ui::champSaisie(QStringLiteral("Tâches"), d);\n'
                    '    ui::bornerChamp(e, "taches");\n}\n')
        trouvees = verifier(t)
        attendues = ['mauvais.cpp:3:', 'mauvais.cpp:4:', 'mauvais.cpp:6:', 'mauvais.cpp:10:']
        ok = len(trouvees) == len(attendues) and all(any(a in x for x in trouvees) for a in attendues)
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
