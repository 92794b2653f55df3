"""build/standin-sdk, the stand-in laid out as a Flutter SDK folder, holds what the engine switch
needs, and a folder that lacks one of those files is refused, naming it: the check that
configuring with TOVARIN_ENGINE=flutter makes (engine/flutter_sdk_layout.cmake), run alone."""

import shutil
import subprocess
from pathlib import Path

import pytest

CHECK = Path(__file__).resolve().parents[2] / "engine" / "flutter_sdk_layout.cmake"


@pytest.fixture(scope="module")
def standin_sdk(build_dir):
    sdk = build_dir / "standin-sdk"
    if not (sdk / "flutter_windows.dll").exists():
        pytest.fail("%s is missing: build the target standin-sdk first" % sdk)
    return sdk


def _check(sdk):
    return subprocess.run(["cmake", "-DSDK=%s" % sdk, "-P", str(CHECK)], capture_output=True,
                          text=True)


def test_the_laid_out_stand_in_is_a_complete_sdk_folder(standin_sdk):
    checked = _check(standin_sdk)
    assert checked.returncode == 0, checked.stderr
    headers = sorted(p.name for p in standin_sdk.glob("*.h"))
    assert headers == ["flutter_export.h", "flutter_messenger.h", "flutter_plugin_registrar.h",
                       "flutter_texture_registrar.h", "flutter_windows.h"]
    # Every wrapper source, under the SDK's extension; nothing of the stand-in's own.
    assert not list(standin_sdk.glob("cpp_client_wrapper/*.cpp"))
    assert not list(standin_sdk.rglob("standin_*.h"))


@pytest.mark.parametrize(
    "missing",
    [
        "flutter_windows.dll",
        "flutter_windows.dll.lib",
        "icudtl.dat",
        "flutter_export.h",
        "flutter_messenger.h",
        "flutter_plugin_registrar.h",
        "flutter_texture_registrar.h",
        "flutter_windows.h",
        "cpp_client_wrapper/core_implementations.cc",
        "cpp_client_wrapper/standard_codec.cc",
        "cpp_client_wrapper/flutter_engine.cc",
        "cpp_client_wrapper/flutter_view_controller.cc",
        "cpp_client_wrapper/include/flutter/method_channel.h",
    ],
)
def test_a_folder_without_a_required_file_is_refused_naming_it(standin_sdk, tmp_path, missing):
    sdk = tmp_path / "sdk"
    shutil.copytree(standin_sdk, sdk)
    (sdk / missing).unlink()

    checked = _check(sdk)
    assert checked.returncode != 0
    assert ("lacks %s" % missing) in " ".join(checked.stderr.split())


@pytest.mark.parametrize(
    "missing",
    [
        "cpp_client_wrapper/plugin_registrar.cc",
        "cpp_client_wrapper/include/flutter/plugin_registrar.h",
        "cpp_client_wrapper/include/flutter/plugin_registrar_windows.h",
        "cpp_client_wrapper/include/flutter/plugin_registry.h",
    ],
)
def test_the_plugin_registrar_is_required_only_with_a_project(standin_sdk, tmp_path, missing):
    sdk = tmp_path / "sdk"
    shutil.copytree(standin_sdk, sdk)
    (sdk / missing).unlink()

    assert _check(sdk).returncode == 0
    # What configuring with TOVARIN_FLUTTER_PROJECT checks.
    checked = subprocess.run(
        ["cmake", "-DSDK=%s" % sdk, "-DWITH_PLUGINS=WITH_PLUGINS", "-P", str(CHECK)],
        capture_output=True, text=True)
    assert checked.returncode != 0
    assert ("lacks %s" % missing) in " ".join(checked.stderr.split())
