"""The per-user installer, run silently under Wine: what it lays out and registers, that it leaves
a running host alone, an uninstaller that removes only what belongs to its install, and upgrades
that keep the user's choices."""

import hashlib
import re
import shutil
import subprocess
from pathlib import Path

import pytest

from channel_support import built_tool, registry  # noqa: F401 - fixtures
from harness import WINDOW_CLASS, quote_command_line, wait_until

REPO = Path(__file__).resolve().parents[2]

OLDER_VERSION = "0.0.1"  # tests/CMakeLists.txt builds this one to upgrade from
EXIT_IN_USE = 3
REG_SZ, REG_DWORD = 1, 4

UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tovarin"
RUN_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Run"
APPROVED_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"
RUN_VALUE = "Kestrane VPN"
OTHER_RUN_VALUE = "Another Program"
# What Explorer stores for an enabled start-up entry: 2, then a zero file time.
APPROVED_ENABLED = bytes([2] + [0] * 11)
ELSEWHERE = '"C:\\Program Files\\Elsewhere\\tovarin.exe" --autostart'
OTHER_HANDLER = '"C:\\Program Files\\Other\\other.exe" "%1"'
# Blanks and letters outside ASCII, as in the folders of many users' profiles.
FOLDER_NAME = "Tovarin \u041f\u0440\u043e\u0431\u0430"


def file_snapshot(folder):
    """Every file under `folder` by its hash and its ctime: the same bytes written over show
    only in the ctime."""
    return {
        str(p.relative_to(folder)): (
            hashlib.sha256(p.read_bytes()).hexdigest(),
            p.stat().st_ctime_ns,
        )
        for p in folder.rglob("*")
        if p.is_file()
    }


# What the build made.


@pytest.fixture(scope="module")
def version():
    """The project's version, set in one place."""
    text = (REPO / "CMakeLists.txt").read_text()
    return re.search(r"project\(tovarin VERSION ([0-9.]+)", text).group(1)


@pytest.fixture(scope="module")
def scheme(build_dir):
    text = (build_dir / "CMakeCache.txt").read_text()
    return re.search(r"^TOVARIN_LINK_SCHEME:STRING=(.*)$", text, re.MULTILINE).group(1)


def _built(path, target):
    if not path.exists():
        pytest.fail("%s is missing: build the target %s first" % (path, target))
    return path


@pytest.fixture(scope="module")
def installer(build_dir, version):
    # The stand-in's build packs the demo, and its installer's name says so.
    return _built(build_dir / ("Tovarin-%s-demo-setup.exe" % version), "installer")


@pytest.fixture(scope="module")
def older_installer(build_dir):
    return _built(build_dir / "tests" / ("Tovarin-%s-demo-setup.exe" % OLDER_VERSION), "installer-older")


@pytest.fixture(scope="module")
def stage(build_dir, installer):
    """The files the installer ships, as the build staged them."""
    return build_dir / "installer" / "stage"


def _files(folder):
    return {
        str(path.relative_to(folder)): path.read_bytes()
        for path in sorted(folder.rglob("*"))
        if path.is_file()
    }


# The user's profile in the prefix.


def _full_key(key):
    root, _, path = key.partition("\\")
    return {"HKCU": "HKEY_CURRENT_USER", "HKLM": "HKEY_LOCAL_MACHINE"}[root] + "\\" + path


class Profile:
    def __init__(self, wine, registry, launch_exe, scheme):
        self.wine = wine
        self.registry = registry
        self.launch_exe = launch_exe
        self.scheme_key = "HKCU\\Software\\Classes\\" + scheme
        self.machine_scheme_key = "HKLM\\Software\\Classes\\" + scheme
        users = [p for p in (wine.prefix / "drive_c" / "users").iterdir() if p.name != "Public"]
        assert len(users) == 1, users
        self.home = users[0]
        self.shortcut = (
            self.home / "AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Tovarin.lnk"
        )
        self.default_folder = self.home / "AppData/Local/Programs/Tovarin"

    def run(self, command_line):
        """Runs an exact Windows command line to its end; returns the exit code."""
        encoded = command_line.encode("utf-16-le").hex()
        code, _ = self.wine.run(["wine", str(self.launch_exe), "-", encoded], check=False)
        return code

    def install(self, installer, folder=None):
        args = [self.wine.windows_path(installer), "/S"]
        if folder is not None:
            # /D= takes the rest of the command line as it stands, never quoted.
            return self.run(quote_command_line(args) + " /D=" + self.wine.windows_path(folder))
        return self.run(quote_command_line(args))

    def uninstall(self, folder):
        """Runs the folder's uninstaller to its end and returns its exit code. Started as it is,
        an uninstaller copies itself away and returns at once; run from a copy with _?= (what
        that copy is given), it works in place and its exit code is its own."""
        copy = self.wine.new_dir("uninstaller") / "uninstall.exe"
        copy.write_bytes((folder / "uninstall.exe").read_bytes())
        command = quote_command_line([self.wine.windows_path(copy), "/S"])
        return self.run(command + " _?=" + self.wine.windows_path(folder))

    def read(self, key, name=""):
        return self.registry.read(key, name)

    def text(self, key, name=""):
        """A REG_SZ value's text without its terminator; None when absent."""
        value = self.registry.read_text(key, name)
        if value is None:
            return None
        assert value[0] == REG_SZ and value[1].endswith("\0"), value
        return value[1][:-1]

    def import_reg(self, lines):
        path = self.wine.new_dir("reg-import") / "profile.reg"
        text = "\r\n".join(["Windows Registry Editor Version 5.00", ""] + lines + [""])
        path.write_bytes(text.encode("utf-16"))
        self.wine.run(["wine", "reg", "import", self.wine.windows_path(path)])

    def set_start_at_login(self, command, approved=True):
        self.registry.write_strings({RUN_KEY: {RUN_VALUE: command}})
        if approved:
            self.wine.reg_set(APPROVED_KEY, RUN_VALUE, "REG_BINARY", APPROVED_ENABLED.hex())

    def set_handler(self, key, command):
        self.registry.write_strings({key + r"\shell\open\command": {"": command}})

    def delete_key(self, key):
        self.import_reg(["[-%s]" % _full_key(key)])

    def forget_installs(self):
        """Removes every trace an install or a test case may have left in the profile."""
        self.import_reg(
            [
                "[-%s]" % _full_key(UNINSTALL_KEY),
                "[-%s]" % _full_key(self.scheme_key),
                "[-%s]" % _full_key(self.machine_scheme_key),
                "[%s]" % _full_key(RUN_KEY),
                '"%s"=-' % RUN_VALUE,
                '"%s"=-' % OTHER_RUN_VALUE,
                "[%s]" % _full_key(APPROVED_KEY),
                '"%s"=-' % RUN_VALUE,
            ]
        )
        if self.shortcut.exists():
            self.shortcut.unlink()
        if self.default_folder.exists():
            shutil.rmtree(self.default_folder)


@pytest.fixture
def profile(wine, registry, launch_exe, scheme):
    profile = Profile(wine, registry, launch_exe, scheme)
    profile.forget_installs()
    yield profile
    profile.forget_installs()


def _new_folder(wine):
    """An install folder that does not exist yet, its parent in the session."""
    return wine.new_dir("install") / FOLDER_NAME


def _exe(wine, folder):
    return wine.windows_path(folder / "tovarin.exe")


def _uninstall_entry(profile):
    values = {}
    for name in [
        "DisplayName",
        "DisplayVersion",
        "Publisher",
        "DisplayIcon",
        "InstallLocation",
        "UninstallString",
        "QuietUninstallString",
    ]:
        values[name] = profile.text(UNINSTALL_KEY, name)
    for name in ["EstimatedSize", "NoModify", "NoRepair"]:
        value = profile.read(UNINSTALL_KEY, name)
        assert value is not None and value[0] == REG_DWORD, (name, value)
        values[name] = int.from_bytes(value[1], "little")
    return values


# Installing and uninstalling.


def test_install_lays_out_files_shortcut_entry_and_link_scheme(
    wine, profile, installer, stage, version
):
    folder = _new_folder(wine)
    windows_folder = wine.windows_path(folder)
    exe = _exe(wine, folder)

    assert profile.install(installer, folder) == 0

    installed = _files(folder)
    shipped = _files(stage)
    assert "uninstall.exe" in installed
    del installed["uninstall.exe"]
    assert installed.keys() == shipped.keys()
    for name in shipped:
        assert installed[name] == shipped[name], name

    assert exe.encode("utf-16-le") in profile.shortcut.read_bytes()

    entry = _uninstall_entry(profile)
    uninstaller = windows_folder + "\\uninstall.exe"
    size_kib = sum(len(data) for data in shipped.values()) / 1024
    assert size_kib <= entry.pop("EstimatedSize") <= size_kib + len(shipped)
    assert entry == {
        "DisplayName": "Tovarin",
        "DisplayVersion": version,
        "Publisher": "Tovarin",
        "DisplayIcon": exe + ",0",
        "InstallLocation": windows_folder,
        "UninstallString": '"%s"' % uninstaller,
        "QuietUninstallString": '"%s" /S' % uninstaller,
        "NoModify": 1,
        "NoRepair": 1,
    }

    assert profile.text(profile.scheme_key + r"\shell\open\command") == (
        '"%s" --link "%%1"' % exe
    )
    assert profile.read(profile.scheme_key, "URL Protocol") == (REG_SZ, b"\0\0")


def test_installed_host_runs_and_blocks_install_and_uninstall_until_it_quits(
    wine, profile, hosts, installer, build_dir
):
    folder = _new_folder(wine)
    assert profile.install(installer, folder) == 0
    profile.set_start_at_login('"%s" --autostart' % _exe(wine, folder))
    windows_tool = built_tool(build_dir, "top_windows")

    def windows_of(host):
        _, output = wine.run(["wine", str(windows_tool), WINDOW_CLASS])
        seen = [line.split(" ") for line in output.splitlines() if line.startswith("0x")]
        mine = [(hwnd, flag) for hwnd, pid, flag in seen if int(pid) == host.pid()]
        return [(int(hwnd, 16), flag == "visible=1") for hwnd, flag in mine]

    # The demo hides into the tray when closed; this test ends it by closing its window.
    first = hosts.installed(folder).start(["--hidden", "--quit-on-close"], probe=False)
    [(window, visible)] = wait_until(lambda: windows_of(first), bool, what="the host's window")
    assert not visible

    second = hosts.installed(folder).start([], probe=False, watch=True)
    assert second.wait_exit() == 0
    assert second.windows() == []
    wait_until(lambda: windows_of(first), lambda w: w == [(window, True)], what="a shown window")

    def snapshot():
        return file_snapshot(folder), _uninstall_entry(profile)

    before = snapshot()
    assert profile.install(installer, folder) == EXIT_IN_USE
    assert snapshot() == before
    assert profile.uninstall(folder) == EXIT_IN_USE
    assert snapshot() == before
    assert profile.shortcut.exists()
    assert profile.text(RUN_KEY, RUN_VALUE) is not None
    assert profile.read(profile.scheme_key + r"\shell\open\command") is not None

    wine.run(["wine", str(windows_tool), "--close", hex(window)])
    assert first.wait_exit() == 0
    # What the host wrote for support goes with the uninstall; anything else there stays.
    data = profile.home / "AppData/Local/Tovarin"
    assert list((data / "logs").glob("tovarin-*.log"))
    (data / "crashes").mkdir(exist_ok=True)
    (data / "crashes" / "tovarin-1-20260101T000000.000Z-1.dmp").write_bytes(b"MDMP")
    (data / "other.txt").write_bytes(b"kept")

    # The quiet uninstall exactly as a user's tools run it; it returns before its copy is done.
    assert profile.run(profile.text(UNINSTALL_KEY, "QuietUninstallString")) == 0
    wait_until(folder.exists, lambda exists: not exists, timeout=30, what="the folder removed")
    wait_until(lambda: (data / "crashes").exists(), lambda exists: not exists, timeout=30,
               what="the crash dumps removed")
    assert sorted(p.name for p in data.iterdir()) == ["other.txt"]
    (data / "other.txt").unlink()
    assert not profile.shortcut.exists()
    assert profile.read(UNINSTALL_KEY, "DisplayName") is None
    assert profile.read(profile.scheme_key, "URL Protocol") is None
    assert profile.read(RUN_KEY, RUN_VALUE) is None
    assert profile.read(APPROVED_KEY, RUN_VALUE) is None


# Start at login and the link scheme belong to the install only while they name it. {exe} is the
# installed tovarin.exe, {folder} its folder; None means no value at all.
INSTALLED = object()  # the link scheme as the installer registered it


@pytest.mark.parametrize(
    "run, run_removed, handler, handler_removed",
    [
        pytest.param('"{exe}" --autostart', True, INSTALLED, True, id="as installed"),
        pytest.param(
            "{EXE} --autostart",
            True,
            OTHER_HANDLER,
            False,
            id="unquoted other case, scheme taken by another program",
        ),
        pytest.param("{exe}", True, None, False, id="bare path, scheme removed by the user"),
        pytest.param(ELSEWHERE, False, INSTALLED, True, id="another program starts at login"),
        pytest.param('"{folder} 2\\tovarin.exe"', False, None, False, id="a sibling folder"),
        pytest.param("{exe}.bak --autostart", False, INSTALLED, True, id="another file"),
        pytest.param(None, False, INSTALLED, True, id="nothing starts at login"),
    ],
)
def test_uninstall_removes_start_at_login_and_link_scheme_only_while_they_name_the_install(
    wine, profile, installer, run, run_removed, handler, handler_removed
):
    folder = _new_folder(wine)
    assert profile.install(installer, folder) == 0
    exe = _exe(wine, folder)
    names = {"exe": exe, "EXE": exe.upper(), "folder": wine.windows_path(folder)}
    if run is not None:
        profile.set_start_at_login(run.format(**names))
    else:
        # An approval left behind with no value to name its program is not the install's.
        profile.wine.reg_set(APPROVED_KEY, RUN_VALUE, "REG_BINARY", APPROVED_ENABLED.hex())
    profile.registry.write_strings({RUN_KEY: {OTHER_RUN_VALUE: ELSEWHERE}})
    command_key = profile.scheme_key + r"\shell\open\command"
    if handler is None:
        profile.delete_key(profile.scheme_key)
    elif handler is not INSTALLED:
        profile.set_handler(profile.scheme_key, handler)
    run_before = profile.read(RUN_KEY, RUN_VALUE)
    approved_before = profile.read(APPROVED_KEY, RUN_VALUE)
    handler_before = profile.read(command_key)

    assert profile.uninstall(folder) == 0

    assert not (folder / "tovarin.exe").exists()
    assert profile.read(RUN_KEY, RUN_VALUE) == (None if run_removed else run_before)
    assert profile.read(APPROVED_KEY, RUN_VALUE) == (None if run_removed else approved_before)
    assert profile.text(RUN_KEY, OTHER_RUN_VALUE) == ELSEWHERE
    assert profile.read(command_key) == (None if handler_removed else handler_before)


def test_uninstalling_an_earlier_folder_leaves_the_later_installs_entry_and_shortcut(
    wine, profile, installer
):
    earlier, later = _new_folder(wine), _new_folder(wine)
    assert profile.install(installer, earlier) == 0
    assert profile.install(installer, later) == 0
    entry = _uninstall_entry(profile)

    assert profile.uninstall(earlier) == 0

    assert not earlier.exists()
    assert (later / "tovarin.exe").exists()
    assert _uninstall_entry(profile) == entry
    assert entry["InstallLocation"] == wine.windows_path(later)
    assert profile.shortcut.exists()


@pytest.mark.parametrize("machine_wide", [False, True], ids=["user's", "machine's"])
def test_install_leaves_a_link_scheme_that_another_program_handles(
    wine, profile, installer, machine_wide
):
    key = profile.machine_scheme_key if machine_wide else profile.scheme_key
    profile.set_handler(key, OTHER_HANDLER)

    assert profile.install(installer, _new_folder(wine)) == 0

    assert profile.text(key + r"\shell\open\command") == OTHER_HANDLER
    if machine_wide:
        assert profile.read(profile.scheme_key + r"\shell\open\command") is None


def test_upgrade_into_the_default_folder_keeps_start_at_login_and_link_choice(
    wine, profile, installer, older_installer, stage, version
):
    assert profile.install(older_installer) == 0
    folder = profile.default_folder
    assert profile.text(UNINSTALL_KEY, "InstallLocation").lower() == (
        "c:\\users\\%s\\appdata\\local\\programs\\tovarin" % profile.home.name.lower()
    )
    assert profile.text(UNINSTALL_KEY, "DisplayVersion") == OLDER_VERSION
    exe = profile.text(UNINSTALL_KEY, "InstallLocation") + "\\tovarin.exe"
    profile.set_start_at_login('"%s" --autostart' % exe)
    profile.set_handler(profile.scheme_key, OTHER_HANDLER)
    (folder / "tovarin.exe").write_bytes(b"an older build")
    kept = [profile.read(RUN_KEY, RUN_VALUE), profile.read(APPROVED_KEY, RUN_VALUE)]

    assert profile.install(installer) == 0

    assert profile.text(UNINSTALL_KEY, "DisplayVersion") == version
    assert (folder / "tovarin.exe").read_bytes() == (stage / "tovarin.exe").read_bytes()
    assert [profile.read(RUN_KEY, RUN_VALUE), profile.read(APPROVED_KEY, RUN_VALUE)] == kept
    assert profile.text(profile.scheme_key + r"\shell\open\command") == OTHER_HANDLER


def test_installed_binaries_are_stripped_and_their_debug_information_kept(
    build_dir, stage, tmp_path
):
    def objdump(flag, path):
        return subprocess.run(
            ["x86_64-w64-mingw32-objdump", flag, str(path)],
            capture_output=True,
            text=True,
            check=True,
        ).stdout

    def sections(path):
        return set(re.findall(r"^\s*\d+\s+(\S+)", objdump("-h", path), re.MULTILINE))

    binaries = [p for p in stage.rglob("*") if p.is_file() and p.read_bytes()[:2] == b"MZ"]
    assert {str(p.relative_to(stage)) for p in binaries} == {
        "tovarin.exe",
        "flutter_windows.dll",
        "data/app.so",
    }
    for binary in binaries:
        relative = binary.relative_to(stage)
        debug = build_dir / "debug" / "bundle" / (str(relative) + ".debug")
        shipped = sections(binary)
        assert not [s for s in shipped if s.startswith(".debug")], relative
        assert objdump("-t", binary).split("SYMBOL TABLE:")[1].strip() == "no symbols", relative
        link = tmp_path / "debuglink"
        subprocess.run(
            ["x86_64-w64-mingw32-objcopy", "--dump-section", ".gnu_debuglink=%s" % link,
             str(binary), str(tmp_path / "copy")],
            check=True,
        )
        assert link.read_bytes().split(b"\0")[0] == debug.name.encode()
        assert ".debug_info" in sections(debug)
    # The host's own code, not only the runtime libraries, has line information.
    host_debug = build_dir / "debug" / "bundle" / "tovarin.exe.debug"
    assert b"flutter_window.cpp" in host_debug.read_bytes()
