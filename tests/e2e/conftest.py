"""Fixtures of the end-to-end tests: the Wine session, the build's outputs and started hosts."""

import os
from pathlib import Path

import pytest

from harness import Host, WineSession

REPO = Path(__file__).resolve().parents[2]


@pytest.hookimpl(tryfirst=True, hookwrapper=True)
def pytest_runtest_makereport(item, call):
    outcome = yield
    report = outcome.get_result()
    setattr(item, "report_" + report.when, report)


@pytest.fixture(scope="session")
def wine():
    session = WineSession.from_env() or WineSession.create()
    yield session
    session.close()


@pytest.fixture(scope="session")
def build_dir():
    return Path(os.environ.get("TOVARIN_BUILD_DIR", REPO / "build")).resolve()


def _built(path, target):
    if not path.exists():
        pytest.fail("%s is missing: build the target %s first" % (path, target))
    return path


@pytest.fixture(scope="session")
def probe_bundle(build_dir):
    """The host with the probe app as data\\app.so."""
    return _built(build_dir / "probe-bundle", "probe-bundle")


@pytest.fixture(scope="session")
def launch_exe(build_dir):
    return _built(build_dir / "tests" / "tools" / "launch.exe", "launch")


class Hosts:
    """Makes hosts from private copies of the probe bundle; the fixture stops them all."""

    def __init__(self, wine, launch_exe, bundle):
        self._wine = wine
        self._launch_exe = launch_exe
        self._bundle = bundle
        self.made = []

    def new(self, without=()):
        """A host whose bundle copy lacks the given relative paths; not started yet."""
        host = Host(self._wine, self._launch_exe, self._bundle, without=without)
        self.made.append(host)
        return host

    def installed(self, folder):
        """A host that runs tovarin.exe where an installer put it; not started yet."""
        host = Host(self._wine, self._launch_exe, folder, in_place=True)
        self.made.append(host)
        return host

    def start(self, args=(), **options):
        """A started host (see Host.start); with the probe, its app has said hello."""
        return self.new().start(args, **options)


def _hosts(request, wine, launch_exe, bundle):
    made = Hosts(wine, launch_exe, bundle)
    yield made
    report = getattr(request.node, "report_call", None)
    failed = report is not None and report.failed
    if failed and made.made:
        shot = wine.root / ("%s.xwd" % request.node.name.replace("/", "_"))
        wine.screenshot(shot)
        print("screen at failure: %s" % shot)
        for host in made.made:
            print(host.report())
    for host in made.made:
        host.kill()


@pytest.fixture
def hosts(request, wine, launch_exe, probe_bundle):
    yield from _hosts(request, wine, launch_exe, probe_bundle)


@pytest.fixture(scope="session")
def switch_bundle(build_dir):
    """The host built through TOVARIN_ENGINE=flutter against build/standin-sdk, with the probe app
    (./dev test builds it in build/engine-switch)."""
    return _built(build_dir / "engine-switch" / "bundle", "bundle of build/engine-switch (./dev test)")


@pytest.fixture
def switch_hosts(request, wine, launch_exe, switch_bundle):
    """Like hosts, on the switch build's bundle."""
    yield from _hosts(request, wine, launch_exe, switch_bundle)


@pytest.fixture(scope="session")
def plugins_bundle(build_dir):
    """The switch build with the fixture Flutter project and its test plug-in
    (TOVARIN_FLUTTER_PROJECT; ./dev test builds it in build/engine-switch-plugins)."""
    return _built(build_dir / "engine-switch-plugins" / "bundle",
                  "bundle of build/engine-switch-plugins (./dev test)")


@pytest.fixture
def plugin_hosts(request, wine, launch_exe, plugins_bundle):
    """Like hosts, on the plug-in build's bundle."""
    yield from _hosts(request, wine, launch_exe, plugins_bundle)


@pytest.fixture(scope="session")
def feed_bundle(build_dir):
    """The host whose update feed is the loopback server of tests/e2e/test_updates.py, with the
    probe app."""
    return _built(build_dir / "feed-probe-bundle", "feed-probe-bundle")


@pytest.fixture
def feed_hosts(request, wine, launch_exe, feed_bundle):
    """Like hosts, on the feed host's bundle."""
    yield from _hosts(request, wine, launch_exe, feed_bundle)


@pytest.fixture
def set_dpi(wine):
    """set_dpi(N) makes the next started processes run at N DPI; the default returns afterwards."""
    changed = []

    def apply(dpi):
        wine.set_dpi(dpi)
        changed.append(dpi)

    yield apply
    if changed:
        wine.set_dpi(None)
