#!/usr/bin/env python3
"""The test sources of a folder are compiled together as one unit (see
tests/support/lanceur/registre.h). Two of them defining one name at file
level (in the global or an anonymous namespace) either fail to compile
there or, worse, become overloads of each other: a call may then pick the
other file's helper without a word. This check fails when a name is
defined at file level by two test sources of one folder, and names both
lines.

  noms_tests.py [dossier_des_tests]   (tests/ by default)
  noms_tests.py --auto-test           plants a clash and checks it is found
"""
import os
import re
import sys
import tempfile

MOT = re.compile(r'[A-Za-z_]\w*')


def sans_commentaires_ni_textes(s):
    """The source with comments, string and character literals and
    preprocessor lines blanked (newlines kept, so lines still count)."""
    out = []
    i, n = 0, len(s)
    debut_ligne = True
    while i < n:
        c = s[i]
        if debut_ligne and c == '#':
            # A directive, with its continuation lines.
            while i < n and s[i] != '\n':
                if s[i] == '\\' and i + 1 < n and s[i + 1] == '\n':
                    out.append('\n')
                    i += 2
                    continue
                i += 1
            continue
        if c == '\n':
            out.append(c)
            debut_ligne = True
            i += 1
            continue
        if c in ' \t' and debut_ligne:
            out.append(c)
            i += 1
            continue
        debut_ligne = False
        if s.startswith('//', i):
            while i < n and s[i] != '\n':
                i += 1
            continue
        if s.startswith('/*', i):
            j = s.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append('\n' * s.count('\n', i, j))
            i = j
            continue
        m = re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', s[i:i + 40])
        if m and (i == 0 or not (s[i - 1].isalnum() or s[i - 1] == '_')):
            fin = ')' + m.group(1) + '"'
            j = s.find(fin, i + m.end())
            j = n if j < 0 else j + len(fin)
            out.append('""' + '\n' * s.count('\n', i, j))
            i = j
            continue
        if c == '"' or (c == "'" and not (i > 0 and s[i - 1].isalnum())):
            j = i + 1
            while j < n and s[j] != c and s[j] != '\n':
                j += 2 if s[j] == '\\' else 1
            out.append('""')
            i = j + 1
            continue
        out.append(c)
        i += 1
    return ''.join(out)


def sans_macros(decl):
    # Macro uses without a semicolon (Q_DECLARE_METATYPE(X), QTEST_MAIN(X))
    # would otherwise join the next declaration.
    while True:
        m = re.match(r'\s*[A-Z][A-Z0-9_]*\s*\(', decl)
        if not m:
            return decl
        prof, j = 1, m.end()
        while j < len(decl) and prof:
            prof += {'(': 1, ')': -1}.get(decl[j], 0)
            j += 1
        decl = decl[j:]


def nom_declare(decl):
    """The name a file-level declaration or definition header defines."""
    decl = sans_macros(decl)
    decl = re.sub(r'^\s*template\s*<[^{;]*?>\s*', '', decl)
    decl = re.sub(r'\[\[[^\]]*\]\]', '', decl)
    if not decl.strip() or re.match(r'\s*(extern|friend)\b', decl):
        return None
    m = re.match(r'\s*using\s+(\w+)\s*=', decl)
    if m:
        return m.group(1)
    if re.match(r'\s*using\b', decl):
        return None
    m = re.match(r'\s*(?:struct|class|union|enum(?:\s+class|\s+struct)?)\s+(?:\w+\s+)*?(\w+)\s*(?::[^:]|$|\{)', decl + ' ')
    if m and '(' not in decl.split(m.group(1))[0]:
        return m.group(1)
    # The identifier before the first '(' or '=' or '{' outside brackets.
    prof = 0
    for j, c in enumerate(decl):
        if c in '<[':
            prof += 1
        elif c in '>]':
            prof = max(0, prof - 1)
        elif prof == 0 and c in '(={':
            avant = decl[:j].rstrip()
            if re.search(r'operator\W*$', avant):
                return None
            mots = MOT.findall(avant)
            return mots[-1] if mots else None
    mots = MOT.findall(decl)
    return mots[-1] if mots else None


def noms_du_fichier(chemin):
    """(name, line) for each name the file defines at file level."""
    s = sans_commentaires_ni_textes(open(chemin, encoding='utf-8').read())
    noms = []
    pile = []          # for each open brace: the namespace's name, or None
    decl, ligne_decl = '', 1
    ligne = 1
    prof_paren = 0
    for c in s:
        if c == '\n':
            ligne += 1
        au_niveau_fichier = all(p is not None for p in pile)
        if c == '(':
            prof_paren += 1
        elif c == ')':
            prof_paren = max(0, prof_paren - 1)
        if c == '{' and prof_paren == 0:
            if au_niveau_fichier:
                m = re.match(r'\s*(?:inline\s+)?namespace\b\s*([\w:]*)', decl)
                if m:
                    pile.append(m.group(1))
                else:
                    nom = nom_declare(decl)
                    if nom:
                        noms.append(('::'.join(p for p in pile if p) + ('::' if any(pile) else '') + nom, ligne_decl))
                    pile.append(None)
            else:
                pile.append(None)
            decl = ''
            continue
        if c == '}' and prof_paren == 0:
            if pile:
                pile.pop()
            decl = ''
            continue
        if c == ';' and prof_paren == 0:
            if au_niveau_fichier:
                nom = nom_declare(decl)
                # A declaration alone (a function's prototype) defines nothing.
                if nom and not re.search(r'\)\s*(const\s*)?$', decl.strip()) or (nom and '=' in decl):
                    noms.append(('::'.join(p for p in pile if p) + ('::' if any(pile) else '') + nom, ligne_decl))
            decl = ''
            continue
        if au_niveau_fichier:
            if not decl.strip():
                ligne_decl = ligne
            decl += c
    return noms


def verifier(dossier_tests):
    """The clashes found, as lines of text."""
    par_dossier = {}
    for racine, _dirs, fichiers in os.walk(dossier_tests):
        for f in sorted(fichiers):
            chemin = os.path.join(racine, f)
            # A source with its own main() is a program of its own.
            if re.match(r'tst_\w+\.cpp$', f) and not re.search(r'\bint main\(', open(chemin, encoding='utf-8').read()):
                par_dossier.setdefault(racine, []).append(os.path.join(racine, f))
    conflits = []
    for racine, sources in sorted(par_dossier.items()):
        vus = {}
        for src in sources:
            for nom, ligne in sorted(set(noms_du_fichier(src)), key=lambda x: x[1]):
                if nom in vus and vus[nom][0] != src:
                    autre, l2 = vus[nom]
                    conflits.append(f"{src}:{ligne}: « {nom} » est aussi défini dans {autre}:{l2}")
                else:
                    vus.setdefault(nom, (src, ligne))
    return conflits


def auto_test():
    with tempfile.TemporaryDirectory() as d:
        os.makedirs(os.path.join(d, 'x'))
        a = 'namespace {\nQString texte(QWidget *w, const QString &nom) { return {}; }\nconst char *kA = "a;{";\n}\nclass TestA : public QObject\n{\n    Q_OBJECT\n    void f() { int texte = 1; }\n};\nQTEST_MAIN(TestA)\n'
        b = 'namespace {\n// texte(\nQString texte(QWidget *w, const char *nom) { return R"({)"; }\n}\nclass TestB : public QObject\n{\n};\n'
        open(os.path.join(d, 'x', 'tst_a.cpp'), 'w').write(a)
        open(os.path.join(d, 'x', 'tst_b.cpp'), 'w').write(b)
        c = verifier(d)
        if len(c) != 1 or 'texte' not in c[0] or 'tst_b.cpp:3' not in c[0]:
            print('noms_tests : le conflit planté n\'est pas trouvé comme attendu :', c)
            return 1
    return 0


def main():
    if '--auto-test' in sys.argv:
        return auto_test()
    args = [a for a in sys.argv[1:] if not a.startswith('--')]
    dossier = args[0] if args else os.path.join(os.path.dirname(__file__), '..', 'tests')
    conflits = verifier(os.path.normpath(dossier))
    for c in conflits:
        print(c)
    if conflits:
        print(f"{len(conflits)} nom(s) défini(s) par deux sources de tests d'un même dossier : renommez l'un d'eux.")
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
