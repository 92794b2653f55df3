"""The host's own modal loops (the tray menu, the program picker, the wait at the session's end)
run the application's calls inside them. "quit" from inside one ends the loop, answers first and
closes the window once the loop has returned; a second start handed over while the menu is open
reaches the application after the menu has closed."""

import shutil
import threading
from pathlib import Path

import pytest

from channel_support import built_tool
from hand_over_support import hand_off, quiet_events, second_instance
from harness import wait_until
from harness.codec import MethodCall, Success

TRAY_CALLBACK = 0x8001
TRAY_ICON_ID = 1
WM_RBUTTONUP = 0x0205
WM_ENDSESSION = 0x0016
ENDSESSION_LOGOFF = 0x80000000
ICON = Path(__file__).resolve().parents[2] / "resources" / "tovarin.ico"
ITEMS = [{"id": 1, "label": "Connect"}, {"id": 2, "label": "Quit"}]
# "Within a second or two", with room for a machine that runs other tests too.
EXIT_TIMEOUT = 5


class Desktop:
    """What a user sees of the host from outside: popup menus, dialogs and the tray icon."""

    def __init__(self, wine, build_dir):
        self.wine = wine
        self.tray_windows = built_tool(build_dir, "tray_windows")
        self.top_windows = built_tool(build_dir, "top_windows")
        self.tray_icon = built_tool(build_dir, "tray_icon")

    def _lines(self, *argv):
        code, output = self.wine.run(["wine"] + [str(a) for a in argv], check=False)
        assert code == 0, "%s ended with %d: %s" % (argv, code, output)
        return [line.split(" ") for line in output.splitlines() if line.strip()]

    def menus(self):
        return self._lines(self.tray_windows, "menus")

    def dialogs(self, pid):
        """The visible file dialogs of the process `pid`."""
        return [f for f in self._lines(self.top_windows, "#32770")
                if int(f[1]) == pid and f[2] == "visible=1"]

    def icon_present(self, hwnd):
        return self._lines(self.tray_icon, hwnd, TRAY_ICON_ID)[-1] == ["present"]


@pytest.fixture(scope="module")
def desktop(wine, build_dir):
    return Desktop(wine, build_dir)


def _host_with_tray(hosts, wine, desktop, data_dir):
    host = hosts.start(["--data-dir=" + data_dir])
    host.wait_state(lambda s: s.visible, what="a visible window")
    icon = host.dir / "tray.ico"
    shutil.copyfile(ICON, icon)
    assert host.probe.call("setTray", {"icon": wine.windows_path(icon), "items": ITEMS}) == Success(
        None)
    hwnd = host.probe.hwnd()
    wait_until(lambda: desktop.icon_present(hwnd), bool, what="the tray icon")
    return host, hwnd


def _open_menu(host, desktop):
    assert host.probe.post(TRAY_CALLBACK, TRAY_ICON_ID, WM_RBUTTONUP) == 1
    wait_until(desktop.menus, lambda m: len(m) == 1, what="the open menu")


def _expect_quit_ended_everything(host, desktop, hwnd):
    assert host.wait_exit(timeout=EXIT_TIMEOUT) == 0
    assert not desktop.icon_present(hwnd)
    assert host.probe.pending_events() == []
    assert host.stderr == ""


def test_quit_inside_the_open_tray_menu(hosts, wine, desktop):
    host, hwnd = _host_with_tray(hosts, wine, desktop, "modal-menu")
    _open_menu(host, desktop)

    assert host.probe.call("quit") == Success(None)

    _expect_quit_ended_everything(host, desktop, hwnd)
    assert desktop.menus() == []


def test_quit_inside_the_open_program_picker_answers_the_picker_with_null(hosts, wine, desktop):
    host, hwnd = _host_with_tray(hosts, wine, desktop, "modal-picker")
    picked = []
    picker = threading.Thread(
        target=lambda: picked.append(host.probe.call("pickProgram", {"title": "Choose"},
                                                     timeout=30)),
        daemon=True)
    picker.start()
    wait_until(lambda: desktop.dialogs(host.pid()), lambda d: len(d) == 1, what="the dialog")

    assert host.probe.call("quit") == Success(None)

    picker.join(30)
    assert picked == [Success(None)]
    _expect_quit_ended_everything(host, desktop, hwnd)
    assert desktop.dialogs(host.pid()) == []


def test_quit_during_the_wait_at_the_session_end(hosts, wine, desktop):
    host, hwnd = _host_with_tray(hosts, wine, desktop, "modal-session")
    answers = []
    ending = threading.Thread(
        target=lambda: answers.append(host.probe.send(WM_ENDSESSION, 1, ENDSESSION_LOGOFF,
                                                      timeout=30)),
        daemon=True)
    ending.start()
    # The wait takes the icon away first.
    wait_until(lambda: desktop.icon_present(hwnd), lambda present: not present, what="no icon")
    assert ending.is_alive()

    assert host.probe.call("quit") == Success(None)

    ending.join(30)
    assert answers == [0]
    _expect_quit_ended_everything(host, desktop, hwnd)


def test_a_hand_over_while_the_menu_is_open_arrives_after_it_closes(hosts, wine, desktop):
    # A full path: the second start runs from a folder of its own.
    data_dir = "C:\\Modal Hand Over"
    host, _ = _host_with_tray(hosts, wine, desktop, data_dir)
    _open_menu(host, desktop)

    args = ["--data-dir=" + data_dir, "a b"]
    cwd = hand_off(hosts, wine, args)
    assert quiet_events(host) == []
    assert len(desktop.menus()) == 1

    host.probe.menu("0")
    wait_until(desktop.menus, lambda m: m == [], what="the menu closed")
    assert host.probe.next_event() == second_instance(args, cwd)
    assert host.probe.next_event() == MethodCall("shown", None)
    assert quiet_events(host) == []
