// What the demo pretends to be: a VPN client with a connection, a choice of
// servers and a start-at-login setting, and the tray menu that shows them.
#ifndef STANDIN_APPS_DEMO_DEMO_MODEL_H_
#define STANDIN_APPS_DEMO_DEMO_MODEL_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "demo_codec.h"

namespace demo {

// Command numbers of the tray menu; "trayMenu" reports them back.
enum Command : int32_t {
  kConnect = 1,
  kDisconnect = 2,
  kFirstServer = 10,  // one number per server, in list order
  kStartAtLogin = 20,
  kOpenWebsite = 21,
  kChooseProgram = 22,
  kShowWindow = 23,
  kQuit = 24,
};

inline constexpr const char* kServers[] = {"Amsterdam", "Helsinki", "Toronto"};
inline constexpr size_t kServerCount = sizeof(kServers) / sizeof(kServers[0]);
inline constexpr char kWebsite[] = "https://tovarin.example/";

struct DemoState {
  bool connected = false;
  size_t server = 0;
  bool start_at_login = false;
};

// The server a menu command chooses, if it chooses one.
std::optional<size_t> ServerOfCommand(int32_t command);

// The "items" of "setTray": Connect and Disconnect (the one that does not
// apply greyed), the Server submenu checked as a radio group, a separator,
// Start at login (checked while on), Open website, Choose program…, Show
// window and Quit.
Value TrayMenuItems(const DemoState& state);
std::string TrayTooltip(const DemoState& state);
// The whole "setTray" map.
Value TraySettings(const DemoState& state, const std::string& icon_path);

// The command line that starts this executable hidden at login.
std::wstring AutostartCommand(const std::wstring& executable);

}  // namespace demo

#endif  // STANDIN_APPS_DEMO_DEMO_MODEL_H_
