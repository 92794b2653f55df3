// The tray icon's callback message, which any process can post to the window:
// only the two forms with our icon's id ask for anything, the anchor is read
// (signed) only for version 4's menu, and the old form never has one.
#include <cstring>

#include "promise.h"
#include "tray/tray_callback.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint64_t wparam = 0;
  int64_t lparam = 0;
  if (size != sizeof(wparam) + sizeof(lparam)) {
    return 0;
  }
  std::memcpy(&wparam, data, sizeof(wparam));
  std::memcpy(&lparam, data + sizeof(wparam), sizeof(lparam));
  const TrayCallback callback = ReadTrayCallback(wparam, lparam);
  const auto bits = static_cast<uint64_t>(lparam);
  const uint64_t event = bits & 0xffff;
  const uint64_t icon_id = bits >> 16 & 0xffff;
  if (icon_id != 0 && icon_id != kTrayCallbackIconId) {
    PROMISE(callback.action == TrayAction::kNone);
  }
  if (callback.action != TrayAction::kMenuAtAnchor) {
    PROMISE(callback.anchor.x == 0 && callback.anchor.y == 0);
  } else {
    PROMISE(icon_id == kTrayCallbackIconId && event == kTrayContextMenu);
    PROMISE(callback.anchor.x == static_cast<int16_t>(wparam & 0xffff));
    PROMISE(callback.anchor.y == static_cast<int16_t>(wparam >> 16 & 0xffff));
  }
  if (icon_id == 0) {
    PROMISE(callback.action != TrayAction::kMenuAtAnchor);
  }
  if (callback.action == TrayAction::kClick) {
    PROMISE(event == kTrayLeftButtonUp || event == kTraySelect || event == kTrayKeySelect ||
            event == kTrayBalloonClick);
  }
  // Only the low 32 bits of lparam carry the message: the rest changes nothing.
  const TrayCallback high = ReadTrayCallback(wparam, static_cast<int64_t>(bits ^ (1ull << 40)));
  PROMISE(high.action == callback.action);
  return 0;
}
