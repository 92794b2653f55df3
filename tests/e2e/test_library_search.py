"""The libraries the host loads late come from their own place: a system library from the system
folder only, never one of the same name planted in the install folder, which its user can write
to."""

import re
import shutil

PERSONALIZE = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize"
LOADED = re.compile(r':trace:loaddll:\w+ Loaded L"([^"]+)"')


def test_a_system_library_planted_beside_the_host_is_not_loaded(hosts, wine):
    host = hosts.new()
    # A real library without the function the host calls: loaded by mistake, the call fails.
    shutil.copy(host.bundle / "data" / "app.so", host.bundle / "dwmapi.dll")
    # The title bar's theme is set only when the app mode is known: that call loads dwmapi.dll.
    wine.reg_set(PERSONALIZE, "AppsUseLightTheme", "REG_DWORD", 0)
    try:
        # Wine prefers its own dwmapi.dll; "n,b" makes it search as Windows does.
        host.start(["--data-dir=planted"], env={
            "WINEDLLOVERRIDES": "winemenubuilder.exe=d;dwmapi=n,b", "WINEDEBUG": "+loaddll"})
        host.wait_state(lambda s: s.visible)
    finally:
        wine.reg_delete(PERSONALIZE, "AppsUseLightTheme")

    dwmapi = [p.lower() for p in LOADED.findall(host.stderr) if p.lower().endswith("dwmapi.dll")]
    assert dwmapi == ["c:\\\\windows\\\\system32\\\\dwmapi.dll"]
