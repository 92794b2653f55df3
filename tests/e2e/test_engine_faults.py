"""The engine library ends the process at once on a null, freed or foreign handle, as a crash of
the real engine would: with its own exit code and one line on standard error. Each case runs in
engine_faults.exe (tests/unit/engine_faults.cpp), beside the library and the echo application."""

import pytest

HANDLE_FAULT_EXIT_CODE = 70  # STANDIN_HANDLE_FAULT_EXIT_CODE in standin/include/standin_engine.h


@pytest.fixture(scope="module")
def faults_exe(build_dir):
    exe = build_dir / "tests" / "engine_faults.exe"
    if not exe.exists():
        pytest.fail("%s is missing: build the target engine_faults first" % exe)
    return exe


def _run(wine, exe, case):
    return wine.run(["wine", str(exe), case], log="engine-faults.log", check=False)


@pytest.mark.parametrize(
    "case, line",
    [
        ("null engine", "FlutterDesktopEngineReloadSystemFonts: null engine handle"),
        ("foreign engine", "FlutterDesktopEngineGetMessenger: foreign engine handle"),
        ("messenger as engine", "FlutterDesktopEngineReloadSystemFonts: foreign engine handle"),
        ("freed engine", "FlutterDesktopEngineSetNextFrameCallback: freed engine handle"),
        # A view controller takes its engine also when its creation fails, and destroys it.
        ("engine of a failed view controller", "FlutterDesktopEngineDestroy: freed engine handle"),
        ("engine of a view controller",
         "FlutterDesktopEngineDestroy: engine owned by a view controller"),
        ("null view controller",
         "FlutterDesktopViewControllerHandleTopLevelWindowProc: null view controller handle"),
        ("freed view controller",
         "FlutterDesktopViewControllerForceRedraw: freed view controller handle"),
        ("freed view", "FlutterDesktopViewGetHWND: freed view handle"),
        # Nobody held the messenger, so it went with its engine.
        ("messenger of a destroyed engine",
         "FlutterDesktopMessengerIsAvailable: freed messenger handle"),
        ("released messenger", "FlutterDesktopMessengerLock: freed messenger handle"),
        ("send after the engine is gone",
         "FlutterDesktopMessengerSend: messenger used after its engine is gone"),
        ("unlock without lock",
         "FlutterDesktopMessengerUnlock: unlock of a messenger this thread has not locked"),
        ("response answered twice",
         "FlutterDesktopMessengerSendResponse: response handle already answered"),
        ("foreign response handle", "FlutterDesktopMessengerSendResponse: foreign response handle"),
        ("response handle of another engine",
         "FlutterDesktopMessengerSendResponse: foreign response handle"),
        ("null properties", "FlutterDesktopEngineCreate: null properties"),
        ("texture registrar",
         "FlutterDesktopTextureRegistrarMarkExternalTextureFrameAvailable: "
         "null texture registrar handle"),
        ("null plugin registrar",
         "FlutterDesktopPluginRegistrarSetDestructionHandler: null plugin registrar handle"),
        ("engine as plugin registrar",
         "FlutterDesktopPluginRegistrarGetView: foreign plugin registrar handle"),
        # The registrar goes with its engine, and its texture registrar with it.
        ("plugin registrar of a destroyed engine",
         "FlutterDesktopPluginRegistrarGetMessenger: freed plugin registrar handle"),
        ("texture registrar of a destroyed engine",
         "FlutterDesktopTextureRegistrarMarkExternalTextureFrameAvailable: "
         "freed texture registrar handle"),
    ],
)
def test_a_bad_handle_ends_the_process_with_one_line(wine, faults_exe, case, line):
    assert _run(wine, faults_exe, case) == (HANDLE_FAULT_EXIT_CODE, "flutter_windows: %s\n" % line)


@pytest.mark.parametrize(
    "case, line",
    [
        # The wrapper calls a channel's handler where the messenger stores it: replaced or
        # removed under its own call, the real one would be destroyed while it runs.
        ("handler replaced while it runs",
         "flutter_wrapper: BinaryMessenger::SetMessageHandler: "
         "handler replaced or removed while it runs"),
        ("handler removed while it runs",
         "flutter_wrapper: BinaryMessenger::SetMessageHandler: "
         "handler replaced or removed while it runs"),
        # The wrapper's messenger leaves the engine's callbacks behind when it goes.
        ("message to a channel whose messenger is gone",
         "flutter_wrapper: BinaryMessenger: message to a channel whose messenger is gone"),
        ("engine destroyed from inside its own call",
         "flutter_windows: FlutterDesktopViewControllerDestroy: "
         "engine destroyed from inside its own call"),
        # The engine calls the plug-ins' delegates from its own top-level window handling, and
        # the view's procedure hands messages on to the host's window.
        ("engine destroyed from inside a window delegate",
         "flutter_windows: FlutterDesktopViewControllerDestroy: "
         "engine destroyed from inside its own call"),
        ("engine destroyed from inside the view's window procedure",
         "flutter_windows: FlutterDesktopViewControllerDestroy: "
         "engine destroyed from inside its own call"),
    ],
)
def test_a_teardown_under_a_running_call_ends_the_process_with_one_line(wine, faults_exe, case,
                                                                          line):
    assert _run(wine, faults_exe, case) == (HANDLE_FAULT_EXIT_CODE, line + "\n")


@pytest.mark.parametrize("case", ["right", "handler left"])
def test_handles_used_right_end_normally(wine, faults_exe, case):
    assert _run(wine, faults_exe, case) == (0, "")
