#!/usr/bin/python3
"""Fails when a source file includes a header of a folder it must not depend on.

The host's folders depend one way: runner/ -> bridge/ -> tray/ -> diagnostics/ -> common/, with
the engine's wrapper (included as <flutter/...> and <flutter_windows.h>) below them all; the log
and the crash dumps (diagnostics/) include nothing of the engine either. The engine stand-in and
its applications never include the host.

    /usr/bin/python3 tests/layout/check_includes.py [ROOT]

Prints one line per include against the direction and exits 1 when there is any.
"""

import re
import sys
from pathlib import Path

HOST_FOLDERS = ["runner", "bridge", "tray", "diagnostics", "common"]

# What each folder may include besides its own headers and the engine's.
ALLOWED = {
    "runner": {"bridge", "tray", "diagnostics", "common"},
    "bridge": {"tray", "diagnostics", "common"},
    "tray": {"diagnostics", "common"},
    "diagnostics": {"common"},
    "common": set(),
    "standin": {"standin"},
    "engine": set(),
}

# Folders that may not include the engine's headers at all.
WITHOUT_ENGINE = {"diagnostics"}


def is_engine_header(name):
    return name.startswith("flutter/") or name == "flutter_windows.h"


INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.MULTILINE)
SOURCES = ("*.h", "*.cpp", "*.c")


def violations(root):
    found = []
    for folder, allowed in ALLOWED.items():
        base = root / folder
        if not base.is_dir():
            continue
        for pattern in SOURCES:
            for path in sorted(base.rglob(pattern)):
                text = path.read_text(encoding="utf-8", errors="replace")
                for match in INCLUDE.finditer(text):
                    if folder in WITHOUT_ENGINE and is_engine_header(match.group(1)):
                        line = text.count("\n", 0, match.start()) + 1
                        found.append("%s:%d: %s/ must not include the engine's %s" % (
                            path.relative_to(root), line, folder, match.group(1)))
                        continue
                    target = match.group(1).split("/")[0]
                    if "/" not in match.group(1) or target == folder:
                        continue
                    if target in HOST_FOLDERS + ["standin"] and target not in allowed:
                        line = text.count("\n", 0, match.start()) + 1
                        found.append("%s:%d: %s/ must not include %s" % (
                            path.relative_to(root), line, folder, match.group(1)))
    return found


def main(argv):
    root = Path(argv[1] if len(argv) > 1 else Path(__file__).resolve().parents[2])
    found = violations(root)
    for line in found:
        print(line)
    print("include direction: %s" % ("%d against the direction" % len(found) if found else "ok"))
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
