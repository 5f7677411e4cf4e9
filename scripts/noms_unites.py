#!/usr/bin/env python3
"""Sources compiled together in one unit: the test sources of a folder (see
tests/support/lanceur/registre.h), and batches of the engine's and of the
pages' sources (unity build). Two of them defining one name at file level
either fail to compile there or, worse, become overloads of each other: a
call may then pick the other file's helper without a word. This check
fails, naming both lines, when
- two test sources of one folder define one name at file level;
- two sources of the engine (src/, outside ui/ folders), or two of the
  pages (src/*/ui/), define one internal name (in an anonymous namespace,
  or static) at file level.
A source with a file-level "using namespace" (other than one of the
standard library's, "std::…") is compiled on its own (CMakeLists.txt), and not checked here.

  noms_unites.py [racine]   (the checkout by default)
  noms_unites.py --auto-test   plants clashes and checks they are found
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
        m = re.match(r'(?:u8|u|U|L)?R"([^(\s]*)\(', s[i:i + 40]) if c in 'uULR' else None
        if m and (i == 0 or not (s[i - 1].isalnum() or s[i - 1] == '_')):
            fin = ')' + m.group(1) + '"'
            j = s.find(fin, i + m.end())
            j = n if j < 0 else j + len(fin)
            out.append('""' + '\n' * s.count('\n', i, j))
            i = j
            continue
        # A quote after a letter or digit is a digit separator (1'000),
        # unless the letters are a literal's prefix (u'/', L'x').
        prefixe = c == "'" and re.search(r'(?<!\w)(?:u8|u|U|L)$', s[max(0, i - 3):i]) is not None
        if c == '"' or (c == "'" and (prefixe or not (i > 0 and s[i - 1].isalnum()))):
            j = i + 1
            while j < n and s[j] != c and s[j] != '\n':
                j += 2 if s[j] == '\\' else 1
            out.append('""')
            # An unclosed literal ends at its line, whose end still counts.
            i = j + 1 if j < n and s[j] == c else j
            continue
        out.append(c)
        i += 1
    return ''.join(out)


def sans_tetes(decl, motif, ouvrant, fermant):
    """decl without the groups at its head that motif opens (it ends on
    ouvrant), each up to its balanced fermant."""
    while True:
        m = re.match(motif, decl)
        if not m:
            return decl
        prof, j = 1, m.end()
        while j < len(decl) and prof:
            prof += {ouvrant: 1, fermant: -1}.get(decl[j], 0)
            j += 1
        decl = decl[j:]


def sans_macros(decl):
    # Macro uses without a semicolon (Q_DECLARE_METATYPE(X), QTEST_MAIN(X))
    # would otherwise join the next declaration.
    return sans_tetes(decl, r'\s*[A-Z][A-Z0-9_]*\s*\(', '(', ')')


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
    # The name before the first '(' or '=' or '{' outside brackets, with its
    # qualification (a member defined out of its class: "Page::afficher").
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
            m = re.search(r'((?:\w+\s*(?:<[^<>]*>)?\s*::\s*)*~?\w+)$', avant)
            return re.sub(r'\s+', '', m.group(1)) if m else None
    mots = MOT.findall(decl)
    return mots[-1] if mots else None


def est_prototype(decl):
    """A declaration ending with a parameter list ("int f(int a, char *b);"),
    rather than a variable built with arguments ("const QColor k(1, 2, 3);")."""
    d = decl.strip()
    if '=' in re.sub(r'\([^()]*\)', '', d) or not re.search(r'\)\s*(const\s*)?(noexcept\s*)?$', d):
        return False
    d = re.sub(r'\s*(const\s*)?(noexcept\s*)?$', '', d)
    # The last parenthesised group, at its top level.
    prof, debut = 0, None
    for j in range(len(d) - 1, -1, -1):
        if d[j] == ')':
            prof += 1
        elif d[j] == '(':
            prof -= 1
            if prof == 0:
                debut = j
                break
    if debut is None:
        return False
    contenu = d[debut + 1:-1].strip()
    if not contenu or contenu == 'void':
        return True
    elements, prof, courant = [], 0, ''
    for c in contenu:
        if c in '(<[':
            prof += 1
        elif c in ')>]':
            prof -= 1
        if c == ',' and prof == 0:
            elements.append(courant)
            courant = ''
        else:
            courant += c
    elements.append(courant)
    parametre = re.compile(r'\s*(const\s+)?[\w:]+(\s*<[^()]*>)?(\s+const)?[\s*&]+\w*\s*(\[\])?\s*(=.*)?$|\s*\w+\s*$')
    # A lone name is a type in a prototype and a variable in a definition;
    # as long as one element is plainly a parameter, it is a prototype.
    if all(re.match(r'\s*\w+\s*$', e) for e in elements):
        return all(re.match(r'\s*(int|char|bool|double|float|long|short|unsigned|[A-Z]\w*)\s*$', e) for e in elements)
    return all(parametre.match(e) and not re.match(r'\s*\d', e) for e in elements)


def noms_du_fichier(chemin):
    """(name, line, internal) for each name the file defines at file level;
    internal: in an anonymous namespace or static. Members defined out of
    their class ("Page::afficher") are left out: their class is the name."""
    s = sans_commentaires_ni_textes(open(chemin, encoding='utf-8').read())
    noms = []
    pile = []          # for each open brace: the namespace's name ('' when
                       # anonymous), or None for any other brace
    decl, ligne_decl = '', 1
    ligne = 1
    prof_paren = 0

    def noter(decl, ligne_decl):
        nom = nom_declare(decl)
        if not nom or '::' in nom:
            return
        chemin_ns = '::'.join(p for p in pile if p)
        interne = '' in pile or re.match(r'\s*(?:template\s*<[^{;]*?>\s*)?static\b', decl) is not None
        noms.append(((chemin_ns + '::' if chemin_ns else '') + nom, ligne_decl, interne))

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
                m = re.match(r'\s*(?:inline\s+)?namespace\b\s*([\w:]*)\s*$', decl)
                if m:
                    pile.append(m.group(1))
                else:
                    noter(decl, ligne_decl)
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
            # A prototype alone defines nothing; a variable does.
            if au_niveau_fichier and not re.match(r'\s*namespace\b', decl) and not est_prototype(decl):
                noter(decl, ligne_decl)
            decl = ''
            continue
        if au_niveau_fichier:
            if not decl.strip():
                ligne_decl = ligne
            decl += c
    return noms


USING_NAMESPACE = re.compile(r'^using namespace (?!std::)', re.M)


def conflits_de(groupe, internes_seulement):
    conflits = []
    vus = {}
    for src in groupe:
        for nom, ligne, interne in sorted(set(noms_du_fichier(src)), key=lambda x: x[1]):
            if internes_seulement and not interne:
                continue
            if nom in vus and vus[nom][0] != src:
                autre, l2 = vus[nom]
                conflits.append(f"{src}:{ligne}: « {nom} » est aussi défini dans {autre}:{l2}")
            else:
                vus.setdefault(nom, (src, ligne))
    return conflits


def sources(dossier, motif):
    for racine, _dirs, fichiers in sorted(os.walk(dossier)):
        for f in sorted(fichiers):
            if re.match(motif, f):
                yield racine, os.path.join(racine, f)


def verifier_tests(dossier_tests):
    par_dossier = {}
    for racine, chemin in sources(dossier_tests, r'tst_\w+\.cpp$'):
        # A source with its own main() is a program of its own.
        if not re.search(r'\bint main\(', open(chemin, encoding='utf-8').read()):
            par_dossier.setdefault(racine, []).append(chemin)
    conflits = []
    for _racine, groupe in sorted(par_dossier.items()):
        conflits += conflits_de(groupe, False)
    return conflits


def verifier_sources(dossier_src):
    moteur, pages = [], []
    for racine, chemin in sources(dossier_src, r'\w+\.cpp$'):
        relatif = os.path.relpath(chemin, dossier_src).replace(os.sep, '/')
        if relatif == 'app/main.cpp':
            continue   # the program, alone
        if USING_NAMESPACE.search(open(chemin, encoding='utf-8').read()):
            continue
        dans_pages = re.search(r'[/\\]ui$', racine) or re.match(r'(app|pages)/', relatif)
        (pages if dans_pages else moteur).append(chemin)
    return conflits_de(moteur, True) + conflits_de(pages, True)


def verifier(racine):
    """The clashes found, as lines of text."""
    return verifier_tests(os.path.join(racine, 'tests')) + verifier_sources(os.path.join(racine, 'src'))


def auto_test():
    with tempfile.TemporaryDirectory() as d:
        for sous in ('tests/x', 'src/a', 'src/b/ui'):
            os.makedirs(os.path.join(d, sous))

        def ecrire(chemin, texte):
            open(os.path.join(d, chemin), 'w').write(texte)
        ecrire('tests/x/tst_a.cpp', 'namespace {\nQString texte(QWidget *w, const QString &nom) { return {}; }\nconst char *kA = "a;{";\n}\nclass TestA : public QObject\n{\n    Q_OBJECT\n    void f() { int texte = 1; }\n};\nQTEST_MAIN(TestA)\n')
        ecrire('tests/x/tst_b.cpp', 'namespace {\n// texte(\nQString texte(QWidget *w, const char *nom) { return R"({)"; }\n}\nclass TestB : public QObject\n{\n};\n')
        # Internal names of the engine clash; public ones, members and
        # names of a file that uses a namespace do not.
        ecrire('src/a/un.cpp', 'namespace {\nint aide(int x) { return x; }\n}\nnamespace a {\nint publique() { return 1; }\n}\nvoid Page::afficher() {}\n')
        ecrire('src/a/deux.cpp', 'static int aide(long x)\n{\n    return 2;\n}\nnamespace a {\nint publique(int) { return 1; }\n}\nvoid Autre::afficher() {}\n')
        ecrire('src/a/trois.cpp', 'using namespace a;\nnamespace {\nint aide(char) { return 3; }\n}\n')
        ecrire('src/a/quatre.cpp', 'namespace {\nconst QColor kRouge(0x7A, 0x1F, 0x2B);\nint prototype(const QString &a, int b);\n}\n')
        ecrire('src/a/cinq.cpp', 'namespace {\nconst QColor kRouge(1, 2, 3);\nint prototype(const QString &a, int b);\n}\n')
        ecrire('src/b/ui/page.cpp', 'namespace {\nint aide(int x) { return x; }\n}\n')
        # Character literals with a prefix, one line after another.
        ecrire('src/a/six.cpp', "namespace {\nbool sep(QChar c) { return c == u'/' || c == u'-'; }\nint kSix = 1;\n}\n")
        ecrire('src/a/sept.cpp', 'namespace {\nint kSix = 2;\n}\n')
        c = verifier(d)
        attendus = [('tst_b.cpp:3', 'texte'), ('deux.cpp:1', 'aide'), ('quatre.cpp:2', 'kRouge'), ('six.cpp:3', 'kSix')]
        if len(c) != len(attendus) or not all(any(l in x and n in x for x in c) for l, n in attendus):
            print("noms_unites : les conflits plantés ne sont pas trouvés comme attendu :", c)
            return 1
    print("auto-test : les conflits plantés sont trouvés")
    return 0


def main():
    if '--auto-test' in sys.argv:
        return auto_test()
    args = [a for a in sys.argv[1:] if not a.startswith('--')]
    dossier = args[0] if args else os.path.join(os.path.dirname(__file__), '..')
    conflits = verifier(os.path.normpath(dossier))
    for c in conflits:
        print(c)
    if conflits:
        print(f"{len(conflits)} nom(s) défini(s) par deux sources compilées ensemble : renommez l'un d'eux.")
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
