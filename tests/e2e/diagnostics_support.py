"""What the log and crash-dump tests share: where the host writes them for the session's user,
an instance's log lines and dumps, a dump's exception code, a host's whole exit code, a Wine
debugger that cannot hold a crashed process open, and runtime_crash.exe, which crashes as an
instance of the host would.
"""

import re
import struct
from pathlib import PureWindowsPath

import pytest

from channel_support import built_tool

WINEDBG_KEY = r"HKCU\Software\Wine\WineDbg"

# The host's own codes for the runtime's failures (diagnostics/crash_kind.h).
ABORT = 0xE0540001
TERMINATE = 0xE0540002
PURE_VIRTUAL_CALL = 0xE0540003
INVALID_PARAMETER = 0xE0540004

DUMP_SIGNATURE = b"MDMP"
EXCEPTION_STREAM = 6
KEPT_DUMPS = 5

# "<time> <LEVEL> <text>", the time as 2026-01-05T14:30:12.345Z.
LINE = re.compile(r"^(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z) (INFO|WARN|ERROR) (.*)$")


def diagnostics_folder(wine):
    """%LOCALAPPDATA%\\Tovarin of the session's one user, as a Linux path."""
    users = [p for p in (wine.prefix / "drive_c" / "users").iterdir() if p.name != "Public"]
    assert len(users) == 1, users
    return users[0] / "AppData" / "Local" / "Tovarin"


def log_path(wine, instance):
    return diagnostics_folder(wine) / "logs" / ("tovarin-%d.log" % instance)


def forget_log(wine, instance):
    """Removes the instance's log files, which earlier tests of the session may have written."""
    folder = diagnostics_folder(wine) / "logs"
    if folder.exists():
        for path in folder.glob("tovarin-%d.*" % instance):
            path.unlink()


def log_texts(wine, instance):
    """The text of each line of the instance's current log, after its time and level."""
    path = log_path(wine, instance)
    if not path.exists():
        return []
    data = path.read_bytes()
    assert data.endswith(b"\r\n") or not data, "the log ends inside a line"
    texts = []
    for line in data.decode("utf-8").split("\r\n")[:-1]:
        match = LINE.match(line)
        assert match, "not a log line: %r" % line
        texts.append(match.group(3))
    return texts


def fields(text):
    """The event and its name=value fields of a line's text (a "left-out" line's fields end where
    it quotes the kind of line it counted, after " of: ")."""
    event, *pairs = text.split(" of: ")[0].split(" ")
    return event, dict(pair.split("=", 1) for pair in pairs)


def crash_folder(wine):
    return diagnostics_folder(wine) / "crashes"


def crash_dumps(wine, instance):
    """The instance's complete dumps, oldest first (their names sort by time)."""
    folder = crash_folder(wine)
    if not folder.exists():
        return []
    return sorted(folder.glob("tovarin-%d-*.dmp" % instance),
                  key=lambda p: p.name.split("-")[2])


def exception_code(dump):
    """The code in a minidump's exception stream."""
    data = dump.read_bytes()
    assert data[:4] == DUMP_SIGNATURE, "not a minidump: %r" % data[:16]
    count, directory = struct.unpack_from("<II", data, 8)
    for index in range(count):
        kind, _size, rva = struct.unpack_from("<III", data, directory + 12 * index)
        if kind == EXCEPTION_STREAM:
            # MINIDUMP_EXCEPTION_STREAM: thread id, alignment, then MINIDUMP_EXCEPTION's code.
            return struct.unpack_from("<I", data, rva + 8)[0]
    raise AssertionError("the dump has no exception stream")


def whole_exit_code(host):
    """All 32 bits of the host's exit code, as launch.exe read them (Linux sees 8)."""
    for line in host._launch_lines():
        if line.startswith("exit "):
            return int(line.split(" ")[1], 16)
    raise AssertionError("launch.exe reported no exit code")


@pytest.fixture
def no_crash_dialog(wine):
    """Wine's debugger prints and ends a crashed process instead of holding it in a dialog, so
    that a crash the host fails to handle cannot hang the test; the crash folder starts empty."""
    wine.reg_set(WINEDBG_KEY, "ShowCrashDialog", "REG_DWORD", "0")
    folder = crash_folder(wine)
    if folder.exists():
        for path in folder.iterdir():
            path.unlink()
    yield folder
    wine.reg_delete(WINEDBG_KEY, "ShowCrashDialog")


def linux_path(wine, path):
    """The file behind a path on the prefix's drive C: that the host gave."""
    windows = PureWindowsPath(path)
    assert windows.drive.upper() == "C:", path
    return wine.prefix.joinpath("drive_c", *windows.parts[1:])


@pytest.fixture(scope="session")
def runtime_crash(build_dir):
    return built_tool(build_dir, "runtime_crash")
