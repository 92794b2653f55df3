"""The installer's update mode, run as the host runs it: it waits for the old instance's mutex,
installs through a staging folder, and starts the new host with the arguments from a file; when it
gives up it changes nothing and starts the old host again. The uninstaller takes the update state
with it."""

import os
import signal
import time

import pytest

from channel_support import registry  # noqa: F401 - fixture
from harness import quote_command_line, wait_until
from test_installer import (  # noqa: F401 - fixtures
    OLDER_VERSION,
    OTHER_HANDLER,
    RUN_KEY,
    RUN_VALUE,
    UNINSTALL_KEY,
    _exe,
    _files,
    _new_folder,
    file_snapshot,
    installer,
    older_installer,
    profile,
    scheme,
    stage,
    version,
)
from update_install_support import (  # noqa: F401 - fixtures
    BOM,
    hold_mutex,
    host_command,
    instance_mutex,
    running_hosts,
    top_windows,
    updates,
)

EXIT_IN_USE = 3
EXIT_STILL_RUNNING = 4
EXIT_BAD_ARGUMENTS_FILE = 5
EXIT_FOREIGN_FOLDER = 7
# The installer's mark on the staging and previous folders it makes.
FOLDER_MARKER = ".tovarin-setup-folder"
UPDATES_KEY = r"HKCU\Software\Tovarin\Updates"
# A hidden instance of a data directory with blanks and letters outside ASCII.
DATA_DIR = "C:\\Users\\Ann Lee\\Tovarin \u0414\u0430\u043d\u043d\u044b\u0435"
TAIL = quote_command_line(["--data-dir=" + DATA_DIR, "--hidden"])
NOBODY = instance_mutex("C:\\no such instance")
SHIPPED_ENTRIES = ["data", "flutter_windows.dll", "tovarin.exe", "uninstall.exe"]


@pytest.fixture(scope="module")
def newer_version(version):
    major, minor, patch = version.split(".")
    return "%s.%s.%d" % (major, minor, int(patch) + 1)


@pytest.fixture(scope="module")
def newer_installer(build_dir, newer_version):
    path = build_dir / "tests" / ("Tovarin-%s-demo-setup.exe" % newer_version)
    if not path.exists():
        pytest.fail("%s is missing: build the target installer-newer first" % path)
    return path


def _snapshot(profile, folder):
    """What an update that gives up must leave as it was: every file (ctime too: the same bytes
    written over would show only there) and the keys an install writes, exported whole."""
    files = file_snapshot(folder)
    keys = {}
    exports = profile.wine.new_dir("reg-export")
    for number, key in enumerate([UNINSTALL_KEY, RUN_KEY, profile.scheme_key]):
        path = exports / ("%d.reg" % number)
        profile.wine.run(["wine", "reg", "export", key, profile.wine.windows_path(path), "/y"],
                         check=False)
        keys[key] = path.read_bytes().decode("utf-16") if path.exists() else None
    return files, keys


def _assert_unchanged(profile, folder, before, besides=None):
    """Compares with a snapshot, leaving out the files under the folder `besides`."""
    files, keys = _snapshot(profile, folder)
    if besides is not None:
        files = {k: v for k, v in files.items() if not k.startswith(besides + "/")}
    assert files == before[0]
    for key, exported in keys.items():
        assert exported == before[1][key], key


def _installed_older(wine, profile, older_installer):
    folder = _new_folder(wine)
    assert profile.install(older_installer, folder) == 0
    assert profile.text(UNINSTALL_KEY, "DisplayVersion") == OLDER_VERSION
    return folder


def _started_host(wine, running_hosts, folder, tail):
    """The process id of the one host of the folder that runs with exactly that tail."""
    command = host_command(_exe(wine, folder), tail)
    found = wait_until(
        lambda: [pid for pid, line in running_hosts(_exe(wine, folder)).items() if line == command],
        bool,
        timeout=30,
        what="a host started as %r" % command,
    )
    assert len(found) == 1, found
    return found[0]


def _assert_newer_installed(profile, folder, stage, newer_version):
    assert profile.text(UNINSTALL_KEY, "DisplayVersion") == newer_version
    installed = _files(folder)
    for name, data in _files(stage).items():
        assert installed[name] == data, name
    assert not (folder / ".staging").exists()
    assert not (folder / ".previous").exists()


def test_update_waits_for_the_instance_then_installs_and_starts_the_new_host_with_its_arguments(
    wine,
    profile,
    updates,
    hold_mutex,
    running_hosts,
    top_windows,
    older_installer,
    newer_installer,
    stage,
    newer_version,
):
    folder = _installed_older(wine, profile, older_installer)
    profile.set_start_at_login('"%s" --autostart' % _exe(wine, folder))
    profile.set_handler(profile.scheme_key, OTHER_HANDLER)
    command_key = profile.scheme_key + r"\shell\open\command"
    kept = [profile.read(RUN_KEY, RUN_VALUE), profile.read(command_key)]
    # What an install over the old files keeps: the user's files, and the old version's files
    # that the new one no longer has.
    (folder / "notes.txt").write_text("the user's")
    (folder / "data" / "mine").mkdir()
    (folder / "data" / "mine" / "saved.txt").write_text("the user's too")
    (folder / "data" / "obsolete.dat").write_text("only the old version had it")
    # The old instance as it quits: its process is gone, its mutex not yet.
    instance = hold_mutex(instance_mutex(DATA_DIR))
    tail = TAIL + ' "an argument\'s \\"quotes\\""'

    update = updates(newer_installer, folder, tail + "\r\n", instance_mutex(DATA_DIR))
    update.wait_arguments_read()
    before = _snapshot(profile, folder)
    time.sleep(1)
    assert update.running()
    _assert_unchanged(profile, folder, before)

    released = time.monotonic()
    instance.release()
    assert update.wait_exit() == 0
    print("installed %.1f s after the release" % (time.monotonic() - released))

    _assert_newer_installed(profile, folder, stage, newer_version)
    assert (folder / "notes.txt").read_text() == "the user's"
    assert (folder / "data" / "mine" / "saved.txt").read_text() == "the user's too"
    assert (folder / "data" / "obsolete.dat").exists()
    assert [profile.read(RUN_KEY, RUN_VALUE), profile.read(command_key)] == kept

    pid = _started_host(wine, running_hosts, folder, tail)
    # Hidden, as the old one was.
    assert [visible for _, visible in top_windows.of(pid)] == [False]


@pytest.mark.parametrize("holder", ["instance never quits", "another host of the folder runs"])
def test_update_that_gives_up_changes_nothing_and_starts_the_old_host_again(
    wine, profile, hosts, updates, hold_mutex, running_hosts, older_installer, newer_installer,
    holder,
):
    folder = _installed_older(wine, profile, older_installer)
    profile.set_start_at_login('"%s" --autostart' % _exe(wine, folder))
    if holder == "instance never quits":
        # Only the name is held, so the old host started again for DATA_DIR runs.
        mutex, expected_exit = instance_mutex("C:\\stuck"), EXIT_STILL_RUNNING
        hold_mutex(mutex)
    else:
        mutex, expected_exit = instance_mutex(DATA_DIR), EXIT_IN_USE
        other = hosts.installed(folder).start(["--data-dir=other", "--hidden"], probe=False)
        wait_until(lambda: running_hosts(_exe(wine, folder)), bool, timeout=30,
                   what="the other host")
    before = _snapshot(profile, folder)

    update = updates(newer_installer, folder, TAIL, mutex)
    assert update.wait_exit() == expected_exit

    _assert_unchanged(profile, folder, before)
    assert sorted(p.name for p in folder.iterdir()) == SHIPPED_ENTRIES
    _started_host(wine, running_hosts, folder, TAIL)
    if holder == "another host of the folder runs":
        assert other.running()


LONG_TAIL = quote_command_line(
    ["--data-dir=" + DATA_DIR, "--hidden"] + ["--padding-%04d" % i for i in range(300)]
)
REFUSED = None  # the installer changes nothing and starts the old host without arguments


@pytest.mark.parametrize(
    "arguments, started_with",
    [
        pytest.param(TAIL, TAIL, id="no line end"),
        pytest.param(TAIL + "\n", TAIL, id="an LF line end"),
        # Every byte of the rest is the tail, line ends inside arguments included.
        pytest.param(TAIL + ' "one\ntwo"', TAIL + ' "one\ntwo"', id="an argument holding LF"),
        pytest.param(TAIL + ' "one\r\ntwo"\r\n', TAIL + ' "one\r\ntwo"',
                     id="an argument holding CR LF"),
        pytest.param("", "", id="no arguments"),
        pytest.param(LONG_TAIL, LONG_TAIL, id="longer than the installer's strings"),
        pytest.param(TAIL.encode("utf-16-le"), REFUSED, id="no BOM"),
        pytest.param(TAIL + "\0 --x", REFUSED, id="NUL inside"),
        pytest.param(None, REFUSED, id="missing"),
    ],
)
def test_update_starts_the_host_with_exactly_the_line_of_the_arguments_file(
    wine, profile, updates, running_hosts, older_installer, newer_installer, newer_version,
    arguments, started_with,
):
    folder = _installed_older(wine, profile, older_installer)
    before = _snapshot(profile, folder)

    update = updates(newer_installer, folder, arguments, NOBODY)

    if started_with is REFUSED:
        assert update.wait_exit() == EXIT_BAD_ARGUMENTS_FILE
        _assert_unchanged(profile, folder, before)
        _started_host(wine, running_hosts, folder, "")
    else:
        assert update.wait_exit() == 0
        assert profile.text(UNINSTALL_KEY, "DisplayVersion") == newer_version
        _started_host(wine, running_hosts, folder, started_with)


def test_update_killed_while_staging_leaves_the_old_version_whole_and_runnable(
    wine, profile, hosts, updates, top_windows, older_installer, newer_installer, stage,
    newer_version,
):
    folder = _installed_older(wine, profile, older_installer)
    before = _snapshot(profile, folder)
    staging = folder / ".staging"

    update = updates(newer_installer, folder, TAIL, NOBODY)
    [pid] = wait_until(update.linux_pids, bool, what="the installer running")
    update.lower_priority(pid)
    # The first file written; the library and the host, the largest, come last.
    first = staging / "data" / "app.so"
    wait_until(lambda: first.exists() and first.stat().st_size > 0, bool, timeout=30,
               interval=0.001, what="the staging under way")
    os.kill(pid, signal.SIGKILL)
    update.wait_exit()

    staged = {str(p.relative_to(staging)) for p in staging.rglob("*") if p.is_file()}
    assert FOLDER_MARKER in staged, "the marker goes in first"
    staged.remove(FOLDER_MARKER)
    assert staged < set(_files(stage)), "the kill came after the copy"
    assert not (folder / ".previous").exists()
    _assert_unchanged(profile, folder, before, besides=".staging")

    old = hosts.installed(folder).start(["--quit-on-close"], probe=False)
    [(window, _)] = top_windows.of(wait_until(old.pid, bool, what="the old host's pid"))
    top_windows.close(window)
    assert old.wait_exit() == 0

    # The next update clears the half-done staging and installs.
    assert updates(newer_installer, folder, TAIL, NOBODY).wait_exit() == 0
    _assert_newer_installed(profile, folder, stage, newer_version)


@pytest.mark.parametrize("host_back", [False, True], ids=["before the host came back", "after"])
def test_install_finishes_or_undoes_a_swap_stopped_half_way(
    wine, profile, older_installer, newer_installer, stage, newer_version, host_back
):
    folder = _installed_older(wine, profile, older_installer)
    previous = folder / ".previous"
    previous.mkdir()
    (previous / FOLDER_MARKER).write_bytes(b"")
    if host_back:
        # The new version whole; a file of the user's had not come back yet.
        (previous / "tovarin.exe").write_bytes(b"the old host")
        (previous / "notes.txt").write_text("the user's")
    else:
        # The host went out first, the engine's data next; a new data folder was half in.
        for entry in ["tovarin.exe", "data"]:
            (folder / entry).rename(previous / entry)
        (folder / "data").mkdir()
        (folder / "data" / "half.txt").write_text("of the interrupted install")

    assert profile.install(newer_installer, folder) == 0

    _assert_newer_installed(profile, folder, stage, newer_version)
    assert not (folder / "data" / "half.txt").exists()
    assert sorted(p.name for p in folder.iterdir()) == sorted(
        SHIPPED_ENTRIES + (["notes.txt"] if host_back else [])
    )


def test_install_leaves_a_staging_and_previous_folder_it_did_not_make_alone(
    wine, profile, older_installer, newer_installer, version
):
    folder = _installed_older(wine, profile, older_installer)
    (folder / ".staging" / "deep").mkdir(parents=True)
    (folder / ".staging" / "deep" / "thesis.docx").write_text("the user's thesis")
    (folder / ".previous").mkdir()
    (folder / ".previous" / "notes.txt").write_text("the user's notes in .previous")
    (folder / "notes.txt").write_text("the user's notes")
    before = _snapshot(profile, folder)

    assert profile.install(newer_installer, folder) == EXIT_FOREIGN_FOLDER

    _assert_unchanged(profile, folder, before)
    assert (folder / ".staging" / "deep" / "thesis.docx").read_text() == "the user's thesis"
    assert (folder / ".previous" / "notes.txt").read_text() == "the user's notes in .previous"
    assert (folder / "notes.txt").read_text() == "the user's notes"
    assert profile.text(UNINSTALL_KEY, "DisplayVersion") == OLDER_VERSION


def test_uninstall_removes_the_update_state(wine, profile, installer, registry):
    folder = _new_folder(wine)
    assert profile.install(installer, folder) == 0
    registry.write_strings({UPDATES_KEY: {"acceptedPublished": "2025-01-05T10:00:00Z"}})
    downloads = profile.home / "AppData/Local/Tovarin/updates"
    (downloads / "a1b2").mkdir(parents=True)
    (downloads / "a1b2" / "Tovarin-9.9.9-setup.exe.part").write_bytes(b"half a download")

    assert profile.uninstall(folder) == 0

    assert profile.read(UPDATES_KEY, "acceptedPublished") is None
    assert not downloads.exists()
