"""Loops under the application's calls: the host's own (the tray menu, the program picker, the wait
at the session's end), which it ends when the window closes, and one it neither counts nor can end
(a plugin's dialog, the probe's `modal`). "quit" inside any of them answers first, and the window
goes once the loop has returned; after "quit" nothing new starts, and a second start refused
meanwhile becomes the instance. A second start handed over while the menu is open reaches the
application after the menu has closed."""

import re

import shutil
import threading
from pathlib import Path

import pytest

from channel_support import built_tool, instance_id
from diagnostics_support import fields, forget_log, log_texts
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
# The bound of a plugin dialog's loop, which the tests end themselves (`end_modal`) once they have
# checked what they need inside it: a slow machine cannot end it first.
MODAL_BOUND_MS = 60000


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


@pytest.fixture(scope="module")
def scheme(build_dir):
    """The link scheme the build was configured with."""
    cache = (build_dir / "CMakeCache.txt").read_text(errors="replace")
    found = re.search(r"^TOVARIN_LINK_SCHEME:STRING=(.*)$", cache, re.MULTILINE)
    assert found, "TOVARIN_LINK_SCHEME is not in the build's cache"
    return found.group(1)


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


def _expect_quit_ended_everything(host, desktop, hwnd, timeout=EXIT_TIMEOUT):
    assert host.wait_exit(timeout=timeout) == 0
    assert not desktop.icon_present(hwnd)
    assert host.probe.pending_events() == []
    # No fault of the stand-in engine or its wrapper: nothing was destroyed under a call.
    assert host.stderr == ""


def _background(call):
    """Runs `call` on a thread; the list it returns receives its result."""
    results = []
    thread = threading.Thread(target=lambda: results.append(call()), daemon=True)
    thread.start()
    return thread, results


class TrayMenu:
    """Counted: the host ends it (EndMenu) when the close comes."""
    timeout = EXIT_TIMEOUT

    def enter(self, host, desktop, hwnd):
        _open_menu(host, desktop)

    def after(self, host, desktop, hwnd):
        assert desktop.menus() == []


class ProgramPicker:
    """Counted: the host closes the dialog, and the picker's call is answered with null."""
    timeout = EXIT_TIMEOUT

    def enter(self, host, desktop, hwnd):
        self.thread, self.picked = _background(
            lambda: host.probe.call("pickProgram", {"title": "Choose"}, timeout=30))
        wait_until(lambda: desktop.dialogs(host.pid()), lambda d: len(d) == 1, what="the dialog")

    def after(self, host, desktop, hwnd):
        self.thread.join(30)
        assert self.picked == [Success(None)]
        assert desktop.dialogs(host.pid()) == []


class SessionEndWait:
    """Counted: the wait at the session's end, inside the system's WM_ENDSESSION."""
    timeout = EXIT_TIMEOUT

    def enter(self, host, desktop, hwnd):
        self.thread, self.answers = _background(
            lambda: host.probe.send(WM_ENDSESSION, 1, ENDSESSION_LOGOFF, timeout=30))
        # The wait takes the icon away first.
        wait_until(lambda: desktop.icon_present(hwnd), lambda present: not present,
                   what="no icon")
        assert self.thread.is_alive()

    def after(self, host, desktop, hwnd):
        self.thread.join(30)
        assert self.answers == [0]


class PluginDialog:
    """Not counted, and the host cannot end it: a loop inside the engine's delivery of a call, as
    a plugin's dialog runs one. The close waits for it."""
    timeout = EXIT_TIMEOUT

    def enter(self, host, desktop, hwnd):
        self.loop = host.probe.modal(MODAL_BOUND_MS)

    def after(self, host, desktop, hwnd):
        assert host.probe.modal_ended(self.loop)

    def inside_after_quit(self, host):
        # Answered from inside the loop: the window is still there under it.
        assert host.probe.state().visible
        host.probe.end_modal()


@pytest.mark.parametrize("loop", [TrayMenu, ProgramPicker, SessionEndWait, PluginDialog],
                         ids=lambda c: c.__name__)
def test_quit_inside_a_loop_ends_the_process_once_the_loop_has_returned(hosts, wine, desktop,
                                                                        loop):
    row = loop()
    host, hwnd = _host_with_tray(hosts, wine, desktop, "modal-" + loop.__name__)
    row.enter(host, desktop, hwnd)

    assert host.probe.call("quit") == Success(None)
    if hasattr(row, "inside_after_quit"):
        row.inside_after_quit(host)

    row.after(host, desktop, hwnd)
    _expect_quit_ended_everything(host, desktop, hwnd, timeout=row.timeout)


def test_after_quit_nothing_new_starts(hosts, wine, desktop):
    host, hwnd = _host_with_tray(hosts, wine, desktop, "modal-after-quit")
    loop = host.probe.modal(MODAL_BOUND_MS)
    assert host.probe.call("quit") == Success(None)

    # Inside the loop the window is still there, and the calls that would start something are
    # answered without acting. Sent together, so that all run inside the loop.
    replies = host.probe.calls_together([
        ("pickProgram", {"title": "Choose"}),
        ("openUrl", "https://example.com/"),
        ("setTray", {"icon": wine.windows_path(host.dir / "tray.ico"), "items": ITEMS}),
        ("notify", {"title": "t", "body": "b"}),
        ("checkForUpdate", None),
        ("downloadUpdate", None),
    ])
    assert replies[:4] == [Success(None)] * 4
    assert [getattr(reply, "code", None) for reply in replies[4:]] == ["cancelled", "cancelled"]
    assert desktop.dialogs(host.pid()) == []
    assert not desktop.icon_present(hwnd)

    host.probe.end_modal()
    assert host.probe.modal_ended(loop)
    _expect_quit_ended_everything(host, desktop, hwnd, timeout=EXIT_TIMEOUT)


def test_a_link_start_while_the_instance_closes_becomes_the_instance(hosts, wine, desktop, scheme):
    # A full path: the second start runs from a folder of its own.
    data_dir = "C:\\Closing Instance"
    forget_log(wine, instance_id(data_dir))
    host, hwnd = _host_with_tray(hosts, wine, desktop, data_dir)
    loop = host.probe.modal(MODAL_BOUND_MS)
    assert host.probe.call("quit") == Success(None)

    link = scheme + ":signin?code=1"
    second = hosts.new()
    second_thread, _ = _background(
        lambda: second.start(["--data-dir=" + data_dir, "--link", link],
                             cwd=wine.windows_path(second.dir)))
    # The closing instance, still inside the loop, refuses the hand-over; only then does the
    # loop end, so the second start cannot pass as an ordinary first one.
    wait_until(lambda: [fields(text) for text in log_texts(wine, instance_id(data_dir))],
               lambda events: any(event == "hand-over-refused" and values["reason"] == "closing"
                                  for event, values in events),
               timeout=30, what="the closing instance's refusal")
    host.probe.end_modal()

    assert host.probe.modal_ended(loop)
    _expect_quit_ended_everything(host, desktop, hwnd)
    second_thread.join(30)
    # The refused hand-over's arguments are the new instance's own.
    assert second.args == ["--data-dir=" + data_dir, "--link", link]
    assert second.probe.call("quit") == Success(None)
    assert second.wait_exit() == 0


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
