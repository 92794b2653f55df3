"""A Flutter project's plug-ins, built through the engine switch with TOVARIN_FLUTTER_PROJECT
(the fixture project tests/flutter_project/ and its plug-in tovarin_test): the plug-in registers
when the engine starts, answers its own channel, its top-level window delegate takes a message of
its own but never one the host's parts take, the host keeps "app/desktop", the plug-in goes with
the engine at "quit", and a second start maps neither the engine library nor a plug-in's."""

import re

from channel_support import instance_id
from diagnostics_support import fields, forget_log, log_texts
from harness import codec
from harness.codec import MethodCall, Success

PLUGIN_CHANNEL = "tovarin_test"
PLUGIN_LIBRARIES = {"tovarin_test_plugin.dll", "tovarin_test_bundled.dll"}
# The FFI plug-in's library: in the bundle, beside the executable, but opened only by the
# application itself.
FFI_LIBRARY = "tovarin_ffi.dll"
ENGINE_LIBRARY = "flutter_windows.dll"
PLUGIN_MESSAGE = 0x8000 + 0x77
PLUGIN_ANSWER = 0x7E57
TRAY_CALLBACK = 0x8001
WM_LBUTTONUP = 0x0202
WM_CLOSE = 0x0010
DESTROYED = "tovarin_test: plugin destroyed"
LOADED = re.compile(r':trace:loaddll:\w+ Loaded L"(?:[^"]*\\)?([^"\\]+)"')


def _plugin(host, method, arguments=None):
    reply = host.probe.raw(PLUGIN_CHANNEL, codec.encode_method_call(method, arguments))
    return codec.decode_envelope(reply) if reply else None


def _mapped(host):
    return {name.lower() for name in LOADED.findall(host.stderr)}


def test_plugin_answers_its_channel_and_the_host_keeps_its_own(plugin_hosts):
    host = plugin_hosts.start(["--data-dir=plugins"])
    host.wait_state(lambda s: s.visible, what="a visible window")

    # The plug-in's library, and the library it bundles, were found beside the executable.
    assert _plugin(host, "echo", "hello") == Success(
        {"echo": "hello", "view": True, "bundled": codec.Int32(42)})
    assert _plugin(host, "nothing") is None
    # The plug-in set a handler on "app/desktop" too; the host's, set after, answers.
    assert host.probe.call("hide") == Success(None)
    assert not host.probe.state().visible
    assert host.probe.call("show") == Success(None)
    assert host.probe.call("noSuchMethod") is None


def test_plugin_delegate_runs_after_the_host_parts(plugin_hosts):
    host = plugin_hosts.start(["--data-dir=plugin delegate"])
    host.wait_state(lambda s: s.visible, what="a visible window")

    # Its own message: taken, with its result, by the plug-in's delegate.
    assert host.probe.send(PLUGIN_MESSAGE) == PLUGIN_ANSWER
    assert host.probe.send(PLUGIN_MESSAGE) == PLUGIN_ANSWER
    assert _plugin(host, "seen") == Success(codec.Int32(2))

    # The delegate would take WM_CLOSE and the tray callback; the host's parts take them first.
    assert host.probe.post(WM_CLOSE) == 1
    assert host.probe.next_event() == MethodCall("closeRequested", None)
    assert host.probe.post(TRAY_CALLBACK, 1, WM_LBUTTONUP) == 1
    assert host.probe.next_event() == MethodCall("trayClicked", None)
    assert _plugin(host, "wouldTake") == Success(codec.Int32(0))
    assert host.probe.state().visible


def test_plugin_goes_with_the_engine_at_quit(wine, plugin_hosts):
    data_dir = "C:\\plugin quit"
    forget_log(wine, instance_id(data_dir))
    host = plugin_hosts.start(["--data-dir=" + data_dir])
    host.wait_state(lambda s: s.visible, what="a visible window")
    assert _plugin(host, "seen") == Success(codec.Int32(0))
    assert DESTROYED not in host.stderr

    assert host.probe.call("quit") == Success(None)
    assert host.wait_exit() == 0
    # Once, and its "goingAway" on the stopped engine was dropped without a fault.
    assert host.stderr.splitlines().count(DESTROYED) == 1
    assert "flutter_windows:" not in host.stderr
    # Registered once the engine ran, before the engine's start was logged.
    events = [fields(text) for text in log_texts(wine, instance_id(data_dir))]
    assert ("plugins-registered", {"count": "1"}) in events
    assert events.index(("plugins-registered", {"count": "1"})) < [e[0] for e in events].index(
        "engine-started")


def test_second_start_maps_neither_the_engine_nor_a_plugin(plugin_hosts):
    first = plugin_hosts.new()
    first.start(["--data-dir=plugin modules"], env={"WINEDEBUG": "+loaddll"})
    first.wait_state(lambda s: s.visible, what="a visible window")
    # The trace shows the libraries when they are mapped: the first start maps them all.
    assert PLUGIN_LIBRARIES | {ENGINE_LIBRARY} <= _mapped(first)

    assert FFI_LIBRARY not in _mapped(first)
    assert (first.bundle / FFI_LIBRARY).is_file()

    second = plugin_hosts.new()
    second.start(["--data-dir=plugin modules"], probe=False, env={"WINEDEBUG": "+loaddll"})
    assert second.wait_exit() == 0
    mapped = _mapped(second)
    assert "tovarin.exe" in mapped
    assert mapped.isdisjoint(PLUGIN_LIBRARIES | {ENGINE_LIBRARY})


def test_failed_start_maps_no_plugin(plugin_hosts):
    host = plugin_hosts.new(without=["data/app.so"])
    host.start(probe=False, env={"WINEDEBUG": "+loaddll"})

    assert host.wait_exit() == 1
    assert ENGINE_LIBRARY in _mapped(host)
    assert _mapped(host).isdisjoint(PLUGIN_LIBRARIES)
    assert "Failed to create view controller." in host.stderr.splitlines()
