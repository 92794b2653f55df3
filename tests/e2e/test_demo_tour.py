"""The demo application's scripted tour, run once under Wine as `./dev run` runs it without a
display: every method it calls gets the reply it should, every event arrives, start at login is
written and removed, the website reaches the shell, the screenshots are saved, and the tour
leaves no Run value, no tray icon and no process behind.

The demo logs on standard error, one line each: "demo: call METHOD ARGS", "demo: reply METHOD
success VALUE" (or "error CODE MESSAGE"), "demo: event NAME [ARG]", "demo: run value VALUE" (as
it read the Run value back after each "setAutostart"), "demo: shot NAME PATH", "demo: tour step
NAME [timed out]"."""

import json
import struct
from dataclasses import dataclass, field
from pathlib import Path

import pytest

from channel_support import (  # noqa: F401 - fixtures
    built_tool,
    registry,
    shell_link_command,
)
from harness import Host, wait_until

RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
RUN_VALUE = "Kestrane VPN"
WEBSITE = "https://tovarin.example/"
TOUR_TIMEOUT = 180
# The window at 96 DPI, as the start-up tests place it.
WINDOW_SIZE = (820, 680)

METHODS = {"setTray", "notify", "setAutostart", "openUrl", "pickProgram", "show", "hide", "quit"}
SHOTS = ("window", "tray-menu", "balloon")
# The tour's second start repeats the data directory: blanks, quotes and a trailing backslash
# must survive its command line for it to reach the same instance.
DATA_DIR = 'demo tour "1"\\'


@dataclass
class TourRun:
    exit_code: int
    exe: str
    log: list
    stderr: str
    shots: Path
    shots_windows: str
    links: list
    icons_before: list
    icons_after: list
    run_value_after: object
    processes_after: list = field(default_factory=list)

    def entries(self, kind):
        """The text after "demo: KIND " of every such line, in order."""
        prefix = kind + " "
        return [line[len(prefix):] for line in self.log if line.startswith(prefix)]


def _tray_tooltips(wine, tool):
    """The tooltip of every icon in the notification area (tray_windows.exe, see test_tray)."""
    code, output = wine.run(["wine", str(tool), "icons"], check=False)
    assert code == 0, "tray_windows.exe icons ended with %d: %s" % (code, output)
    tips = []
    for line in output.splitlines():
        fields = line.split()
        if fields and fields[0] == "icon":
            tips.append("" if fields[5] == "-" else bytes.fromhex(fields[5]).decode("utf-16-le"))
    return tips


@pytest.fixture(scope="module")
def tour(wine, launch_exe, build_dir, registry):
    bundle = build_dir / "bundle"
    if not bundle.exists():
        pytest.fail("%s is missing: build the target bundle first" % bundle)
    recorder = built_tool(build_dir, "url_recorder")
    tray_windows = built_tool(build_dir, "tray_windows")
    host = Host(wine, launch_exe, bundle)
    shots = wine.new_dir("tour-shots")
    links = wine.new_dir("tour-links") / "opened.txt"

    registry.write_strings({RUN_KEY: {RUN_VALUE: None}})
    icons_before = _tray_tooltips(wine, tray_windows)
    with shell_link_command(registry) as set_link_command:
        set_link_command('"%s" "%s" "%%1"' % (wine.windows_path(recorder), wine.windows_path(links)))
        try:
            host.start(
                ["--data-dir=" + DATA_DIR, "--tour", "--tour-shots=" + wine.windows_path(shots)],
                probe=False,
            )
            code = host.wait_exit(TOUR_TIMEOUT)
            # The recorder is a process of its own: it may end after the host.
            try:
                opened = wait_until(
                    lambda: links.read_text(encoding="utf-8").splitlines() if links.exists() else [],
                    lambda lines: lines,
                    what="the opened website",
                )
            except AssertionError:
                opened = []
        finally:
            host.kill()
    run = TourRun(
        exit_code=code,
        exe=host.exe,
        log=[line[len("demo: "):] for line in host.stderr.splitlines() if line.startswith("demo: ")],
        stderr=host.stderr,
        shots=shots,
        shots_windows=wine.windows_path(shots),
        links=opened,
        icons_before=icons_before,
        icons_after=_tray_tooltips(wine, tray_windows),
        run_value_after=registry.read_text(RUN_KEY, RUN_VALUE),
        processes_after=wine.wine_pids(host.exe),
    )
    yield run
    registry.write_strings({RUN_KEY: {RUN_VALUE: None}})


def test_the_tour_goes_through_every_step_and_ends_with_0(tour):
    assert tour.exit_code == 0, tour.stderr
    steps = tour.entries("tour step")
    assert [s for s in steps if s.endswith("timed out")] == [], tour.stderr
    assert steps[-1] == "quit" and "tour done" in tour.log, tour.stderr
    # The second start found this instance, brought it forward and handed over.
    assert "second start ended with 0" in tour.log, tour.stderr


def _split_reply(entry):
    method, _, outcome = entry.partition(" ")
    return method, outcome


def test_every_method_gets_the_reply_it_should(tour):
    calls = [entry.partition(" ")[0] for entry in tour.entries("call")]
    replies = [_split_reply(entry) for entry in tour.entries("reply")]
    assert set(calls) == METHODS
    # Every call answered, once; the engine delivers in order, so the replies follow the calls.
    assert [method for method, _ in replies] == calls

    for method, outcome in replies:
        if method == "pickProgram":
            # The tour picks the host's own executable in the file-open dialog.
            kind, _, value = outcome.partition(" ")
            assert (kind, json.loads(value)) == ("success", tour.exe)
        else:
            assert outcome == "success null", method


def test_every_event_arrives_with_its_argument(tour):
    events = tour.entries("event")
    # The second start hands its command line over before the window comes forward.
    assert sorted(event.split(" ")[0] for event in events) == [
        "closeRequested", "secondInstance", "shown", "trayClicked", "trayMenu"]
    # 11: the tour chose the second server in the real tray menu's submenu.
    assert "trayMenu 11" in events
    # The demo answers closing by hiding into the tray and saying so.
    after_close = tour.log[tour.log.index("event closeRequested") + 1:]
    assert after_close[:2] == [
        "call hide null",
        'call notify {"title": "Tovarin is still running", "body": "The client keeps running in '
        'the tray. Choose Quit in its menu to end it."}',
    ]


def test_start_at_login_is_written_then_removed(tour):
    command = '"%s" --autostart' % tour.exe
    seen = [entry[len("value "):] for entry in tour.entries("run")]
    assert seen == [json.dumps(command), "absent"]
    assert tour.run_value_after is None


def test_the_website_reaches_the_shell(tour):
    assert tour.links == [WEBSITE]


def _bmp_size(path):
    data = path.read_bytes()
    assert data[:2] == b"BM", path
    width, height = struct.unpack_from("<ii", data, 18)
    return width, abs(height)


def test_the_screenshots_are_saved(tour):
    saved = {}
    for entry in tour.entries("shot"):
        name, _, path = entry.partition(" ")
        saved[name] = path
    assert sorted(saved) == sorted(SHOTS), tour.stderr
    for name in SHOTS:
        path = tour.shots / ("tovarin-%s.bmp" % name)
        assert saved[name] == "%s\\%s" % (tour.shots_windows, path.name)
        width, height = _bmp_size(path)
        assert width > 0 and height > 0
    assert _bmp_size(tour.shots / "tovarin-window.bmp") == WINDOW_SIZE


def test_nothing_is_left_behind(tour):
    assert tour.processes_after == []
    assert tour.icons_after == tour.icons_before
    assert not [tip for tip in tour.icons_after if tip.startswith("Tovarin")]
    assert tour.run_value_after is None
