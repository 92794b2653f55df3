// Sends WM_COPYDATA messages from another process, as a second start or a
// hostile program would, to a message-only window found by class and name.
//
//   copydata.exe send <class> <name> <file>
//       for each line "TAG HEX" of the file (TAG in hex; HEX the payload's
//       bytes, "-" for none) sends one WM_COPYDATA with SendMessageTimeoutW
//       (5 s) and prints one line: the answer in decimal, or "failed ERROR"
//
// Exit codes: 0 done, 1 no such window, 2 bad usage or an unreadable file.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kNoWindow = 1;
constexpr int kUsage = 2;
constexpr UINT kSendTimeoutMs = 5000;

class UniqueFile {
 public:
  explicit UniqueFile(HANDLE handle) : handle_(handle) {}
  UniqueFile(const UniqueFile&) = delete;
  UniqueFile& operator=(const UniqueFile&) = delete;
  ~UniqueFile() {
    if (handle_ != INVALID_HANDLE_VALUE) {
      CloseHandle(handle_);
    }
  }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

bool ReadWholeFile(const wchar_t* path, std::string* text) {
  UniqueFile file(
      CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    return false;
  }
  char buffer[65536];
  DWORD read = 0;
  while (ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) {
    text->append(buffer, read);
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

bool ParseLine(const std::string& line, uint64_t* tag, std::vector<uint8_t>* bytes) {
  const size_t space = line.find(' ');
  if (space == std::string::npos || space == 0) {
    return false;
  }
  *tag = 0;
  for (size_t i = 0; i < space; ++i) {
    const int digit = HexDigit(line[i]);
    if (digit < 0 || i >= 16) {
      return false;
    }
    *tag = *tag << 4 | static_cast<uint64_t>(digit);
  }
  const std::string hex = line.substr(space + 1);
  bytes->clear();
  if (hex == "-") {
    return true;
  }
  if (hex.size() % 2 != 0) {
    return false;
  }
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]);
    const int low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) {
      return false;
    }
    bytes->push_back(static_cast<uint8_t>(high * 16 + low));
  }
  return true;
}

int Send(const wchar_t* window_class, const wchar_t* name, const wchar_t* path) {
  HWND window = FindWindowExW(HWND_MESSAGE, nullptr, window_class, name);
  if (window == nullptr) {
    return kNoWindow;
  }
  std::string text;
  if (!ReadWholeFile(path, &text)) {
    return kUsage;
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) {
      continue;
    }
    uint64_t tag = 0;
    std::vector<uint8_t> bytes;
    if (!ParseLine(line, &tag, &bytes)) {
      return kUsage;
    }
    COPYDATASTRUCT copy{};
    copy.dwData = static_cast<ULONG_PTR>(tag);
    copy.cbData = static_cast<DWORD>(bytes.size());
    copy.lpData = bytes.empty() ? nullptr : bytes.data();
    DWORD_PTR answer = 0;
    if (SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy),
                            SMTO_ABORTIFHUNG, kSendTimeoutMs, &answer) == 0) {
      std::printf("failed %lu\n", GetLastError());
    } else {
      std::printf("%llu\n", static_cast<unsigned long long>(answer));
    }
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 5 && std::wstring(argv[1]) == L"send") {
    return Send(argv[2], argv[3], argv[4]);
  }
  std::fprintf(stderr, "usage: copydata.exe send <class> <name> <file of \"TAG HEX\" lines>\n");
  return kUsage;
}
