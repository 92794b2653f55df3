// The handle owners: what counts as empty, and a COM apartment that is
// uninitialised exactly as often as it was initialised.
#include <windows.h>

#include <gtest/gtest.h>
#include <objbase.h>

#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "common/unique_handle.h"

namespace {

// Whether the kernel still knows `handle`.
bool IsOpen(HANDLE handle) {
  DWORD flags = 0;
  return ::GetHandleInformation(handle, &flags) != FALSE;
}

std::wstring TempFilePath() {
  wchar_t folder[MAX_PATH] = {};
  EXPECT_GT(::GetTempPathW(MAX_PATH, folder), 0u);
  return std::wstring(folder) + L"tovarin-unique-file-" + std::to_wstring(::GetCurrentProcessId());
}

TEST(UniqueHandleTest, FileOwnerTakesInvalidHandleValueAsEmpty) {
  UniqueFile none;
  EXPECT_FALSE(none);
  EXPECT_EQ(none.get(), INVALID_HANDLE_VALUE);

  const std::wstring path = TempFilePath();
  UniqueFile missing(::CreateFileW((path + L"\\missing\\x").c_str(), GENERIC_READ, 0, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  EXPECT_FALSE(missing);

  UniqueFile file(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  ASSERT_TRUE(file);
  const HANDLE raw = file.get();
  UniqueFile moved(std::move(file));
  EXPECT_FALSE(file);
  EXPECT_EQ(moved.get(), raw);
  EXPECT_TRUE(IsOpen(raw));
  moved.reset();
  EXPECT_FALSE(IsOpen(raw));
  EXPECT_EQ(::GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES) << "closed, so deleted";
}

// The state COM is in on this thread, told by what a multithreaded
// initialisation answers (and undone at once).
enum class ComState { kNone, kMultithreaded, kSingleThreaded };

ComState ProbeComState() {
  const HRESULT result = ::CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (result == RPC_E_CHANGED_MODE) {
    return ComState::kSingleThreaded;
  }
  if (SUCCEEDED(result)) {
    ::CoUninitialize();
  }
  return result == S_OK ? ComState::kNone : ComState::kMultithreaded;
}

// Runs `body` on a thread of its own, whose COM state starts clean.
template <typename Body>
void OnFreshThread(Body body) {
  std::thread thread(body);
  thread.join();
}

enum class Ending { kScope, kUninitializeTwice, kAbandon };

struct ApartmentCase {
  const char* name;
  std::optional<COINIT> before;  // how the thread had initialised COM already, if at all
  Ending ending;
  bool initialized;  // what the apartment reports
  ComState after;    // the thread once the apartment is gone
};

TEST(UniqueHandleTest, ComApartmentUninitialisesExactlyWhatItInitialised) {
  const ApartmentCase cases[] = {
      {"fresh thread", std::nullopt, Ending::kScope, true, ComState::kNone},
      {"uninitialised early, twice", std::nullopt, Ending::kUninitializeTwice, true,
       ComState::kNone},
      // RPC_E_CHANGED_MODE: a failure, which must not be balanced.
      {"thread in the multithreaded apartment", COINIT_MULTITHREADED, Ending::kScope, false,
       ComState::kMultithreaded},
      // S_FALSE: already initialised, yet counted, so it is balanced once.
      {"thread already single-threaded", COINIT_APARTMENTTHREADED, Ending::kUninitializeTwice, true,
       ComState::kSingleThreaded},
      {"abandoned", std::nullopt, Ending::kAbandon, true, ComState::kSingleThreaded},
  };
  for (const ApartmentCase& c : cases) {
    SCOPED_TRACE(c.name);
    OnFreshThread([&c] {
      if (c.before) {
        ASSERT_EQ(::CoInitializeEx(nullptr, *c.before), S_OK);
      }
      {
        ScopedComApartment apartment;
        EXPECT_EQ(apartment.initialized(), c.initialized);
        EXPECT_EQ(ProbeComState(), c.before == COINIT_MULTITHREADED ? ComState::kMultithreaded
                                                                    : ComState::kSingleThreaded);
        if (c.ending == Ending::kUninitializeTwice) {
          apartment.Uninitialize();
          apartment.Uninitialize();
          EXPECT_FALSE(apartment.initialized());
        } else if (c.ending == Ending::kAbandon) {
          apartment.Abandon();
        }
      }
      EXPECT_EQ(ProbeComState(), c.after);
      if (c.after != ComState::kNone) {
        ::CoUninitialize();
        EXPECT_EQ(ProbeComState(), ComState::kNone);
      }
    });
  }
}

}  // namespace
