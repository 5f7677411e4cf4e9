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
  in place of what does not read. The form keeps the value its check read;
- no field of a dialog is read once the dialog has closed (its text() or
  value() after its exec(), after the attendre() or tenirOuvert() that
  held it open was awaited): the dialog's gesture reads its fields while
  it is open, where a refusal keeps what was typed, and hands back what
  it made;
- no field's check is replaced: a reading installed twice on one field
  (ui::lireChamp, the second taking the first's place), or a dialog's
  check of an amount made of Montant::refusTaille alone (the size of a
  figure, which takes "abc" and every text the currency does not read);
- no text is cut after the kit bounded it: a bounded field's text (or the
  variable it went into) cut with left, truncated, chopped, first, chop
  or truncate; a builder writing a row's column from a cut text (the kit
  and the contract bound it, and say so, where the person typed it).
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


# Dialogs: a variable made (or declared) as one.
DIALOGUE_NEW = re.compile(r'\b(\w+)\s*=\s*new\s+(?:\w+\s*::\s*)*\w*(?:Dialog|Dialogue|Feuille)\w*\s*\(')
DIALOGUE_PILE = re.compile(r'\b(?:\w+\s*::\s*)*(?:QDialog|Dialogue\w*|FeuilleBas)\s+(\w+)\s*[({;]')
# What reads a field's value.
LECTURE_VALEUR = r'\s*->\s*(?:text|value|currentText|toPlainText)\s*\(\s*\)'
# What cuts a text.
COUPE = r'\.\s*(?:left|truncated|chopped|first)\s*\('
COUPE_SUR_PLACE = r'\.\s*(?:truncate|chop)\s*\('
# Files whose hits are being mended by whoever owns them, by rule:
# removed once those land.
PERMIS = set()


def corps_des_fonctions(s):
    """(first index, end index) of each function body of the blanked
    source s (the bodies fonctions() finds)."""
    debuts = [0]
    for ligne in s.split('\n'):
        debuts.append(debuts[-1] + len(ligne) + 1)
    for _nom, premiere, derniere in fonctions(s):
        yield debuts[premiere - 1], debuts[min(derniere, len(debuts) - 1)]


def fin_instruction(s, i):
    """The index just after the ";" ending the statement at i (parentheses
    and braces inside it skipped)."""
    prof = 0
    while i < len(s):
        c = s[i]
        if c in '({[':
            prof += 1
        elif c in ')}]':
            prof -= 1
            if prof < 0:
                return i
        elif c == ';' and prof == 0:
            return i + 1
        i += 1
    return i


def attente_apres(s, i):
    """Where the co_await of the statement at i (or, when its task is kept
    in a variable, of the next statement awaiting one) has completed: the
    end of that awaiting statement; None when nothing awaits it."""
    debut = max(s.rfind(';', 0, i), s.rfind('{', 0, i), s.rfind('}', 0, i)) + 1
    m = re.compile(r'\bco_await\b').search(s, debut)
    if not m:
        return None
    return fin_instruction(s, m.end())


def fermetures(s, d):
    """The indexes after which dialog d has closed, in the body s."""
    nom = re.escape(d)
    points = []
    for m in re.finditer(r'\b' + nom + r'\s*(?:->|\.)\s*exec\s*\(\s*\)', s):
        points.append(m.end())
    for m in re.finditer(r'\b(?:attendre|tenirOuvert|attendreSaisie)\s*\(', s):
        fin = fin_parenthese(s, m.end())
        arguments = s[m.end():fin - 1]
        if not re.search(r'(?:^|,)\s*' + nom + r'\b(?:\s*->\s*tenue\s*\(\s*\))?\s*(?:,|$)', arguments):
            continue
        p = attente_apres(s, m.start())
        if p is not None:
            points.append(p)
    return sorted(points)


def lectures_apres_fermeture(texte):
    """(line, what) of each field of a dialog read once it has closed."""
    s = sans_commentaires_ni_textes(texte)
    trouves = []
    for debut, fin in corps_des_fonctions(s):
        corps = s[debut:fin]
        dialogues = set(DIALOGUE_NEW.findall(corps)) | set(DIALOGUE_PILE.findall(corps))
        for d in sorted(dialogues):
            points = fermetures(corps, d)
            if not points:
                continue
            # Its fields: what is made from it (added to it, made over it).
            champs = set()
            for m in re.finditer(r'\b(\w+)\s*=\s*([^;=]*?\b' + re.escape(d) + r'\b[^;]*);', corps):
                if m.group(1) != d and not re.match(r'\s*new\s+(?:\w+\s*::\s*)*\w*(?:Dialog|Dialogue)', m.group(2)):
                    champs.add(m.group(1))
            for c in sorted(champs):
                for m in re.finditer(r'\b' + re.escape(c) + r'(?:\s*\.\s*\w+)*' + LECTURE_VALEUR, corps):
                    if m.start() > points[0]:
                        lu = re.sub(r'\s+', '', m.group(0))
                        trouves.append((s.count('\n', 0, debut + m.start()) + 1, f"{lu} of dialog {d}"))
    return sorted(set(trouves))


def verifications_remplacees(texte):
    """(line, what) of each field's check replaced."""
    s = sans_commentaires_ni_textes(texte)
    trouves = []
    for debut, fin in corps_des_fonctions(s):
        corps = s[debut:fin]
        vus = set()
        for m in re.finditer(r'\blireChamp\s*\(\s*([\w.]+(?:\s*->\s*\w+)*)\s*,', corps):
            champ = re.sub(r'\s+', '', m.group(1))
            if champ in vus:
                trouves.append((s.count('\n', 0, debut + m.start()) + 1,
                                f"a second reading installed on {champ}, in place of the first"))
            vus.add(champ)
    for m in re.finditer(r'\bdefinirVerification\s*\(', s):
        argument = s[m.end():fin_parenthese(s, m.end()) - 1]
        lambda_ = re.match(r'\s*\[[^\]]*\]\s*\([^()]*\)[^{]*\{(.*)\}\s*$', argument, re.S)
        if not lambda_:
            continue
        instructions = [i.strip() for i in lambda_.group(1).split(';') if i.strip()]
        if instructions and re.match(r'return\s+(?:\w+\s*::\s*)*refusTaille\s*\(', instructions[-1]) and all(
                re.match(r'(?:const\s+)?(?:QString|auto|int)\s+\w+\s*=', i) for i in instructions[:-1]):
            trouves.append((s.count('\n', 0, m.start()) + 1,
                            "a dialog's check of an amount made of Montant::refusTaille alone, in place of the "
                            "amount's reading"))
    return sorted(set(trouves))


def coupes_apres_le_kit(texte, page):
    """(line, what) of each text cut after the kit bounded it: a bounded
    field's in a page, a row's column in a builder."""
    s = sans_commentaires_ni_textes(texte)
    trouves = []

    def ligne(i):
        return s.count('\n', 0, i) + 1

    if page:
        for debut, fin in corps_des_fonctions(s):
            corps = s[debut:fin]
            bornes = {re.sub(r'\s+', '', c) for c in re.findall(r'\bbornerChamp\s*\(\s*([\w.]+(?:\s*->\s*\w+)*)\s*,', corps)}
            for champ in sorted(bornes):
                nom = r'\s*->\s*'.join(re.escape(p) for p in champ.split('->'))
                texte_champ = r'\b' + nom + r'\s*->\s*text\s*\(\s*\)'
                for m in re.finditer(texte_champ + r'(?:\s*\.\s*\w+\s*\(\s*\))*\s*' + COUPE, corps):
                    trouves.append((ligne(debut + m.start()), f"{champ}'s text cut after its bound"))
                for m in re.finditer(r'\b(\w+)\s*=\s*' + texte_champ + r'[^;]*;', corps):
                    v = re.escape(m.group(1))
                    coupe = re.compile(r'\b' + v + r'\s*(?:' + COUPE + '|' + COUPE_SUR_PLACE + ')')
                    for c in coupe.finditer(corps, m.end()):
                        trouves.append((ligne(debut + c.start()), f"{champ}'s text cut after its bound"))
    for m in re.finditer(r'(?:\[\s*""\s*\]\s*=|\{\s*""\s*,)\s*u8\s*\(', s):
        argument = s[m.end():fin_parenthese(s, m.end()) - 1]
        if re.search(COUPE, argument):
            trouves.append((ligne(m.start()), "a row's text cut in its builder"))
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
        if (rel, 'coupe') not in PERMIS:
            page = rel.split('/')[0] == 'pages' or '/ui/' in f"/{rel}"
            for no, quoi in coupes_apres_le_kit(texte, page):
                fautes.append(f"src/{rel}:{no}: {quoi} (the kit bounds the field at the contract's bound and says "
                              f"so where it was typed: save the text as typed)")
    for chemin, rel in fichiers_des_pages(src):
        with open(chemin, encoding='utf-8', errors='replace') as f:
            texte = f.read()
        if (rel, 'fermee') not in PERMIS:
            for no, quoi in lectures_apres_fermeture(texte):
                fautes.append(f"src/{rel}:{no}: {quoi} read once the dialog has closed (read it in the gesture "
                              f"ui::tenirOuvert holds open, and use what it hands back)")
        if (rel, 'verification') not in PERMIS:
            for no, quoi in verifications_remplacees(texte):
                fautes.append(f"src/{rel}:{no}: {quoi}: a field's check is added to, never replaced")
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
    ("a dialog's field read once attendre() gave its answer",
     {"organisations/ui/s.cpp": "QCoro::Task<> S::f()\n{\n    auto *d = new ui::DialogueSaisie(this, t, QString(), a);\n"
      "    QLineEdit *nom = d->ajouterChamp(l);\n    auto attente = ui::attendre(d);\n"
      "    const int r = co_await std::move(attente);\n    if (r != QDialog::Accepted)\n        co_return;\n"
      "    enregistrer(nom->text());\n}\n"}, "organisations/ui/s.cpp:9"),
    ("a dialog's field read after its exec()",
     {"settings/ui/t.cpp": "void T::f()\n{\n    QDialog d(this);\n    auto *c = new QSpinBox(&d);\n"
      "    if (d.exec() == QDialog::Accepted)\n        m_n = c->value();\n}\n"}, "settings/ui/t.cpp:6"),
    ("a dialog's field read once tenirOuvert() finished",
     {"credits/ui/u.cpp": "QCoro::Task<> U::f()\n{\n    auto *d = new ui::DialogueSaisie(this, t, QString(), a);\n"
      "    QLineEdit *m = d->ajouterChamp(l);\n"
      "    auto geste = ui::tenirOuvert(d, [this, m]() { return payer(m->text()); });\n"
      "    if (!co_await std::move(geste))\n        co_return;\n    imprimer(m->text());\n}\n"},
     "credits/ui/u.cpp:8"),
    ("a field given a second reading, in place of its currency's",
     {"tontines/ui/v.cpp": "void V::f(QLineEdit *champ)\n{\n    ui::lireChamp(champ, lectureDevise(m_devise));\n"
      "    ui::lireChamp(champ, [](const QString &t) { return regle(t); });\n}\n"}, "tontines/ui/v.cpp:4"),
    ("a dialog's check of an amount made of its size alone",
     {"tontines/ui/w.cpp": "void W::f(ui::DialogueSaisie *d, QLineEdit *champ)\n{\n    d->definirVerification(\n"
      "        [champ, dev]() { return Montant::refusTaille(champ->text(), dev, 0); });\n}\n"},
     "tontines/ui/w.cpp:3"),
    ("a bounded field's text cut",
     {"cash/ui/x.cpp": "void X::f()\n{\n    ui::bornerChamp(m_libelle, \"libelle\");\n"
      "    m_s.libelle = m_libelle->text().trimmed().left(200);\n}\n"}, "cash/ui/x.cpp:4"),
    ("a bounded field's text cut through the variable it went into",
     {"cash/ui/y.cpp": "void Y::f()\n{\n    ui::bornerChamp(piece, \"piece\");\n    QString p = piece->text();\n"
      "    p.truncate(80);\n}\n"}, "cash/ui/y.cpp:5"),
    ("a builder cutting a row's text",
     {"cash/z.cpp": "Json ligne(const QString &libelle)\n{\n    Json r = Json::object();\n"
      "    r[\"libelle\"] = u8(libelle.trimmed().left(200));\n    return r;\n}\n"}, "cash/z.cpp:4"),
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
    # Fields read while their dialog is open (its check, its gesture), a
    # menu's exec(), another dialog's field, and what the gesture handed back.
    "meetings/ui/ouvert.cpp": ("QCoro::Task<> O::f()\n{\n    auto *d = new ui::DialogueSaisie(this, t, QString(), a);\n"
                               "    QLineEdit *m = d->ajouterChamp(l);\n"
                               "    d->definirVerification([m]() { return refus(m->text()); });\n"
                               "    auto geste = ui::tenirOuvert(d, [m]() { return ui::valeurLue(m->text()); });\n"
                               "    const std::optional<QString> lu = co_await std::move(geste);\n"
                               "    QMenu menu(this);\n    menu.exec(QCursor::pos());\n"
                               "    m_note->setText(*lu + m_autre->text());\n}\n"),
    # Readings on two fields, a check that reads the amount and then its
    # size, a display cut of an unbounded text, a stored day's prefix.
    "tontines/ui/lu.cpp": ("void L::f(ui::DialogueSaisie *d)\n{\n    ui::lireChamp(m_a, lectureDevise(m_devise));\n"
                           "    ui::lireChamp(m_b, lectureDevise(m_devise));\n"
                           "    d->definirVerification([this]() {\n"
                           "        const Montant::Champ c = Montant::lireChamp(m_a->text(), m_devise, 0, kVide);\n"
                           "        return c.ok() ? Montant::refusTaille(m_a->text(), m_devise, 0) : c.refus;\n"
                           "    });\n    m_initiale->setText(m_nom->text().left(1));\n}\n"),
    "cash/jour.cpp": ("Json r(const Json &l)\n{\n    Json r = Json::object();\n"
                      "    r[\"jour\"] = u8(QDate::currentDate().toString(Qt::ISODate));\n"
                      "    const QString j = json::valeurTexte(l, \"date\").left(10);\n    return r;\n}\n"),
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
          f"aucune saisie lue avec une valeur par défaut silencieuse ni lue une seconde fois, aucun champ lu "
          f"après la fermeture de son dialogue, aucune vérification remplacée, aucun texte coupé après le kit")
    return 0


if __name__ == "__main__":
    sys.exit(main())
