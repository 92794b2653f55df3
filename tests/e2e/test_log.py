"""The log: what a run and a second start write and in which file, none of the text that came
from outside (arguments, links, payloads), a flood of refusals held back to a count, a failure
that a service swallows, and no dbghelp.dll mapped by a start that does not crash."""

import re
import time

from channel_support import instance_id
from diagnostics_support import diagnostics_folder, fields, forget_log, log_path, log_texts
from hand_over_support import TAG, copydata  # noqa: F401 (a fixture)
from harness.codec import Success

WM_QUERYENDSESSION = 0x0011
WM_POWERBROADCAST = 0x0218
ENDSESSION_LOGOFF = 0x80000000
PBT_APMSUSPEND = 0x0004
PBT_APMRESUMEAUTOMATIC = 0x0012
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
ERROR_FILE_NOT_FOUND = 2

LOADED = re.compile(r':trace:loaddll:\w+ Loaded L"(?:[^"]*\\)?([^"\\]+)"')
BURST = 5


def _mapped(host):
    """Lower-case file names of the modules in Wine's +loaddll trace of the host's start."""
    return {name.lower() for name in LOADED.findall(host.stderr)}


# The running instance's start-up marks, in the order of its steps, then its CPU time.
TIMELINE = ["entry", "console", "command-line", "crash-handling", "instance", "com",
            "log", "engine-library", "hand-over-window", "placement", "native-window", "window",
            "crash-reporter", "engine", "plugins", "parts", "first-frame", "shown", "cpu"]


def _events(wine, data_dir):
    return [fields(text) for text in log_texts(wine, instance_id(data_dir))]


def _events_after_first_frame(wine, data_dir):
    """The events once the "timeline" line is there: it follows the first frame, which the
    application may report a moment before the host has written it."""
    deadline = time.monotonic() + 30
    events = _events(wine, data_dir)
    while not any(event == "timeline" for event, _ in events) and time.monotonic() < deadline:
        time.sleep(0.05)
        events = _events(wine, data_dir)
    return events


def _take_timeline(events, shown):
    """The events without the one "timeline" line, which comes after the first frame, whenever
    that is; checks its marks: all there, in order, since the process's creation, the window
    shown on the frame or (`shown` false) never."""
    timelines = [fields for event, fields in events if event == "timeline"]
    assert len(timelines) == 1
    marks = timelines[0]
    assert list(marks) == TIMELINE
    steps = [int(marks[name]) for name in TIMELINE[:-2]]
    assert steps == sorted(steps) and steps[0] > 0
    if shown:
        assert int(marks["shown"]) >= steps[-1]
    else:
        assert marks["shown"] == "none"
    assert int(marks["cpu"]) > 0
    return [event for event in events if event[0] != "timeline"]


def _fresh(wine, *data_dirs):
    for data_dir in data_dirs:
        forget_log(wine, instance_id(data_dir))


def test_a_run_and_a_second_start_write_their_lines_and_map_no_dbghelp(hosts, wine):
    _fresh(wine, "C:\\log run")
    traced = {"WINEDEBUG": "+loaddll"}
    first = hosts.start(["--data-dir=C:\\log run", "--hidden"], env=traced)
    first.wait_frames(1)
    second = hosts.new()
    second.start(["--data-dir=C:\\log run", "two", "three"], probe=False, env=traced)
    assert second.wait_exit() == 0
    assert first.probe.send(WM_POWERBROADCAST, PBT_APMSUSPEND) == 1
    assert first.probe.send(WM_POWERBROADCAST, PBT_APMRESUMEAUTOMATIC) == 1
    assert first.probe.send(WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF) == 1
    assert first.probe.call("quit") == Success(None)
    assert first.wait_exit() == 0

    version = _events(wine, "C:\\log run")[0][1]["version"]
    assert re.fullmatch(r"\d+\.\d+\.\d+\.\d+", version)
    assert _take_timeline(_events(wine, "C:\\log run"), shown=False) == [
        ("start", {"version": version, "process": str(first.pid()), "hidden": "yes",
                   "arguments": "2", "instance": "first"}),
        ("engine-started", {}),
        ("start", {"version": version, "process": str(second.pid()), "hidden": "no",
                   "arguments": "3", "instance": "handed-over", "exit": "0"}),
        ("power", {"change": "suspending"}),
        ("power", {"change": "resumed"}),
        ("session-ending", {"reason": "logoff"}),
        ("quit", {}),
        ("exit", {"code": "0"}),
    ]
    # The traces cover the host itself, so a missing name below means something.
    for host in (first, second):
        assert "tovarin.exe" in _mapped(host)
        assert "dbghelp.dll" not in _mapped(host)


def test_two_data_directories_write_two_files(hosts, wine):
    _fresh(wine, "C:\\log one", "C:\\log two")
    hosts.start(["--data-dir=C:\\log one"]).wait_frames(1)
    hosts.start(["--data-dir=C:\\log two"]).wait_frames(1)

    assert log_path(wine, instance_id("C:\\log one")) != log_path(wine, instance_id("C:\\log two"))
    for data_dir in ("C:\\log one", "C:\\log two"):
        events = _take_timeline(_events_after_first_frame(wine, data_dir), shown=True)
        assert [e[0] for e in events] == ["start", "engine-started"]
        assert events[0][1]["instance"] == "first"


def test_the_log_holds_no_argument_link_or_payload_and_holds_back_a_flood(hosts, wine, copydata):
    data_dir = "C:\\private"
    _fresh(wine, data_dir)
    first = hosts.start(["--data-dir=" + data_dir, "--account=secret-argument"])
    first.wait_state(lambda s: s.visible)

    linked = hosts.new()
    linked.start(["--data-dir=" + data_dir, "--link", "tovarin://join?token=secret-link"],
                 probe=False)
    assert linked.wait_exit() == 0
    refused = hosts.new()
    refused.start(["--data-dir=" + data_dir, "--link", "https://example.com/?token=secret-web"],
                  probe=False)
    assert refused.wait_exit() == 1
    flood = [(TAG, b"secret-payload-%d" % n) for n in range(20)]
    assert copydata.send(data_dir, flood) == [0] * 20
    assert first.probe.call("quit") == Success(None)
    assert first.wait_exit() == 0

    for path in (diagnostics_folder(wine) / "logs").iterdir():
        assert b"secret" not in path.read_bytes(), path
    events = _events(wine, data_dir)
    assert [e[1].get("instance") for e in events if e[0] == "start"] == [
        "first", "handed-over", "refused-link"]
    refusals = [e[1] for e in events if e[0] == "hand-over-refused"]
    assert refusals == [{"bytes": str(len(payload)), "reason": "malformed"}
                        for _, payload in flood[:BURST]]
    assert events[-3:] == [
        ("quit", {}),
        ("left-out", {"count": str(len(flood) - BURST)}),
        ("exit", {"code": "0"}),
    ]
    assert log_texts(wine, instance_id(data_dir))[-2].endswith(
        " of: hand-over-refused reason=malformed")


def test_a_start_at_login_that_cannot_be_set_is_logged(hosts, wine, tmp_path):
    """A user without a Run key: "setAutostart" still answers success, and only the log says why
    nothing happened."""
    data_dir = "C:\\log autostart"
    _fresh(wine, data_dir)
    saved = tmp_path / "run.reg"
    wine.run(["wine", "reg", "export", RUN_KEY, wine.windows_path(saved), "/y"])
    wine.run(["wine", "reg", "delete", RUN_KEY, "/f"])
    try:
        host = hosts.start(["--data-dir=" + data_dir])
        host.wait_frames(1)
        assert host.probe.call(
            "setAutostart", {"enabled": True, "command": "C:\\x.exe"}) == Success(None)
        assert host.probe.call("quit") == Success(None)
        assert host.wait_exit() == 0
    finally:
        wine.run(["wine", "reg", "import", wine.windows_path(saved)])

    assert ("call-failed", {"call": "RegOpenKeyExW", "error": str(ERROR_FILE_NOT_FOUND)}) in (
        _events(wine, data_dir))
