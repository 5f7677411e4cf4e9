#!/usr/bin/env python3
"""The contract of the rows (src/base/contrat_donnees.cpp) is the one place
that names a table's references and the day a closed period holds, and
operations::Type the one place that names the tables an operation writes.
A second list drifts from the first without a word: one gate then checks a
column the other lets through. This check fails, naming file and line, when
code under src/ or tests/support/ (the contract itself aside)
- pairs a reference column with the table it names ({"caisse_id",
  "caisses"}, Reference{"membre_id", {{"membres", "id"}}}): a list of the
  contract's references written again;
- gives a closed-period day column ("date_mouvement", "date_octroi",
  "date_effet"…) to a gate of the closed period (exigerPeriodeOuverte,
  avecPeriode, a table dated by datee or controleJour…: a function whose
  name speaks of the period or its closing), or chooses between two of
  them (type == "reunion" ? "date_reunion" : "date_octroi"), or lists two
  of them side by side: the day column read from a list of its own;
- gives a table's name as text to a write of the sync's senders
  (src/core/horsligne_synchro.cpp: upsert, inserer, mettreAJour,
  insererSiAbsent, insererNumerote, existe): the table is its operation
  type's (operations::Type::ecrits).
Reading or writing a row's day ("date_mouvement" of a movement shown,
built, or read and then judged) is no list and passes, and so does a
schema's foreign key (the database's own constraint).

  python3 scripts/contrat_unique.py [racine]   (the checkout by default)
  python3 scripts/contrat_unique.py --auto-test   (plants each fault and near-misses)
"""
import os
import re
import sys
import tempfile

CONTRAT = os.path.join("src", "base", "contrat_donnees.cpp")
ENVOIS = os.path.join("src", "core", "horsligne_synchro.cpp")
DOSSIERS = (os.path.join("src"), os.path.join("tests", "support"))
# Day columns a closed period holds that the contract may state later than
# the code that reads them: named all the same.
JOURS_CONNUS = {"date_octroi", "date_effet"}

TEXTE = r'(?:QStringLiteral\s*\(\s*|QLatin1String\s*\(\s*|u8\s*\(\s*)?"(\w+)"\s*\)?'
# A call of the closed period's gates: the function a day column is given to.
PERIODE = re.compile(r'(?i)periode|clotur|^datee$|controlejour|jourclos')
# Calls that only wrap a text.
ENVELOPPES = {"QStringLiteral", "QLatin1String", "QString", "u8", "string", "string_view", "Json"}
ECRITURES = re.compile(r'\b(upsert|inserer|mettreAJour|insererSiAbsent|insererNumerote|existe)\s*\(\s*'
                       r'(?:QStringLiteral\s*\(\s*|QLatin1String\s*\(\s*)?"')


def sans_commentaires(s):
    """The source with its comments blanked (strings kept, newlines kept)."""
    out = []
    i, n = 0, len(s)
    while i < n:
        c = s[i]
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
        if c == '"' or c == "'":
            j = i + 1
            while j < n and s[j] != c and s[j] != '\n':
                j += 2 if s[j] == '\\' else 1
            out.append(s[i:j + 1])
            i = j + 1
            continue
        out.append(c)
        i += 1
    return ''.join(out)


def declarations(racine):
    """The contract's reference columns, tables and day columns, read from
    its declarations."""
    with open(os.path.join(racine, CONTRAT), encoding="utf-8") as f:
        s = sans_commentaires(f.read())
    references, tables = set(), set()
    for m in re.finditer(r'cRef\(\s*"(\w+)"\s*,\s*"(\w+)"\s*\)', s):
        references.add(m.group(1))
        tables.add(m.group(2))
    for m in re.finditer(r'\{\s*"(\w+)"\s*,\s*G::\w+\s*,\s*(?:true|false)\s*,\s*"(\w+)"', s):
        references.add(m.group(1))
        tables.add(m.group(2))
    for m in re.finditer(r'\.nom\s*=\s*"(\w+)"', s):
        tables.add(m.group(1))
    jours = set(re.findall(r'\.jourCloture\s*=\s*"(\w+)"', s)) | JOURS_CONNUS
    references.discard("organisation_id")
    return references, tables, jours


def instructions(s):
    """The statements of a source with the line each starts on: split at
    ';', '{' and '}' outside of strings (their text is kept)."""
    debut, ligne, courant = 0, 1, 1
    i, n = 0, len(s)
    while i < n:
        c = s[i]
        if c == '"':
            j = i + 1
            while j < n and s[j] != '"' and s[j] != '\n':
                j += 2 if s[j] == '\\' else 1
            i = j + 1
            continue
        if c == '\n':
            courant += 1
        # A brace ends a statement when it ends its line (a block's), not
        # within one (a braced list given to a call).
        if c == ';' or (c in '{}' and s[i + 1:s.find('\n', i) if '\n' in s[i:] else n].strip() == ''):
            yield ligne, s[debut:i + 1]
            debut, ligne = i + 1, courant
        i += 1
    yield ligne, s[debut:]


def appelant(texte, pos):
    """The function a text at pos is given to as an argument (its wrappers,
    QStringLiteral and the like, passed through); None when it is not an
    argument, or is one of a call within the argument (a row's value read
    by json::champ is no column given to a gate)."""
    profondeur = 0
    i = pos - 1
    while i >= 0:
        c = texte[i]
        if c in ')]}':
            profondeur += 1
        elif c in '[{':
            if profondeur == 0:
                i -= 1
                continue
            profondeur -= 1
        elif c == '(':
            if profondeur > 0:
                profondeur -= 1
            else:
                m = re.search(r'(\w+)\s*$', texte[:i])
                if not m:
                    return None
                if m.group(1) not in ENVELOPPES:
                    return m.group(1)
        elif c == ',' and profondeur == 0:
            # Another argument before it: the call is the next "(" out.
            pass
        i -= 1
    return None


def ligne_de(s, pos, depart=1):
    return depart + s.count('\n', 0, pos)


def verifier(racine):
    references, tables, jours = declarations(racine)
    ref = '|'.join(sorted(references)) or r'(?!x)x'
    tab = '|'.join(sorted(tables)) or r'(?!x)x'
    jour = '|'.join(sorted(jours))
    paire_ref = re.compile(r'"(' + ref + r')"\s*\)?\s*,\s*(?:\{\s*)*' + r'(?:QStringLiteral\s*\(\s*)?"(' + tab + r')"')
    jour_lu = re.compile(r'"(' + jour + r')"')
    choix = re.compile(r'\?\s*' + TEXTE.replace(r'(\w+)', '(?:' + jour + ')') + r'\s*:\s*'
                       + TEXTE.replace(r'(\w+)', '(?:' + jour + ')'))
    liste = re.compile(r'"(?:' + jour + r')"\s*(?:sv)?\s*,\s*(?:QStringLiteral\s*\(\s*)?"(?:' + jour + r')"')
    fautes = []
    for dossier in DOSSIERS:
        base = os.path.join(racine, dossier)
        for d, _, fichiers in os.walk(base):
            for nom in sorted(fichiers):
                if not nom.endswith((".cpp", ".h")):
                    continue
                chemin = os.path.join(d, nom)
                relatif = os.path.relpath(chemin, racine)
                if relatif in (CONTRAT, CONTRAT[:-4] + ".h"):
                    continue
                with open(chemin, encoding="utf-8", errors="replace") as f:
                    s = sans_commentaires(f.read())
                for m in paire_ref.finditer(s):
                    # A schema's foreign key is the database's own
                    # constraint on a delete, not a gate's list.
                    if re.search(r'CleEtrangere\s*\{\s*(?:QStringLiteral\s*\(\s*)?$', s[:m.start()]):
                        continue
                    fautes.append(f"{relatif}:{ligne_de(s, m.start())}: la référence {m.group(1)} → {m.group(2)} "
                                  f"est nommée hors du contrat (contrat::references)")
                for l, texte in instructions(s):
                    vus = jour_lu.findall(texte)
                    if not vus:
                        continue
                    p = texte.find('"' + vus[0] + '"')
                    ou = f"{relatif}:{ligne_de(texte, p, l)}"
                    if choix.search(texte) or liste.search(texte):
                        fautes.append(f"{ou}: des colonnes du jour clos ({', '.join(sorted(set(vus)))}) sont "
                                      f"choisies hors du contrat (contrat::colonneJour)")
                    else:
                        for m in jour_lu.finditer(texte):
                            appel = appelant(texte, m.start())
                            if appel and PERIODE.search(appel):
                                fautes.append(f"{relatif}:{ligne_de(texte, m.start(), l)}: la colonne du jour clos "
                                              f"{m.group(1)} est donnée à {appel} hors du contrat "
                                              f"(contrat::colonneJour)")
                                break
                if relatif == ENVOIS:
                    for m in ECRITURES.finditer(s):
                        fautes.append(f"{relatif}:{ligne_de(s, m.start())}: {m.group(1)} reçoit le nom d'une "
                                      f"table : il se lit dans operations::Type::ecrits")
    return fautes


CONTRAT_MINI = """namespace contrat {
constexpr Colonne kMouvements[] = {
    cOrg(),
    cRef("caisse_id", "caisses"),
    {"membre_id", G::Id, false, "membres"},
};
constexpr Table kTables[] = {
    {.nom = "mouvements", .colonnes = kMouvements, .jourCloture = "date_mouvement"},
    {.nom = "reunions", .colonnes = kReunions, .jourCloture = "date_reunion"},
    {.nom = "credits", .colonnes = kCredits},
};
}
"""

PLANTEES = [
    ("a reference pair table in the program's gate",
     {"src/core/a.cpp": "constexpr std::pair<std::string_view, std::string_view> k[] = {\n"
      "    {\"caisse_id\", \"caisses\"},\n};\n"}, "src/core/a.cpp:2"),
    ("the server's own list of references",
     {"tests/support/b.cpp": "const std::vector<Reference> &references()\n{\n    static const std::vector<Reference> r = {\n"
      "        Reference{\"membre_id\", {{\"membres\", \"id\"}}},\n    };\n    return r;\n}\n"},
     "tests/support/b.cpp:4"),
    ("day columns chosen by the operation's type",
     {"src/core/c.cpp": "void f()\n{\n    const Json &jour = json::champ(parent,\n"
      "        type == \"reunion\" ? \"date_reunion\" : \"date_octroi\");\n}\n"}, "src/core/c.cpp:4"),
    ("a grant day given to a closed-period gate",
     {"src/credits/d.cpp": "void f()\n{\n    if (exigerPeriodeOuverte(s, org, ligne, \"date_octroi\"))\n"
      "        return;\n}\n"}, "src/credits/d.cpp:3"),
    ("the server dating a table by a column of its own",
     {"tests/support/e.cpp": "void f()\n{\n    datee(tableOrg(\"taux_change\"), {QStringLiteral(\"caisse\")},\n"
      "        QStringLiteral(\"date_effet\"));\n}\n"}, "tests/support/e.cpp:4"),
    ("a sender naming its table",
     {"src/core/horsligne_synchro.cpp": "QCoro::Task<> envoyer(Json op)\n{\n"
      "    HL_ATTENDRE(upsert(QStringLiteral(\"mouvements\"), json::liste(op, \"mouvements\")));\n}\n"},
     "src/core/horsligne_synchro.cpp:3"),
]
# Near-misses that must pass: a row's day read or written, a reference read
# from a row, a sender reading its table, words in comments.
PASSANTES = {
    "src/cash/ok.cpp": ("void f()\n{\n    r[\"date_mouvement\"] = u8(credits::jour(aujourdhui));\n"
                        "    const QString t = json::texte(ligne, \"date_mouvement\");\n"
                        "    const Json &c = json::champ(l, \"caisse_id\");\n"
                        "    // {\"caisse_id\", \"caisses\"} and periode date_reunion\n"
                        "    lire(\"membre_id\", m);\n}\n"),
    "src/core/horsligne_synchro.cpp": ("QCoro::Task<> envoyer(Json op)\n{\n"
                                       "    HL_ATTENDRE(upsert(tableDe(op, \"mouvements\"), json::liste(op, \"mouvements\")));\n"
                                       "    auto t = appli::db().table(table).upsert(lignes).executer();\n}\n"),
    # A row's day read, then judged: no column given to the gate.
    "tests/support/ok.cpp": ("void f()\n{\n    exigerPeriodeOuverte(\n        a.serveur, org, json::valeurTexte(mv, \"date_mouvement\"));\n"
                             "    const auto j = jourLisible(json::champ(*ligne, \"date_reunion\"));\n"
                             "    t.etrangeres = {CleEtrangere{QStringLiteral(\"type_id\"), QStringLiteral(\"types_organisation\")}};\n}\n"),
    "src/meetings/ok.cpp": ("bool avant(const Json &m, const QString &d)\n{\n"
                            "    return json::texte(m, \"date_mouvement\") < d;\n}\n"
                            "QString titre(const Json &r)\n{\n    return credits::dateFr(json::champ(r, \"date_reunion\"));\n}\n"),
}


def ecrire(d, fichiers):
    fichiers = dict(fichiers)
    fichiers.setdefault(CONTRAT, CONTRAT_MINI)
    for chemin, texte in fichiers.items():
        os.makedirs(os.path.join(d, os.path.dirname(chemin)), exist_ok=True)
        with open(os.path.join(d, chemin), "w", encoding="utf-8") as f:
            f.write(texte)


def auto_test():
    for quoi, fichiers, attendu in PLANTEES:
        with tempfile.TemporaryDirectory() as d:
            ecrire(d, fichiers)
            fautes = verifier(d)
            if len(fautes) != 1 or not fautes[0].startswith(attendu + ":"):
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
    racine = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    fautes = verifier(os.path.normpath(racine))
    for f in fautes:
        print(f)
    if fautes:
        print(f"{len(fautes)} faute(s) : une règle du contrat nommée hors du contrat")
        return 1
    print("contrat : références, jours clos et tables des opérations nommés à un seul endroit")
    return 0


if __name__ == "__main__":
    sys.exit(main())
