"""The services behind "setAutostart", "getAutostart" and "openUrl", checked in the prefix's real registry and
through a recorder that stands in for the browser."""

import pytest

from channel_support import (  # noqa: F401 - fixtures
    REG_SZ,
    built_tool,
    error,
    exchange,
    host,
    link_command,
    registry,
    shared_host,
    success,
)
from harness import wait_until
from harness.codec import Success

RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
RUN_VALUE = "Kestrane VPN"
APPROVED_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"
REG_BINARY = 3
# The user's switch as Task Manager writes it: the state byte, then the time of the change.
SWITCHED_OFF = bytes.fromhex("0300000000000000") + bytes.fromhex("4c3a1b2e776ddb01")
SWITCHED_ON = bytes.fromhex("0200000000000000") + bytes.fromhex("4c3a1b2e776ddb01")
EARLIER = "C:\\Kestrane\\earlier.exe"


@pytest.fixture
def run_value(registry):
    """Reads the host's Run value as (type, text), None when there is none; removes it after."""
    yield lambda: registry.read_text(RUN_KEY, RUN_VALUE)
    registry.write_strings({RUN_KEY: {RUN_VALUE: None}})


@pytest.mark.parametrize(
    "command",
    [
        pytest.param('"C:\\Program Files\\Kestrane VPN\\kestrane.exe" --autostart', id="quotes"),
        pytest.param(
            "C:\\\u041a\u043b\u0438\u0435\u043d\u0442 \u00fc\\k.exe --data-dir=\U0001f510",
            id="non-ASCII",
        ),
        pytest.param("x", id="one character"),
    ],
)
def test_autostart_stores_the_command_exactly(host, run_value, command):
    assert exchange(host.probe, "setAutostart", {"enabled": True, "command": EARLIER}) == success()
    assert exchange(host.probe, "setAutostart", {"command": command, "enabled": True}) == success()

    assert run_value() == (REG_SZ, command + "\0")


@pytest.mark.parametrize(
    "arguments",
    [
        pytest.param({"enabled": False, "command": EARLIER}, id="disabled"),
        pytest.param({"enabled": True, "command": ""}, id="empty command"),
        pytest.param({"enabled": True}, id="no command"),
        pytest.param({"enabled": True, "command": 5}, id="command not a string"),
        pytest.param({"enabled": 1, "command": EARLIER}, id="enabled the integer 1"),
        pytest.param({"enabled": "true", "command": EARLIER}, id="enabled a string"),
        pytest.param({"command": EARLIER}, id="enabled missing"),
    ],
)
def test_autostart_removes_the_value(host, run_value, arguments):
    assert exchange(host.probe, "setAutostart", {"enabled": True, "command": EARLIER}) == success()
    assert run_value() == (REG_SZ, EARLIER + "\0")

    # The second call finds nothing to remove and still succeeds.
    for _ in range(2):
        assert exchange(host.probe, "setAutostart", arguments) == success()
    assert run_value() is None


@pytest.fixture
def user_switch(wine, registry):
    """switch(data) writes the user's start-up switch as bytes; read() gives (type, bytes) or None.
    The switch goes again after the test."""
    class Switch:
        def __call__(self, data):
            wine.reg_set(APPROVED_KEY, RUN_VALUE, "REG_BINARY", data.hex())

        def read(self):
            return registry.read(APPROVED_KEY, RUN_VALUE)

    yield Switch()
    wine.reg_delete(APPROVED_KEY, RUN_VALUE)


def test_get_autostart_tells_what_windows_will_do(host, run_value, user_switch):
    own = '"%s" --autostart' % host.exe
    assert host.probe.call("getAutostart") == Success(
        {"enabled": False, "command": None, "ours": False, "approved": True})

    # The user switched the start off in Task Manager: writing the command leaves that as it is.
    user_switch(SWITCHED_OFF)
    assert exchange(host.probe, "setAutostart", {"enabled": True, "command": own}) == success()
    assert user_switch.read() == (REG_BINARY, SWITCHED_OFF)
    assert host.probe.call("getAutostart") == Success(
        {"enabled": True, "command": own, "ours": True, "approved": False})

    # Another program's command, under the same name; then the user's switch back on.
    assert exchange(host.probe, "setAutostart", {"enabled": True, "command": EARLIER}) == success()
    user_switch(SWITCHED_ON)
    assert host.probe.call("getAutostart") == Success(
        {"enabled": True, "command": EARLIER, "ours": False, "approved": True})
    assert exchange(host.probe, "setAutostart", {"enabled": False}) == success()
    assert user_switch.read() == (REG_BINARY, SWITCHED_ON)
    assert run_value() is None


BAD_URL = error("bad_url", "only http and https links are opened")
OPEN_FAILED = error("open_failed", "the system could not open the link")


@pytest.mark.parametrize(
    "link",
    [
        "",
        "http://",
        "https://",
        "HTTPS://",
        " http://example.test/",
        "http:/example.test/",
        "httpx://example.test/",
        "ftp://x",
        "mailto:a@b",
        "file:///C:/x",
    ],
)
def test_links_other_than_http_are_refused(host, link):
    assert exchange(host.probe, "openUrl", link) == BAD_URL


def test_opened_links_reach_the_registered_program_verbatim(host, wine, build_dir, link_command):
    recorder = wine.windows_path(built_tool(build_dir, "url_recorder"))
    log = wine.new_dir("links") / "opened.txt"
    link_command('"%s" "%s" "%%1"' % (recorder, wine.windows_path(log)))
    # Sent, then as the registered program receives it: verbatim, except that a quote (which
    # would end the quoted "%1" and add arguments of its own) arrives percent-encoded.
    accepted = [
        ("http://example.test/", "http://example.test/"),
        ("HtTpS://Example.TEST/a b?q=%20&r=1#frag", "HtTpS://Example.TEST/a b?q=%20&r=1#frag"),
        ("hTTP://x", "hTTP://x"),
        ("https://\u043f\u0440\u0438\u043c\u0435\u0440.test/\u00fc?\u2713",
         "https://\u043f\u0440\u0438\u043c\u0435\u0440.test/\u00fc?\u2713"),
        ('http://example.test/" --new-window "x', "http://example.test/%22 --new-window %22x"),
    ]
    # Refused links that the registered program would receive if they reached the shell.
    refused = ["http://", " https://example.test/"]

    for link in refused:
        assert exchange(host.probe, "openUrl", link) == BAD_URL
    for link, _ in accepted:
        assert exchange(host.probe, "openUrl", link) == success()

    def opened():
        return log.read_text(encoding="utf-8").splitlines() if log.exists() else []

    # Each opening runs the recorder as a process of its own: they may finish in any order.
    wait_until(opened, lambda lines: len(lines) >= len(accepted), what="recorded links")
    assert sorted(opened()) == sorted(received for _, received in accepted)


def test_a_link_the_shell_cannot_open_fails_without_a_window(host, wine, build_dir,
                                                             link_command):
    link_command('"C:\\no such folder\\browser.exe" "%1"')

    for link in ("http://example.test/", "https://example.test/"):
        assert exchange(host.probe, "openUrl", link) == OPEN_FAILED
    # The shell's own error box would be a dialog of the host's, owned by its window.
    code, output = wine.run(["wine", str(built_tool(build_dir, "top_windows")), "#32770"],
                            check=False)
    assert code == 0
    assert [line for line in output.splitlines() if line.split(" ")[1:2] == [str(host.pid())]] == []
