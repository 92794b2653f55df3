"""A second start hands its arguments and working directory to the running instance, which treats
them as hostile input: only a well-formed payload reaches the application, once."""

import struct

from hand_over_support import (  # noqa: F401 (copydata is a fixture)
    MAX_TEXT_BYTES,
    TAG,
    copydata,
    decode,
    encode,
    hand_off,
    mutations,
    quiet_events,
    second_instance,
)
from harness.codec import MethodCall

SHOWN = MethodCall("shown", None)
SEED = 20261213
MUTATIONS = 4000


def expect_hand_over(host, arguments, working_directory):
    assert host.probe.next_event() == second_instance(arguments, working_directory)
    assert host.probe.next_event() == SHOWN


def test_second_start_hands_over_its_arguments_and_working_directory(hosts, wine):
    data_dir = "--data-dir=C:\\Hand Over"
    first = hosts.start(["--hidden", data_dir])
    first.wait_frames(1)
    assert not first.probe.state().visible

    args = ["a b", "\u00e9", "", data_dir]
    cwd = hand_off(hosts, wine, args)

    expect_hand_over(first, args, cwd)
    assert quiet_events(first) == []
    assert first.probe.state().visible


def test_second_start_while_the_first_is_still_starting(hosts, wine):
    data_dir = "--data-dir=C:\\Starting"
    # The app holds its own start, and so the engine's, until released: the hand-over window is
    # there, the bridge is not.
    first = hosts.start([data_dir], hold=True)

    args = ["x", data_dir]
    cwd = hand_off(hosts, wine, args)
    assert first.probe.pending_events() == []
    first.probe.release()

    expect_hand_over(first, args, cwd)
    assert quiet_events(first) == []
    first.wait_state(lambda s: s.visible, what="a visible window")


def test_second_start_for_another_data_directory_changes_nothing(hosts):
    first = hosts.start(["--hidden", "--data-dir=one"])
    first.wait_frames(1)

    other = hosts.start(["--data-dir=two", "a"])

    assert other.args == ["--data-dir=two", "a"]
    other.wait_state(lambda s: s.visible, what="a visible window")
    assert quiet_events(first) == []
    assert not first.probe.state().visible


def test_hostile_payloads_are_refused_and_change_nothing(hosts, wine, copydata):
    data_dir = "C:\\Hostile"
    first = hosts.start(["--hidden", "--data-dir=" + data_dir])
    first.wait_frames(1)
    good = encode(["a"], "C:\\")
    cases = [
        ("wrong tag", TAG ^ 1, good),
        ("tag in the low half only", TAG & 0xFFFFFFFF, good),
        ("wrong version", TAG, encode(["a"], "C:\\", version=2)),
        ("short", TAG, good[:6]),
        ("one byte short", TAG, good[:-1]),
        ("a byte after the end", TAG, good + b"\0"),
        ("length past the end", TAG, struct.pack("<III", 1, 0, 4) + b"C:\\"),
        ("huge claimed length", TAG, struct.pack("<III", 1, 1, 0xFFFFFFF0) + b"abc"),
        ("huge count", TAG, encode([], "C:\\", count=0xFFFFFFFF)),
        ("invalid UTF-8", TAG, encode([b"\xc3("], "C:\\")),
        ("encoded surrogate", TAG, encode([b"\xed\xa0\x80"], "C:\\")),
        ("overlong slash", TAG, encode(["a"], b"C:\xc0\xaf")),
        ("NUL in a text", TAG, encode([b"a\0b"], "C:\\")),
        ("over the size limit", TAG, encode(["x" * MAX_TEXT_BYTES] * 11, "")),
        ("empty", TAG, b""),
    ]
    for name, tag, data in cases:
        assert decode(tag, data) is None, name

    answers = copydata.send(data_dir, [(tag, data) for _, tag, data in cases])

    assert dict(zip([name for name, _, _ in cases], answers)) == {name: 0 for name, _, _ in cases}
    assert quiet_events(first) == []
    assert not first.probe.state().visible

    assert copydata.send(data_dir, [(TAG, good)]) == [1]
    expect_hand_over(first, ["a"], "C:\\")
    assert first.probe.state().visible


def test_seeded_mutations_never_pass_a_malformed_payload(hosts, wine, copydata):
    data_dir = "C:\\Mutations"
    first = hosts.start(["--hidden", "--data-dir=" + data_dir])
    first.wait_frames(1)
    link = "tovarin://import?list=https%3A%2F%2Fexample.com%2Fservers.json"
    arguments = ["a b", "\u00e9", "", "\U0001f600", "--link", link, "--data-dir=" + data_dir]
    good = encode(arguments, "C:\\Users\\Tovarin User\\work dir")
    pairs = mutations(SEED, good, MUTATIONS)
    expected = [decode(tag, data) for tag, data in pairs]
    taken = [e for e in expected if e is not None]
    assert len(taken) > MUTATIONS // 100, "too few mutations stay well-formed to test both sides"

    answers = copydata.send(data_dir, pairs)

    wrong = [
        (index, pairs[index][1].hex(), answer)
        for index, (answer, judged) in enumerate(zip(answers, expected))
        if answer != (0 if judged is None else 1)
    ]
    assert len(answers) == MUTATIONS
    assert wrong == [], "seed %d: first wrong answers %s" % (SEED, wrong[:5])
    for arguments, working_directory in taken:
        expect_hand_over(first, arguments, working_directory)
    assert quiet_events(first) == []
    assert first.running()

    args = ["after", "--data-dir=" + data_dir]
    cwd = hand_off(hosts, wine, args)
    expect_hand_over(first, args, cwd)
