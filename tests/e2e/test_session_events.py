"""The end of the user's session, its lock, sleep and wake: what only the host window sees reaches the
application as events, and the session's end waits, a little, for the application to quit."""

import shutil
import threading
import time
from pathlib import Path

import pytest

from channel_support import built_tool, host, shared_host  # noqa: F401 (fixtures)
from harness import wait_until
from harness.codec import MethodCall, Success

WM_QUERYENDSESSION = 0x0011
WM_ENDSESSION = 0x0016
WM_POWERBROADCAST = 0x0218
ENDSESSION_CLOSEAPP = 0x00000001
ENDSESSION_CRITICAL = 0x40000000
ENDSESSION_LOGOFF = 0x80000000
PBT_APMPOWERSTATUSCHANGE = 0x000A
PBT_APMSUSPEND = 0x0004
PBT_APMRESUMESUSPEND = 0x0007
PBT_APMRESUMEAUTOMATIC = 0x0012
WM_WTSSESSION_CHANGE = 0x02B1
WTS_SESSION_LOGON = 0x5
WTS_SESSION_LOCK = 0x7
WTS_SESSION_UNLOCK = 0x8
TRAY_ICON_ID = 1
ICON = Path(__file__).resolve().parents[2] / "resources" / "tovarin.ico"


def quiet_events(host):
    host.probe.ping()
    time.sleep(0.3)
    return host.probe.pending_events()


def test_session_ending_is_reported_with_its_reason_and_never_refused(host):
    cases = [
        (ENDSESSION_LOGOFF, "logoff"),
        (ENDSESSION_CLOSEAPP, "closeApp"),
        (ENDSESSION_LOGOFF | ENDSESSION_CLOSEAPP, "logoff"),
        (ENDSESSION_CRITICAL, "shutdown"),
        (0, "shutdown"),
    ]
    for flags, reason in cases:
        assert host.probe.send(WM_QUERYENDSESSION, 0, flags) == 1, reason
        assert host.probe.next_event() == MethodCall("sessionEnding", {"reason": reason})
    assert quiet_events(host) == []


def test_sleep_and_wake_are_reported_once_per_wake(host):
    sequence = [PBT_APMPOWERSTATUSCHANGE, PBT_APMSUSPEND, PBT_APMRESUMEAUTOMATIC,
                PBT_APMRESUMESUSPEND]
    assert [host.probe.send(WM_POWERBROADCAST, event, 0) for event in sequence] == [1] * 4
    assert host.probe.next_event() == MethodCall("suspending", None)
    assert host.probe.next_event() == MethodCall("resumed", None)
    assert quiet_events(host) == []


def test_lock_and_unlock_are_reported_once_each(host):
    # This Wine never sends the session's changes: posted as Windows would send them.
    for event in (WTS_SESSION_LOGON, WTS_SESSION_LOCK, WTS_SESSION_UNLOCK):
        assert host.probe.post(WM_WTSSESSION_CHANGE, event, 1) == 1
    assert host.probe.next_event() == MethodCall("sessionLocked", None)
    assert host.probe.next_event() == MethodCall("sessionUnlocked", None)
    assert quiet_events(host) == []


class EndSession:
    """Sends WM_ENDSESSION(TRUE) from a thread: the host answers only when the wait is over."""

    def __init__(self, host):
        self.answer = None
        self.thread = threading.Thread(target=self._send, args=(host,), daemon=True)
        self.thread.start()

    def _send(self, host):
        self.answer = host.probe.send(WM_ENDSESSION, 1, ENDSESSION_LOGOFF, timeout=30)

    def answered(self):
        return not self.thread.is_alive()

    def wait(self):
        self.thread.join(30)
        assert self.answered(), "WM_ENDSESSION was never answered"
        return self.answer


def test_session_end_waits_until_the_application_quits(hosts, wine, build_dir):
    tool = built_tool(build_dir, "tray_icon")
    app, hwnd = _app_with_tray_icon(hosts, wine, tool)

    ending = EndSession(app)
    # The icon goes as the wait begins. The probe is inside that WM_ENDSESSION by then, so the
    # ping reaches it in a read of its own, not behind the send in the same one.
    wait_until(lambda: tray_icon_present(wine, tool, hwnd), lambda p: not p, what="no icon")
    # The host still answers the app meanwhile: the handler runs the message loop.
    app.probe.ping()
    time.sleep(0.5)
    assert not ending.answered()

    assert app.probe.call("quit") == Success(None)
    assert ending.wait() == 0
    assert app.wait_exit() == 0
    assert app.probe.pending_events() == []


def test_session_end_gives_the_application_up_to_three_seconds(hosts):
    app = hosts.start(["--data-dir=session-end"])
    app.wait_frames(1)

    assert EndSession(app).wait() == 0

    assert app.running()
    assert quiet_events(app) == []


def tray_icon_present(wine, tool, hwnd):
    _, output = wine.run(["wine", str(tool), str(hwnd), str(TRAY_ICON_ID)])
    return output.split()[-1] == "present"


def _app_with_tray_icon(hosts, wine, tool):
    """A host whose tray icon is in the tray, and its window handle."""
    app = hosts.start(["--data-dir=session-end"])
    app.wait_frames(1)
    icon = app.dir / "tray.ico"
    shutil.copyfile(ICON, icon)
    assert app.probe.call("setTray", {"icon": wine.windows_path(icon)}) == Success(None)
    hwnd = app.probe.hwnd()
    try:
        wait_until(lambda: tray_icon_present(wine, tool, hwnd), bool, timeout=5, what="an icon")
    except AssertionError:
        pytest.skip("this build puts no icon into the tray")
    return app, hwnd


def test_session_end_removes_the_tray_icon_first(hosts, wine, build_dir):
    tool = built_tool(build_dir, "tray_icon")
    app, hwnd = _app_with_tray_icon(hosts, wine, tool)

    ending = EndSession(app)
    wait_until(lambda: tray_icon_present(wine, tool, hwnd), lambda p: not p, what="no icon")
    assert not ending.answered()

    assert app.probe.call("quit") == Success(None)
    assert ending.wait() == 0
    assert app.wait_exit() == 0
