"""Pieces of the update-mode installer tests: the installer started as the host starts it, a
stand-in that holds an instance's mutex, and what a test reads of the hosts the installer starts
(their exact command lines, their windows)."""

import ctypes
import os
import re
import select

import pytest

from channel_support import built_tool, instance_id
from harness import WINDOW_CLASS, quote_command_line, wait_until
from harness.host import launch_loader_failure

MUTEX_PREFIX = "Local\\ZODEzedev-"
BOM = "\ufeff"

_IN_CLOSE_NOWRITE = 0x10
_libc = ctypes.CDLL(None, use_errno=True)


def instance_mutex(data_dir):
    """The mutex that a host started with --data-dir=<data_dir> holds."""
    return MUTEX_PREFIX + str(instance_id(data_dir))


def host_command(exe, tail):
    """The command line that starts the host `exe` (a Windows path) with a quoted tail."""
    quoted = quote_command_line([exe])
    return quoted + " " + tail if tail else quoted


class ReadAndClosed:
    """Tells when some process has read a file and closed it again (inotify)."""

    def __init__(self, path):
        self._fd = _libc.inotify_init1(os.O_NONBLOCK | os.O_CLOEXEC)
        if self._fd < 0:
            raise OSError(ctypes.get_errno(), "inotify_init1")
        if _libc.inotify_add_watch(self._fd, os.fsencode(path), _IN_CLOSE_NOWRITE) < 0:
            error = ctypes.get_errno()
            os.close(self._fd)
            raise OSError(error, "inotify_add_watch %s" % path)

    def wait(self, timeout):
        ready, _, _ = select.select([self._fd], [], [], timeout)
        return bool(ready)

    def close(self):
        os.close(self._fd)


class Update:
    """The installer in update mode, started as the host starts it and left to run.

    `arguments` is the arguments file's text (written with a BOM), its exact bytes, or None for
    no file at all."""

    def __init__(self, wine, launch_exe, installer, folder, arguments, mutex):
        self.wine = wine
        self.dir = wine.new_dir("update files")
        # Its own copy, so that its process is found by its path.
        self.installer = self.dir / installer.name
        self.installer.write_bytes(installer.read_bytes())
        self.arguments_file = self.dir / "arguments.txt"
        self._arguments_read = None
        if arguments is not None:
            if isinstance(arguments, str):
                arguments = (BOM + arguments).encode("utf-16-le")
            self.arguments_file.write_bytes(arguments)
            self._arguments_read = ReadAndClosed(self.arguments_file)
        # The option values run to the next " /", so the paths go unquoted, blanks and all; /D=
        # comes last and is never quoted.
        self.command_line = "%s /S /UPDATE /MUTEX=%s /ARGS=%s /D=%s" % (
            quote_command_line([wine.windows_path(self.installer)]),
            mutex,
            wine.windows_path(self.arguments_file),
            wine.windows_path(folder),
        )
        self.retried = None
        self._launch_exe = launch_exe
        self.output = self.dir / "launch.out"
        self._spawn()

    def _spawn(self):
        encoded = self.command_line.encode("utf-16-le").hex()
        self.process = self.wine.spawn(
            ["wine", str(self._launch_exe), "-", encoded], self.output, self.output
        )

    def wait_arguments_read(self, timeout=30):
        """Waits until the installer has read the arguments file, which it does first of all."""
        assert self._arguments_read.wait(timeout), "the installer never read its arguments file"

    def running(self):
        return self.process.poll() is None

    def wait_exit(self, timeout=60):
        """The installer's exit code. A launch that Wine's loader failed (launch.exe itself, or
        the installer before any of it ran) is started once more and recorded as the host's
        launches are."""
        code = self.process.wait(timeout=timeout)
        output = self.output.read_text(errors="replace")
        reason = launch_loader_failure(code, output) if self.retried is None else None
        if reason is not None:
            self.retried = reason
            self.wine.retries.record(self.command_line, reason)
            self.output.rename(self.dir / "launch-1.out")
            self._spawn()
            code = self.process.wait(timeout=timeout)
            output = self.output.read_text(errors="replace")
        # Shown with a failing test: the installer's exit code in full and anything printed.
        print("installer launch output:\n" + output)
        return code

    def linux_pids(self):
        return self.wine.wine_pids(self.wine.windows_path(self.installer))

    def lower_priority(self, pid):
        """Gives the installer (its Linux process `pid`, every thread) the least priority, so that
        on a busy machine a test watching its progress sees each step long before the next."""
        for task in os.listdir("/proc/%d/task" % pid):
            try:
                os.setpriority(os.PRIO_PROCESS, int(task), 19)
            except ProcessLookupError:
                pass  # a thread that ended meanwhile

    def close(self):
        self.wine.kill_wine_process(self.wine.windows_path(self.installer))
        if self._arguments_read is not None:
            self._arguments_read.close()


@pytest.fixture
def updates(wine, launch_exe):
    """updates(installer, folder, arguments, mutex) starts an update. At the end the installers
    and every host that runs from their folders are ended, by their pids."""
    started = []

    def start(installer, folder, arguments, mutex):
        started.append((Update(wine, launch_exe, installer, folder, arguments, mutex), folder))
        return started[-1][0]

    yield start
    for update, folder in started:
        update.close()
        wine.kill_wine_process(wine.windows_path(folder / "tovarin.exe"))


class MutexHolder:
    """Holds a named mutex, as a running host holds its instance's, until released."""

    def __init__(self, wine, tool, name):
        self.dir = wine.new_dir("mutex")
        self.release_file = self.dir / "release"
        out = self.dir / "out.txt"
        self.process = wine.spawn(["wine", str(tool), name, wine.windows_path(self.release_file)],
                                  out, out)
        wait_until(out.read_text, lambda text: "held" in text, timeout=30, what="the mutex held")

    def release(self):
        self.release_file.write_text("")
        assert self.process.wait(timeout=30) == 0


@pytest.fixture
def hold_mutex(wine, build_dir):
    """hold_mutex(name) holds that mutex until released, or until the test ends."""
    tool = built_tool(build_dir, "hold_mutex")
    holders = []

    def hold(name):
        holders.append(MutexHolder(wine, tool, name))
        return holders[-1]

    yield hold
    for holder in holders:
        if holder.process.poll() is None:
            holder.release()


@pytest.fixture
def running_hosts(wine, build_dir):
    """running_hosts(exe): {process id: exact command line} of each process running `exe`, a
    Windows path."""
    tool = built_tool(build_dir, "command_lines")

    def read(exe):
        _, output = wine.run(["wine", str(tool), exe])
        lines = {}
        for line in output.splitlines():
            match = re.fullmatch(r"(\d+) ([0-9a-f]*)", line.strip())
            if match:
                lines[int(match.group(1))] = bytes.fromhex(match.group(2)).decode("utf-16-le")
        return lines

    return read


class TopWindows:
    """The main windows of every process, and closing one."""

    def __init__(self, wine, build_dir):
        self.wine = wine
        self.tool = built_tool(build_dir, "top_windows")

    def of(self, pid, timeout=30):
        """[(window handle, visible)] of process `pid`, once it has any."""

        def read():
            _, output = self.wine.run(["wine", str(self.tool), WINDOW_CLASS])
            lines = [line.split(" ") for line in output.splitlines() if line.startswith("0x")]
            return [(int(h, 16), flag == "visible=1") for h, p, flag in lines if int(p) == pid]

        return wait_until(read, bool, timeout=timeout, what="the windows of process %d" % pid)

    def close(self, hwnd):
        self.wine.run(["wine", str(self.tool), "--close", hex(hwnd)])


@pytest.fixture
def top_windows(wine, build_dir):
    return TopWindows(wine, build_dir)
