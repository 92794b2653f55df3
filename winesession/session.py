"""One Wine session: a temporary folder, a fresh prefix, Xvfb and a kept wineserver.

`WineSession.create()` builds one (on a display of its own, or on a given one) and `close()` tears
down only what it started: its own child processes, the Wine processes of its own prefix
(`wineserver -k`) and its Xvfb.
`WineSession.from_env()` attaches to a session that the test runner created and announced through
TOVARIN_WINE_SESSION, WINEPREFIX and DISPLAY; closing such a session only kills tracked processes.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

from .loader import SESSION_WINEDEBUG, RetryLog, loader_failure

SESSION_ENV = "TOVARIN_WINE_SESSION"
SCREEN = "1920x1040x24"
FIRST_DISPLAY = int(os.environ.get("TOVARIN_E2E_DISPLAY", "100"))

# `wineserver -p` when a server of the prefix already runs.
WINESERVER_ALREADY_RUNNING = 2

# One window of `xwininfo -tree`:   0x600003 "Tovarin": ("tovarin.exe" "tovarin.exe")  820x680+...
_TREE_LINE = re.compile(r'^\s*(0x[0-9a-f]+) "(.*)":', re.MULTILINE)

DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
X11_KEY = r"HKCU\Software\Wine\X11 Driver"


def _kill(pid):
    try:
        os.kill(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def _display_free(number):
    return not (
        Path("/tmp/.X%d-lock" % number).exists() or Path("/tmp/.X11-unix/X%d" % number).exists()
    )


class WineError(RuntimeError):
    pass


class WineSession:
    def __init__(self, root, prefix, display, owned, keep=False):
        self.root = Path(root)
        self.prefix = Path(prefix)
        self.display = display
        self.owned = owned
        self.keep = keep
        self.xvfb = None
        self._tracked = []
        self._counter = 0
        self.retries = RetryLog(self.root / "retried-launches.jsonl")

    # Creation and teardown.

    @classmethod
    def create(cls, keep=False, display=None, name="wine-e2e"):
        """A new session in /tmp/<name>-*, on `display` when given, else on an Xvfb of its own."""
        root = Path(tempfile.mkdtemp(prefix=name + "-"))
        session = cls(root, root / "prefix", display, owned=True, keep=keep)
        try:
            if display is None:
                session._start_xvfb()
            session._start_wine()
        except BaseException:
            session.close()
            raise
        return session

    @classmethod
    def from_env(cls):
        root = os.environ.get(SESSION_ENV)
        prefix = os.environ.get("WINEPREFIX")
        display = os.environ.get("DISPLAY")
        if not (root and prefix and display):
            return None
        return cls(root, prefix, display, owned=False)

    def announce(self):
        """The variables through which a child process (pytest) attaches to this session."""
        env = self.env()
        env[SESSION_ENV] = str(self.root)
        return env

    def _start_xvfb(self):
        log = open(self.root / "xvfb.log", "wb")
        try:
            for number in range(FIRST_DISPLAY, FIRST_DISPLAY + 100):
                if not _display_free(number):
                    continue
                process = subprocess.Popen(
                    ["Xvfb", ":%d" % number, "-screen", "0", SCREEN, "-nolisten", "tcp"],
                    stdin=subprocess.DEVNULL,
                    stdout=log,
                    stderr=log,
                    start_new_session=True,
                )
                deadline = time.monotonic() + 10
                while time.monotonic() < deadline and process.poll() is None:
                    if Path("/tmp/.X11-unix/X%d" % number).exists():
                        self.xvfb = process
                        self.display = ":%d" % number
                        return
                    time.sleep(0.05)
                if process.poll() is None:
                    process.kill()
                process.wait()
        finally:
            log.close()
        raise WineError("no free X display for Xvfb (see %s)" % (self.root / "xvfb.log"))

    def _start_wine(self):
        self.prefix.mkdir(parents=True, exist_ok=True)
        # A kept server: every later wine start then costs tens of milliseconds, not seconds. It
        # starts before wineboot, which would leave a server of its own; one already running is
        # as good.
        code, text = self.run(["wineserver", "-p"], log="wineserver.log", timeout=30, check=False)
        if code not in (0, WINESERVER_ALREADY_RUNNING):
            raise WineError("wineserver -p exited with %d:\n%s" % (code, text))
        self.run(["wineboot", "-i"], log="wineboot.log", timeout=180)
        # Without a window manager Wine waits about 2 s on every destruction of a visible top-level
        # window unless its X11 driver leaves the windows unmanaged.
        self.reg_set(X11_KEY, "Managed", "REG_SZ", "N")

    def close(self):
        for process in reversed(self._tracked):
            if process.poll() is None:
                process.kill()
                process.wait()
        self._tracked.clear()
        if not self.owned:
            return
        if self.prefix.exists():
            for flag in ("-k", "-w"):
                try:
                    self.run(["wineserver", flag], log="wineserver-stop.log", timeout=30,
                             check=False)
                except subprocess.TimeoutExpired:
                    pass
        if self.xvfb is not None:
            self.xvfb.terminate()
            try:
                self.xvfb.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.xvfb.kill()
                self.xvfb.wait()
            self.xvfb = None
        if not self.keep:
            shutil.rmtree(self.root, ignore_errors=True)

    # Running things.

    def env(self, extra=None):
        env = dict(os.environ)
        env.update(WINEPREFIX=str(self.prefix), DISPLAY=self.display, WINEDEBUG=SESSION_WINEDEBUG)
        # Wine turns each Start-menu shortcut saved in the prefix into a desktop entry under the
        # Linux user's home; tests must leave that alone.
        overrides = [o for o in env.get("WINEDLLOVERRIDES", "").split(";") if o]
        env["WINEDLLOVERRIDES"] = ";".join(overrides + ["winemenubuilder.exe=d"])
        env.pop(SESSION_ENV, None)
        env.pop("TOVARIN_PROBE_PORT", None)
        env.pop("TOVARIN_PROBE_HOLD", None)
        if extra:
            env.update(extra)
        return env

    def new_dir(self, name):
        # A later pytest run attached to the same session starts counting again: skip used names.
        while True:
            self._counter += 1
            path = self.root / ("%s-%d" % (name, self._counter))
            if not path.exists():
                path.mkdir(parents=True)
                return path

    # Every child gets a session of its own: a Ctrl-C in the terminal then reaches the test
    # runner and pytest, which stop things in order, instead of killing Xvfb under the tests.

    def run(self, argv, log=None, timeout=60, check=True, extra_env=None):
        """Runs a command to its end with output to a log file (never a pipe: Wine's services would
        hold it open); once more when Wine's loader failed to start it (see loader.py), the first
        output kept beside the log. Returns (exit code, output text)."""
        path = self.root / (log or "run-%d.log" % self._next())
        code, text = self._run_once(argv, path, timeout, extra_env)
        reason = loader_failure(text) if code != 0 else None
        if reason is not None:
            self.retries.record(" ".join(argv), reason)
            path.rename(path.with_name(path.name + ".first"))
            code, text = self._run_once(argv, path, timeout, extra_env)
        if check and code != 0:
            raise WineError("%s exited with %d:\n%s" % (" ".join(argv), code, text))
        return code, text

    def _run_once(self, argv, path, timeout, extra_env):
        with open(path, "wb") as out:
            process = self._start(argv, out, out, extra_env)
            try:
                code = process.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
                raise
        return code, path.read_text(errors="replace")

    def spawn(self, argv, stdout_path, stderr_path, extra_env=None):
        """Starts a tracked child writing to the given files (one file when both name the same)."""
        with open(stdout_path, "wb") as out:
            if stderr_path == stdout_path:
                return self._start(argv, out, out, extra_env)
            with open(stderr_path, "wb") as err:
                return self._start(argv, out, err, extra_env)

    def spawn_attached(self, argv, extra_env=None):
        """Starts a tracked child on this process's own standard output and error, for a person to
        read. Safe once the session is up: Wine's services kept the files of its first command."""
        return self._start(argv, None, None, extra_env)

    def _start(self, argv, out, err, extra_env):
        """Starts a tracked child with output to files (see the note above run)."""
        process = subprocess.Popen(
            argv,
            env=self.env(extra_env),
            stdin=subprocess.DEVNULL,
            stdout=out,
            stderr=err,
            start_new_session=True,
        )
        self._tracked.append(process)
        return process

    def _next(self):
        self._counter += 1
        return self._counter

    def wine_pids(self, image_path):
        """Linux pids of this prefix's Wine processes whose image is the given Windows path."""
        wanted = image_path.lower()
        pids = []
        for entry in Path("/proc").iterdir():
            if not entry.name.isdigit():
                continue
            try:
                environ = (entry / "environ").read_bytes().split(b"\0")
                argv0 = (entry / "cmdline").read_bytes().split(b"\0")[0]
            except OSError:
                continue
            if ("WINEPREFIX=%s" % self.prefix).encode() not in environ:
                continue
            if argv0.decode(errors="replace").lower() == wanted:
                pids.append(int(entry.name))
        return pids

    def kill_wine_process(self, image_path):
        for pid in self.wine_pids(image_path):
            _kill(pid)

    # Paths and registry.

    @staticmethod
    def windows_path(path):
        return "Z:" + str(Path(path).resolve()).replace("/", "\\")

    def reg_set(self, key, name, kind, data):
        self.run(["wine", "reg", "add", key, "/v", name, "/t", kind, "/d", str(data), "/f"])

    def reg_delete(self, key, name):
        """Removes a value; a value that is not there is fine."""
        self.run(["wine", "reg", "delete", key, "/v", name, "/f"], check=False)

    def set_dpi(self, dpi):
        """LogPixels: the DPI of every process started afterwards; None restores the default."""
        if dpi is None:
            self.reg_delete(DESKTOP_KEY, "LogPixels")
        else:
            self.reg_set(DESKTOP_KEY, "LogPixels", "REG_DWORD", dpi)

    def screenshot(self, path, window=None):
        """Saves the whole screen, or only the X window `window`, as an XWD file. True when xwd
        wrote it."""
        target = ["-root"] if window is None else ["-id", window]
        with open(path, "wb") as out:
            done = subprocess.run(
                ["xwd", *target, "-silent", "-display", self.display],
                stdout=out,
                stderr=subprocess.DEVNULL,
                timeout=30,
                check=False,
            )
        return done.returncode == 0

    # X windows.

    def _xwininfo(self, *args):
        return subprocess.run(["xwininfo", *args, "-display", self.display],
                              capture_output=True, text=True, timeout=30, check=False).stdout

    def viewable_window(self, title):
        """The id of an X window named `title` that is on screen (mapped, its parents too), or
        None. Wine names the X window of a top-level window after its title."""
        for match in _TREE_LINE.finditer(self._xwininfo("-root", "-tree")):
            if match.group(2) == title and "IsViewable" in self._xwininfo("-id", match.group(1)):
                return match.group(1)
        return None

    def wait_for_window(self, title, process=None, timeout=30):
        """Waits for `viewable_window(title)`; None when the time runs out or `process` ends
        first."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            window = self.viewable_window(title)
            if window is not None:
                return window
            if process is not None and process.poll() is not None:
                return None
            time.sleep(0.1)
        return None
