"""Crash reports: each kind of crash ends the process with its code, leaves one complete minidump
whose exception stream holds that code and no ".part", and is named on the log's last lines; the
crash folder keeps the newest dumps; a clean run leaves none.

Crashes from inside the real host come from the probe. The C++ runtime's own failures are caught
by handlers that belong to the module they are linked into, so runtime_crash.exe, which installs
the host's crash handling in its own module, fails in those ways (the probe, a module with a
runtime of its own, ends them in the shared C runtime's abort)."""

import contextlib
import secrets
import struct

import pytest

from channel_support import instance_id
from diagnostics_support import (
    ABORT,
    DUMP_SIGNATURE,
    forget_log,
    INVALID_PARAMETER,
    KEPT_DUMPS,
    PURE_VIRTUAL_CALL,
    TERMINATE,
    crash_dumps,
    crash_folder,
    exception_code,
    fields,
    log_texts,
    no_crash_dialog,  # noqa: F401 (a fixture)
    runtime_crash,  # noqa: F401 (a fixture)
    whole_exit_code,
)
from hand_over_support import hand_off

WM_CLOSE = 0x10
THREAD_LIST_STREAM = 3
MODULE_LIST_STREAM = 4
WINE_MODULES_STREAM = 0xFFF0
# Writing a dump takes Wine one to a few seconds, more on a busy machine.
CRASH_TIMEOUT = 120


def assert_reported(wine, instance, name, code, exception=None):
    """One complete dump with `code`, no ".part" left, and the log ending with the crash and its
    dump."""
    dumps = crash_dumps(wine, instance)
    assert len(dumps) == 1, dumps
    assert exception_code(dumps[0]) == code
    assert list(dumps[0].parent.glob("*.part")) == []
    crash, dump = [fields(text) for text in log_texts(wine, instance)[-2:]]
    assert crash[0] == "crash"
    assert crash[1]["kind"] == name
    assert crash[1]["code"] == "0x%08X" % code
    assert crash[1].get("exception") == exception
    assert dump == ("crash-dump", {"file": dumps[0].name, "bytes": str(dumps[0].stat().st_size)})


# The probe's kind, the exit code, the name in the log and the code in the dump.
PROBE_CRASHES = [
    ("access-violation", 0xC0000005, "access-violation", 0xC0000005),
    ("stack-overflow", 0xC00000FD, "stack-overflow", 0xC00000FD),
    ("abort", 3, "abort", ABORT),
    # Thrown out of the application's channel handler: its own runtime, finding no handler,
    # ends in abort.
    ("throw", 3, "abort", ABORT),
]


@pytest.mark.parametrize("kind,exit_code,name,code", PROBE_CRASHES, ids=[c[0] for c in PROBE_CRASHES])
def test_a_crash_in_the_host_is_dumped_logged_and_ends_with_its_code(
    hosts, wine, no_crash_dialog, kind, exit_code, name, code
):
    data_dir = "C:\\crash " + kind
    forget_log(wine, instance_id(data_dir))
    host = hosts.start(["--data-dir=" + data_dir])
    host.wait_state(lambda s: s.visible)

    host.probe.crash(kind)
    if kind == "throw":
        # The host's next event reaches the armed handler.
        host.probe.post(WM_CLOSE)
    host.wait_exit(timeout=CRASH_TIMEOUT)

    assert whole_exit_code(host) == exit_code
    assert_reported(wine, instance_id(data_dir), name, code)


# runtime_crash.exe's arguments, the exit code as Linux sees it (its low 8 bits), the name in the
# log, the code in the dump, and whether an exception was in flight.
RUNTIME_CRASHES = [
    (["terminate"], 3, "terminate", TERMINATE, None),
    (["throw"], 3, "terminate", TERMINATE, "yes"),
    (["pure-virtual-call"], 3, "pure-virtual-call", PURE_VIRTUAL_CALL, None),
    (["invalid-parameter"], 3, "invalid-parameter", INVALID_PARAMETER, None),
    # No reporter thread, as in a second start: the crashed thread writes the report.
    (["access-violation", "inline"], 0x05, "access-violation", 0xC0000005, None),
    # While the process ends, after the crash folder's static destructor would have run.
    (["access-violation", "at-exit"], 0x05, "access-violation", 0xC0000005, None),
]


@pytest.mark.parametrize("arguments,status,name,code,exception", RUNTIME_CRASHES,
                         ids=[" ".join(c[0]) for c in RUNTIME_CRASHES])
def test_a_failure_in_the_hosts_own_module_is_dumped_logged_and_ends_with_its_code(
    wine, runtime_crash, no_crash_dialog, arguments, status, name, code, exception
):
    instance = instance_id("C:\\runtime " + " ".join(arguments))
    forget_log(wine, instance)
    kind, *rest = arguments
    ended, output = wine.run(["wine", str(runtime_crash), kind, str(instance)] + rest,
                             check=False, timeout=CRASH_TIMEOUT)

    assert ended == status, output
    assert_reported(wine, instance, name, code, exception)


def test_seven_crashes_leave_the_newest_five_dumps(wine, runtime_crash, no_crash_dialog):
    instance = instance_id("C:\\seven crashes")
    forget_log(wine, instance)
    for _ in range(7):
        status, output = wine.run(
            ["wine", str(runtime_crash), "access-violation", str(instance)], check=False,
            timeout=CRASH_TIMEOUT)
        assert status == 0xC0000005 & 0xFF, output

    written = [f[1]["file"] for f in map(fields, log_texts(wine, instance)) if f[0] == "crash-dump"]
    assert len(written) == 7
    assert [d.name for d in crash_dumps(wine, instance)] == written[-KEPT_DUMPS:]
    assert list(no_crash_dialog.glob("*.part")) == []


def test_a_clean_run_leaves_no_dump(hosts, wine, no_crash_dialog):
    host = hosts.start(["--data-dir=C:\\clean run"])
    host.wait_state(lambda s: s.visible)
    host.probe.call("quit")

    assert host.wait_exit() == 0
    assert crash_dumps(wine, instance_id("C:\\clean run")) == []
    assert fields(log_texts(wine, instance_id("C:\\clean run"))[-1]) == ("exit", {"code": "0"})


def _streams(data):
    """{stream type: (size, rva)} of a minidump."""
    assert data[:4] == DUMP_SIGNATURE
    count, directory = struct.unpack_from("<II", data, 8)
    found = {}
    for index in range(count):
        kind, size, rva = struct.unpack_from("<III", data, directory + 12 * index)
        found[kind] = (size, rva)
    return found


def _module_names(data, streams):
    size, rva = streams[MODULE_LIST_STREAM]
    [count] = struct.unpack_from("<I", data, rva)
    names = []
    for index in range(count):
        [name_rva] = struct.unpack_from("<I", data, rva + 4 + 108 * index + 20)
        [length] = struct.unpack_from("<I", data, name_rva)
        names.append(data[name_rva + 4:name_rva + 4 + length].decode("utf-16-le"))
    return names


def test_a_dump_holds_no_handed_over_link_and_no_module_folder(hosts, wine, no_crash_dialog):
    data_dir = "C:\\crash after a hand-over"
    instance = instance_id(data_dir)
    forget_log(wine, instance)
    host = hosts.start(["--data-dir=" + data_dir])
    host.wait_state(lambda s: s.visible)
    marker = "token" + secrets.token_hex(16)
    link = "tovarin://sign-in?token=" + marker

    hand_off(hosts, wine, ["--data-dir=" + data_dir, "--link", link])
    event = host.probe.next_event()
    assert event.method == "secondInstance" and link in event.arguments["arguments"], event
    for _ in range(5):
        host.probe.ping()
    host.probe.crash("access-violation")
    host.wait_exit(timeout=CRASH_TIMEOUT)

    assert_reported(wine, instance, "access-violation", 0xC0000005)
    data = crash_dumps(wine, instance)[-1].read_bytes()
    for encoding in ("utf-8", "utf-16-le"):
        assert marker.encode(encoding) not in data, encoding
    streams = _streams(data)
    assert THREAD_LIST_STREAM in streams
    names = _module_names(data, streams)
    assert "tovarin.exe" in names, names
    assert [name for name in names if "\\" in name or "/" in name] == []
    # Wine's own stream of Unix paths is gone too.
    assert WINE_MODULES_STREAM not in streams


@contextlib.contextmanager
def _linked_elsewhere(folder, elsewhere):
    """`folder` replaced by a symbolic link to `elsewhere` for the block; the folder that was
    there is kept aside and put back afterwards."""
    kept = folder.with_name(folder.name + " kept aside")
    if folder.exists():
        folder.rename(kept)
    folder.symlink_to(elsewhere, target_is_directory=True)
    try:
        yield
    finally:
        folder.unlink()
        if kept.exists():
            kept.rename(folder)


def test_a_product_folder_that_leads_elsewhere_is_followed_by_neither_log_nor_dump(
    hosts, wine, no_crash_dialog
):
    """A symbolic link put in place of the product's own folder, above the log and crash folders
    that share it: the host runs and its crash ends the process with its code, but neither its
    log nor its dump is written where the link leads."""
    elsewhere = wine.new_dir("where the product link leads")
    with _linked_elsewhere(crash_folder(wine).parent, elsewhere):
        host = hosts.start(["--data-dir=C:\\crash under a product link"])
        host.wait_state(lambda s: s.visible)

        host.probe.crash("access-violation")
        host.wait_exit(timeout=CRASH_TIMEOUT)

        assert whole_exit_code(host) == 0xC0000005
        assert list(elsewhere.iterdir()) == []


def test_a_crash_folder_that_leads_elsewhere_is_not_followed(hosts, wine, no_crash_dialog):
    """A symbolic link put in place of the crash folder: the crash still ends the process with its
    code, but no dump is written where the link leads."""
    elsewhere = wine.new_dir("where the crash link leads")
    with _linked_elsewhere(crash_folder(wine), elsewhere):
        data_dir = "C:\\crash into a link"
        instance = instance_id(data_dir)
        forget_log(wine, instance)
        host = hosts.start(["--data-dir=" + data_dir])
        host.wait_state(lambda s: s.visible)

        host.probe.crash("access-violation")
        host.wait_exit(timeout=CRASH_TIMEOUT)

        assert whole_exit_code(host) == 0xC0000005
        assert list(elsewhere.iterdir()) == []
        logged = [fields(text) for text in log_texts(wine, instance)]
        assert ("own-folder-refused", {"folder": "crashes"}) in logged, logged
        assert "crash" in [event for event, _ in logged]
