#!/usr/bin/env python3
"""Checks that every C++ source of src/, tests/ and bench/ is laid out as
.clang-format says. Prints each file that differs (with the first differing
lines) and exits 1.

  python3 scripts/mise_en_forme.py            (checks the tree)
  python3 scripts/mise_en_forme.py --appliquer (rewrites the files that differ)
  python3 scripts/mise_en_forme.py --auto-test (plants a badly laid-out file and
                                                expects a refusal, and a well
                                                laid-out one and expects none)
"""
import concurrent.futures
import difflib
import os
import shutil
import subprocess
import sys
import tempfile

RACINE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DOSSIERS = ["src", "tests", "bench"]
EXTENSIONS = (".cpp", ".h", ".hpp", ".cc")


def outil():
    for nom in ("clang-format", "clang-format-14"):
        chemin = shutil.which(nom)
        if chemin:
            return chemin
    print("clang-format est introuvable (paquet Debian clang-format)")
    sys.exit(2)


def sources(racine):
    for dossier in DOSSIERS:
        base = os.path.join(racine, dossier)
        for chemin, _, fichiers in os.walk(base):
            for f in sorted(fichiers):
                if f.endswith(EXTENSIONS):
                    yield os.path.join(chemin, f)


def mis_en_forme(formateur, style, fichier):
    # The style file is given explicitly so a planted file in a temporary
    # folder is judged by the project's rules.
    return subprocess.run([formateur, "--style=file:" + style, fichier],
                          check=True, capture_output=True, text=True).stdout


def a_revoir(formateur, style, lot):
    # One process checks a whole batch (one per file took a minute on two
    # cores); it names the files whose layout differs.
    sortie = subprocess.run([formateur, "--style=file:" + style, "--dry-run", "-Werror"] + lot,
                            capture_output=True, text=True)
    noms = set()
    for ligne in sortie.stderr.splitlines():
        for fichier in lot:
            if ligne.startswith(fichier + ":"):
                noms.add(fichier)
    if sortie.returncode != 0 and not noms:
        raise RuntimeError(sortie.stderr.strip() or "clang-format a échoué")
    return noms


def verifier(racine, style, appliquer=False):
    formateur = outil()
    ecarts = []
    fichiers = list(sources(racine))
    lots = [fichiers[i:i + 100] for i in range(0, len(fichiers), 100)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        differents = set().union(*pool.map(lambda lot: a_revoir(formateur, style, lot), lots))
    for fichier in fichiers:
        if fichier not in differents:
            continue
        apres = mis_en_forme(formateur, style, fichier)
        with open(fichier, encoding="utf-8") as f:
            avant = f.read()
        if avant == apres:
            continue
        if appliquer:
            with open(fichier, "w", encoding="utf-8") as f:
                f.write(apres)
            continue
        ecarts.append(fichier)
        diff = list(difflib.unified_diff(avant.splitlines(), apres.splitlines(), lineterm="", n=0))
        print(os.path.relpath(fichier, racine))
        for ligne in diff[2:8]:
            print("    " + ligne)
    return ecarts


def auto_test(style):
    mal = "int  f( int a ){ return a+1 ; }\n"
    bien = "int f(int a)\n{\n    return a + 1;\n}\n"
    with tempfile.TemporaryDirectory() as tmp:
        os.makedirs(os.path.join(tmp, "src"))
        with open(os.path.join(tmp, "src", "bien.cpp"), "w") as f:
            f.write(bien)
        if verifier(tmp, style):
            print("auto-test: a well laid-out file was refused")
            return 1
        with open(os.path.join(tmp, "src", "mal.cpp"), "w") as f:
            f.write(mal)
        if verifier(tmp, style) != [os.path.join(tmp, "src", "mal.cpp")]:
            print("auto-test: a badly laid-out file was not refused")
            return 1
    print("auto-test: the planted badly laid-out file was refused, the other accepted")
    return 0


def main():
    style = os.path.join(RACINE, ".clang-format")
    if len(sys.argv) > 1 and sys.argv[1] == "--auto-test":
        return auto_test(style)
    appliquer = len(sys.argv) > 1 and sys.argv[1] == "--appliquer"
    ecarts = verifier(RACINE, style, appliquer)
    if ecarts:
        print(f"{len(ecarts)} fichier(s) à remettre en forme : python3 scripts/mise_en_forme.py --appliquer")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
