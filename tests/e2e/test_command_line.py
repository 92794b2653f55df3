"""The exact Windows command line reaches the app's entry point as a list of UTF-8 arguments."""

import pytest

LONE_SURROGATE = "\ud800"


@pytest.mark.parametrize(
    "tail, expected",
    [
        ("", []),
        ('"a b" c', ["a b", "c"]),
        ('x "" y', ["x", "", "y"]),
        (r'"say \"hi\"" q\"q', ['say "hi"', 'q"q']),
        (
            r'"--data-dir=C:\My Data\vpn" --data-dir=C:\x',
            ["--data-dir=C:\\My Data\\vpn", "--data-dir=C:\\x"],
        ),
        ("a x%sy b" % LONE_SURROGATE, ["a", "", "b"]),
        (r'"C:\Program Files\x.exe" C:\y.exe', ["C:\\Program Files\\x.exe", "C:\\y.exe"]),
        ("\u00fc\u20ac \U0001f600 dup dup", ["\u00fc\u20ac", "\U0001f600", "dup", "dup"]),
    ],
    ids=[
        "none",
        "blanks",
        "empty",
        "quotes",
        "data-dir-with-blanks",
        "unpaired-surrogate",
        "paths",
        "non-ascii-and-duplicates",
    ],
)
def test_arguments_reach_the_app_unchanged(hosts, tail, expected):
    host = hosts.new()
    command_line = '"%s"' % host.exe + (" " + tail if tail else "")
    host.start(command_line=command_line)

    assert host.args == expected


def test_engine_files_resolve_beside_the_executable(hosts, wine):
    host = hosts.new()
    elsewhere = wine.new_dir("elsewhere")
    host.start(["--data-dir=data"], cwd=wine.windows_path(elsewhere))

    assert host.args == ["--data-dir=data"]
    host.wait_state(lambda s: s.visible, what="a visible window")
