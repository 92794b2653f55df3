"""Start-up of the host: engine failure, first show and placement, start-hidden arguments."""

import time

import pytest

from harness import wait_until

VIEW_CONTROLLER_FAILED = "Failed to create view controller."


@pytest.mark.parametrize("missing", ["data/app.so", "data/icudtl.dat"])
def test_view_controller_failure_ends_with_1_and_no_window(hosts, missing):
    host = hosts.new(without=[missing])
    host.start(probe=False, watch=True)

    # The failed controller's engine is gone: a message passed to it afterwards would end the
    # stand-in with a handle fault (exit code 70 and a line of its own) instead.
    assert host.wait_exit() == 1
    assert host.stderr.splitlines() == [VIEW_CONTROLLER_FAILED]
    assert [w for w in host.windows() if w[1]] == []


@pytest.mark.parametrize(
    "dpi, rect, icons",
    [
        (96, (550, 180, 1370, 860), ((32, 32), (16, 16))),
        (144, (345, 9, 1575, 1029), ((48, 48), (24, 24))),
    ],
)
def test_window_shows_centred_with_its_icons_on_first_frame(hosts, set_dpi, dpi, rect, icons):
    set_dpi(dpi)
    host = hosts.start(watch=True)

    state = host.wait_state(lambda s: s.visible, what="a visible window")
    assert host.probe.frames() >= 1
    assert (state.rect, state.dpi, state.iconic) == (rect, dpi, False)
    # The application's icon, both sizes taken from its own images at the system's sizes.
    assert state.icons == icons
    # The same window as launch.exe sees it from outside, which the "no window" checks rely on.
    shown = (host.probe.hwnd(), True)
    wait_until(host.windows, lambda seen: shown in seen, what="the window seen from outside")


def _settled_state(host):
    """The window state once the app has drawn and the host had time to act on the frame."""
    host.wait_frames(1)
    host.probe.ping()
    time.sleep(0.3)
    return host.probe.state()


@pytest.mark.parametrize(
    "argument, hidden",
    [
        ("--hidden", True),
        ("--autostart", True),
        ("--Hidden", False),
        ("--AUTOSTART", False),
        ("-hidden", False),
        ("--hidden=1", False),
        ("--autostart ", False),
    ],
)
def test_start_hidden_only_for_exact_arguments(hosts, argument, hidden):
    host = hosts.start(["first", argument])

    if hidden:
        assert not _settled_state(host).visible
    else:
        host.wait_state(lambda s: s.visible, what="a visible window")
    assert host.args == ["first", argument]


WM_FONTCHANGE = 0x001D


def test_font_changes_reach_the_engine_once_each(hosts):
    host = hosts.start()
    host.wait_frames(1)
    assert host.probe.fonts() == 0

    for expected in (1, 2):
        # Handled by the engine and then the default handling, which answers 0.
        assert host.probe.send(WM_FONTCHANGE) == 0
        assert host.probe.fonts() == expected
