"""One running host per data directory; a second start hands over to it."""

from hand_over_support import hand_off, quiet_events, second_instance
from harness.codec import MethodCall

WM_SYSCOMMAND = 0x0112
SC_MINIMIZE = 0xF020
SHOWN = MethodCall("shown", None)


def _minimised(host):
    host.wait_state(lambda s: s.visible, what="a visible window")
    host.probe.send(WM_SYSCOMMAND, SC_MINIMIZE, 0)
    host.wait_state(lambda s: s.iconic, what="a minimised window")


def _hand_off(hosts, wine, args):
    """A second start from a folder of its own, which the running instance is told about."""
    return second_instance(args, hand_off(hosts, wine, args))


def test_second_start_brings_the_first_forward(hosts, wine):
    first = hosts.start(["--data-dir=C:\\Tovarin Data"])
    _minimised(first)

    handed_over = _hand_off(hosts, wine, ["--autostart", "--data-dir=C:\\Tovarin Data"])

    state = first.wait_state(lambda s: not s.iconic, what="a restored window")
    assert state.visible
    assert first.probe.next_event() == handed_over
    assert first.probe.next_event() == SHOWN
    assert quiet_events(first) == []


def test_second_start_shows_a_hidden_first(hosts, wine):
    first = hosts.start(["--hidden", "--data-dir=hidden"])
    first.wait_frames(1)

    handed_over = _hand_off(hosts, wine, ["--data-dir=hidden"])

    first.wait_state(lambda s: s.visible, what="a visible window")
    assert first.probe.next_event() == handed_over
    assert first.probe.next_event() == SHOWN


def test_different_data_dirs_run_side_by_side(hosts, wine):
    # Letter case makes a different data directory.
    upper = hosts.start(["--data-dir=C:\\Side"])
    lower = hosts.start(["--data-dir=c:\\side"])
    for host in (upper, lower):
        _minimised(host)

    handed_over = _hand_off(hosts, wine, ["--data-dir=c:\\side"])

    lower.wait_state(lambda s: not s.iconic, what="a restored window")
    assert lower.probe.next_event() == handed_over
    assert lower.probe.next_event() == SHOWN
    assert quiet_events(upper) == []
    assert upper.probe.state().iconic
