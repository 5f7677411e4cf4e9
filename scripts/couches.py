#!/usr/bin/env python3
"""Checks that the folders of src/ form a stack: a file includes only headers of
its own folder or of a folder on a lower floor. Prints each offending line and
exits 1.

  python3 scripts/couches.py [src-dir]
  python3 scripts/couches.py --auto-test   (plants each kind of wrong include and expects a refusal)
  python3 scripts/couches.py --graphe [src-dir]   (prints the folder include graph, top floor first)

The floors, from the bottom:
  base, platform, core, engine, team, documents,
  the subsystems in the order of SUBSYSTEMS (each may include those before it),
  platform/ui (the widget toolkit: includes only base and platform),
  pages (the page kit that the pages of every subsystem share: it includes
    no subsystem, so that no subsystem's widgets live in it),
  every <folder>/ui folder (the pages), in the order of their folders: a
    folder's pages may include the pages of a folder below it (the payment
    input of cash/ui in the pages of credits), never of one above it,
  app (the shell, the home page and the registry of every page).
"""
import os
import re
import sys
import tempfile

BELOW_SUBSYSTEMS = ["base", "platform", "core", "engine", "team", "documents"]
# Listed in the order of their floors: a subsystem may include those listed
# before it, never one listed after it.
SUBSYSTEMS = ["cash", "credits", "donors", "closing", "tontines", "meetings",
              "organisations", "settings"]
FLOORS = {}
for i, s in enumerate(BELOW_SUBSYSTEMS + SUBSYSTEMS):
    FLOORS[s] = i
TOOLKIT = "platform/ui"
TOOLKIT_MAY = {"base", "platform", "platform/ui"}
TOOLKIT_FLOOR = len(FLOORS)
PAGES_FLOOR = TOOLKIT_FLOOR + 1
UI_FLOOR = PAGES_FLOOR + 1      # <folder>/ui stands at UI_FLOOR + the floor of <folder>
SHELL_FLOOR = UI_FLOOR + len(FLOORS)  # app/

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')

# Headers of a folder's inner workings: only files of that folder include them
# (tests may). Pages reach the offline store through Local alone.
INTERNAL = {"core/horsligne_interne.h": "core", "core/horsligne_etat.h": "core"}


def folder_of(rel):
    parts = rel.split("/")
    if len(parts) == 1:
        return "?"  # a source directly under src/: no floor
    if len(parts) >= 3 and parts[1] == "ui":
        return parts[0] + "/ui"
    return parts[0]


def floor_of(folder):
    if folder == "app":
        return SHELL_FLOOR
    if folder == "pages":
        return PAGES_FLOOR
    if folder == TOOLKIT:
        return TOOLKIT_FLOOR
    if folder.endswith("/ui"):
        below = FLOORS.get(folder[:-len("/ui")])
        return None if below is None else UI_FLOOR + below
    return FLOORS.get(folder)


def refusal(mine, target):
    """Why a file of folder mine may not include a header of folder target, or None."""
    if mine == target:
        return None
    my_floor, t_floor = floor_of(mine), floor_of(target)
    if t_floor is None:
        return f"folder '{target}' has no floor"
    if mine == TOOLKIT and target not in TOOLKIT_MAY:
        return f"the toolkit includes only {', '.join(sorted(TOOLKIT_MAY))}"
    if mine == "pages" and target.split("/")[0] in SUBSYSTEMS:
        return "the page kit includes no subsystem: a subsystem's widgets live in its ui/ folder"
    if mine.endswith("/ui") and target.endswith("/ui") and t_floor > my_floor:
        return "a folder's pages include only the pages of a folder below it: share through pages/ or the registry"
    if t_floor > my_floor:
        return "a higher floor"
    if t_floor == my_floor:
        return "a folder of the same floor"
    return None


def check(src):
    faults = []
    for root, _dirs, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            mine = folder_of(rel)
            if floor_of(mine) is None:
                faults.append(f"{rel}: folder '{mine}' has no floor in scripts/couches.py")
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for no, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m or "/" not in m.group(1):
                        continue
                    if not os.path.exists(os.path.join(src, m.group(1))):
                        continue  # a header beside the file, or a test-only one
                    target = folder_of(m.group(1))
                    why = refusal(mine, target)
                    if why:
                        faults.append(f"{rel}:{no}: {line.strip()}  ({mine} may not include {target}: {why})")
                    elif INTERNAL.get(m.group(1), mine) != mine:
                        faults.append(f"{rel}:{no}: {line.strip()}  (inner header of {INTERNAL[m.group(1)]})")
    return faults


def edges_of(src):
    """{(folder, folder it includes): number of include lines}."""
    edges = {}
    for root, _dirs, files in os.walk(src):
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            rel = os.path.relpath(os.path.join(root, name), src).replace(os.sep, "/")
            mine = folder_of(rel)
            with open(os.path.join(root, name), encoding="utf-8", errors="replace") as f:
                for line in f:
                    m = INCLUDE.match(line)
                    if m and "/" in m.group(1) and os.path.exists(os.path.join(src, m.group(1))):
                        t = folder_of(m.group(1))
                        if t != mine:
                            edges[(mine, t)] = edges.get((mine, t), 0) + 1
    return edges


def cycles(src):
    """Pairs of folders that include each other (none may remain)."""
    edges = edges_of(src)
    return sorted((a, b) for a, b in edges if (b, a) in edges and a < b)


def graph(src):
    """Prints every folder's includes of other folders, top floor first, each
    with the floors at both ends; an arrow that runs up or sideways is marked.
    Returns the number of marked arrows."""
    edges = edges_of(src)
    def key(folder):
        f = floor_of(folder)
        return (-1 if f is None else f, folder)
    up = 0
    folders = sorted({a for a, _b in edges} | {b for _a, b in edges}, key=key, reverse=True)
    for a in folders:
        out = sorted(((b, n) for (x, b), n in edges.items() if x == a), key=lambda e: key(e[0]), reverse=True)
        if not out:
            print(f"{floor_of(a)!s:>3} {a}: includes no other folder")
            continue
        print(f"{floor_of(a)!s:>3} {a}")
        for b, n in out:
            why = refusal(a, b)
            if why:
                up += 1
            print(f"      -> {b} ({floor_of(b)}), {n} include(s)" + (f"  AGAINST THE ORDER: {why}" if why else ""))
    print(f"{len(edges)} arrow(s) between {len(folders)} folders, {up} against the order of the floors")
    return up


# Each planted case: files to write {path: text}, and the file:line expected refused.
PLANTED = [
    ("a lower floor including a higher one",
     {"engine/x.h": "#pragma once\n", "base/y.cpp": '#include "engine/x.h"\n'}, "base/y.cpp:1"),
    ("a page including an inner header",
     {"core/horsligne_interne.h": "#pragma once\n", "core/x.cpp": '#include "core/horsligne_interne.h"\n',
      "meetings/ui/page.cpp": '#include "core/horsligne_interne.h"\n'}, "meetings/ui/page.cpp:1"),
    ("one subsystem's pages including those of a subsystem above it",
     {"organisations/ui/moyeu_page.h": "#pragma once\n", "team/ui/equipe_page.cpp": '#include "organisations/ui/moyeu_page.h"\n'},
     "team/ui/equipe_page.cpp:1"),
    ("a lower subsystem's pages including a higher one's",
     {"meetings/ui/reunion_page.h": "#pragma once\n", "cash/ui/caisse_page.cpp": '#include "meetings/ui/reunion_page.h"\n'},
     "cash/ui/caisse_page.cpp:1"),
    ("the accounting including the credits",
     {"credits/credits.h": "#pragma once\n", "cash/caisse.cpp": '#include "credits/credits.h"\n'},
     "cash/caisse.cpp:1"),
    ("the page kit including a subsystem",
     {"cash/paiements.h": "#pragma once\n", "pages/saisie.h": '#include "cash/paiements.h"\n'},
     "pages/saisie.h:1"),
    ("a subsystem including one listed above it",
     {"organisations/membreform.h": "#pragma once\n", "meetings/alertes.cpp": '#include "organisations/membreform.h"\n'},
     "meetings/alertes.cpp:1"),
    ("the page kit including a subsystem's pages",
     {"meetings/ui/reunion_page.h": "#pragma once\n", "pages/pageorg.cpp": '#include "meetings/ui/reunion_page.h"\n'},
     "pages/pageorg.cpp:1"),
    ("a subsystem's pages including the shell",
     {"app/app.h": "#pragma once\n", "settings/ui/parametres.cpp": '#include "app/app.h"\n'},
     "settings/ui/parametres.cpp:1"),
    ("the toolkit including the core",
     {"core/horsligne.h": "#pragma once\n", "platform/ui/x.cpp": '#include "core/horsligne.h"\n'},
     "platform/ui/x.cpp:1"),
]


def auto_test():
    for what, files, expected in PLANTED:
        with tempfile.TemporaryDirectory() as d:
            for path, text in files.items():
                os.makedirs(os.path.join(d, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(d, path), "w") as f:
                    f.write(text)
            faults = check(d)
            if len(faults) != 1 or expected not in faults[0]:
                print(f"auto-test: {what} was not refused", faults)
                return 1
    # The allowed directions stay allowed.
    with tempfile.TemporaryDirectory() as d:
        allowed = {"pages/pageorg.h": "#pragma once\n", "meetings/ui/p.cpp": '#include "pages/pageorg.h"\n',
                   "cash/caisse.h": "#pragma once\n", "meetings/m.cpp": '#include "cash/caisse.h"\n',
                   "app/registre_pages.cpp": '#include "meetings/ui/p.cpp"\n',
                   "cash/ui/paiements_ui.h": "#pragma once\n", "credits/ui/c.cpp": '#include "cash/ui/paiements_ui.h"\n',
                   "team/ui/envoi.h": "#pragma once\n", "organisations/ui/o.cpp": '#include "team/ui/envoi.h"\n',
                   "core/horsligne.h": "#pragma once\n", "pages/agir.h": '#include "core/horsligne.h"\n',
                   "credits/credits.h": "#pragma once\n", "credits/x.cpp": '#include "cash/caisse.h"\n'}
        for path, text in allowed.items():
            os.makedirs(os.path.join(d, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(d, path), "w") as f:
                f.write(text)
        faults = check(d)
        if faults:
            print("auto-test: an allowed include was refused", faults)
            return 1
    print(f"auto-test: {len(PLANTED)} planted wrong includes refused as expected")
    return 0


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--auto-test":
        return auto_test()
    if len(sys.argv) > 1 and sys.argv[1] == "--graphe":
        src = sys.argv[2] if len(sys.argv) > 2 else os.path.join(os.path.dirname(__file__), "..", "src")
        return 1 if graph(os.path.normpath(src)) else 0
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
    src = os.path.normpath(src)
    faults = check(src)
    for fault in faults:
        print(fault)
    for a, b in cycles(src):
        faults.append(f"{a} and {b} include each other")
        print(faults[-1])
    if faults:
        print(f"{len(faults)} include(s) against the order of the floors")
        return 1
    print("floors: every include respects the order, and no two folders include each other")
    return 0


if __name__ == "__main__":
    sys.exit(main())
