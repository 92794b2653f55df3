"""The engine library is delay-loaded: a second start never maps it and hands over without it; a
first start without it ends as one whose engine cannot be created."""

import re

from harness.codec import MethodCall

ENGINE_LIBRARY = "flutter_windows.dll"
SHOWN = MethodCall("shown", None)
LOADED = re.compile(r':trace:loaddll:\w+ Loaded L"(?:[^"]*\\)?([^"\\]+)"')


def _mapped(host):
    """Lower-case file names of the modules in Wine's +loaddll trace of the host's start."""
    return {name.lower() for name in LOADED.findall(host.stderr)}


def _came_forward(host):
    """The running instance heard "shown" (other events may come first)."""
    events = []
    while SHOWN not in events and len(events) < 3:
        events.append(host.probe.next_event())
    return SHOWN in events


def _delay_loaded(build_dir):
    """The DLLs the build delay-loads, as its configuration listed them."""
    listing = build_dir / "delay-load" / "dlls.txt"
    return {line.strip().lower() for line in listing.read_text().splitlines() if line.strip()}


def test_second_start_maps_no_delay_loaded_library(hosts, build_dir):
    first = hosts.start(["--data-dir=modules"])

    second = hosts.new()
    second.start(["--data-dir=modules"], probe=False, env={"WINEDEBUG": "+loaddll"})
    assert second.wait_exit() == 0

    mapped = _mapped(second)
    # The trace covers the host itself, so a missing name below means something.
    assert "tovarin.exe" in mapped
    delay_loaded = _delay_loaded(build_dir)
    assert {ENGINE_LIBRARY, "shell32.dll", "ole32.dll"} <= delay_loaded
    # Wine's own start-up maps advapi32.dll into every program.
    assert mapped & (delay_loaded - {"advapi32.dll"}) == set()
    # Neither what COM needs: a second start initialises none.
    assert mapped & {"combase.dll", "rpcrt4.dll"} == set()
    assert _came_forward(first)


def test_second_start_hands_over_without_the_engine_library(hosts):
    first = hosts.start(["--data-dir=no engine"])

    second = hosts.new(without=[ENGINE_LIBRARY])
    second.start(["--data-dir=no engine"], probe=False)

    assert second.wait_exit() == 0
    assert _came_forward(first)


def test_first_start_without_the_engine_library_ends_with_1_and_no_window(hosts):
    host = hosts.new(without=[ENGINE_LIBRARY])
    host.start(probe=False, watch=True)

    assert host.wait_exit() == 1
    assert [w for w in host.windows() if w[1]] == []
