#!/usr/bin/env python3
"""Checks that the folders of src/ form a stack: a file includes only headers of
its own folder or of a folder on a lower floor. Prints each offending line and
exits 1.

  python3 scripts/couches.py [src-dir]
  python3 scripts/couches.py --auto-test   (plants each kind of wrong include and expects a refusal)

The floors, from the bottom:
  base, platform, core, engine, team, documents,
  the subsystems in the order of SUBSYSTEMS (each may include those before it),
  platform/ui (the widget toolkit: includes only base and platform),
  pages (the page kit that the pages of two subsystems share),
  every <subsystem>/ui folder (the pages; one never includes another),
  app (the shell, the home page and the registry of every page).
"""
import os
import re
import sys
import tempfile

BELOW_SUBSYSTEMS = ["base", "platform", "core", "engine", "team", "documents"]
# Listed in the order of their floors: a subsystem may include those listed
# before it, never one listed after it.
SUBSYSTEMS = ["credits", "cash", "donors", "closing", "tontines", "meetings",
              "organisations", "settings"]
FLOORS = {}
for i, s in enumerate(BELOW_SUBSYSTEMS + SUBSYSTEMS):
    FLOORS[s] = i
TOOLKIT = "platform/ui"
TOOLKIT_MAY = {"base", "platform", "platform/ui"}
TOOLKIT_FLOOR = len(FLOORS)
PAGES_FLOOR = TOOLKIT_FLOOR + 1
UI_FLOOR = PAGES_FLOOR + 1      # every <subsystem>/ui folder
SHELL_FLOOR = UI_FLOOR + 1      # app/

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
        return UI_FLOOR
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
    if mine.endswith("/ui") and target.endswith("/ui") and target != TOOLKIT:
        return "one subsystem's pages never include another's: share through pages/ or the registry"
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


def cycles(src):
    """Pairs of folders that include each other (none may remain)."""
    edges = set()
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
                            edges.add((mine, t))
    return sorted((a, b) for a, b in edges if (b, a) in edges and a < b)


# Each planted case: files to write {path: text}, and the file:line expected refused.
PLANTED = [
    ("a lower floor including a higher one",
     {"engine/x.h": "#pragma once\n", "base/y.cpp": '#include "engine/x.h"\n'}, "base/y.cpp:1"),
    ("a page including an inner header",
     {"core/horsligne_interne.h": "#pragma once\n", "core/x.cpp": '#include "core/horsligne_interne.h"\n',
      "meetings/ui/page.cpp": '#include "core/horsligne_interne.h"\n'}, "meetings/ui/page.cpp:1"),
    ("one subsystem's pages including another's",
     {"team/ui/equipe_page.h": "#pragma once\n", "organisations/ui/hub.cpp": '#include "team/ui/equipe_page.h"\n'},
     "organisations/ui/hub.cpp:1"),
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
                   "app/registre_pages.cpp": '#include "meetings/ui/p.cpp"\n'}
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
