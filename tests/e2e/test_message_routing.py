"""The order in which the main window's messages are offered: the window's parts first (the tray
icon, the session watch, the window policy), then the engine, then font reloading and the window's
own handling; a close that the parts let through is the window's own to carry out. The stand-in
engine consumes the messages a test names in STANDIN_ENGINE_CONSUMED_MESSAGES, as the real engine
consumes some (for DPI and its lifecycle)."""

import time

from harness.codec import MethodCall, Success

WM_CLOSE = 0x0010
WM_FONTCHANGE = 0x001D
WM_GETMINMAXINFO = 0x0024
CONSUMED = "STANDIN_ENGINE_CONSUMED_MESSAGES"


def _consuming(hosts, *messages, args=()):
    return hosts.start(list(args), env={CONSUMED: ",".join("0x%x" % m for m in messages)})


def test_the_hook_answers_before_an_engine_that_consumes_the_same_messages(hosts):
    plain = hosts.start(["--data-dir=routing plain"])
    host = _consuming(hosts, WM_CLOSE, WM_GETMINMAXINFO, args=["--data-dir=routing"])
    host.wait_state(lambda s: s.visible, what="a visible window")

    assert host.probe.post(WM_CLOSE) == 1
    assert host.probe.next_event() == MethodCall("closeRequested", None)
    assert host.probe.minmax() == plain.probe.minmax() != (0, 0)


def test_a_message_the_engine_consumes_goes_no_further(hosts):
    host = _consuming(hosts, WM_FONTCHANGE)
    host.wait_frames(1)

    assert host.probe.send(WM_FONTCHANGE) == 0
    host.probe.ping()
    time.sleep(0.3)
    # Unconsumed, each one makes the engine reload the fonts (test_startup.py).
    assert host.probe.fonts() == 0


def test_after_quit_the_window_closes_though_the_engine_consumes_wm_close(hosts):
    host = _consuming(hosts, WM_CLOSE)
    host.wait_state(lambda s: s.visible, what="a visible window")

    assert host.probe.call("quit") == Success(None)
    assert host.wait_exit(timeout=10) == 0
