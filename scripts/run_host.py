#!/usr/bin/python3
"""./dev run: the host with the demo application, in the same Wine session set-up as the tests.

    /usr/bin/python3 scripts/run_host.py [HOST ARGUMENTS...]

With a usable X display the host runs on it until its window is closed, and its exit code becomes
this script's. Without one, the session starts an Xvfb; once the host's window is on screen a
screenshot of that window is saved in <build>/screenshots/ and the host is stopped. When no window
appears, the host's exit code (or that it was still running) and the path of its log are reported
instead, and the exit code is 1. Build first; TOVARIN_BUILD_DIR names the build folder.
"""

import os
import subprocess
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(REPO / "tests" / "e2e"))

from harness.session import WineError, WineSession  # noqa: E402

WINDOW_TITLE = "Tovarin"
WINDOW_TIMEOUT = 30
# The window shows on the first frame; a few more may still be on their way.
SETTLE_SECONDS = 0.5
SETTLE_TRIES = 10


def usable_display():
    display = os.environ.get("DISPLAY")
    if not display:
        return None
    probe = subprocess.run(["xdpyinfo", "-display", display], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=False)
    return display if probe.returncode == 0 else None


def settled_screenshot(session, window, path):
    """Captures the window until two captures in a row agree; False when it could not be
    captured at all (it went away)."""
    previous = None
    for _ in range(SETTLE_TRIES):
        time.sleep(SETTLE_SECONDS)
        if not session.screenshot(path, window):
            return False
        current = path.read_bytes()
        if current == previous:
            break
        previous = current
    return True


def run_attached(session, argv):
    print("dev: starting Tovarin on %s; close its window to end" % session.display, flush=True)
    host = session.spawn_attached(argv)
    code = host.wait()
    print("dev: the host ended with exit code %d" % code)
    return code


def run_headless(session, argv, build_dir):
    log = build_dir / "run.log"
    host = session.spawn(argv, log, log)
    window = session.wait_for_window(WINDOW_TITLE, host, WINDOW_TIMEOUT)
    if window is None:
        code = host.poll()
        if code is None:
            print("dev: no window appeared within %d s; the host was still running (stopped now)"
                  % WINDOW_TIMEOUT)
        else:
            print("dev: the host ended with exit code %d before any window appeared" % code)
        print("dev: its log: %s" % log)
        return 1
    shots = build_dir / "screenshots"
    shots.mkdir(parents=True, exist_ok=True)
    stamp = time.strftime("%Y%m%d-%H%M%S")
    raw = session.root / "window.xwd"
    shot = shots / ("tovarin-%s.png" % stamp)
    if not settled_screenshot(session, window, raw) or subprocess.call(
            ["convert", "xwd:%s" % raw, str(shot)]) != 0:
        print("dev: the window went away before it could be captured; the host's log: %s" % log)
        return 1
    print("dev: screenshot of the window saved to %s (the host's log: %s)" % (shot, log))
    return 0


def main(argv):
    build_dir = Path(os.environ.get("TOVARIN_BUILD_DIR", REPO / "build")).resolve()
    exe = build_dir / "bundle" / "tovarin.exe"
    if not exe.exists():
        print("dev: %s is missing: build first" % exe)
        return 1
    display = usable_display()
    session = None
    try:
        session = WineSession.create(display=display, name="wine-run")
        host_argv = ["wine", str(exe), *argv]
        if display is not None:
            return run_attached(session, host_argv)
        return run_headless(session, host_argv, build_dir)
    except WineError as error:
        print("dev: Wine could not be set up: %s" % error)
        return 1
    except KeyboardInterrupt:
        print("dev: interrupted")
        return 130
    finally:
        if session is not None:
            session.close()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
