// The probe's entry point. With TOVARIN_PROBE_PORT set (and not empty) it
// connects to a driver on 127.0.0.1 at that port; without it, it only paints.
#include <windows.h>
#include <winsock2.h>

#include <memory>
#include <optional>
#include <string>

#include "probe.h"
#include "probe_protocol.h"
#include "standin_app.h"

namespace {

constexpr wchar_t kPortVariable[] = L"TOVARIN_PROBE_PORT";
constexpr wchar_t kHoldVariable[] = L"TOVARIN_PROBE_HOLD";
constexpr int kStarted = 0;
constexpr int kFailed = 1;

struct AppState {
  std::shared_ptr<probe::Probe> probe;
};

std::optional<std::string> ReadPortVariable() {
  constexpr DWORD kCapacity = 32;
  wchar_t value[kCapacity];
  const DWORD length = ::GetEnvironmentVariableW(kPortVariable, value, kCapacity);
  if (length == 0) {
    return std::nullopt;
  }
  if (length >= kCapacity) {
    // Too long to be a port number: parsing it must fail.
    return std::string("x");
  }
  std::string text;
  for (DWORD i = 0; i < length; ++i) {
    text += value[i] < 0x80 ? static_cast<char>(value[i]) : '?';
  }
  return text;
}

// The engine may unload this library while a command of the probe is still
// on the stack (a sent WM_CLOSE that ends the engine): keep it loaded.
void PinThisLibrary() {
  HMODULE module = nullptr;
  const BOOL pinned =
      ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCWSTR>(&PinThisLibrary), &module);
  // Without the pin the probe still works as long as the engine keeps it.
  (void)pinned;
}

void Paint(void* user_data, HDC dc, int width, int height) noexcept {
  static_cast<AppState*>(user_data)->probe->Paint(dc, width, height);
}

void Shutdown(void* user_data) noexcept {
  const std::unique_ptr<AppState> state(static_cast<AppState*>(user_data));
  state->probe->Shutdown();
}

}  // namespace

extern "C" __declspec(dllexport) int StandinAppMain(const StandinHostApi* host,
                                                    int argc,
                                                    const char* const* argv,
                                                    StandinApp* app) noexcept {
  if (host == nullptr || app == nullptr || host->abi_version != STANDIN_APP_ABI_VERSION ||
      argc < 0 || (argc > 0 && argv == nullptr)) {
    return kFailed;
  }
  auto state = std::make_unique<AppState>();
  state->probe = std::make_shared<probe::Probe>(host);
  if (const auto port_text = ReadPortVariable()) {
    const auto port = probe::ParseUnsigned(*port_text, 65535);
    if (!port || *port == 0) {
      return kFailed;
    }
    PinThisLibrary();
    if (!state->probe->Connect(static_cast<uint16_t>(*port), argc, argv)) {
      return kFailed;
    }
    if (::GetEnvironmentVariableW(kHoldVariable, nullptr, 0) > 1) {
      state->probe->HoldUntilReleased();
    }
  }
  host->schedule_frame(host->engine);
  app->user_data = state.release();
  app->paint = &Paint;
  app->shutdown = &Shutdown;
  return kStarted;
}
