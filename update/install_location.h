// Whether this process runs from the installed copy: an update installs into
// the folder of the user's uninstall entry, and a copy run from elsewhere (a
// download folder) must not move the installation there.
#ifndef UPDATE_INSTALL_LOCATION_H_
#define UPDATE_INSTALL_LOCATION_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tovarin, which the
// installer writes; its InstallLocation is the folder it was given with /D=.
inline constexpr wchar_t kUninstallKeyPath[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tovarin";
inline constexpr wchar_t kInstallLocationValue[] = L"InstallLocation";

// The InstallLocation of this user's uninstall entry; nullopt without one.
using InstallLocationLookup = std::function<std::optional<std::wstring>()>;

// The lookup Updater::Install asks: the registry's unless a test set its own
// (an empty function puts the registry's back).
const InstallLocationLookup& CurrentInstallLocationLookup();
void SetInstallLocationLookup(InstallLocationLookup lookup);

// The registry's InstallLocation.
std::optional<std::wstring> ReadInstallLocation();

// True when `running_folder` and `install_location` are the same folder by
// their full paths: letter case, `/` or `\`, a trailing separator, `.` and
// `..` aside. False when either is empty or not a full path.
bool IsInstalledCopy(std::wstring_view running_folder,
                     const std::optional<std::wstring>& install_location);

#endif  // UPDATE_INSTALL_LOCATION_H_
