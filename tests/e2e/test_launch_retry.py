"""Wine's loader is not a test failure: a launch that failed inside Wine's process creation is
started once more and recorded; a program that started and then failed is never started again."""

import pytest

from harness.host import launch_loader_failure
from winesession import WineSession

KERNEL32_LINE = "wine: could not load kernel32.dll, status c0000135"
# As measured: an address-space collision, the process ending with 1 before any of its code ran.
SHARED_DATA_LINE = "err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data: c0000018"
VIEW_CONTROLLER_FAILED = "Failed to create view controller."
REASONS = {"create": "CreateProcessW failed, error 1359", "kernel32": KERNEL32_LINE}


@pytest.mark.parametrize(
    "exit_code, stderr, reason",
    [
        (121, "launch: CreateProcessW failed, error 1359\n", "CreateProcessW failed, error 1359"),
        (53, KERNEL32_LINE + "\n", KERNEL32_LINE),
        # The message among other lines still counts; Wine's own may come first.
        (53, "err:module:x\n" + KERNEL32_LINE + "\n", KERNEL32_LINE),
        (1, SHARED_DATA_LINE + "\n", SHARED_DATA_LINE),
        # Another CreateProcessW error is the command's fault (here: no such file).
        (121, "launch: CreateProcessW failed, error 2\n", None),
        # launch.exe's line only counts as its own whole line, with its own exit code.
        (121, "host: launch: CreateProcessW failed, error 1359\n", None),
        (1, "launch: CreateProcessW failed, error 1359\n", None),
        # A host that ran: its own failures, a crash, a clean end.
        (1, VIEW_CONTROLLER_FAILED + "\n", None),
        (5, "", None),
        (0, "", None),
    ],
)
def test_what_counts_as_a_failure_of_wines_loader(exit_code, stderr, reason):
    assert launch_loader_failure(exit_code, stderr) == reason


def _injected(wine, host):
    return [e for e in wine.retries.entries() if e["what"] == host.command_line]


@pytest.mark.parametrize("fault", ["create", "kernel32"])
def test_a_launch_failed_by_the_loader_is_started_again(hosts, wine, fault):
    host = hosts.new()
    host.start(["--data-dir=retry %s" % fault], loader_fault=fault)

    host.probe.ping()
    assert host.args == ["--data-dir=retry %s" % fault]
    assert host.retried == REASONS[fault]
    assert REASONS[fault] in (host.dir / "stderr-1.txt").read_text()
    assert REASONS[fault] not in host.stderr
    [entry] = _injected(wine, host)
    assert (entry["reason"], entry["injected"]) == (REASONS[fault], True)
    assert "test_launch_retry.py::test_a_launch_failed_by_the_loader" in entry["test"]


@pytest.mark.parametrize("fault", ["create", "kernel32"])
def test_the_second_attempt_of_a_failing_host_is_its_last(hosts, wine, fault):
    host = hosts.new(without=["data/app.so"])
    host.start(probe=False, loader_fault=fault)

    assert host.wait_exit() == 1
    assert host.retried == REASONS[fault]
    assert host.stderr.splitlines().count(VIEW_CONTROLLER_FAILED) == 1
    assert len(_injected(wine, host)) == 1


def test_a_host_that_starts_and_fails_is_not_started_again(hosts, wine):
    host = hosts.new(without=["data/app.so"])
    host.start(probe=False, watch=True)

    assert host.wait_exit() == 1
    assert host.pid() is not None
    assert host.retried is None
    assert not (host.dir / "stderr-1.txt").exists()
    assert host.stderr.splitlines().count(VIEW_CONTROLLER_FAILED) == 1
    assert _injected(wine, host) == []


# A command that Wine's loader fails the first time (it says so and ends with a status), and one
# that fails on its own; each counts its runs in a file.
LOADER_ONCE = (
    'n=$(cat runs 2>/dev/null || echo 0); echo $((n + 1)) > runs; '
    'if [ "$n" = 0 ]; then echo "%s" >&2; exit 53; fi; echo ran' % KERNEL32_LINE
)
FAILS_ITSELF = 'n=$(cat runs 2>/dev/null || echo 0); echo $((n + 1)) > runs; echo no >&2; exit 3'


@pytest.mark.parametrize(
    "script, code, output, runs, retried",
    [
        (LOADER_ONCE, 0, "ran\n", 2, True),
        (FAILS_ITSELF, 3, "no\n", 1, False),
    ],
)
def test_a_session_runs_a_command_again_only_after_the_loader_failed(
    tmp_path, wine, script, code, output, runs, retried
):
    # A session object of its own: its record stays out of the test run's count.
    session = WineSession(tmp_path, tmp_path / "prefix", wine.display, owned=False)
    work = tmp_path / "work"
    work.mkdir()

    argv = ["sh", "-c", "cd '%s' && %s" % (work, script)]
    assert session.run(argv, log="command.log", check=False) == (code, output)
    assert int((work / "runs").read_text()) == runs
    assert [e["reason"] for e in session.retries.entries()] == ([KERNEL32_LINE] if retried else [])
    assert (tmp_path / "command.log.first").exists() == retried
