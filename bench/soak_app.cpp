// The application side of the endurance run (./dev bench --soak). Once the
// first frame is painted it sends the host a long mix of calls on
// "app/desktop", each one after the reply to the one before: "setTray" with
// changing images, tooltips and menus, "notify", "show" and "hide", unknown
// methods, wrong arguments and malformed messages. Running inside the host's
// process, it counts the host's private memory and handles after the first
// tenth of the calls and after the last, writes them to the file named by
// TOVARIN_SOAK_REPORT, and calls "quit".
//
// TOVARIN_SOAK_CALLS sets the number of calls (100000).
#include <standin_app.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The standard message codec, as much of it as the calls need.
class Writer {
 public:
  Writer& Null() { return Byte(0); }
  Writer& Bool(bool value) { return Byte(value ? 1 : 2); }
  Writer& Int32(int32_t value) {
    Byte(3);
    for (int i = 0; i < 4; ++i) {
      Byte(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
    }
    return *this;
  }
  Writer& String(const std::string& text) {
    Byte(7);
    Size(text.size());
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
  }
  Writer& List(size_t count) {
    Byte(12);
    return Size(count);
  }
  Writer& Map(size_t count) {
    Byte(13);
    return Size(count);
  }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  Writer& Byte(uint8_t value) {
    bytes_.push_back(value);
    return *this;
  }
  Writer& Size(size_t size) {
    if (size < 254) {
      return Byte(static_cast<uint8_t>(size));
    }
    if (size <= 0xffff) {
      Byte(254);
      Byte(static_cast<uint8_t>(size));
      return Byte(static_cast<uint8_t>(size >> 8));
    }
    Byte(255);
    for (int i = 0; i < 4; ++i) {
      Byte(static_cast<uint8_t>(size >> (8 * i)));
    }
    return *this;
  }

  std::vector<uint8_t> bytes_;
};

std::wstring Environment(const wchar_t* name) {
  wchar_t value[MAX_PATH];
  const DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
  return length == 0 || length >= MAX_PATH ? std::wstring() : std::wstring(value, length);
}

std::string Utf8(const std::wstring& text) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), utf8.data(), length,
                      nullptr, nullptr);
  return utf8;
}

// The folder of this library (the bundle's data folder).
std::wstring OwnFolder() {
  HMODULE module = nullptr;
  GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&OwnFolder), &module);
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(module, path, MAX_PATH);
  std::wstring folder(path, length);
  return folder.substr(0, folder.find_last_of(L'\\') + 1);
}

// A 16 x 16, 32-bit icon file of one colour.
bool WriteIcon(const std::wstring& path, uint32_t bgra) {
  constexpr int kSide = 16;
  constexpr uint32_t kImageBytes = 40 + kSide * kSide * 4 + kSide * 4;
  std::vector<uint8_t> file;
  auto put16 = [&file](uint32_t v) {
    file.push_back(static_cast<uint8_t>(v));
    file.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto put32 = [&put16](uint32_t v) {
    put16(v & 0xffff);
    put16(v >> 16);
  };
  put16(0), put16(1), put16(1);  // icon directory: one image
  file.push_back(kSide), file.push_back(kSide), file.push_back(0), file.push_back(0);
  put16(1), put16(32), put32(kImageBytes), put32(6 + 16);
  put32(40), put32(kSide), put32(kSide * 2), put16(1), put16(32);  // BITMAPINFOHEADER
  put32(0), put32(kSide * kSide * 4), put32(0), put32(0), put32(0), put32(0);
  for (int i = 0; i < kSide * kSide; ++i) {
    put32(bgra);
  }
  for (int i = 0; i < kSide; ++i) {
    put32(0);  // mask rows: all opaque
  }
  HANDLE out = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (out == INVALID_HANDLE_VALUE) {
    return false;
  }
  DWORD written = 0;
  const BOOL ok = WriteFile(out, file.data(), static_cast<DWORD>(file.size()), &written, nullptr);
  CloseHandle(out);
  return ok && written == file.size();
}

// Committed private memory, from a walk over the address space (Wine leaves
// PrivateUsage at 0).
size_t PrivateBytes() {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  size_t total = 0;
  const char* address = static_cast<const char*>(system.lpMinimumApplicationAddress);
  const char* end = static_cast<const char*>(system.lpMaximumApplicationAddress);
  MEMORY_BASIC_INFORMATION info;
  while (address < end) {
    if (VirtualQuery(address, &info, sizeof(info)) != sizeof(info)) {
      address += 0x10000;
      continue;
    }
    if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) {
      total += info.RegionSize;
    }
    address = static_cast<const char*>(info.BaseAddress) + info.RegionSize;
  }
  return total;
}

// Handle tables are indexed by the low 16 bits of a handle, and both Wine
// and Windows accept a handle given without its upper bits, so a scan over
// the 16-bit values finds every live object of a kind. It costs a few
// seconds (IsWindow asks the server), so it runs only at the checkpoints.
struct Counts {
  size_t private_bytes = 0;
  DWORD kernel_reported = 0;
  int kernel = 0;
  int gdi = 0;
  int windows = 0;
  int menus = 0;
};

Counts Count() {
  Counts counts;
  counts.private_bytes = PrivateBytes();
  if (!GetProcessHandleCount(GetCurrentProcess(), &counts.kernel_reported)) {
    counts.kernel_reported = 0;
  }
  DWORD flags = 0;
  for (uintptr_t value = 4; value < 0x10000; value += 4) {
    counts.kernel += GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) ? 1 : 0;
  }
  for (uintptr_t value = 1; value < 0x10000; ++value) {
    counts.gdi += GetObjectType(reinterpret_cast<HGDIOBJ>(value)) != 0 ? 1 : 0;
  }
  const DWORD self = GetCurrentProcessId();
  for (uintptr_t value = 2; value < 0x10000; value += 2) {
    HWND window = reinterpret_cast<HWND>(value);
    DWORD owner = 0;
    if (IsWindow(window) && GetWindowThreadProcessId(window, &owner) != 0 && owner == self) {
      ++counts.windows;
    }
    counts.menus += IsMenu(reinterpret_cast<HMENU>(value)) ? 1 : 0;
  }
  return counts;
}

class Soak {
 public:
  Soak(const StandinHostApi* host, std::wstring report, uint32_t calls)
      : host_(host), report_(std::move(report)), calls_(calls) {
    const std::wstring folder = OwnFolder();
    icons_[0] = folder + L"soak-a.ico";
    icons_[1] = folder + L"soak-b.ico";
    // Taken under a dark taskbar; under a light one the plain file is.
    WriteIcon(icons_[0], 0xff2060c0);
    WriteIcon(icons_[1], 0xffc06020);
    WriteIcon(folder + L"soak-b-dark.ico", 0xff602010);
    missing_icon_ = folder + L"soak-missing.ico";
  }

  void Start() {
    if (started_) {
      return;
    }
    started_ = true;
    start_ = GetTickCount64();
    SendNext();
  }

  void Shutdown() { host_ = nullptr; }

 private:
  static void OnReply(const uint8_t*, size_t, void* user_data) {
    static_cast<Soak*>(user_data)->Replied();
  }

  void Replied() {
    if (host_ == nullptr) {
      return;
    }
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    kind_ticks_[answered_ % 10] += now.QuadPart - sent_at_;
    ++answered_;
    if (answered_ == calls_ / 10 || answered_ == calls_) {
      Checkpoint();
    }
    if (answered_ == calls_) {
      Send(Call("quit").Null().Take(), false);
      return;
    }
    SendNext();
  }

  void Checkpoint() {
    const uint64_t counted_at = GetTickCount64();
    const Counts counts = Count();
    char line[256];
    std::snprintf(line, sizeof(line),
                  "calls %u seconds %.1f private_bytes %zu kernel_handles_reported %lu "
                  "kernel_handles %d gdi_objects %d user_windows %d user_menus %d\n",
                  answered_, static_cast<double>(counted_at - start_) / 1000.0,
                  counts.private_bytes, counts.kernel_reported, counts.kernel, counts.gdi,
                  counts.windows, counts.menus);
    lines_ += line;
    // The scan's own time is not the host's.
    start_ += GetTickCount64() - counted_at;
    if (answered_ == calls_) {
      LARGE_INTEGER frequency;
      QueryPerformanceFrequency(&frequency);
      lines_ += "per_call_ms";
      for (const int64_t ticks : kind_ticks_) {
        std::snprintf(line, sizeof(line), " %.3f",
                      1e3 * static_cast<double>(ticks) / static_cast<double>(frequency.QuadPart) /
                          (answered_ / 10.0));
        lines_ += line;
      }
      lines_ += "\n";
      HANDLE out =
          CreateFileW(report_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
      if (out != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        WriteFile(out, lines_.data(), static_cast<DWORD>(lines_.size()), &written, nullptr);
        CloseHandle(out);
      }
    }
  }

  static Writer Call(const char* method) {
    Writer writer;
    writer.String(method);
    return writer;
  }

  std::vector<uint8_t> SetTray(uint32_t cycle) {
    Writer writer = Call("setTray");
    writer.Map(4);
    writer.String("icon").String(Utf8(cycle % 7 == 6 ? missing_icon_ : icons_[cycle % 2]));
    writer.String("tooltip").String("Tovarin: " + std::to_string(cycle));
    writer.String("rtl").Bool(cycle % 3 == 0);
    // Between 10 and 29 entries: a submenu of five, a separator and servers.
    const int servers = 8 + static_cast<int>(cycle % 20);
    writer.String("items").List(static_cast<size_t>(servers) + 2);
    writer.Map(2).String("label").String("Connect to");
    writer.String("children").List(5);
    for (int i = 0; i < 5; ++i) {
      writer.Map(2).String("id").Int32(1000 + i);
      writer.String("label").String("Region " + std::to_string(cycle % 100 + i));
    }
    writer.Map(1).String("separator").Bool(true);
    for (int i = 0; i < servers; ++i) {
      writer.Map(4).String("id").Int32(i + 1);
      writer.String("label").String("Server " + std::to_string(cycle) + "." + std::to_string(i));
      writer.String("enabled").Bool(i % 5 != 4);
      writer.String("checked").Bool(i == static_cast<int>(cycle % 8));
    }
    return writer.Take();
  }

  std::vector<uint8_t> Message(uint32_t call) {
    const uint32_t cycle = call / 10;
    switch (call % 10) {
      case 0:
        return SetTray(cycle);
      case 1: {
        Writer writer = Call("notify");
        writer.Map(2).String("title").String("Tovarin");
        writer.String("body").String("Connected to server " + std::to_string(cycle));
        return writer.Take();
      }
      case 2:
      case 8:
        return Call("show").Null().Take();
      case 3:
        // Hiding and showing again costs Wine tens of milliseconds (the X
        // window is unmapped and mapped): once in ten cycles keeps the run short.
        return Call(cycle % 10 == 0 ? "hide" : "show").Null().Take();
      case 4:
        return Call("noSuchMethod").Map(1).String("n").Int32(static_cast<int32_t>(cycle)).Take();
      case 5: {
        // A "setTray" call cut short, at a point that moves with the cycle.
        std::vector<uint8_t> bytes = SetTray(cycle);
        bytes.resize(3 + cycle % (bytes.size() - 3));
        return bytes;
      }
      case 6:
        return Call("setTray").List(1).String("not a map").Take();
      case 7: {
        Writer writer = Call("notify");
        writer.Map(2).String("title").Int32(7);
        writer.String("body").Bool(true);
        return writer.Take();
      }
      default: {
        // No image: the icon leaves the tray until the next image arrives.
        Writer writer = Call("setTray");
        writer.Map(1).String("tooltip").String("Tovarin");
        return writer.Take();
      }
    }
  }

  void SendNext() {
    const std::vector<uint8_t> message = Message(sent_++);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    sent_at_ = now.QuadPart;
    Send(message, true);
  }

  void Send(const std::vector<uint8_t>& message, bool await_reply) {
    host_->send(host_->engine, "app/desktop", message.data(), message.size(),
                await_reply ? &Soak::OnReply : nullptr, this);
  }

  const StandinHostApi* host_;
  std::wstring report_;
  uint32_t calls_;
  std::wstring icons_[2];
  std::wstring missing_icon_;
  bool started_ = false;
  uint64_t start_ = 0;
  uint32_t sent_ = 0;
  uint32_t answered_ = 0;
  std::string lines_;
  // Time from send to reply, summed by position in the cycle of ten.
  int64_t sent_at_ = 0;
  int64_t kind_ticks_[10] = {};
};

Soak* soak = nullptr;

void Paint(void* user_data, HDC dc, int width, int height) {
  RECT area{0, 0, width, height};
  FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
  static_cast<Soak*>(user_data)->Start();
}

void Shutdown(void* user_data) {
  static_cast<Soak*>(user_data)->Shutdown();
}

}  // namespace

extern "C" __declspec(dllexport) int StandinAppMain(const StandinHostApi* host,
                                                    int,
                                                    const char* const*,
                                                    StandinApp* app) {
  const std::wstring report = Environment(L"TOVARIN_SOAK_REPORT");
  if (host == nullptr || host->abi_version != STANDIN_APP_ABI_VERSION || report.empty()) {
    return 1;
  }
  const std::wstring calls_text = Environment(L"TOVARIN_SOAK_CALLS");
  const unsigned long calls =
      calls_text.empty() ? 100000 : std::wcstoul(calls_text.c_str(), nullptr, 10);
  if (calls < 10) {
    return 1;
  }
  // Lives as long as the process: a reply may still be on its way when the
  // engine shuts the application down.
  soak = new Soak(host, report, static_cast<uint32_t>(calls));
  app->user_data = soak;
  app->paint = Paint;
  app->shutdown = Shutdown;
  return 0;
}
