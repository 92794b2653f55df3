// The few things the demo asks of Windows directly: paths, text conversion,
// the Run value it shows after "setAutostart", and its log on stderr.
#ifndef STANDIN_APPS_DEMO_DEMO_SYSTEM_H_
#define STANDIN_APPS_DEMO_DEMO_SYSTEM_H_

#include <optional>
#include <string>

namespace demo {

std::wstring ToWide(const std::string& text);
std::string ToUtf8(const std::wstring& text);

// The running executable (the host), and a file in the bundle's
// data\flutter_assets folder (beside this library) as an absolute path.
std::wstring ExecutablePath();
std::wstring AssetPath(const wchar_t* name);

// The host's value under the user's Run key; nothing when there is none.
std::optional<std::wstring> ReadRunValue();

// One line on the standard error stream, prefixed "demo: ".
void Log(const std::string& line);

}  // namespace demo

#endif  // STANDIN_APPS_DEMO_DEMO_SYSTEM_H_
