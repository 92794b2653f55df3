// Names and numbers that other processes rely on: second starts of this build
// and of older ones, the shell, the installer and the user's registry. They
// never change; a protocol that needs something else gets new names.
#ifndef COMMON_FROZEN_NAMES_H_
#define COMMON_FROZEN_NAMES_H_

#include <cstdint>

// The instance mutex: this prefix, then the decimal instance id.
inline constexpr wchar_t kInstanceMutexPrefix[] = L"Local\\ZODEzedev-";

// The registered window messages: a second start's activation broadcast, and
// the shell's announcement of a new taskbar.
inline constexpr wchar_t kActivateMessageName[] = L"ZODEzedev.Activate";
inline constexpr wchar_t kTaskbarCreatedMessageName[] = L"TaskbarCreated";

// The running instance's hand-over window: its class, and its name, this
// prefix then the decimal instance id.
inline constexpr wchar_t kHandOverWindowClass[] = L"ZODEzedev.HandOver";
inline constexpr wchar_t kHandOverWindowNamePrefix[] = L"ZODEzedev.HandOver-";

// COPYDATASTRUCT::dwData of a hand-over, compared in all its bits, and the
// version that opens its payload.
inline constexpr uint64_t kHandOverTag = 0x7a6f646568616e64;  // "zodehand"
inline constexpr uint32_t kHandOverVersion = 1;

// The value under the user's Run key that starts the host at login.
inline constexpr wchar_t kRunValueName[] = L"Kestrane VPN";

// The namespace of the tray icon's name-based GUID, in the UUID's byte order
// (8e5f5c8e-fb87-4b8a-94e4-d78422e378dc). The shell keeps the user's choice to
// show the icon by that GUID.
inline constexpr uint8_t kTrayIconGuidNamespace[16] = {
    0x8e, 0x5f, 0x5c, 0x8e, 0xfb, 0x87, 0x4b, 0x8a, 0x94, 0xe4, 0xd7, 0x84, 0x22, 0xe3, 0x78, 0xdc};

#endif  // COMMON_FROZEN_NAMES_H_
