#!/usr/bin/env python3
"""Checks that the folders of src/ form a stack: a file includes only headers of
its own floor or of a lower one. Prints each offending line and exits 1.

  python3 scripts/couches.py [src-dir]
  python3 scripts/couches.py --auto-test   (plants a wrong include and expects a refusal)
"""
import os
import re
import sys
import tempfile

# Floor of each folder (the part of the path below src/). A file may include a
# header whose folder has a floor lower than or equal to its own, except where
# ALLOWED narrows it.
SUBSYSTEMS = ["organisations", "meetings", "cash", "credits", "closing",
              "donors", "tontines", "settings"]
FLOORS = {"base": 0, "platform": 1, "core": 2, "engine": 3, "team": 4,
          "documents": 5}
for s in SUBSYSTEMS:
    FLOORS[s] = 6
UI_FLOOR = 8          # every <subsystem>/ui folder
SHELL_FLOOR = 9       # app/ and src/main.cpp
TOOLKIT = "platform/ui"
TOOLKIT_MAY = {"base", "platform", "platform/ui"}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')

# Headers of a folder's inner workings: only files of that folder include them
# (tests may). Pages reach the offline store through Local alone.
INTERNAL = {"core/horsligne_interne.h": "core", "core/horsligne_etat.h": "core"}


def folder_of(rel):
    parts = rel.split("/")
    if len(parts) == 1:
        return "app"  # src/main.cpp
    if len(parts) >= 3 and parts[1] == "ui":
        return parts[0] + "/ui"
    return parts[0]


def floor_of(folder):
    if folder == "app" or folder.startswith("app/"):
        return SHELL_FLOOR
    if folder == TOOLKIT:
        return 7
    if folder.endswith("/ui"):
        return UI_FLOOR
    return FLOORS.get(folder)


def check(src):
    faults = []
    for root, _dirs, files in os.walk(src):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            path = os.path.join(root, name)
            rel = os.path.relpath(path, src).replace(os.sep, "/")
            mine = folder_of(rel)
            my_floor = floor_of(mine)
            if my_floor is None:
                faults.append(f"{rel}: folder '{mine}' has no floor in scripts/couches.py")
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                for no, line in enumerate(f, 1):
                    m = INCLUDE.match(line)
                    if not m or "/" not in m.group(1):
                        continue
                    target = folder_of(m.group(1))
                    if not os.path.exists(os.path.join(src, m.group(1))):
                        continue  # a header beside the file, or a test-only one
                    t_floor = floor_of(target)
                    bad = t_floor is None or t_floor > my_floor
                    if mine == TOOLKIT and target not in TOOLKIT_MAY:
                        bad = True
                    if bad:
                        faults.append(f"{rel}:{no}: {line.strip()}  ({mine} may not include {target})")
                    elif INTERNAL.get(m.group(1), mine) != mine:
                        faults.append(f"{rel}:{no}: {line.strip()}  (inner header of {INTERNAL[m.group(1)]})")
    return faults


def auto_test():
    with tempfile.TemporaryDirectory() as d:
        os.makedirs(os.path.join(d, "base"))
        os.makedirs(os.path.join(d, "engine"))
        with open(os.path.join(d, "engine", "x.h"), "w") as f:
            f.write("#pragma once\n")
        with open(os.path.join(d, "base", "y.cpp"), "w") as f:
            f.write('#include "engine/x.h"\n')
        faults = check(d)
        if len(faults) != 1 or "base/y.cpp:1" not in faults[0]:
            print("auto-test: a planted wrong include was not refused", faults)
            return 1
    with tempfile.TemporaryDirectory() as d:
        for folder in ("core", "core/ui"):
            os.makedirs(os.path.join(d, folder))
        with open(os.path.join(d, "core", "horsligne_interne.h"), "w") as f:
            f.write("#pragma once\n")
        with open(os.path.join(d, "core", "x.cpp"), "w") as f:
            f.write('#include "core/horsligne_interne.h"\n')
        with open(os.path.join(d, "core", "ui", "page.cpp"), "w") as f:
            f.write('#include "core/horsligne_interne.h"\n')
        faults = check(d)
        if len(faults) != 1 or "core/ui/page.cpp:1" not in faults[0]:
            print("auto-test: a page including an inner header was not refused", faults)
            return 1
    print("auto-test: planted wrong include refused as expected")
    return 0


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--auto-test":
        return auto_test()
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "src")
    faults = check(os.path.normpath(src))
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the order of the floors")
        return 1
    print("floors: every include respects the order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
