// Looks at the notification area and popup menus of the session as a user
// sees them, and plays the shell's part where a test needs it.
//
//   tray_windows.exe icons            icon L T R B TIP        one line per icon shown
//   tray_windows.exe balloons         balloon L T R B TEXT    one line per balloon shown
//   tray_windows.exe menus            menu L T R B            one line per open popup menu
//   tray_windows.exe delete HWND      NIM_DELETE of the icon (HWND, 1): prints 1 or 0
//   tray_windows.exe broadcast NAME   posts the registered message NAME to every top-level window
//
// Rectangles are screen pixels; texts are the hex of their UTF-16LE units ("-" when empty), so
// surrogates come out exactly. Tooltip and balloon texts live in the tray's process: they are
// read through memory allocated there. (A balloon's title cannot be read back: Wine's tooltips
// do not answer TTM_GETTITLE.) Exit codes: 0 done, 2 bad usage, 3 a step failed.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr int kUsageError = 2;
constexpr int kFailed = 3;
constexpr UINT kIconId = 1;
constexpr size_t kTextCapacity = 1024;
constexpr UINT kSendTimeoutMs = 2000;

class UniqueHandle {
 public:
  explicit UniqueHandle(HANDLE handle = nullptr) : handle_(handle) {}
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() {
    if (handle_ != nullptr) {
      CloseHandle(handle_);
    }
  }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// Memory in another process, freed when done.
class RemoteBuffer {
 public:
  RemoteBuffer(HANDLE process, size_t size)
      : process_(process),
        address_(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE)) {}
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;
  ~RemoteBuffer() {
    if (address_ != nullptr) {
      VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    }
  }
  char* get() const { return static_cast<char*>(address_); }

 private:
  HANDLE process_;
  void* address_;
};

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  return GetClassNameW(window, name, 256) > 0 ? name : L"";
}

std::string Hex(const std::wstring& text) {
  if (text.empty()) {
    return "-";
  }
  std::string hex;
  char digits[5];
  for (wchar_t unit : text) {
    std::snprintf(digits, sizeof(digits), "%02x%02x", unit & 0xff, (unit >> 8) & 0xff);
    hex += digits;
  }
  return hex;
}

void PrintRect(const char* kind, HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  std::printf("%s %ld %ld %ld %ld", kind, rect.left, rect.top, rect.right, rect.bottom);
}

struct WindowSearch {
  std::wstring window_class;
  std::vector<HWND> found;
};

BOOL CALLBACK ConsiderWindow(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  if (IsWindowVisible(window) && ClassOf(window) == search->window_class) {
    search->found.push_back(window);
  }
  return TRUE;
}

BOOL CALLBACK ConsiderTopLevel(HWND window, LPARAM param) {
  ConsiderWindow(window, param);
  EnumChildWindows(window, ConsiderWindow, param);
  return TRUE;
}

// Every visible window of `window_class`, top-level or child.
std::vector<HWND> FindWindows(const std::wstring& window_class) {
  WindowSearch search{window_class, {}};
  EnumWindows(ConsiderTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The first tool of a tooltip window in another process: the window it
// belongs to and its text.
struct Tool {
  HWND window = nullptr;
  std::wstring text;
};

bool ReadFirstTool(HWND tooltip, Tool& tool) {
  DWORD process_id = 0;
  GetWindowThreadProcessId(tooltip, &process_id);
  UniqueHandle process(
      OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process_id));
  if (process.get() == nullptr) {
    return false;
  }
  const size_t text_bytes = kTextCapacity * sizeof(wchar_t);
  RemoteBuffer remote(process.get(), sizeof(TOOLINFOW) + text_bytes);
  if (remote.get() == nullptr) {
    return false;
  }
  TOOLINFOW info{};
  info.cbSize = sizeof(info);
  info.lpszText = reinterpret_cast<wchar_t*>(remote.get() + sizeof(TOOLINFOW));
  std::vector<wchar_t> zeros(kTextCapacity, L'\0');
  DWORD_PTR result = 0;
  if (!WriteProcessMemory(process.get(), remote.get(), &info, sizeof(info), nullptr) ||
      !WriteProcessMemory(process.get(), info.lpszText, zeros.data(), text_bytes, nullptr) ||
      !SendMessageTimeoutW(tooltip, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(remote.get()),
                           SMTO_ABORTIFHUNG, kSendTimeoutMs, &result) ||
      result == 0) {
    return false;
  }
  std::vector<wchar_t> text(kTextCapacity, L'\0');
  if (!ReadProcessMemory(process.get(), remote.get(), &info, sizeof(info), nullptr) ||
      !ReadProcessMemory(process.get(), remote.get() + sizeof(TOOLINFOW), text.data(),
                         text_bytes - sizeof(wchar_t), nullptr)) {
    return false;
  }
  tool.window = info.hwnd;
  tool.text = text.data();
  return true;
}

bool IsBalloon(HWND tooltip) {
  return (GetWindowLongPtrW(tooltip, GWL_STYLE) & TTS_BALLOON) != 0;
}

// Every tooltip window, shown or not: an icon's tooltip is hidden until the
// pointer rests on the icon.
std::vector<HWND> TooltipWindows() {
  std::vector<HWND> found;
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        if (ClassOf(window) == TOOLTIPS_CLASSW) {
          reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

int ListIcons() {
  const std::vector<HWND> tooltips = TooltipWindows();
  for (HWND icon : FindWindows(L"__winex11_tray_icon")) {
    std::wstring tip;
    for (HWND tooltip : tooltips) {
      Tool tool;
      if (!IsBalloon(tooltip) && ReadFirstTool(tooltip, tool) && tool.window == icon) {
        tip = tool.text;
      }
    }
    PrintRect("icon", icon);
    std::printf(" %s\n", Hex(tip).c_str());
  }
  return 0;
}

int ListBalloons() {
  for (HWND tooltip : TooltipWindows()) {
    if (!IsWindowVisible(tooltip) || !IsBalloon(tooltip)) {
      continue;
    }
    Tool tool;
    (void)ReadFirstTool(tooltip, tool);
    PrintRect("balloon", tooltip);
    std::printf(" %s\n", Hex(tool.text).c_str());
  }
  return 0;
}

int ListMenus() {
  for (HWND menu : FindWindows(L"#32768")) {
    PrintRect("menu", menu);
    std::printf("\n");
  }
  return 0;
}

int DeleteIcon(const wchar_t* window_text) {
  wchar_t* end = nullptr;
  const unsigned long long value = std::wcstoull(window_text, &end, 0);
  if (end == window_text || *end != L'\0') {
    return kUsageError;
  }
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = reinterpret_cast<HWND>(static_cast<UINT_PTR>(value));
  data.uID = kIconId;
  std::printf("%d\n", Shell_NotifyIconW(NIM_DELETE, &data) ? 1 : 0);
  return 0;
}

int Broadcast(const wchar_t* name) {
  const UINT message = RegisterWindowMessageW(name);
  if (message == 0 || !PostMessageW(HWND_BROADCAST, message, 0, 0)) {
    return kFailed;
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    return kUsageError;
  }
  const std::wstring verb = argv[1];
  int code = kUsageError;
  if (argc == 2 && verb == L"icons") {
    code = ListIcons();
  } else if (argc == 2 && verb == L"balloons") {
    code = ListBalloons();
  } else if (argc == 2 && verb == L"menus") {
    code = ListMenus();
  } else if (argc == 3 && verb == L"delete") {
    code = DeleteIcon(argv[2]);
  } else if (argc == 3 && verb == L"broadcast") {
    code = Broadcast(argv[2]);
  }
  std::fflush(stdout);
  return code;
}
