#!/usr/bin/python3
"""./dev run: the host with the demo application, in the same Wine session set-up as the tests.

    /usr/bin/python3 scripts/run_host.py [--keep] [HOST ARGUMENTS...]

With a usable X display the host runs on it until "Quit" is chosen in its tray menu, and its exit
code becomes this script's. Without one, the session starts an Xvfb and the demo tours every
service of the host by itself (`--tour`), saving screenshots of the window, the open tray menu and
a balloon, and quits; the screenshots end up as PNG files in <build>/screenshots/. The host's exit
code and the path of its log (the demo's calls, replies and events) are reported; a tour that
timed out in a step or left a screenshot out ends with 1. Build first; TOVARIN_BUILD_DIR names the
build folder.

The Wine prefix is temporary and goes at the end, with the host's own log and crash dumps in it;
`--keep` keeps it and prints where they are.
"""

import getpass
import os
import shutil
import subprocess
import sys
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(REPO))

from winesession import WineError, WineSession  # noqa: E402

TOUR_TIMEOUT = 300
SHOTS = ("window", "tray-menu", "balloon")
THEME_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize"


def usable_display():
    display = os.environ.get("DISPLAY")
    if not display:
        return None
    probe = subprocess.run(["xdpyinfo", "-display", display], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=False)
    return display if probe.returncode == 0 else None


def run_attached(session, argv):
    print("dev: starting Tovarin on %s; choose Quit in its tray menu to end it" % session.display,
          flush=True)
    host = session.spawn_attached(argv)
    code = host.wait()
    print("dev: the host ended with exit code %d" % code)
    return code


def run_headless(session, argv, build_dir):
    log = build_dir / "run.log"
    shots = build_dir / "screenshots"
    shutil.rmtree(shots, ignore_errors=True)
    shots.mkdir(parents=True)
    # Wine's notification area is light: say so, as a light taskbar would, so that the tray shows
    # the demo's plain icon rather than its white "-dark" one.
    session.reg_set(THEME_KEY, "SystemUsesLightTheme", "REG_DWORD", 1)
    print("dev: no display; the demo tours the host's services on a virtual one", flush=True)
    host = session.spawn(argv + ["--tour", "--tour-shots=" + session.windows_path(shots)], log, log)
    try:
        code = host.wait(timeout=TOUR_TIMEOUT)
    except subprocess.TimeoutExpired:
        print("dev: the host was still running after %d s (stopped now); its log: %s"
              % (TOUR_TIMEOUT, log))
        return 1
    for bmp in sorted(shots.glob("*.bmp")):
        png = bmp.with_suffix(".png")
        if subprocess.call(["convert", str(bmp), str(png)]) == 0:
            bmp.unlink()
            print("dev: screenshot %s" % png)
    print("dev: the host ended with exit code %d; its log: %s" % (code, log))
    if code != 0:
        return code
    timed_out = [line for line in log.read_text(errors="replace").splitlines()
                 if line.endswith(" timed out")]
    missing = [name for name in SHOTS if not (shots / ("tovarin-%s.png" % name)).exists()]
    for line in timed_out:
        print("dev: %s" % line)
    if missing:
        print("dev: no screenshot of: %s" % ", ".join(missing))
    return 1 if timed_out or missing else 0


def print_kept(session):
    """Where the host's log and crash dumps are in the kept prefix."""
    local = session.prefix / "drive_c" / "users" / getpass.getuser() / "AppData" / "Local"
    print("dev: the Wine prefix is kept: %s" % session.prefix)
    print("dev: the host's log: %s" % (local / "Tovarin" / "logs"))
    print("dev: crash dumps (if any): %s" % (local / "Tovarin" / "crashes"))
    print("dev: remove %s when done" % session.root)


def main(argv):
    keep = bool(argv) and argv[0] == "--keep"
    if keep:
        argv = argv[1:]
    build_dir = Path(os.environ.get("TOVARIN_BUILD_DIR", REPO / "build")).resolve()
    exe = build_dir / "bundle" / "tovarin.exe"
    if not exe.exists():
        print("dev: %s is missing: build first" % exe)
        return 1
    display = usable_display()
    session = None
    try:
        session = WineSession.create(keep=keep, display=display, name="wine-run")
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
            if keep:
                print_kept(session)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
