"""Link starts (`"<exe>" --link "%1"`): only one link of the application's own scheme, as the last
argument, is an ordinary start; anything else ends with exit code 1 and starts or hands over
nothing."""

import re
import time

import pytest

from harness.codec import MethodCall

SHOWN = MethodCall("shown", None)
MAX_LINK_UNITS = 4096


@pytest.fixture(scope="module")
def scheme(build_dir):
    """The link scheme the build was configured with."""
    cache = (build_dir / "CMakeCache.txt").read_text(errors="replace")
    found = re.search(r"^TOVARIN_LINK_SCHEME:STRING=(.*)$", cache, re.MULTILINE)
    assert found, "TOVARIN_LINK_SCHEME is not in the build's cache"
    return found.group(1)


def link_start(host, link_text):
    """The command line that the registration `"<exe>" --link "%1"` gives for a clicked link."""
    return '"%s" --link "%s"' % (host.exe, link_text)


def quiet_events(host):
    host.probe.ping()
    time.sleep(0.3)
    return host.probe.pending_events()


def start_second(hosts, wine, command_line):
    second = hosts.new()
    second.start(command_line=command_line, cwd=wine.windows_path(second.dir), probe=False,
                 watch=True)
    code = second.wait_exit()
    assert second.windows() == []
    return code, wine.windows_path(second.dir)


def cases(scheme):
    at_limit = scheme + ":" + "x" * (MAX_LINK_UNITS - len(scheme) - 1)
    # (name, what follows the executable on the command line, accepted, arguments when accepted)
    return [
        ("plain link", '--link "%s:import?list=abc"' % scheme, True,
         ["--link", scheme + ":import?list=abc"]),
        ("scheme in capitals", "--link %s://X" % scheme.upper(), True,
         ["--link", scheme.upper() + "://X"]),
        ("at the length limit", "--link " + at_limit, True, ["--link", at_limit]),
        ("over the length limit", "--link " + at_limit + "x", False, None),
        # A link that closes the quotes of `--link "%1"` and adds arguments of its own.
        ("injected data directory", '--link "%s:x" --data-dir=C:\\evil ""' % scheme, False, None),
        ("another argument after the link", "--link %s:x y" % scheme, False, None),
        ("--link as the last argument", "--link", False, None),
        ("another scheme", "--link https://example.com/", False, None),
        ("--link twice", "--link %s:a --link %s:b" % (scheme, scheme), False, None),
    ]


def test_link_starts_hand_over_or_are_refused(hosts, wine, scheme):
    # A link start names no data directory: it meets the instance without one.
    first = hosts.start(["--hidden"])
    first.wait_frames(1)

    for name, tail, accepted, arguments in cases(scheme):
        code, cwd = start_second(hosts, wine, '"%s" %s' % (first.exe, tail))
        if accepted:
            assert code == 0, name
            assert first.probe.next_event() == MethodCall(
                "secondInstance", {"arguments": arguments, "workingDirectory": cwd}
            ), name
            assert first.probe.next_event() == SHOWN, name
        else:
            assert code == 1, name
        assert quiet_events(first) == [], name


def test_without_a_running_instance_a_link_start_starts_one_or_nothing(hosts, scheme):
    refused = hosts.new()
    refused.start(command_line=link_start(refused, scheme + ':x" --data-dir=C:\\evil "'),
                  probe=False, watch=True)
    assert refused.wait_exit() == 1
    assert refused.windows() == []

    link = scheme + ":import"
    accepted = hosts.new()
    accepted.start(command_line=link_start(accepted, link))
    assert accepted.args == ["--link", link]
    accepted.wait_state(lambda s: s.visible, what="a visible window")
