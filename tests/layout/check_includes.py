#!/usr/bin/python3
"""Fails when a source file includes a header of a folder it must not depend on.

The host's folders depend one way: runner/ -> bridge/ -> tray/ and update/ -> diagnostics/ ->
common/, with the engine's wrapper (included as <flutter/...> and <flutter_windows.h>) below them
all; tray/ and update/ know nothing of each other, and both may log (diagnostics/). Only runner/ and
bridge/ reach the engine: tray/, update/, diagnostics/ and common/ speak plain C++, never the
channel's types, and their CMake targets do not link the engine.
The engine stand-in and its applications never include the host.

    /usr/bin/python3 tests/layout/check_includes.py [ROOT]

Prints one line per include or link against the direction and exits 1 when there is any.
"""

import re
import sys
from pathlib import Path

HOST_FOLDERS = ["runner", "bridge", "tray", "update", "diagnostics", "common"]

# What each folder may include besides its own headers.
ALLOWED = {
    "runner": {"bridge", "tray", "update", "diagnostics", "common"},
    "bridge": {"tray", "update", "diagnostics", "common"},
    "tray": {"diagnostics", "common"},
    "update": {"diagnostics", "common"},
    "diagnostics": {"common"},
    "common": set(),
    "standin": {"standin"},
    "engine": set(),
}

# The folders that may include the engine's headers and link its target.
REACH_ENGINE = {"runner", "bridge", "standin", "engine"}
ENGINE_HEADERS = re.compile(r"^(flutter/|flutter_windows\.h$|flutter_messenger\.h$|"
                            r"flutter_export\.h$|flutter_plugin_registrar\.h$|"
                            r"flutter_texture_registrar\.h$)")
# The engine's CMake targets, by the names engine/CMakeLists.txt gives them.
ENGINE_TARGETS = re.compile(r"\b(tovarin_engine\w*|flutter_wrapper\w*|flutter_windows)\b")
LINK = re.compile(r"target_link_libraries\s*\(([^)]*)\)", re.MULTILINE)

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.MULTILINE)
SOURCES = ("*.h", "*.cpp", "*.c")


def _line(text, offset):
    return text.count("\n", 0, offset) + 1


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
                    header = match.group(1)
                    where = "%s:%d" % (path.relative_to(root), _line(text, match.start()))
                    if folder not in REACH_ENGINE and ENGINE_HEADERS.match(header):
                        found.append("%s: %s/ must not include the engine's %s" % (
                            where, folder, header))
                        continue
                    target = header.split("/")[0]
                    if "/" not in header or target == folder:
                        continue
                    if target in HOST_FOLDERS + ["standin"] and target not in allowed:
                        found.append("%s: %s/ must not include %s" % (where, folder, header))
        if folder in REACH_ENGINE:
            continue
        for path in sorted(base.rglob("CMakeLists.txt")):
            text = path.read_text(encoding="utf-8", errors="replace")
            for match in LINK.finditer(text):
                for target in ENGINE_TARGETS.findall(match.group(1)):
                    found.append("%s:%d: %s/ must not link the engine's %s" % (
                        path.relative_to(root), _line(text, match.start()), folder, target))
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
