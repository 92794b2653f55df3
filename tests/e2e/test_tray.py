"""The tray as a user meets it: the real icon in Wine's notification area, its pixels and tooltip,
real mouse clicks on it and on its menu, balloons, the taskbar theme and a taskbar restart; and the
menu's entries chosen through the probe as a keyboard user would."""

import os
import subprocess
import time

import pytest

from channel_support import built_tool, next_event, quiet_events
from harness import codec, wait_until
from harness.codec import MethodCall, Success

PERSONALIZE = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize"
TRAY_CALLBACK = 0x8001
WM_LBUTTONUP = 0x0202
WM_RBUTTONUP = 0x0205
NIN_BALLOONUSERCLICK = 0x0405
WM_CONTEXTMENU = 0x007B
NIN_SELECT = 0x0400
NIN_KEYSELECT = 0x0401
TRAY_ICON_ID = 1

RED = (200, 0, 0)
BLUE = (0, 0, 200)
GREEN = (0, 160, 0)

TOOLTIP = "Tovarin \u2013 connected \U0001f512"
CLICKED = MethodCall("trayClicked", None)
POINTER_REST = 0.3
MENU_WAIT = 3

# Entries 2 and 4.2 are separators, 3 is greyed, 5 carries an id beyond 32 bits.
ITEMS = [
    {"id": 5, "label": "Connect"},
    {"separator": True, "label": "ignored", "id": 6},
    {"id": 3, "label": "Greyed", "enabled": False},
    {
        "label": "Servers",
        "id": 99,
        "children": [
            {"id": 7, "label": "Frankfurt", "checked": True},
            {"separator": True},
            {"id": 8, "label": "Closed", "enabled": False},
        ],
    },
    {"id": 2**40, "label": "Too big"},
]


class Tray:
    """The notification area and the screen, read from outside the host."""

    def __init__(self, wine, tool):
        self.wine = wine
        self.tool = tool

    def _run(self, *args):
        code, output = self.wine.run(["wine", str(self.tool)] + [str(a) for a in args],
                                     check=False)
        assert code == 0, "tray_windows.exe %s ended with %d: %s" % (args, code, output)
        return [line.split(" ") for line in output.splitlines() if line.strip()]

    def icons(self):
        """(rectangle, tooltip) of every icon shown."""
        return [(tuple(int(v) for v in f[1:5]), _text(f[5])) for f in self._run("icons")]

    def balloons(self):
        """The text of every balloon shown."""
        return [_text(f[5]) for f in self._run("balloons")]

    def menus(self):
        """The rectangle of every popup menu open."""
        return [tuple(int(v) for v in f[1:5]) for f in self._run("menus")]

    def forget(self, hwnd):
        """Deletes the icon (hwnd, 1) as a taskbar that starts anew knows none."""
        assert self._run("delete", hwnd) == [["1"]]

    def broadcast_taskbar_created(self):
        self._run("broadcast", "TaskbarCreated")

    def the_icon(self, what="one icon in the tray"):
        """The one icon shown, once it is there: (centre x, centre y, tooltip)."""
        icons = wait_until(self.icons, lambda icons: len(icons) == 1, what=what)
        (left, top, right, bottom), tooltip = icons[0]
        return (left + right) // 2, (top + bottom) // 2, tooltip

    def colour(self, x, y):
        shot = subprocess.run(["xwd", "-root", "-silent", "-display", self.wine.display],
                              capture_output=True, check=True, timeout=30).stdout
        text = subprocess.run(["convert", "xwd:-", "-crop", "1x1+%d+%d" % (x, y), "-depth", "8",
                               "txt:-"], input=shot, capture_output=True, check=True,
                              timeout=30).stdout.decode()
        values = text.splitlines()[-1].split("(", 1)[1].split(")", 1)[0]
        return tuple(int(float(v)) for v in values.split(",")[:3])

    def wait_colour(self, x, y, colour, what):
        return wait_until(lambda: self.colour(x, y), lambda c: c == colour, what=what)

    def click(self, x, y, button=1):
        """Moves the pointer there, then clicks. Wine loses a press that comes in the same
        breath as the move onto a tray icon, so the pointer rests first."""
        self._xdotool("mousemove", x, y)
        time.sleep(POINTER_REST)
        self._xdotool("click", button)

    def open_menu(self, x, y):
        """Right-clicks the icon at (x, y) until its menu is open; the menu's rectangle. Wine's
        tray now and then loses a click that follows a closed popup menu (no callback at all
        reaches the owner, about one in ten): the user would click again, and so does this."""
        for _ in range(3):
            self.click(x, y, 3)
            try:
                return wait_until(self.menus, lambda m: len(m) == 1, timeout=MENU_WAIT,
                                  what="the open menu")[0]
            except AssertionError:
                continue
        raise AssertionError("no menu opened after three right clicks")

    def _xdotool(self, *args):
        subprocess.run(["xdotool"] + [str(a) for a in args], check=True, timeout=30,
                       env=dict(os.environ, DISPLAY=self.wine.display))


def _text(field):
    return "" if field == "-" else bytes.fromhex(field).decode("utf-16-le", "surrogatepass")


@pytest.fixture(scope="module")
def tray(wine, build_dir):
    return Tray(wine, built_tool(build_dir, "tray_windows"))


@pytest.fixture(scope="module")
def icons(wine):
    """tray.ico (red) with tray-dark.ico (blue), and other.ico (green) without a dark one."""
    folder = wine.new_dir("tray-icons")
    for name, colour in (("tray.ico", RED), ("tray-dark.ico", BLUE), ("other.ico", GREEN)):
        subprocess.run(["convert", "-size", "16x16", "xc:rgb(%d,%d,%d)" % colour,
                        str(folder / name)], check=True, timeout=60)
    return {name: wine.windows_path(folder / name) for name in ("tray.ico", "other.ico")}


@pytest.fixture
def theme(wine):
    """theme(light) sets the taskbar theme value; the value goes again after the test."""
    def apply(light):
        wine.reg_set(PERSONALIZE, "SystemUsesLightTheme", "REG_DWORD", 1 if light else 0)

    yield apply
    wine.reg_delete(PERSONALIZE, "SystemUsesLightTheme")


def _tray_host(hosts, data_dir, settings):
    host = hosts.start(["--data-dir=" + data_dir])
    host.wait_state(lambda s: s.visible, what="a visible window")
    assert host.probe.call("setTray", settings) == Success(None)
    return host


def test_icon_shows_its_tooltip_and_follows_the_taskbar_theme(hosts, tray, icons, theme):
    theme(light=True)
    host = _tray_host(hosts, "theme", {"icon": icons["tray.ico"], "tooltip": TOOLTIP})
    x, y, tooltip = tray.the_icon()
    assert tooltip == TOOLTIP
    tray.wait_colour(x, y, RED, "the plain image on a light taskbar")

    theme(light=False)
    # Another setting's name, or the right one in other letters, changes nothing.
    for other in ("immersivecolorset", "WindowMetrics"):
        assert host.probe.setting(other) == 0
    host.probe.ping()
    assert tray.colour(x, y) == RED
    assert host.probe.setting("ImmersiveColorSet") == 0
    tray.wait_colour(x, y, BLUE, "the dark image after the theme switch")

    theme(light=True)
    assert host.probe.setting("ImmersiveColorSet") == 0
    tray.wait_colour(x, y, RED, "the plain image again")
    assert tray.the_icon()[2] == TOOLTIP

    # An image without a dark variant stays on a dark taskbar.
    assert host.probe.call("setTray", {"icon": icons["other.ico"]}) == Success(None)
    tray.wait_colour(x, y, GREEN, "the new image")
    theme(light=False)
    assert host.probe.setting("ImmersiveColorSet") == 0
    host.probe.ping()
    assert tray.colour(x, y) == GREEN
    assert tray.the_icon()[2] == ""


def test_real_clicks_on_the_icon_and_its_menu(hosts, tray, icons, theme):
    theme(light=True)
    host = _tray_host(hosts, "clicks", {"icon": icons["tray.ico"], "items": ITEMS})
    x, y, _ = tray.the_icon()

    # The shell sends the release and then NIN_SELECT: one click, one event.
    tray.click(x, y)
    assert next_event(host.probe) == codec.encode_method_call("trayClicked", None)
    assert quiet_events(host.probe) == []

    # A right click opens the menu at the cursor; a click on its first entry chooses it.
    left, top, _, _ = tray.open_menu(x, y)
    assert (left, top) == (x, y)
    tray.click(left + 25, top + 11)
    event = codec.decode_method_call(next_event(host.probe))
    assert event == MethodCall("trayMenu", 5)
    assert isinstance(event.arguments, codec.Int32)
    wait_until(tray.menus, lambda m: m == [], what="the menu closed")
    assert quiet_events(host.probe) == [], "one right click, one menu"

    # A click elsewhere closes the menu and chooses nothing.
    tray.open_menu(x, y)
    tray.click(1500, 900)
    wait_until(tray.menus, lambda m: m == [], what="the menu closed by a click elsewhere")
    assert quiet_events(host.probe) == []

    assert host.probe.call("quit") == Success(None)
    assert host.wait_exit() == 0
    assert tray.icons() == []


MENU_CHOICES = [
    # (path for the probe's chooser, the "trayMenu" argument or None for no event)
    ("4.1", 7),  # an enabled leaf in a submenu
    ("1", 5),
    ("3", None),  # greyed
    ("4.3", None),  # greyed, in a submenu
    ("2", None),  # a separator
    ("4.2", None),  # a separator in a submenu
    ("4", None),  # the submenu's own entry
    ("5", None),  # an id beyond 32 bits
    ("0", None),  # Esc
]


def test_menu_choices_through_the_probe(hosts, tray, icons):
    host = _tray_host(hosts, "menu", {"icon": icons["tray.ico"], "items": ITEMS})
    tray.the_icon()

    for path, command in MENU_CHOICES:
        host.probe.menu(path)
        assert host.probe.post(TRAY_CALLBACK, 1, WM_RBUTTONUP) == 1
        if command is None:
            wait_until(tray.menus, lambda m: m == [], what="the menu closed after " + path)
            assert quiet_events(host.probe) == [], path
        else:
            event = codec.decode_method_call(next_event(host.probe))
            assert event == MethodCall("trayMenu", command), path
            assert isinstance(event.arguments, codec.Int32), path
            wait_until(tray.menus, lambda m: m == [], what="the menu closed after " + path)


def version_4(event):
    """lParam of a version-4 callback: the event, and the icon's id in the high word."""
    return (TRAY_ICON_ID << 16) | event


def anchor(x, y):
    return ((y & 0xFFFF) << 16) | (x & 0xFFFF)


def test_version_4_callbacks_and_a_keyboard_only_tour(hosts, tray, icons):
    host = _tray_host(hosts, "keyboard", {"icon": icons["tray.ico"], "items": ITEMS})
    x, y, _ = tray.the_icon()
    tray.click(1500, 900)

    # Enter or Space on the icon, and a selection; the releases before them count for nothing.
    for event in (WM_LBUTTONUP, NIN_SELECT, NIN_KEYSELECT, WM_RBUTTONUP):
        assert host.probe.post(TRAY_CALLBACK, anchor(x, y), version_4(event)) == 1
    assert codec.decode_method_call(next_event(host.probe)) == CLICKED
    assert codec.decode_method_call(next_event(host.probe)) == CLICKED
    assert quiet_events(host.probe) == []
    assert tray.menus() == []

    # The context-menu key opens the menu at the anchor the shell names, not at the pointer.
    assert host.probe.post(TRAY_CALLBACK, anchor(300, 200), version_4(WM_CONTEXTMENU)) == 1
    menu = wait_until(tray.menus, lambda m: len(m) == 1, what="the menu at the anchor")[0]
    assert menu[:2] == (300, 200)
    tray.click(1500, 900)
    wait_until(tray.menus, lambda m: m == [], what="the menu closed by a click elsewhere")
    assert quiet_events(host.probe) == []

    # Then keys alone: the menu, arrow down to the first entry, Enter.
    host.probe.menu("1")
    assert host.probe.post(TRAY_CALLBACK, anchor(x, y), version_4(WM_CONTEXTMENU)) == 1
    assert codec.decode_method_call(next_event(host.probe)) == MethodCall("trayMenu", 5)
    wait_until(tray.menus, lambda m: m == [], what="the menu closed")
    assert quiet_events(host.probe) == []


def test_balloons_only_from_the_icon_and_their_click(hosts, tray, icons):
    host = hosts.start(["--data-dir=balloon"])
    host.wait_state(lambda s: s.visible, what="a visible window")
    assert host.probe.call("notify", {"title": "Early", "body": "before any icon"}) == Success(None)

    assert host.probe.call("setTray", {"icon": icons["tray.ico"]}) == Success(None)
    tray.the_icon()
    assert host.probe.call("notify", {"title": "Tovarin", "body": "Connected"}) == Success(None)
    assert wait_until(tray.balloons, lambda b: b != [], what="a balloon") == ["Connected"]

    # Wine never reports a click on a balloon: the test plays the shell's part.
    assert host.probe.post(TRAY_CALLBACK, 1, NIN_BALLOONUSERCLICK) == 1
    assert codec.decode_method_call(next_event(host.probe)) == CLICKED

    # "notify" right after "quit", before the window closes: answered, nothing shown.
    replies = host.probe.calls_together(
        [("quit", None), ("notify", {"title": "Late", "body": "after quit"})])
    assert replies == [Success(None), Success(None)]
    assert host.wait_exit() == 0
    assert tray.icons() == []
    assert "after quit" not in tray.balloons()


def test_taskbar_restart_brings_the_icon_back(hosts, tray, icons, theme):
    theme(light=True)
    host = _tray_host(hosts, "restart",
                      {"icon": icons["tray.ico"], "tooltip": TOOLTIP, "items": ITEMS})
    x, y, _ = tray.the_icon()

    # A new taskbar: it knows no icons and tells every window it is there.
    tray.forget(host.probe.hwnd())
    wait_until(tray.icons, lambda i: i == [], what="the icon gone with the old taskbar")
    tray.broadcast_taskbar_created()
    x, y, tooltip = tray.the_icon(what="the icon back")
    assert tooltip == TOOLTIP
    tray.wait_colour(x, y, RED, "the same image")
    host.probe.menu("4.1")
    assert host.probe.post(TRAY_CALLBACK, 1, WM_RBUTTONUP) == 1
    assert codec.decode_method_call(next_event(host.probe)) == MethodCall("trayMenu", 7)

    # Wine's own restart message leaves the icons where they are: the host's icon stays, and
    # still counts as added, so balloons reach it and "quit" takes it away.
    tray.broadcast_taskbar_created()
    host.probe.ping()
    assert tray.the_icon()[2] == TOOLTIP
    assert host.probe.call("notify", {"body": "still here"}) == Success(None)
    wait_until(tray.balloons, lambda b: "still here" in b, what="a balloon")
    assert host.probe.call("quit") == Success(None)
    assert host.wait_exit() == 0
    assert tray.icons() == []
