"""A second start that hands over to the running instance never maps the engine library."""

import re

from harness.codec import MethodCall

SHOWN = MethodCall("shown", None)
LOADED = re.compile(r':trace:loaddll:\w+ Loaded L"(?:[^"]*\\)?([^"\\]+)"')


def _mapped(host):
    """Lower-case file names of the modules in Wine's +loaddll trace of the host's start."""
    return {name.lower() for name in LOADED.findall(host.stderr)}


def test_second_start_maps_no_engine_library(hosts):
    first = hosts.start(["--data-dir=modules"])

    second = hosts.new()
    second.start(["--data-dir=modules"], probe=False, env={"WINEDEBUG": "+loaddll"})
    assert second.wait_exit() == 0

    mapped = _mapped(second)
    # The trace covers the host itself, so a missing name below means something.
    assert "tovarin.exe" in mapped
    assert "flutter_windows.dll" not in mapped
    # It did hand over: the running instance came forward (other events may come first).
    events = []
    while SHOWN not in events and len(events) < 3:
        events.append(first.probe.next_event())
    assert SHOWN in events
