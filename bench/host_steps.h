// Steps that the host takes before its instance check, for the baselines to
// add one at a time (the bench then shows what each costs). Each loads its
// library at run time, so a baseline without them maps neither library.
//   --com                 CoInitializeEx now, CoUninitialize at the end
#ifndef BENCH_HOST_STEPS_H_
#define BENCH_HOST_STEPS_H_

#include <windows.h>

#include <cwchar>

class HostSteps {
 public:
  HostSteps() = default;
  HostSteps(const HostSteps&) = delete;
  HostSteps& operator=(const HostSteps&) = delete;
  ~HostSteps() {
    if (com_) {
      Lookup<CoUninitializeFn>(L"ole32.dll", "CoUninitialize")();
    }
  }

  // Takes the leading step flags off argc/argv; false on a step that fails.
  bool Run(int* argc, wchar_t*** argv) {
    for (; *argc > 0; --*argc, ++*argv) {
      const wchar_t* flag = (*argv)[0];
      if (wcscmp(flag, L"--com") == 0) {
        const auto initialize = Lookup<CoInitializeExFn>(L"ole32.dll", "CoInitializeEx");
        if (initialize == nullptr) {
          return false;
        }
        initialize(nullptr, kApartmentThreaded);
        com_ = true;
      } else {
        return true;
      }
    }
    return true;
  }

 private:
  using CoInitializeExFn = HRESULT(WINAPI*)(void*, DWORD);
  using CoUninitializeFn = void(WINAPI*)();
  // COINIT_APARTMENTTHREADED, without pulling in the COM headers.
  static constexpr DWORD kApartmentThreaded = 0x2;

  template <typename Fn>
  static Fn Lookup(const wchar_t* library, const char* name) {
    HMODULE module = LoadLibraryW(library);
    if (module == nullptr) {
      return nullptr;
    }
    // Through void(*)(): GetProcAddress's callers must cast between
    // unrelated function types.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
  }

  bool com_ = false;
};

#endif  // BENCH_HOST_STEPS_H_
