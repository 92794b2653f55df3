"""Starting tovarin.exe from a private copy of a bundle and driving it through the probe.

Every start goes through launch.exe with an exact Windows command line, so quotes, blanks and
unpaired surrogates reach the host as written; the host inherits launch.exe's standard handles,
so its standard error lands in a file of the host's folder.

A launch that failed inside Wine's process creation (winesession/loader.py) is started once more,
as soon as a test looks at it (the probe's hello, the exit code, the process id); the first
attempt's files stay in the host's folder as `launch-1.out` and `stderr-1.txt`.
"""

import shutil
import subprocess
import time
from pathlib import Path

from winesession.loader import loader_failure

from .probe import ProbeConnection, ProbeError, ProbeListener

HOST_EXE = "tovarin.exe"
WINDOW_CLASS = "FLUTTER_RUNNER_WIN32_WINDOW"
HELLO_TIMEOUT = 30

# launch.exe's exit code and line when CreateProcessW failed; error 1359 (ERROR_INTERNAL_ERROR) is
# Wine's loader failing, not the program.
LAUNCH_START_ERROR = 121
CREATE_FAILED_IN_LOADER = "launch: CreateProcessW failed, error 1359"


def launch_loader_failure(exit_code, stderr):
    """Why a launch through launch.exe ended inside Wine's process creation, or None when the
    program it started ran, whatever became of it then."""
    if exit_code == LAUNCH_START_ERROR and CREATE_FAILED_IN_LOADER in stderr.splitlines():
        return CREATE_FAILED_IN_LOADER[len("launch: ") :]
    if exit_code != 0:
        return loader_failure(stderr)
    return None


def quote_command_line(args):
    """Joins arguments by the Windows rules, so that CommandLineToArgvW gives them back."""
    return subprocess.list2cmdline(list(args))


def wait_until(read, accept, timeout=10, interval=0.05, what="condition"):
    """Reads until accept(value) holds; returns the value, or fails showing the last one read."""
    deadline = time.monotonic() + timeout
    while True:
        value = read()
        if accept(value):
            return value
        if time.monotonic() >= deadline:
            raise AssertionError("%s not reached within %s s; last: %r" % (what, timeout, value))
        time.sleep(interval)


class Host:
    def __init__(self, session, launch_exe, source_bundle, without=(), in_place=False):
        """A host on a private copy of source_bundle, or with in_place on source_bundle itself
        (an installed host, whose folder the test owns)."""
        self.session = session
        self.launch_exe = Path(launch_exe)
        self.dir = session.new_dir("host")
        if in_place:
            self.bundle = Path(source_bundle)
        else:
            self.bundle = self.dir / "bundle"
            shutil.copytree(source_bundle, self.bundle)
        for relative in without:
            target = self.bundle / relative
            if target.is_dir():
                shutil.rmtree(target)
            else:
                target.unlink()
        self.exe = session.windows_path(self.bundle / HOST_EXE)
        self.command_line = None
        self.process = None
        self.probe = None
        self.transcript = []
        # Why the first attempt was started again (None when it was not).
        self.retried = None
        self._listener = None
        self._launch = None
        self._fault = None

    # Starting and stopping.

    def quote(self, args):
        """The command line that starts this host's copy with the given arguments."""
        return quote_command_line([self.exe] + list(args))

    def start(self, args=(), command_line=None, cwd=None, probe=True, watch=False, hold=False,
              env=None, loader_fault=None):
        """Starts the host. With probe, waits for the app's hello (see `args`). With watch,
        launch.exe records the host's top-level windows of the main class (see `windows`).
        With hold, the app's start (and the engine's) waits after the hello until
        `probe.release()`. `env` adds variables to the host's environment (for example Wine's
        WINEDEBUG). `loader_fault` ("create" or "kernel32") fails the first attempt as Wine's
        loader does, for the tests of the retry."""
        self.command_line = command_line if command_line is not None else self.quote(args)
        self._launch = dict(cwd=cwd, probe=probe, watch=watch, hold=hold, env=env)
        self._fault = loader_fault
        self.transcript.append("$ " + self.command_line)
        self._spawn()
        if probe:
            self._connect()
        return self

    def _spawn(self):
        launch = self._launch
        encoded = self.command_line.encode("utf-16-le", "surrogatepass").hex()
        argv = ["wine", str(self.launch_exe)]
        if launch["watch"]:
            argv += ["--watch", WINDOW_CLASS]
        if self._fault is not None and self.retried is None:
            argv += ["--loader-fault", self._fault]
        argv += [launch["cwd"] or "-", encoded]
        extra = dict(launch["env"] or {})
        if launch["probe"]:
            self._listener = ProbeListener()
            extra["TOVARIN_PROBE_PORT"] = str(self._listener.port)
            if launch["hold"]:
                extra["TOVARIN_PROBE_HOLD"] = "1"
        self.process = self.session.spawn(
            argv, self.dir / "launch.out", self.dir / "stderr.txt", extra_env=extra
        )

    def _retry_after_loader_failure(self):
        """Starts the launch once more when it ended inside Wine's process creation; True when it
        did."""
        if self.retried is not None or self.probe is not None:
            return False
        if self.process is None or self.process.poll() is None:
            return False
        reason = launch_loader_failure(self.process.returncode, self.stderr)
        if reason is None:
            return False
        self.retried = reason
        self.session.retries.record(self.command_line, reason, injected=self._fault is not None)
        self.transcript.append("# started again: %s" % reason)
        for name, first in (("launch.out", "launch-1.out"), ("stderr.txt", "stderr-1.txt")):
            (self.dir / name).rename(self.dir / first)
        self._spawn()
        return True

    def _connect(self):
        connection = self._listener.accept(HELLO_TIMEOUT, lambda: self.process.poll() is None)
        self._listener.close()
        if connection is None and self._retry_after_loader_failure():
            self._connect()
            return
        if connection is None:
            raise ProbeError(
                "the probe never connected (exit code %s); stderr:\n%s"
                % (self.process.poll(), self.stderr)
            )
        self.probe = ProbeConnection(connection, self.transcript)
        self.probe.wait_hello(HELLO_TIMEOUT)

    @property
    def args(self):
        """The arguments that the app's entry point received, from its hello."""
        return self.probe.hello

    def running(self):
        return self.process is not None and self.process.poll() is None

    def wait_exit(self, timeout=30):
        try:
            code = self.process.wait(timeout=timeout)
            if self._retry_after_loader_failure():
                code = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the host did not exit within %s s" % timeout) from None
        self._close_probe()
        return code

    def kill(self):
        """Ends the host's Wine process by its pid; launch.exe then returns."""
        if self.running():
            self.session.kill_wine_process(self.exe)
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self._close_probe()
        if self._listener is not None:
            self._listener.close()

    def _close_probe(self):
        if self.probe is not None:
            self.probe.close()

    # What the host left behind.

    @property
    def stderr(self):
        path = self.dir / "stderr.txt"
        return path.read_text(encoding="utf-8", errors="replace") if path.exists() else ""

    def _launch_lines(self):
        path = self.dir / "launch.out"
        if not path.exists():
            return []
        text = path.read_text(encoding="utf-8", errors="replace")
        prefix = "launch: "
        return [line[len(prefix) :] for line in text.splitlines() if line.startswith(prefix)]

    def pid(self):
        """The host's Windows process id, once launch.exe has started it (None before)."""
        self._retry_after_loader_failure()
        for line in self._launch_lines():
            if line.startswith("pid "):
                return int(line.split(" ")[1])
        return None

    def windows(self):
        """(window handle, visible) for every appearance or visibility change that launch.exe saw
        of a main-class window of this host while it ran (needs watch=True)."""
        seen = []
        for line in self._launch_lines():
            if line.startswith("window "):
                _, handle, visible = line.split(" ")
                seen.append((int(handle, 16), visible == "visible=1"))
        return seen

    def report(self):
        """Everything worth reading when a test fails."""
        if self.process is None:
            status = "never started"
        elif self.process.poll() is None:
            status = "running"
        else:
            status = "exit code %d" % self.process.poll()
        return "\n".join(
            [
                "--- host %s" % self.dir,
                "command line: %r" % (self.command_line,),
                "status: %s" % status,
                "started again after: %s" % self.retried if self.retried else "started once",
                "launch.exe: %s" % self._launch_lines(),
                "stderr:",
                self.stderr,
                "probe transcript:",
            ]
            + self.transcript
        )

    # Probe conveniences.

    def wait_state(self, accept, timeout=10, what="window state"):
        return wait_until(self.probe.state, accept, timeout=timeout, what=what)

    def wait_frames(self, count=1, timeout=10):
        return wait_until(self.probe.frames, lambda n: n >= count, timeout=timeout, what="frames")
