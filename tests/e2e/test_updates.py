"""Updates through the channel, end to end under Wine: a host built with this build folder's
loopback feed (the feed-probe-bundle) checks, downloads and installs what a FeedServer on that
port serves, the real installer of a higher version (installer-newer) among it. The engine's own
rules are unit-tested (tests/unit/update_*_test.cpp); here, the channel's answers, that nothing
refused is ever started, and the whole road from the old host to the new one."""

import base64
import hashlib
import json
import os
import shutil
import signal
import time
from urllib.parse import urlsplit

import pytest
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.hazmat.primitives.asymmetric.utils import decode_dss_signature

from channel_support import instance_id, registry  # noqa: F401 - fixture
from diagnostics_support import fields, forget_log, log_texts
from harness import Host, codec, quote_command_line, wait_until
from harness.update_feed import FeedServer
from test_installer import (  # noqa: F401 - fixtures
    OTHER_HANDLER,
    RUN_KEY,
    RUN_VALUE,
    UNINSTALL_KEY,
    _exe,
    _new_folder,
    installer,
    profile,
    scheme,
    version,
)
from test_update_install import newer_installer, newer_version  # noqa: F401 - fixtures
from update_install_support import running_hosts, top_windows  # noqa: F401 - fixtures

UPDATES_KEY = r"HKCU\Software\Tovarin\Updates"
SHELL_FOLDERS_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Explorer\User Shell Folders"
LOCAL_APP_DATA = r"%USERPROFILE%\AppData\Local"
PUBLISHED = "2025-01-05T10:00:00Z"
NOTES = "Faster connects"


def _sign(data, key_path):
    """The .sig text of `data`: base64 of r||s over its SHA-256, as ./dev sign-update writes it
    (which refuses to sign a manifest the host would refuse, so it cannot make the bad ones)."""
    key = serialization.load_pem_private_key(key_path.read_bytes(), password=None)
    r, s = decode_dss_signature(key.sign(data, ec.ECDSA(hashes.SHA256())))
    return base64.b64encode(r.to_bytes(32, "big") + s.to_bytes(32, "big")) + b"\n"


class Feed:
    """The loopback server that the feed host's build points at, and what it serves."""

    def __init__(self, wine, build_dir):
        settings = build_dir / "tests" / "update-feed"
        self.key = settings / "key.pem"
        port = urlsplit((settings / "feed-url.txt").read_text().strip()).port
        self.server = FeedServer(wine.new_dir("feed"), port=port).start()
        self.served = 0

    def url(self, mode, data):
        """Serves `data` as a new file; its url in `mode` ("files", "cut", ...)."""
        self.served += 1
        name = "installer-%d.exe" % self.served
        (self.server.folder / name).write_bytes(data)
        return self.server.url("%s/%s" % (mode, name))

    def publish(self, manifest, signature=None):
        """feed.json and its signature, by the build's key unless given."""
        (self.server.folder / "feed.json").write_bytes(manifest)
        (self.server.folder / "feed.json.sig").write_bytes(
            signature if signature is not None else _sign(manifest, self.key))

    def requested(self):
        log = self.server.folder / "requests.log"
        return log.read_text().splitlines() if log.exists() else []


@pytest.fixture(scope="module")
def feed(wine, build_dir):
    server = Feed(wine, build_dir)
    yield server
    server.server.close()


@pytest.fixture
def fresh_updates(wine, registry):
    """No accepted manifest before or after the test."""
    wine.reg_delete(UPDATES_KEY, "acceptedPublished")
    yield
    wine.reg_delete(UPDATES_KEY, "acceptedPublished")


def _manifest(version, url, data, published=PUBLISHED, size=None, sha256=None):
    return json.dumps({
        "version": version,
        "published": published,
        "url": url,
        "sha256": sha256 or hashlib.sha256(data).hexdigest(),
        "size": len(data) if size is None else size,
        "notes": NOTES,
    }).encode()


def _updates_folder(wine):
    [home] = [p for p in (wine.prefix / "drive_c" / "users").iterdir() if p.name != "Public"]
    return home / "AppData/Local/Tovarin/updates"


def _downloads(wine):
    """The download folders under the user's updates folder."""
    folder = _updates_folder(wine)
    return sorted(p.name for p in folder.iterdir()) if folder.exists() else []


def _on_drive_c(wine, path):
    """The Windows path of a file in the prefix's drive C:, as the host names it."""
    return "C:\\" + str(path.relative_to(wine.prefix / "drive_c")).replace("/", "\\")


@pytest.fixture(scope="module")
def feed_host(wine, launch_exe, feed_bundle):
    """One feed host for the refusals, which leave nothing in it; its `instance` names its log."""
    host = Host(wine, launch_exe, feed_bundle)
    data_dir = wine.windows_path(wine.new_dir("refusals data"))
    host.instance = instance_id(data_dir)
    forget_log(wine, host.instance)
    try:
        host.start(["--data-dir=" + data_dir])
        yield host
    finally:
        host.kill()


AVAILABLE_NOT = codec.Success({"available": False})
BYTES = os.urandom(50000)


def _one_byte_changed(feed, version):
    manifest = _manifest(version, feed.url("files", BYTES), BYTES)
    changed = manifest.replace(NOTES.encode(), b"Fastur connects")
    return changed, _sign(manifest, feed.key)


def _other_key(feed, version):
    other = feed.server.folder / "other-key.pem"
    other.write_bytes(ec.generate_private_key(ec.SECP256R1()).private_bytes(
        serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
        serialization.NoEncryption()))
    manifest = _manifest(version, feed.url("files", BYTES), BYTES)
    return manifest, _sign(manifest, other)


def _signed(**changes):
    def make(feed, version):
        newer = changes.get("version", "9.0.0")
        url = changes.get("url") or feed.url(changes.get("mode", "files"), BYTES)
        options = {k: v for k, v in changes.items() if k in ("size", "sha256")}
        return _manifest(newer.replace("THIS", version), url, BYTES, **options), None
    return make


# name, the served manifest and signature, the check's answer, the download's answer (None: not
# tried, since the check offered nothing).
REFUSALS = [
    ("one byte changed", _one_byte_changed, "bad_signature", None),
    ("signed by another key", _other_key, "bad_signature", None),
    ("the same version", _signed(version="THIS"), AVAILABLE_NOT, None),
    ("a lower version", _signed(version="0.0.9"), AVAILABLE_NOT, None),
    ("http installer elsewhere", _signed(url="http://updates.example.com/setup.exe"),
     "bad_manifest", None),
    ("sha256 mismatch", _signed(sha256=hashlib.sha256(b"another").hexdigest()), None,
     "bad_download"),
    ("cut short", _signed(mode="cut"), None, "bad_download"),
    ("longer than its size", _signed(size=len(BYTES) - 1), None, "bad_download"),
]


@pytest.mark.parametrize("make, checked, downloaded", [r[1:] for r in REFUSALS],
                         ids=[r[0] for r in REFUSALS])
def test_nothing_refused_is_installed(feed, feed_host, fresh_updates, version, make, checked,
                                      downloaded, wine):
    manifest, signature = make(feed, version)
    feed.publish(manifest, signature)
    before = _downloads(wine)
    requests_before = len(feed.requested())
    lines_before = len(log_texts(wine, feed_host.instance))

    answer = feed_host.probe.call("checkForUpdate")
    if checked is None:
        assert answer == codec.Success({"available": True, "version": "9.0.0", "notes": NOTES})
        answer = feed_host.probe.call("downloadUpdate", timeout=30)
        assert isinstance(answer, codec.Error), answer
        assert answer.code == downloaded, answer
    elif isinstance(checked, str):
        assert isinstance(answer, codec.Error), answer
        assert answer.code == checked, answer
    else:
        assert answer == checked
        assert feed_host.probe.call("downloadUpdate").code == "no_update"
    if downloaded is None:
        # Refused from the manifest alone: the installer was never asked for.
        assert [r for r in feed.requested()[requests_before:] if "installer" in r] == []

    assert feed_host.probe.call("installUpdate").code == "no_update"
    assert feed_host.running()
    assert _downloads(wine) == before

    # The refusal is logged by its step, and no url is.
    logged = log_texts(wine, feed_host.instance)[lines_before:]
    step = ("update-download", downloaded) if downloaded else (
        "update-check", checked if isinstance(checked, str) else "not-available")
    assert step in [(e, f.get("result")) for e, f in map(fields, logged)], logged
    assert not [line for line in logged if "127.0.0.1" in line or "example" in line]


def test_an_older_manifest_than_the_accepted_one_is_not_offered(feed, feed_host, fresh_updates):
    url = feed.url("files", BYTES)
    feed.publish(_manifest("9.0.0", url, BYTES, published="2025-02-01T00:00:00Z"))
    assert feed_host.probe.call("checkForUpdate").value["available"] is True

    # Newer by version, but published before what was accepted: a replay.
    feed.publish(_manifest("9.1.0", url, BYTES, published="2025-01-31T23:59:59Z"))
    assert feed_host.probe.call("checkForUpdate") == AVAILABLE_NOT


@pytest.fixture
def local_app_data(wine, profile):
    """The user's local application data moved into a folder whose path holds a blank and a
    quote mark, as a user's name may; restored afterwards."""
    moved = profile.home / "AppData" / "Local" / "Ann's Local"
    moved.mkdir(exist_ok=True)
    wine.reg_set(SHELL_FOLDERS_KEY, "Local AppData", "REG_EXPAND_SZ",
                 LOCAL_APP_DATA + "\\" + moved.name)
    yield moved
    wine.reg_set(SHELL_FOLDERS_KEY, "Local AppData", "REG_EXPAND_SZ", LOCAL_APP_DATA)


def _feed_host_installed(wine, profile, installer, feed_bundle):
    """This version installed, its host and application replaced by the feed host's and the
    probe, so that the test can drive it; the user's choices set as a user may."""
    folder = _new_folder(wine)
    assert profile.install(installer, folder) == 0
    for name in ["tovarin.exe", "data/app.so"]:
        shutil.copyfile(feed_bundle / name, folder / name)
    profile.set_start_at_login('"%s" --autostart' % _exe(wine, folder))
    profile.set_handler(profile.scheme_key, OTHER_HANDLER)
    return folder


def _user_choices(profile):
    return [profile.read(RUN_KEY, RUN_VALUE),
            profile.read(profile.scheme_key + r"\shell\open\command")]


def _started(wine, feed_hosts, feed, newer_installer, newer_version, folder):
    """The feed host of `folder`, started hidden from another folder with a relative data
    directory, once it has downloaded `newer_installer`; (host, its arguments for the new one)."""
    data = newer_installer.read_bytes()
    feed.publish(_manifest(newer_version, feed.url("files", data), data))
    cwd = wine.new_dir("working dir")
    host = feed_hosts.installed(folder)
    host.start(["--data-dir=Ann's data", "--hidden"], cwd=wine.windows_path(cwd))
    restart = ["--data-dir=" + wine.windows_path(cwd / "Ann's data"), "--hidden"]

    assert host.probe.call("checkForUpdate") == codec.Success(
        {"available": True, "version": newer_version, "notes": NOTES})
    assert host.probe.call("downloadUpdate", timeout=60) == codec.Success(None)
    progress = [e.arguments for e in host.probe.pending_events() if e.method == "updateProgress"]
    assert progress, "no progress"
    assert all(p["total"] == len(data) and 0 < p["received"] <= len(data) for p in progress)
    assert [p["received"] for p in progress] == sorted(set(p["received"] for p in progress))
    return host, restart


def test_update_installs_the_new_version_and_starts_it_with_the_old_arguments(
    wine, profile, feed, feed_hosts, fresh_updates, local_app_data, running_hosts, top_windows,
    feed_bundle, installer, newer_installer, newer_version,
):
    folder = _feed_host_installed(wine, profile, installer, feed_bundle)
    kept = _user_choices(profile)
    try:
        host, restart = _started(wine, feed_hosts, feed, newer_installer, newer_version, folder)
        [download] = [p for p in (local_app_data / "Tovarin" / "updates").iterdir()]

        assert host.probe.call("installUpdate") == codec.Success(None)
        assert host.wait_exit() == 0

        command = quote_command_line([_exe(wine, folder)] + restart)
        found = wait_until(
            lambda: [pid for pid, line in running_hosts(_exe(wine, folder)).items()
                     if line == command],
            bool, timeout=60, what="the new host started as %r" % command)
        assert len(found) == 1, found
        assert profile.text(UNINSTALL_KEY, "DisplayVersion") == newer_version
        assert (folder / "tovarin.exe").read_bytes() != (feed_bundle / "tovarin.exe").read_bytes()
        # Hidden, as the old one was.
        assert [visible for _, visible in top_windows.of(found[0])] == [False]
        assert _user_choices(profile) == kept
        assert (download / "arguments.txt").exists()

        # A day on, the next start of the new version removes the applied download.
        wine.kill_wine_process(_exe(wine, folder))
        aged = time.time() - 2 * 24 * 3600
        for path in list(download.iterdir()) + [download]:
            os.utime(path, (aged, aged))
        again = feed_hosts.installed(folder).start(["--data-dir=a day later"], probe=False)
        wait_until(download.exists, lambda exists: not exists, timeout=60,
                   what="the applied download removed")
        assert again.running()
    finally:
        wine.kill_wine_process(_exe(wine, folder))


def test_an_installer_killed_half_way_leaves_the_old_version_runnable(
    wine, profile, feed, feed_hosts, fresh_updates, feed_bundle, installer, newer_installer,
    newer_version, version,
):
    folder = _feed_host_installed(wine, profile, installer, feed_bundle)
    before = _downloads(wine)
    try:
        host, _ = _started(wine, feed_hosts, feed, newer_installer, newer_version, folder)
        [new] = [d for d in _downloads(wine) if d not in before]
        [setup] = [p for p in (_updates_folder(wine) / new).iterdir() if p.suffix == ".exe"]

        assert host.probe.call("installUpdate") == codec.Success(None)
        [pid] = wait_until(lambda: wine.wine_pids(_on_drive_c(wine, setup)), bool,
                           what="the installer running")
        # Slowed, so that the kill lands while it stages the new files.
        for task in os.listdir("/proc/%d/task" % pid):
            try:
                os.setpriority(os.PRIO_PROCESS, int(task), 19)
            except ProcessLookupError:
                pass  # a thread that ended meanwhile
        assert host.wait_exit() == 0
        first = folder / ".staging" / "data" / "app.so"
        wait_until(lambda: first.exists() and first.stat().st_size > 0, bool, timeout=60,
                   interval=0.001, what="the staging under way")
        os.kill(pid, signal.SIGKILL)
        wait_until(lambda: wine.wine_pids(_on_drive_c(wine, setup)), lambda p: not p,
                   what="the installer gone")

        assert profile.text(UNINSTALL_KEY, "DisplayVersion") == version
        assert (folder / "tovarin.exe").read_bytes() == (feed_bundle / "tovarin.exe").read_bytes()
        old = feed_hosts.installed(folder).start(["--data-dir=after the kill"])
        assert old.probe.call("quit") == codec.Success(None)
        assert old.wait_exit() == 0
    finally:
        wine.kill_wine_process(_exe(wine, folder))


def test_an_updates_folder_that_leads_elsewhere_is_not_followed(wine, feed, feed_hosts,
                                                                  fresh_updates):
    """A symbolic link put in place of the updates folder (by any process of the user): the host
    checks, but downloads nothing into where it leads."""
    updates = _updates_folder(wine)
    elsewhere = wine.new_dir("where the link leads")
    if updates.exists():
        shutil.rmtree(updates)
    updates.parent.mkdir(parents=True, exist_ok=True)
    updates.symlink_to(elsewhere, target_is_directory=True)
    try:
        url = feed.url("files", BYTES)
        feed.publish(_manifest("9.0.0", url, BYTES))
        data_dir = wine.windows_path(wine.new_dir("linked updates data"))
        instance = instance_id(data_dir)
        forget_log(wine, instance)
        host = feed_hosts.start(["--data-dir=" + data_dir])

        assert host.probe.call("checkForUpdate").value["available"] is True
        answer = host.probe.call("downloadUpdate", timeout=30)
        assert isinstance(answer, codec.Error) and answer.code == "download_failed", answer

        assert list(elsewhere.iterdir()) == []
        logged = [fields(text) for text in log_texts(wine, instance)]
        assert ("own-folder-refused", {"folder": "updates"}) in logged, logged
        assert host.probe.call("quit") == codec.Success(None)
        assert host.wait_exit() == 0
    finally:
        updates.unlink()
