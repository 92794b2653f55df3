"""The host built through the engine switch (TOVARIN_ENGINE=flutter) against the stand-in laid out
as a Flutter SDK folder, build/standin-sdk: its wrapper compiled from the folder's sources, its
library delay-loaded from the folder's DLL, the probe as TOVARIN_APP_AOT. It starts, answers a
call, sends an event and quits, and a failed start ends as it does in the ordinary build."""

from harness.codec import MethodCall, Success

WM_CLOSE = 0x0010


def test_switch_build_starts_answers_and_sends_events(switch_hosts):
    host = switch_hosts.start(["--data-dir=switch", "two words"])
    assert host.args == ["--data-dir=switch", "two words"]
    host.wait_state(lambda s: s.visible, what="a visible window")

    assert host.probe.call("hide") == Success(None)
    assert not host.probe.state().visible
    assert host.probe.post(WM_CLOSE) == 1
    assert host.probe.next_event() == MethodCall("closeRequested", None)


def test_switch_build_quits_with_0(switch_hosts):
    host = switch_hosts.start(["--data-dir=switch quit"])
    host.wait_state(lambda s: s.visible, what="a visible window")

    assert host.probe.call("quit") == Success(None)
    assert host.wait_exit() == 0


def test_switch_build_without_its_application_ends_with_1(switch_hosts):
    host = switch_hosts.new(without=["data/app.so"])
    host.start(probe=False)

    assert host.wait_exit() == 1
    assert host.stderr.splitlines() == ["Failed to create view controller."]
