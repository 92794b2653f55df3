"""One running host per data directory, however its path is spelled; a second start hands over
to it."""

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
    first = hosts.start(["--hidden", "--data-dir=C:\\Hidden"])
    first.wait_frames(1)

    handed_over = _hand_off(hosts, wine, ["--data-dir=C:\\Hidden"])

    first.wait_state(lambda s: s.visible, what="a visible window")
    assert first.probe.next_event() == handed_over
    assert first.probe.next_event() == SHOWN


def test_different_data_dirs_run_side_by_side(hosts, wine):
    one = hosts.start(["--data-dir=C:\\Side One"])
    two = hosts.start(["--data-dir=C:\\Side Two"])
    for host in (one, two):
        _minimised(host)

    handed_over = _hand_off(hosts, wine, ["--data-dir=C:\\Side Two"])

    two.wait_state(lambda s: not s.iconic, what="a restored window")
    assert two.probe.next_event() == handed_over
    assert two.probe.next_event() == SHOWN
    assert quiet_events(one) == []
    assert one.probe.state().iconic


def test_every_spelling_of_one_data_dir_hands_over_to_its_instance(hosts, wine):
    first = hosts.start(["--hidden", "--data-dir=C:\\Tovarin Data"])
    first.wait_frames(1)

    for spelling in ["c:\\tovarin data", "C:/Tovarin Data/", "C:\\Other\\..\\TOVARIN DATA\\."]:
        handed_over = _hand_off(hosts, wine, ["--data-dir=" + spelling])
        assert first.probe.next_event() == handed_over, spelling
        assert first.probe.next_event() == SHOWN
    assert quiet_events(first) == []


def test_a_relative_data_dir_is_another_one_from_another_folder(hosts, wine):
    """The same relative text from two working folders names two directories, so two instances;
    from the first one's folder it names the first one's directory."""
    here, there = (wine.windows_path(wine.new_dir(name)) for name in ("here", "there"))
    first = hosts.start(["--data-dir=data"], cwd=here)
    first.wait_frames(1)

    other = hosts.start(["--data-dir=data"], cwd=there)
    other.wait_frames(1)
    assert quiet_events(first) == []

    again = hosts.new()
    again.start(["--data-dir=.\\data\\"], cwd=here, probe=False, watch=True)
    assert again.wait_exit() == 0
    assert again.windows() == []
    assert first.probe.next_event() == second_instance(["--data-dir=.\\data\\"], here)
    assert first.probe.next_event() == SHOWN
    assert quiet_events(other) == []
