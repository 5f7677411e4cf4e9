#!/usr/bin/env python3
"""Three rules of the pages (src/pages/ and every src/<folder>/ui/), which a
newcomer keeps only when a check names what breaks them:
- no function is longer than 80 lines, from the line of its name to its
  closing brace (a long one is split by what each part does: one function
  per card or per step);
- no file includes "platform/db.h": a page never builds a request, it calls
  the named reads and writes of its subsystem;
- no typed text is read with a silent default, in the pages nor in the
  subsystems' models that decide for them (every folder above engine/):
  a reading of a typed number (lireNombre, lireDecimal, Montant::lire)
  followed by .value_or(…) turns "abc" or "5OOO" into 0 without a word.
  Such a field reads through Montant::lireChamp or nombres::lireChamp,
  which say what is wrong. A stored value read from a row (the argument
  reads it through json::) is not typed text and passes;
- no typed text is parsed a second time beside that one reading, where a
  form would check one value and save another ("1 000" accepted, 0 saved):
  a field's text() parsed with toInt, toLongLong, toDouble… (QLocale's
  included); lireNombre, lireDecimal or Montant::lire of a field's text();
  a helper that takes a text (const QString &) and parses it with toInt,
  toLongLong, toDouble… itself, such as one reading a count with a default
  in place of what does not read. The form keeps the value its check read.
Prints each offender with its file and line, and exits 1.

  python3 scripts/regles_pages.py [src-dir]
  python3 scripts/regles_pages.py --auto-test   (plants each fault and near-misses)

Function bodies are found by scanning the C++ with comments, strings,
character literals, raw strings and preprocessor lines blanked: a body is a
"{" after a ")" (with const, override, noexcept, a trailing return type or
a constructor's initialiser list between them) at namespace or class scope;
lambdas and every other brace inside a body stay part of that body.
"""
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from noms_unites import sans_commentaires_ni_textes, sans_macros, sans_tetes  # noqa: E402

LONGUEUR_MAX = 80
DB = re.compile(r'^\s*#\s*include\s*[<"]platform/db\.h[">]')
# The readings of a typed number that give nothing for a text they cannot
# read: a default put in place of that nothing hides the refusal.
LECTURE = re.compile(r'\b(?:lireNombre|lireDecimal|Montant\s*::\s*lire)\s*\(')
# Qt's own parsing of a text into a number.
CONVERSION = r'\.\s*to(?:U?Int|U?Long|U?LongLong|U?Short|Double|Float)\s*\('
# A field's text, trimmed or not, parsed by Qt.
TEXTE_CONVERTI = re.compile(r'\btext\s*\(\s*\)(?:\s*\.\s*(?:trimmed|simplified)\s*\(\s*\))*\s*' + CONVERSION)
# A reading (or QLocale's) given a field's text directly.
LECTURE_DU_CHAMP = re.compile(r'\b(?:lireNombre|lireDecimal|Montant\s*::\s*lire|to(?:Int|LongLong|Double|Float))\s*\(')
# A function or a lambda taking a text: its head up to the body's brace.
TETE_TEXTE = re.compile(r'\(([^()]*\bQString\s*&\s*\w+[^()]*)\)[\w\s&:<>,*]*?(?:->[^;{}()]*)?\{')
# The folders that hold the readings themselves and the stored values'
# arithmetic, below every typed field.
DOSSIERS_BAS = ('base', 'platform', 'core', 'engine')

QUALIFICATIFS = r'(?:\s|const\b|volatile\b|override\b|final\b|mutable\b|constexpr\b|&&?|noexcept\b(?:\s*\([^()]*\))?)*'
# What may follow the parameter list up to the body: qualifiers, then a
# trailing return type.
FIN_FONCTION = re.compile(QUALIFICATIFS + r'(?:->[^;{}]*)?$')
# A constructor's parameter list followed by its initialiser list.
LISTE_INIT = re.compile(r'\)' + QUALIFICATIFS + r':(?!:)')
ACCES = re.compile(r'^\s*(?:(?:public|protected|private)\s*(?:slots|Q_SLOTS)?|signals|Q_SIGNALS)\s*:(?!:)\s*')
ATTRIBUT = re.compile(r'^\s*\[\[[^\]]*\]\]')


def nettoyer(decl):
    """A declaration's head as it reads: macros ahead of it, access
    specifiers, attributes and template heads left out."""
    while True:
        avant = decl
        decl = sans_macros(decl)
        decl = ACCES.sub('', decl)
        decl = re.sub(r'^\s*Q_OBJECT\b|^\s*Q_GADGET\b', '', decl)
        decl = sans_tetes(ATTRIBUT.sub('', decl), r'\s*template\s*<', '<', '>')
        if decl == avant:
            return decl


def niveau_zero(decl):
    """decl with what stands inside parentheses blanked (same length)."""
    out, prof = [], 0
    for c in decl:
        if c == '(':
            prof += 1
            out.append(c if prof == 1 else ' ')
        elif c == ')':
            prof = max(0, prof - 1)
            out.append(c if prof == 0 else ' ')
        else:
            out.append(' ' if prof else c)
    return ''.join(out)


def est_affectation(plat):
    """Whether a declaration's top level holds an "=" that initialises a
    variable (a lambda, a list), rather than an operator's name."""
    for m in re.finditer(r'=', plat):
        j = m.start()
        if plat[j + 1:j + 2] == '=' or plat[j - 1:j] in ('=', '!', '<', '>'):
            continue
        if re.search(r'operator\s*[-+*/%^&|<>!=]*$', plat[:j + 1].rstrip('=')):
            continue
        return True
    return False


def est_fonction(decl):
    plat = niveau_zero(decl)
    if '(' not in plat or est_affectation(plat):
        return False
    fin = plat.rstrip()
    if LISTE_INIT.search(plat):
        return fin.endswith((')', '}'))
    return FIN_FONCTION.match(plat[plat.rfind(')') + 1:]) is not None


def fonctions(source):
    """(name, first line, last line) of each function body of a C++ source:
    from the line of its parameter list's "(" to its closing brace."""
    s = sans_commentaires_ni_textes(source)
    trouvees = []
    pile = []  # per open brace: 'ns', 'classe', 'fonction', 'init', 'autre' or 'dedans'
    debuts = []  # for each 'fonction': (name, first line)
    decl, debut_decl = '', 0
    ligne = 1
    prof_paren = 0
    interieur = 0  # braces open inside a body or an initialiser
    for i, c in enumerate(s):
        if c == '\n':
            ligne += 1
        if interieur:
            if c == '{':
                interieur += 1
                pile.append('dedans')
            elif c == '}':
                interieur -= 1
                sorte = pile.pop()
                if interieur == 0:
                    if sorte == 'fonction':
                        nom, premiere = debuts.pop()
                        trouvees.append((nom, premiere, ligne))
                        decl = ''
                    else:
                        decl += '{}'  # an initialiser: the declaration goes on
            continue
        if c == '(':
            prof_paren += 1
        elif c == ')':
            prof_paren = max(0, prof_paren - 1)
        if c == '{':
            d = nettoyer(decl)
            if prof_paren:
                sorte = 'init'  # a brace inside a parameter list: a default value
            elif re.match(r'\s*(?:inline\s+)?namespace\b', d) or re.match(r'\s*extern\s*""\s*$', d):
                sorte = 'ns'
            elif est_fonction(d):
                sorte = 'fonction'
            elif re.match(r'\s*(?:class|struct|union|enum)\b', d):
                sorte = 'classe'
            else:
                # An initialiser (a table, a member's in a constructor's
                # list): the declaration goes on after it.
                sorte = 'autre'
            pile.append(sorte)
            if sorte in ('ns', 'classe'):
                decl = ''
            else:
                if sorte == 'fonction':
                    plat = niveau_zero(d)
                    p = plat.find('(')
                    nom = re.search(r'([\w:~]+(?:\s*operator\s*\S+)?)\s*$', d[:p])
                    ouverture = debut_decl + (len(decl) - len(d)) + p
                    debuts.append((nom.group(1) if nom else '?', ligne - s.count('\n', ouverture, i)))
                interieur = 1
            continue
        if c == '}':
            if pile:
                pile.pop()
            decl = ''
            continue
        if c == ';' and not prof_paren:
            decl = ''
            continue
        if not decl:
            debut_decl = i
        decl += c
    return trouvees


def fichiers_des_pages(src):
    for racine, dossiers, noms in os.walk(src):
        dossiers.sort()
        rel = os.path.relpath(racine, src).replace(os.sep, '/')
        parties = rel.split('/')
        if not (parties[0] == 'pages' or (len(parties) >= 2 and parties[1] == 'ui')):
            continue
        for nom in sorted(noms):
            if nom.endswith(('.h', '.cpp')):
                yield os.path.join(racine, nom), f"{rel}/{nom}"


def fichiers_lisant_une_saisie(src):
    for racine, dossiers, noms in os.walk(src):
        dossiers.sort()
        rel = os.path.relpath(racine, src).replace(os.sep, '/')
        if rel.split('/')[0] in DOSSIERS_BAS or rel == '.':
            continue
        for nom in sorted(noms):
            if nom.endswith(('.h', '.cpp')):
                yield os.path.join(racine, nom), f"{rel}/{nom}"


def fin_parenthese(s, i, ouvre='(', ferme=')'):
    """The index just after the ")" (or ferme) closing the "(" (or ouvre)
    at s[i - 1]."""
    prof = 1
    while i < len(s) and prof:
        if s[i] == ouvre:
            prof += 1
        elif s[i] == ferme:
            prof -= 1
        i += 1
    return i


def defauts_silencieux(texte):
    """(line, reading) of each reading of a typed number given a default."""
    s = sans_commentaires_ni_textes(texte)
    trouves = []
    for m in LECTURE.finditer(s):
        fin = fin_parenthese(s, m.end())
        argument = s[m.end():fin - 1].strip()
        if 'json::' in argument:
            continue
        if re.match(r'\s*\.\s*value_or\s*\(', s[fin:]):
            trouves.append((s.count('\n', 0, m.start()) + 1, re.sub(r'\s+', '', m.group(0)).rstrip('(')))
    return trouves


def secondes_lectures(texte):
    """(line, what) of each typed text parsed beside the one reading."""
    s = sans_commentaires_ni_textes(texte)
    trouves = []

    def ligne(i):
        return s.count('\n', 0, i) + 1

    for m in TEXTE_CONVERTI.finditer(s):
        trouves.append((ligne(m.start()), "a field's text() parsed with " + re.sub(r'[\s.(]', '', m.group(0)[
            m.group(0).rfind('.'):])))
    for m in LECTURE_DU_CHAMP.finditer(s):
        fin = fin_parenthese(s, m.end())
        argument = s[m.end():fin - 1]
        # Given a default, it is named as a silent default already.
        if re.match(r'\s*\.\s*value_or\s*\(', s[fin:]):
            continue
        if re.search(r'\btext\s*\(\s*\)', argument) and 'json::' not in argument:
            trouves.append((ligne(m.start()), re.sub(r'\s+', '', m.group(0)).rstrip('(') + " of a field's text()"))
    # A helper parsing a text it is given, directly or through a copy.
    for m in TETE_TEXTE.finditer(s):
        noms = set(re.findall(r'\bQString\s*&\s*(\w+)', m.group(1)))
        corps = s[m.end():fin_parenthese(s, m.end(), '{', '}')]
        for c in re.finditer(r'\b(?:QString|auto)\s+(\w+)\s*=\s*(\w+)\b', corps):
            if c.group(2) in noms:
                noms.add(c.group(1))
        for nom in sorted(noms):
            conversion = re.search(r'\b' + nom + r'(?:\s*\.\s*(?:trimmed|simplified)\s*\(\s*\))*\s*' + CONVERSION,
                                   corps)
            if conversion:
                debut = m.end() + conversion.start()
                trouves.append((ligne(debut), f"a text parsed with {conversion.group(0).split('.')[-1].strip(' (')} "
                                              f"in a helper"))
    return sorted(set(trouves))


def verifier(src):
    fautes = []
    for chemin, rel in fichiers_lisant_une_saisie(src):
        with open(chemin, encoding='utf-8', errors='replace') as f:
            texte = f.read()
        for no, lecture in defauts_silencieux(texte):
            fautes.append(f"src/{rel}:{no}: {lecture}(…).value_or(…) reads a typed text with a silent default "
                          f"(read it through Montant::lireChamp or nombres::lireChamp, which say what is wrong)")
        for no, quoi in secondes_lectures(texte):
            fautes.append(f"src/{rel}:{no}: {quoi}: a second reading beside the one its check made (save the "
                          f"value Montant::lireChamp or nombres::lireChamp read)")
    for chemin, rel in fichiers_des_pages(src):
        with open(chemin, encoding='utf-8', errors='replace') as f:
            texte = f.read()
        for no, ligne in enumerate(texte.split('\n'), 1):
            if DB.match(ligne):
                fautes.append(f"src/{rel}:{no}: includes platform/db.h (a page calls its subsystem's named reads "
                              f"and writes, never the backend client)")
        for nom, premiere, derniere in fonctions(texte):
            n = derniere - premiere + 1
            if n > LONGUEUR_MAX:
                fautes.append(f"src/{rel}:{premiere}: {nom} has {n} lines (at most {LONGUEUR_MAX}: split it by what "
                              f"each part does)")
    return fautes


def corps(n):
    """A body of n lines from its head's line to its closing brace."""
    return '\n'.join(['{'] + [f'    x += {i};' for i in range(n - 3)] + ['}'])


LONGUE = 'int longue(int x,\n    int y) const\n' + corps(80) + '\n'
# Planted faults: (what, {path: text}, the "file:line" expected named).
PLANTEES = [
    ("a function of 81 lines", {"cash/ui/a.cpp": "namespace {\n" + LONGUE + "}\n"}, "cash/ui/a.cpp:2"),
    ("a member defined out of its class",
     {"pages/b.cpp": "#include \"pages/b.h\"\n\nQCoro::Task<std::optional<int>> B::faire(int a)\n"
      + corps(82) + "\n"}, "pages/b.cpp:3"),
    ("a long constructor with an initialiser list",
     {"meetings/ui/c.cpp": "C::C(Json org, QWidget *parent)\n    : Base(std::move(org), parent), m_a{1, 2},\n"
      "      m_b(QStringLiteral(\"{\"))\n" + corps(80) + "\n"}, "meetings/ui/c.cpp:1"),
    ("a long function inline in a class",
     {"donors/ui/d.h": "#pragma once\nclass D : public QWidget\n{\n    Q_OBJECT\npublic:\n    D() = default;\n"
      "    void f() override\n" + corps(81) + "\n};\n"}, "donors/ui/d.h:7"),
    ("a long comparison operator",
     {"cash/ui/f.cpp": "bool operator==(const A &a, const A &b)\n" + corps(81) + "\n"}, "cash/ui/f.cpp:1"),
    ("the backend client in a page", {"settings/ui/e.cpp": "#include \"pages/x.h\"\n#include \"platform/db.h\"\n"},
     "settings/ui/e.cpp:2"),
    ("a typed number read with a silent default in a page",
     {"tontines/ui/g.cpp": "void G::f()\n{\n    const double v =\n        credits::lireNombre(m_champ->text().trimmed())\n"
      "            .value_or(0);\n}\n"}, "tontines/ui/g.cpp:4"),
    ("a typed amount read with a silent default in a model",
     {"cash/h.cpp": "double lu(const QString &t)\n{\n    return nombres::lireDecimal(t).value_or(0.0);\n}\n"},
     "cash/h.cpp:3"),
    ("a field's text parsed again in a page, after its check",
     {"credits/ui/k.cpp": "void K::enregistrer()\n{\n    if (!ui::ChampLu::verifier(m_lus).isEmpty())\n"
      "        return;\n    m_cfg[\"cycle_mois\"] = m_cycle->text()\n        .trimmed().toInt();\n}\n"},
     "credits/ui/k.cpp:5"),
    ("a field's text read by QLocale in a page",
     {"meetings/ui/l.cpp": "double L::taux() const\n{\n    return QLocale().toDouble(m_taux->text());\n}\n"},
     "meetings/ui/l.cpp:3"),
    ("a field's text read a second time through lireNombre in a page",
     {"cash/ui/m.cpp": "void M::f()\n{\n    const auto v = credits::lireNombre(m_montant->text());\n}\n"},
     "cash/ui/m.cpp:3"),
    ("a count read from a typed text with a default in a model",
     {"organisations/n.cpp": "namespace x {\nqint64 entier(const QString &texte, qint64 defaut)\n{\n"
      "    const QString t = texte.trimmed();\n    bool ok = false;\n    const qint64 v = t.toLongLong(&ok);\n"
      "    return ok ? v : defaut;\n}\n}\n"}, "organisations/n.cpp:6"),
]
# Near-misses that must pass: an 80-line function (with a long lambda and
# braces in strings and characters inside), a long comment block, a long
# table and a long class, the engine's own long functions and includes.
PASSANTES = {
    "cash/ui/ok.cpp": ("namespace {\nconst QStringList kTable = {\n" + "    QStringLiteral(\"x\"),\n" * 90 + "};\n"
                       "/*\n" + " * { ) {\n" * 90 + " */\n"
                       "void f(int x)\n{\n    auto l = [x]() {\n" + "        g(\"{\", '{', R\"(})\");\n" * 71
                       + "    };\n    l();\n" + "    // }\n" * 3 + "}\n}\n"),
    "pages/ok.h": ("class Ok\n{\npublic:\n" + "".join(
        f"    int m{i} = 0;\n" for i in range(90)) + "    Ok() : m0{1} {}\n};\n"),
    "meetings/ui/ok.cpp": "const auto kTri = [](int a, int b) {\n" + "    a += b;\n" * 90 + "};\n",
    "cash/long.cpp": LONGUE + '#include "platform/db.h"\n',
    # A stored value read from its row, a reading whose refusal is said,
    # and the words in a comment or a string.
    "donors/lu.cpp": ("double stocke(const Json &v)\n{\n    return credits::lireDecimal(json::enTexte(v)).value_or(0);\n}\n"
                      "QString r(const QString &t)\n{\n    // lireNombre(t).value_or(0) would hide \"abc\"\n"
                      "    const auto c = nombres::lireChamp(t, {});\n    return c.refus.isEmpty() ? QString() : "
                      "QStringLiteral(\"lireNombre(x).value_or(0)\");\n}\n"),
    "engine/regles.cpp": "double f(const QString &t)\n{\n    return lireDecimal(t).value_or(0);\n}\n",
    # A stored value's text parsed, a version's parts, the one reading of a
    # field, and a number's text shown rather than parsed.
    "settings/p.cpp": ("double stocke(const Json &v)\n{\n    const QString t = json::enTexte(v).trimmed();\n"
                       "    return t.toDouble();\n}\nint majeure(const QString &version)\n{\n"
                       "    return version.split(u'.').value(0).toInt();\n}\n"
                       "int lu(const QString &t)\n{\n    const auto c = nombres::lireChamp(t, {.entier = true});\n"
                       "    return c.valeur ? int(*c.valeur) : 0;\n}\n"),
    "tontines/ui/q.cpp": ("void Q::f()\n{\n    const nombres::Champ c = nombres::lireChamp(m_tours->text(), {});\n"
                          "    m_note->setText(QString::number(m_tours->text().size()));\n"
                          "    const double v = json::nombre(m_cfg, \"x\");\n}\n"),
    "platform/r.cpp": "int f(const QString &t)\n{\n    return t.toInt();\n}\n",
}


def ecrire(d, fichiers):
    for chemin, texte in fichiers.items():
        os.makedirs(os.path.join(d, os.path.dirname(chemin)), exist_ok=True)
        with open(os.path.join(d, chemin), "w", encoding="utf-8") as f:
            f.write(texte)


def auto_test():
    for quoi, fichiers, attendu in PLANTEES:
        with tempfile.TemporaryDirectory() as d:
            ecrire(d, fichiers)
            fautes = verifier(d)
            if len(fautes) != 1 or f"src/{attendu}:" not in fautes[0]:
                print(f"auto-test : {quoi} n'est pas nommé comme attendu", fautes)
                return 1
    with tempfile.TemporaryDirectory() as d:
        ecrire(d, PASSANTES)
        fautes = verifier(d)
        if fautes:
            print("auto-test : un cas permis est refusé", fautes)
            return 1
    print(f"auto-test : les {len(PLANTEES)} fautes plantées sont nommées, les cas permis passent")
    return 0


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--auto-test":
        return auto_test()
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
    fautes = verifier(os.path.normpath(src))
    for f in fautes:
        print(f)
    if fautes:
        print(f"{len(fautes)} faute(s) aux règles des pages")
        return 1
    print(f"pages : aucune fonction de plus de {LONGUEUR_MAX} lignes, aucune inclusion de platform/db.h, "
          f"aucune saisie lue avec une valeur par défaut silencieuse ni lue une seconde fois")
    return 0


if __name__ == "__main__":
    sys.exit(main())
