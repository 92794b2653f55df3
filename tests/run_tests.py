#!/usr/bin/python3
"""Runs every test of the host in one Wine session: the unit tests (GoogleTest, under Wine) and
the end-to-end tests (pytest, tests/e2e).

    /usr/bin/python3 tests/run_tests.py [--keep] [--gtest_filter=PATTERN] [PYTEST ARGS...]

What is selected runs: --gtest_filter selects unit tests, pytest arguments (-k EXPR, a file, a
node id) select end-to-end tests; with neither, everything runs. --keep leaves the session
folder (logs, screenshots of failures) in /tmp. The line before the last says how many launches
were started again because Wine's loader failed to start them (winesession/loader.py); the last
line is `tests: N passed, M failed`.
Build first; TOVARIN_BUILD_DIR names the build folder (default: <repo>/build).
"""

import os
import signal
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path

TESTS = Path(__file__).resolve().parent
REPO = TESTS.parent
E2E = TESTS / "e2e"
sys.path.insert(0, str(REPO))

sys.path.insert(1, str(E2E))

from winesession import WineSession  # noqa: E402
from harness.update_feed import FeedServer, prepare_release_sample  # noqa: E402

UNIT_TIMEOUT = 600
PYTEST_GRACE = 30


class Tally:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def add_junit(self, path):
        """Counts the test cases of a JUnit-style report (GoogleTest's and pytest's alike);
        skipped and disabled cases count as neither."""
        root = ElementTree.parse(path).getroot()
        for case in root.iter("testcase"):
            children = {child.tag for child in case}
            if children & {"failure", "error"}:
                self.failed += 1
            elif "skipped" in children or case.get("status") == "notrun":
                continue
            elif case.get("result") == "skipped":
                continue
            else:
                self.passed += 1


def _terminate_on_sigterm():
    def handler(signum, frame):
        raise KeyboardInterrupt()

    signal.signal(signal.SIGTERM, handler)


def parse_arguments(argv):
    keep = False
    gtest_filter = None
    pytest_args = []
    for arg in argv:
        if arg == "--keep":
            keep = True
        elif arg.startswith("--gtest_filter="):
            gtest_filter = arg
        else:
            pytest_args.append(arg)
    run_unit = gtest_filter is not None or not pytest_args
    run_e2e = bool(pytest_args) or gtest_filter is None
    return keep, gtest_filter, pytest_args, run_unit, run_e2e


# The unit-test files whose windows depend on the DPI, run once more at 150 %. Each test file holds
# one GoogleTest suite; each file is named here with the tests of its suite that rerun.
SCALED_DPI = 144
SCALED_DPI_SUITES = {
    "win32_window_test.cpp": "Win32WindowTest.*",
    "window_policy_test.cpp": "WindowPolicyTest.*",
    "tray_icon_test.cpp": "TrayIconTest.LoadsTheImageAtTheSmallIconSizeOfTheDpi",
}
SCALED_DPI_FILTER = "--gtest_filter=" + ":".join(SCALED_DPI_SUITES.values())


def start_update_feed(session):
    """The loopback feed the update engine's unit tests fetch from, and what they need to know of
    it: its port, its folder (where they put manifests and installers) and the public key of a
    manifest signed by `./dev sign-update`."""
    server = FeedServer(session.root / "feed").start()
    env = {
        "TOVARIN_TEST_FEED_PORT": str(server.port),
        "TOVARIN_TEST_FEED_DIR": session.windows_path(server.folder),
        "TOVARIN_TEST_RELEASE_KEY": prepare_release_sample(server.folder),
    }
    return server, env


def run_unit_tests(session, build_dir, gtest_filter, tally, dpi=None, expected_suites=(),
                   extra_env=None):
    exe = build_dir / "tests" / "tovarin_unit_tests.exe"
    label = "unit tests" if dpi is None else "unit tests at %d DPI" % dpi
    print("=== %s: %s" % (label, exe), flush=True)
    if not exe.exists():
        print("missing: build the target tovarin_unit_tests first", flush=True)
        tally.failed += 1
        return
    name = "gtest" if dpi is None else "gtest-%d" % dpi
    report = session.root / (name + ".xml")
    argv = ["wine", str(exe), "--gtest_output=xml:" + session.windows_path(report)]
    if gtest_filter:
        argv.append(gtest_filter)
    if dpi is not None:
        session.set_dpi(dpi)
    try:
        env = dict(extra_env or {})
        if dpi is not None:
            env["TOVARIN_EXPECTED_DPI"] = str(dpi)
        code, output = session.run(argv, log=name + ".log", timeout=UNIT_TIMEOUT, check=False,
                                   extra_env=env or None)
    except subprocess.TimeoutExpired:
        print("the unit tests did not end within %d s" % UNIT_TIMEOUT, flush=True)
        tally.failed += 1
        return
    finally:
        if dpi is not None:
            session.set_dpi(None)
    print(output, flush=True)
    failed_before = tally.failed
    if report.exists():
        tally.add_junit(report)
        if expected_suites:
            missing = sorted(set(expected_suites) - suites_run(report))
            if missing:
                print("no test ran in %s: counted as a failure" % ", ".join(missing))
                tally.failed += 1
    if code != 0 and tally.failed == failed_before:
        print("the unit tests ended with %d without a failing test: counted as a failure" % code)
        tally.failed += 1


def suites_run(report):
    """The GoogleTest suites of a report that have at least one test case."""
    root = ElementTree.parse(report).getroot()
    return {suite.get("name") for suite in root.iter("testsuite")
            if suite.find("testcase") is not None}


def _stop_pytest(process):
    """Lets an interrupted pytest tear its fixtures down (a Ctrl-C reached it too; a SIGTERM did
    not, so it gets a SIGINT of its own)."""
    try:
        process.wait(timeout=2)
        return
    except subprocess.TimeoutExpired:
        process.send_signal(signal.SIGINT)
    try:
        process.wait(timeout=PYTEST_GRACE)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def run_e2e_tests(session, build_dir, pytest_args, tally):
    print("=== end-to-end tests: %s" % E2E, flush=True)
    report = session.root / "pytest.xml"
    argv = [
        "/usr/bin/python3",
        "-m",
        "pytest",
        "-p",
        "no:cacheprovider",
        "-rfE",
        "--junitxml=%s" % report,
        "--rootdir=%s" % E2E,
    ]
    selects_files = any(a.endswith(".py") or ".py::" in a for a in pytest_args)
    if not selects_files:
        argv.append(str(E2E))
    env = session.announce()
    env["TOVARIN_BUILD_DIR"] = str(build_dir)
    process = subprocess.Popen(argv + pytest_args, cwd=REPO, env=env, stdin=subprocess.DEVNULL)
    try:
        code = process.wait()
    except KeyboardInterrupt:
        _stop_pytest(process)
        if report.exists():
            tally.add_junit(report)
        raise
    failed_before = tally.failed
    if report.exists():
        tally.add_junit(report)
    no_tests_collected = 5
    if code not in (0, no_tests_collected) and tally.failed == failed_before:
        print("pytest ended with %d without a failing test: counted as a failure" % code)
        tally.failed += 1


def run_layout_check(tally):
    print("=== include direction", flush=True)
    code = subprocess.call(["/usr/bin/python3", str(TESTS / "layout" / "check_includes.py"),
                            str(REPO)])
    if code == 0:
        tally.passed += 1
    else:
        tally.failed += 1


def report_retries(entries):
    """How many launches Wine's loader failed and the harness started again, and which; those
    failed on purpose by the tests of the retry are only counted apart."""
    injected = [entry for entry in entries if entry["injected"]]
    luck = [entry for entry in entries if not entry["injected"]]
    for entry in luck:
        print("started again: %s: %s (%s)" % (entry["test"] or "the runner", entry["what"],
                                              entry["reason"]))
    print("launches started again after Wine's loader failed: %d (and %d failed on purpose)"
          % (len(luck), len(injected)), flush=True)


def main(argv):
    keep, gtest_filter, pytest_args, run_unit, run_e2e = parse_arguments(argv)
    build_dir = Path(os.environ.get("TOVARIN_BUILD_DIR", REPO / "build")).resolve()
    _terminate_on_sigterm()
    tally = Tally()
    if run_unit and run_e2e:
        run_layout_check(tally)
    session = None
    try:
        session = WineSession.create(keep=keep)
        print("Wine session %s on display %s" % (session.root, session.display), flush=True)
        if run_unit:
            feed, feed_env = start_update_feed(session)
            try:
                run_unit_tests(session, build_dir, gtest_filter, tally, extra_env=feed_env)
            finally:
                feed.close()
            if gtest_filter is None:
                run_unit_tests(session, build_dir, SCALED_DPI_FILTER, tally, dpi=SCALED_DPI,
                               expected_suites=[pattern.split(".")[0] for pattern in SCALED_DPI_SUITES.values()])
        if run_e2e:
            run_e2e_tests(session, build_dir, pytest_args, tally)
    except KeyboardInterrupt:
        print("interrupted", flush=True)
        tally.failed += 1
    except Exception as error:  # noqa: BLE001 - any set-up failure ends the run as failed
        print("test run failed: %s" % error, flush=True)
        tally.failed += 1
    finally:
        if session is not None:
            report_retries(session.retries.entries())
            session.close()
            if keep:
                print("kept %s" % session.root)
    print("tests: %d passed, %d failed" % (tally.passed, tally.failed), flush=True)
    return 1 if tally.failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
