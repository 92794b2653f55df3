"""The "app/desktop" channel end to end: argument checks, unknown and undecodable calls, window
control, the close and activation events, and the minimum window size."""

import pytest

from channel_support import (  # noqa: F401 - fixtures
    ABSENT,
    NOT_IMPLEMENTED,
    built_tool,
    drained_events,
    error,
    event,
    exchange,
    host,
    instance_id,
    next_event,
    quiet_events,
    shared_host,
    success,
)
from harness import codec

WM_CLOSE = 0x0010
WM_SYSCOMMAND = 0x0112
SC_MINIMIZE = 0xF020
ACTIVATE_MESSAGE = "ZODEzedev.Activate"

NOT_A_MAP = [ABSENT, None, "x", [{"enabled": True}], 1]
NOT_A_STRING = [ABSENT, None, 7, ["http://example.test"], {"url": "http://example.test"}]


def _kind(arguments):
    return "absent" if arguments is ABSENT else type(arguments).__name__


def _cases(method, arguments, reply):
    return [pytest.param(method, a, reply, id="%s-%s" % (method, _kind(a))) for a in arguments]


@pytest.mark.parametrize(
    "method, arguments, reply",
    _cases("setTray", NOT_A_MAP, error("bad_args", "setTray expects a map"))
    + _cases("notify", NOT_A_MAP, error("bad_args", "notify expects a map"))
    + _cases("setAutostart", NOT_A_MAP, error("bad_args", "setAutostart expects a map"))
    + _cases("openUrl", NOT_A_STRING, error("bad_args", "openUrl expects a string"))
    # Anything but a map means no dialog: the reply comes at once.
    + _cases("pickProgram", NOT_A_MAP, success())
    + [
        # Entries of the wrong kind take their defaults instead of failing the call.
        pytest.param("setTray", {"icon": 1, "tooltip": [], "rtl": 1, "items": {}}, success(),
                     id="setTray-wrong-entries"),
        pytest.param("notify", {"title": 1, "body": None}, success(), id="notify-wrong-entries"),
    ],
)
def test_arguments_of_the_wrong_kind(host, method, arguments, reply):
    assert exchange(host.probe, method, arguments, timeout=5) == reply


@pytest.mark.parametrize(
    "method, arguments",
    [
        ("Show", ABSENT),
        ("HIDE", None),
        ("show ", None),
        ("shown", None),
        ("closeRequested", None),
        ("", {"a": 1}),
        ("unknownMethod", [1, 2]),
    ],
)
def test_unknown_methods_are_not_implemented(host, method, arguments):
    assert exchange(host.probe, method, arguments) == NOT_IMPLEMENTED


@pytest.mark.parametrize(
    "message",
    [
        pytest.param(b"", id="empty"),
        pytest.param(bytes.fromhex("0703616263") + b"\x00\x00", id="trailing bytes"),
        pytest.param(bytes.fromhex("0305000000"), id="name not a string"),
        pytest.param(bytes.fromhex("070573686f"), id="truncated name"),
        pytest.param(bytes.fromhex("070473686f770d01"), id="truncated arguments"),
    ],
)
def test_undecodable_messages_get_an_empty_reply_and_a_diagnostic(host, message):
    diagnostic = "Unable to construct method call from message on channel app/desktop"
    before = host.stderr.splitlines().count(diagnostic)

    assert host.probe.raw("app/desktop", message) == NOT_IMPLEMENTED
    assert host.stderr.splitlines().count(diagnostic) == before + 1


def _minimised(host):
    host.wait_state(lambda s: s.visible, what="a visible window")
    host.probe.send(WM_SYSCOMMAND, SC_MINIMIZE, 0)
    return host.wait_state(lambda s: s.iconic, what="a minimised window")


def test_every_close_becomes_close_requested_and_the_window_stays(hosts):
    host = hosts.start(["--data-dir=close"])
    host.wait_state(lambda s: s.visible, what="a visible window")

    assert host.probe.post(WM_CLOSE) == 1
    assert host.probe.send(WM_CLOSE) == 0

    assert [next_event(host.probe), next_event(host.probe)] == [event("closeRequested")] * 2
    assert quiet_events(host.probe) == []
    assert host.probe.state().visible


def test_hide_and_show_send_no_events(hosts):
    host = hosts.start(["--data-dir=hide"])
    _minimised(host)

    assert exchange(host.probe, "hide", {"ignored": True}) == success()
    assert not host.probe.state().visible
    assert exchange(host.probe, "show", "ignored") == success()
    state = host.probe.state()
    assert (state.visible, state.iconic, state.foreground) == (True, False, True)
    assert quiet_events(host.probe) == []


def test_quit_answers_then_ends_without_close_requested(hosts):
    host = hosts.start(["--data-dir=quit"])
    host.wait_state(lambda s: s.visible, what="a visible window")

    # The probe lives in the host: a reply at all means it came before the end.
    assert exchange(host.probe, "quit") == success()
    assert host.wait_exit() == 0
    assert drained_events(host.probe) == []


@pytest.fixture(scope="module")
def activate_message(wine, build_dir):
    tool = built_tool(build_dir, "register_message")
    _, output = wine.run(["wine", str(tool), ACTIVATE_MESSAGE])
    return int(output.split()[-1])


def test_second_start_brings_the_running_instance_forward_once(hosts, wine):
    data_dir = "--data-dir=C:\\Tovarin hand-off"
    first = hosts.start([data_dir])
    _minimised(first)

    second = hosts.new()
    cwd = wine.windows_path(second.dir)
    second.start([data_dir], cwd=cwd, probe=False, watch=True)
    assert second.wait_exit() == 0
    assert second.windows() == []

    state = first.wait_state(lambda s: not s.iconic, what="a restored window")
    assert (state.visible, state.foreground) == (True, True)
    assert next_event(first.probe) == codec.encode_method_call(
        "secondInstance", {"arguments": [data_dir], "workingDirectory": cwd}
    )
    assert next_event(first.probe) == event("shown")
    assert quiet_events(first.probe) == []


def test_activation_for_another_instance_is_swallowed(hosts, activate_message):
    own = instance_id("C:\\Swallow")
    host = hosts.start(["--data-dir=C:\\swallow\\"])
    _minimised(host)

    # The whole 64-bit wParam decides, not only its low 32 bits.
    for foreign in (instance_id("C:\\Other"), own + 2**32, own ^ 1, 0):
        assert host.probe.post(activate_message, foreign) == 1
    assert quiet_events(host.probe) == []
    assert host.probe.state().iconic

    assert host.probe.post(activate_message, own) == 1
    assert next_event(host.probe) == event("shown")
    host.wait_state(lambda s: s.visible and not s.iconic, what="a restored window")


@pytest.mark.parametrize("dpi, client", [(96, (640, 480)), (120, (800, 600)), (144, (960, 720))])
def test_minimum_tracking_size_is_the_client_minimum_plus_the_frame(hosts, set_dpi, dpi, client):
    set_dpi(dpi)
    host = hosts.start(["--data-dir=minmax"])
    state = host.wait_state(lambda s: s.visible, what="a visible window")
    left, top, right, bottom = state.rect
    frame = (right - left - state.client[0], bottom - top - state.client[1])

    assert state.dpi == dpi
    assert host.probe.minmax() == (client[0] + frame[0], client[1] + frame[1])
