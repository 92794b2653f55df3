// Second baseline for the hand-off benchmark: only the Win32 work a hand-off
// cannot avoid: register the activation message and broadcast it with the
// instance id given as the argument, so a running instance reacts as it does
// to a real second start.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv) {
  const unsigned long long instance_id = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 0;
  AllowSetForegroundWindow(ASFW_ANY);
  const UINT activate = RegisterWindowMessageW(L"ZODEzedev.Activate");
  PostMessageW(HWND_BROADCAST, activate, static_cast<WPARAM>(instance_id), 0);
  return 0;
}
