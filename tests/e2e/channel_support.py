"""Pieces shared by the desktop-channel tests: exact replies on "app/desktop", a host shared by the
cases of one module, the InstanceId of a data directory, and the registry read back exactly
(`wine reg query` mangles text that is not ASCII and hides the stored size).
"""

import contextlib
import ntpath
import queue
import time

import pytest

from harness import Host, codec

CHANNEL = "app/desktop"
ABSENT = object()  # a call that carries no arguments at all, unlike a null value
NOT_IMPLEMENTED = b""


def exchange(probe, method, arguments=ABSENT, timeout=10):
    """Sends a method call on the channel and returns the reply's exact bytes."""
    if arguments is ABSENT:
        message = codec.encode(method)
    else:
        message = codec.encode_method_call(method, arguments)
    return probe.raw(CHANNEL, message, timeout=timeout)


def success(value=None):
    return codec.encode_success(value)


def error(code, message):
    """An error reply as the host sends it: never any details."""
    return codec.encode_error(code, message, None)


def event(name):
    """An event as the host sends it: without an argument, null goes on the wire."""
    return codec.encode_method_call(name, None)


def next_event(probe, timeout=10):
    try:
        return probe.events.get(timeout=timeout)
    except queue.Empty:
        raise AssertionError("no event within %s s" % timeout) from None


def drained_events(probe):
    """The events that arrived so far, without waiting (also once the connection is closed)."""
    events = []
    while not probe.events.empty():
        events.append(probe.events.get_nowait())
    return events


def quiet_events(probe):
    """The events still arriving once the host had time to send more (after a ping, a pause)."""
    probe.ping()
    time.sleep(0.3)
    return drained_events(probe)


def instance_id(data_dir):
    """The InstanceId of an absolute --data-dir= path: the low 31 bits of the 64-bit FNV-1a hash
    of its canonical form, the full path without a trailing separator (a drive root keeps its
    own), upper-cased letter for letter as Windows' invariant upper-casing does (a letter whose
    upper case is longer, such as "\u00df", stays as it is)."""
    assert ntpath.isabs(data_dir), data_dir
    canonical = "".join(
        c.upper() if len(c.upper()) == 1 else c for c in ntpath.normpath(data_dir))
    value = 0xCBF29CE484222325
    for byte in canonical.encode("utf-8"):
        value = ((value ^ byte) * 0x100000001B3) % 2**64
    return value & 0x7FFFFFFF


@pytest.fixture(scope="module")
def shared_host(request, wine, launch_exe, probe_bundle):
    """One host for the cases of a module that leave no trace in it (replies, registry)."""
    host = Host(wine, launch_exe, probe_bundle)
    try:
        host.start(["--data-dir=shared-" + request.module.__name__])
        yield host
    finally:
        host.kill()


@pytest.fixture
def host(request, shared_host):
    """The module's shared host; a failing test prints its report (command line, probe lines)."""
    yield shared_host
    report = getattr(request.node, "report_call", None)
    if report is not None and report.failed:
        print(shared_host.report())


# The registry, read exactly by a small tool and written through .reg files (UTF-16LE).

REG_SZ = 1
REG_HEADER = "Windows Registry Editor Version 5.00"
ROOTS = {"HKCU": "HKEY_CURRENT_USER", "HKLM": "HKEY_LOCAL_MACHINE"}


class Registry:
    def __init__(self, wine, reader):
        self.wine = wine
        self.reader = reader

    def read(self, key, name):
        """(type, data bytes) of a value exactly as stored, terminator and all; None when the key
        or the value is missing. The name "" is the default value."""
        root, _, path = key.partition("\\")
        code, output = self.wine.run(["wine", str(self.reader), root, path, name], check=False)
        if code == 1:
            return None
        assert code == 0, "reg_value.exe ended with %d: %s" % (code, output)
        kind, data = output.split()[-2:]
        return int(kind), b"" if data == "-" else bytes.fromhex(data)

    def read_text(self, key, name):
        """(type, data as UTF-16LE text): a REG_SZ value's text ends in its "\\0"."""
        value = self.read(key, name)
        if value is None:
            return None
        return value[0], value[1].decode("utf-16-le", "surrogatepass")

    def write_strings(self, values_by_key):
        """Sets REG_SZ values ({key: {name: text}}) or deletes them (text None), in one import."""
        lines = [REG_HEADER, ""]
        for key, values in values_by_key.items():
            root, _, path = key.partition("\\")
            lines.append("[%s\\%s]" % (ROOTS[root], path))
            for name, text in values.items():
                target = "@" if name == "" else '"%s"' % _escape(name)
                lines.append("%s=%s" % (target, "-" if text is None else '"%s"' % _escape(text)))
            lines.append("")
        path = self.wine.new_dir("reg-import") / "values.reg"
        path.write_bytes(("\r\n".join(lines) + "\r\n").encode("utf-16"))
        self.wine.run(["wine", "reg", "import", self.wine.windows_path(path)])


def _escape(text):
    return text.replace("\\", "\\\\").replace('"', '\\"')


def built_tool(build_dir, name):
    tool = build_dir / "tests" / "tools" / (name + ".exe")
    if not tool.exists():
        pytest.fail("%s is missing: build the target %s first" % (tool, name))
    return tool


@pytest.fixture(scope="session")
def registry(wine, build_dir):
    return Registry(wine, built_tool(build_dir, "reg_value"))


@contextlib.contextmanager
def shell_link_command(registry):
    """Gives a setter of the shell's open command of http and https links (Wine reads only the
    machine's classes); the original commands come back at the end."""
    keys = [r"HKLM\Software\Classes\%s\shell\open\command" % s for s in ("http", "https")]
    saved = {}
    for key in keys:
        kind, text = registry.read_text(key, "") or (None, None)
        saved[key] = {"": text.rstrip("\0") if kind == REG_SZ else None}
    try:
        yield lambda command: registry.write_strings({key: {"": command} for key in keys})
    finally:
        registry.write_strings(saved)


@pytest.fixture
def link_command(registry):
    """shell_link_command for one test."""
    with shell_link_command(registry) as set_command:
        yield set_command
