/*
 * Builds the tray's menu, tooltip and "setTray" map from a DemoState, maps menu command numbers
 * back to servers, and forms the command line for start at login. Item and Separator give each
 * menu entry its map shape. ServerMenu numbers the servers from kFirstServer and checks the one at
 * state.server, and TraySettings bundles icon path, tooltip and items into one map.
 */
#include "demo_model.h"

#include <utility>

namespace demo {

namespace {

// Every entry carries id, label, enabled and checked in that key order; callers pass only what
// differs from enabled and unchecked.
Value Item(int32_t id, const char* label, bool enabled = true, bool checked = false) {
  return Value(Map{{"id", id}, {"label", label}, {"enabled", enabled}, {"checked", checked}});
}

Value Separator() {
  return Value(Map{{"separator", true}});
}

// Server i gets command kFirstServer + i, so the three servers answer to 10, 11 and 12.
Value ServerMenu(const DemoState& state) {
  List servers;
  for (size_t i = 0; i < kServerCount; ++i) {
    servers.push_back(
        Item(kFirstServer + static_cast<int32_t>(i), kServers[i], true, i == state.server));
  }
  return Value(Map{{"label", "Server"}, {"children", std::move(servers)}});
}

}  // namespace

// Inverse of ServerMenu's numbering: command 11 gives server 1, while anything below 10 or from 10
// + kServerCount up gives nothing.
std::optional<size_t> ServerOfCommand(int32_t command) {
  if (command < kFirstServer || command >= kFirstServer + static_cast<int32_t>(kServerCount)) {
    return std::nullopt;
  }
  return static_cast<size_t>(command - kFirstServer);
}

Value TrayMenuItems(const DemoState& state) {
  return Value(List{
      Item(kConnect, "Connect", !state.connected),
      Item(kDisconnect, "Disconnect", state.connected),
      ServerMenu(state),
      Separator(),
      Item(kStartAtLogin, "Start at login", true, state.start_at_login),
      Item(kOpenWebsite, "Open website"),
      Item(kChooseProgram, "Choose program\xE2\x80\xA6"),
      Item(kShowWindow, "Show window"),
      Item(kQuit, "Quit"),
  });
}

std::string TrayTooltip(const DemoState& state) {
  if (state.connected) {
    return std::string("Tovarin: connected to ") + kServers[state.server];
  }
  return "Tovarin: disconnected";
}

Value TraySettings(const DemoState& state, const std::string& icon_path) {
  return Value(Map{
      {"icon", icon_path},
      {"tooltip", TrayTooltip(state)},
      {"rtl", false},
      {"items", TrayMenuItems(state)},
  });
}

// The quotes keep a path with spaces as one argument, e.g. C:\Program Files\x.exe becomes
// "C:\Program Files\x.exe" --autostart.
std::wstring AutostartCommand(const std::wstring& executable) {
  return L"\"" + executable + L"\" --autostart";
}

}  // namespace demo
