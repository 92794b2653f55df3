"""What the application learns about the log and the crash dumps on "app/desktop": where they are
("getDiagnostics"), and once, after its first frame, the crash that ended an earlier run of the
same data directory ("previousCrash")."""

import os
import re
import time

from channel_support import instance_id
from diagnostics_support import (
    crash_dumps,
    crash_folder,
    fields,
    forget_log,
    linux_path,
    log_path,
    log_texts,
    no_crash_dialog,  # noqa: F401 (a fixture)
    runtime_crash,  # noqa: F401 (a fixture)
)
from harness import wait_until
from harness.codec import MethodCall, Success

CRASHED = "C:\\Diagnostics crashed"
NEIGHBOUR = "C:\\Diagnostics neighbour"
CRASH_TIMEOUT = 120
# "tovarin-<id>-20261214T011234.567Z-<pid>.dmp"
DUMP_TIME = re.compile(r"tovarin-\d+-(\d{4})(\d\d)(\d\d)T(\d\d)(\d\d)(\d\d\.\d{3})Z-\d+\.dmp")


def _crash(wine, runtime_crash, data_dir):
    """A crash of an instance of `data_dir`, as the host's own crash handling reports it."""
    status, output = wine.run(
        ["wine", str(runtime_crash), "access-violation", str(instance_id(data_dir))],
        check=False, timeout=CRASH_TIMEOUT)
    assert status == 0xC0000005 & 0xFF, output
    return crash_dumps(wine, instance_id(data_dir))[-1]


def _previous_crashes(hosts, data_dir):
    """The "previousCrash" events of one run to its first frame and a while after; the run then
    quits."""
    host = hosts.start(["--data-dir=" + data_dir])
    host.wait_frames(1)
    host.probe.ping()
    events = [e for e in host.probe.pending_events() if e.method == "previousCrash"]
    assert host.probe.call("quit") == Success(None)
    assert host.wait_exit() == 0
    events += [e for e in host.probe.pending_events() if e.method == "previousCrash"]
    return events


def _reported(dump):
    year, month, day, hour, minute, second = DUMP_TIME.fullmatch(dump.name).groups()
    return {"dump": dump, "time": "%s-%s-%sT%s:%s:%sZ" % (year, month, day, hour, minute, second)}


def _as_files(wine, events):
    return [{"dump": linux_path(wine, e.arguments["dump"]), "time": e.arguments["time"]}
            for e in events]


def test_the_next_start_after_a_crash_reports_it_once(hosts, wine, runtime_crash, no_crash_dialog):
    assert _previous_crashes(hosts, CRASHED) == []
    first = _crash(wine, runtime_crash, CRASHED)

    assert _previous_crashes(hosts, NEIGHBOUR) == []
    assert _as_files(wine, _previous_crashes(hosts, CRASHED)) == [_reported(first)]
    # Quit cleanly, and started again: that crash is told.
    assert _previous_crashes(hosts, CRASHED) == []

    second = _crash(wine, runtime_crash, CRASHED)
    assert _as_files(wine, _previous_crashes(hosts, CRASHED)) == [_reported(second)]
    assert _previous_crashes(hosts, CRASHED) == []


def test_get_diagnostics_answers_the_log_and_the_instances_dumps_newest_first(
    hosts, wine, runtime_crash, no_crash_dialog
):
    forget_log(wine, instance_id(CRASHED))
    dumps = [_crash(wine, runtime_crash, CRASHED) for _ in range(2)]
    _crash(wine, runtime_crash, NEIGHBOUR)

    host = hosts.start(["--data-dir=" + CRASHED])
    host.wait_frames(1)
    answer = host.probe.call("getDiagnostics")

    assert set(answer.value) == {"logFile", "crashDumps"}
    assert linux_path(wine, answer.value["logFile"]) == log_path(wine, instance_id(CRASHED))
    assert [linux_path(wine, p) for p in answer.value["crashDumps"]] == dumps[::-1]
    # The path answered is the file the host writes to.
    events = [fields(text)[0] for text in log_texts(wine, instance_id(CRASHED))]
    # The first frame's start-up timeline may follow.
    assert [event for event in events if event != "timeline"][-1] == "engine-started"


def test_what_earlier_runs_left_is_removed_once_the_start_is_over(hosts, wine):
    """Parts of dumps no longer written are removed a few seconds after the first frame, not on
    the way to it; a part still being written stays."""
    data_dir = "C:\\Diagnostics leftovers"
    forget_log(wine, instance_id(data_dir))
    folder = crash_folder(wine)
    folder.mkdir(parents=True, exist_ok=True)
    stale = folder / "tovarin-7-20261101T000000.000Z-42.dmp.part"
    stale.write_bytes(b"cut short")
    an_hour_ago = time.time() - 3600
    os.utime(stale, (an_hour_ago, an_hour_ago))
    fresh = folder / "tovarin-7-20261214T000000.000Z-43.dmp.part"
    fresh.write_bytes(b"being written")

    host = hosts.start(["--data-dir=" + data_dir])
    host.wait_frames(1)
    wait_until(stale.exists, lambda exists: not exists, timeout=30, what="the stale part removed")

    assert fresh.exists()
    removed = [fields(text)[1] for text in log_texts(wine, instance_id(data_dir))
               if fields(text)[0] == "leftovers-removed"]
    assert removed == [{"downloads": "0", "dump-parts": "1"}]
    assert host.probe.call("quit") == Success(None)
    assert host.wait_exit() == 0
    fresh.unlink()
