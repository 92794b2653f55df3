// The top-level window base on real windows.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "message_pump.h"
#include "runner/win32_window.h"

namespace {

using test_support::PumpPending;

// The class name that the base registers; the tests look it up by name to see how long the
// registration lasts.
constexpr wchar_t kClassName[] = L"FLUTTER_RUNNER_WIN32_WINDOW";

// GetClassInfoW succeeds only while a class of this name is registered for this module.
bool ClassRegistered() {
  WNDCLASSW info{};
  return ::GetClassInfoW(::GetModuleHandleW(nullptr), kClassName, &info) != 0;
}

// Counts the hooks and lets a test decide whether creation succeeds.
class RecordingWindow : public Win32Window {
 public:
  // Returned by OnCreated, so a test can make Create fail.
  bool created_result = true;
  int created = 0;
  int destroying = 0;

 protected:
  bool OnCreated() override {
    ++created;
    return created_result;
  }
  void OnDestroying() override { ++destroying; }
};

// A popup STATIC with no parent, for SetContent to take in as the window's content.
HWND MakeContent() {
  return ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           ::GetModuleHandleW(nullptr), nullptr);
}

HWND MakeChild(HWND parent) {
  return ::CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent, nullptr,
                           ::GetModuleHandleW(nullptr), nullptr);
}

TEST(Win32WindowTest, CreatesAHiddenWindowOfTheClassAtTheScaledPlace) {
  RecordingWindow window;
  // Origin and size are given at 96 DPI; the checks below scale them with MulDiv, so at 144 DPI
  // 100 becomes 150 and 400 becomes 600.
  ASSERT_TRUE(window.Create(L"Tovarin", {100, 50}, {400, 300}));
  HWND handle = window.Handle();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(window.created, 1);
  // Create leaves the window hidden; only Show makes it visible.
  EXPECT_FALSE(::IsWindowVisible(handle));

  wchar_t class_name[64] = {};
  ::GetClassNameW(handle, class_name, 64);
  EXPECT_STREQ(class_name, kClassName);
  wchar_t title[64] = {};
  ::GetWindowTextW(handle, title, 64);
  EXPECT_STREQ(title, L"Tovarin");
  EXPECT_EQ(static_cast<DWORD>(::GetWindowLongPtrW(handle, GWL_STYLE)) & WS_OVERLAPPEDWINDOW,
            static_cast<DWORD>(WS_OVERLAPPEDWINDOW));

  const UINT dpi = ::GetDpiForWindow(handle);
  RECT rect;
  ::GetWindowRect(handle, &rect);
  EXPECT_EQ(rect.left, MulDiv(100, dpi, 96));
  EXPECT_EQ(rect.top, MulDiv(50, dpi, 96));
  EXPECT_EQ(rect.right - rect.left, MulDiv(400, dpi, 96));
  EXPECT_EQ(rect.bottom - rect.top, MulDiv(300, dpi, 96));

  window.Show();
  EXPECT_TRUE(::IsWindowVisible(handle));
}

TEST(Win32WindowTest, FailedOnCreatedFailsCreateAndLeavesTheWindowHidden) {
  RecordingWindow window;
  window.created_result = false;
  EXPECT_FALSE(window.Create(L"Tovarin", {0, 0}, {200, 200}));
  // The handle is still set after OnCreated fails, so a failed hook leaves a hidden window rather
  // than none.
  ASSERT_NE(window.Handle(), nullptr);
  EXPECT_FALSE(::IsWindowVisible(window.Handle()));
}

TEST(Win32WindowTest, ContentFillsTheClientAreaAndFollowsResizes) {
  RecordingWindow window;
  ASSERT_TRUE(window.Create(L"Tovarin", {0, 0}, {400, 300}));
  HWND content = MakeContent();
  window.SetContent(content);
  // The content was made with no parent, so this shows that SetContent gives it the window as its
  // parent.
  EXPECT_EQ(::GetAncestor(content, GA_PARENT), window.Handle());

  auto expect_content_fills_client = [&] {
    RECT client = window.ClientArea();
    RECT child;
    ::GetClientRect(content, &child);
    // Client rectangles start at 0,0, so comparing right and bottom is enough.
    EXPECT_EQ(child.right, client.right);
    EXPECT_EQ(child.bottom, client.bottom);
  };
  expect_content_fills_client();
  ::SetWindowPos(window.Handle(), nullptr, 0, 0, 600, 500, SWP_NOZORDER | SWP_NOACTIVATE);
  expect_content_fills_client();
}

TEST(Win32WindowTest, ContentTakesTheFocusWhenTheWindowIsActivatedNotWhileHidden) {
  RecordingWindow window;
  ASSERT_TRUE(window.Create(L"Tovarin", {0, 0}, {400, 300}));
  // As the engine hands over its view: a child of a hidden window of its own.
  HWND parking = MakeContent();
  HWND content = MakeChild(parking);
  window.SetContent(content);
  // Giving content to a hidden window neither activates the window nor moves the focus.
  EXPECT_NE(::GetActiveWindow(), window.Handle());
  EXPECT_NE(::GetFocus(), content);

  window.Show();
  // Activation messages are handled before the focus is checked.
  PumpPending();
  EXPECT_EQ(::GetActiveWindow(), window.Handle());
  EXPECT_EQ(::GetFocus(), content);

  // Given to a window that is active already, the content takes the focus at once.
  HWND other = MakeChild(parking);
  window.SetContent(other);
  // The window is active by now, so the focus moves without pumping messages.
  EXPECT_EQ(::GetFocus(), other);
  ::DestroyWindow(parking);
}

TEST(Win32WindowTest, DpiChangeMovesToTheSuggestedRectangle) {
  RecordingWindow window;
  ASSERT_TRUE(window.Create(L"Tovarin", {0, 0}, {400, 300}));
  RECT suggested{30, 40, 30 + 600, 40 + 450};
  // The 144 in both halves of wparam is the new DPI; the window is expected to return 0 and take
  // exactly the rectangle in lparam.
  EXPECT_EQ(::SendMessageW(window.Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                           reinterpret_cast<LPARAM>(&suggested)),
            0);
  RECT rect;
  ::GetWindowRect(window.Handle(), &rect);
  EXPECT_EQ(rect.left, 30);
  EXPECT_EQ(rect.top, 40);
  EXPECT_EQ(rect.right, 630);
  EXPECT_EQ(rect.bottom, 490);
}

TEST(Win32WindowTest, SecondCreateDestroysTheFirstWindow) {
  RecordingWindow window;
  ASSERT_TRUE(window.Create(L"Tovarin", {0, 0}, {200, 200}));
  HWND first = window.Handle();
  const int destroying_before = window.destroying;
  ASSERT_TRUE(window.Create(L"Tovarin", {0, 0}, {200, 200}));
  EXPECT_FALSE(::IsWindow(first));
  EXPECT_NE(window.Handle(), first);
  // Replacing the window runs OnDestroying once more, for the first window.
  EXPECT_EQ(window.destroying, destroying_before + 1);
}

TEST(Win32WindowTest, ClassLivesAsLongAsAnyWindowObject) {
  auto a = std::make_unique<RecordingWindow>();
  auto b = std::make_unique<RecordingWindow>();
  ASSERT_TRUE(a->Create(L"a", {0, 0}, {100, 100}));
  ASSERT_TRUE(b->Create(L"b", {0, 0}, {100, 100}));
  EXPECT_TRUE(ClassRegistered());
  a.reset();
  // Destroying one object leaves the class registered while another object lives.
  EXPECT_TRUE(ClassRegistered());
  // Destroying the last window keeps the class while its object lives.
  b->Destroy();
  EXPECT_EQ(b->Handle(), nullptr);
  EXPECT_TRUE(ClassRegistered());
  b.reset();
  // The class goes when the last object goes, and the next Create registers it again.
  EXPECT_FALSE(ClassRegistered());

  RecordingWindow again;
  EXPECT_TRUE(again.Create(L"again", {0, 0}, {100, 100}));
  EXPECT_TRUE(ClassRegistered());
}

TEST(Win32WindowTest, DestructionPostsQuitOnlyWhenAsked) {
  for (const bool quit : {false, true}) {
    RecordingWindow window;
    ASSERT_TRUE(window.Create(L"Tovarin", {0, 0}, {100, 100}));
    window.SetQuitWhenDestroyed(quit);
    ::DestroyWindow(window.Handle());
    EXPECT_EQ(window.Handle(), nullptr);
    MSG message;
    // WM_QUIT is removed here, so it cannot end a later message loop in this process.
    const bool got_quit = ::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0;
    EXPECT_EQ(got_quit, quit);
    // Messages left over from this window are handled before the next iteration.
    PumpPending();
  }
}

// What a window object saw, kept outside it so that it survives the object.
struct WindowLog {
  struct Entry {
    HWND window;
    UINT message;
  };
  std::vector<Entry> messages;
  std::vector<HWND> destroying;

  // Counts OnDestroying calls for one window; each way of tearing down is expected to give exactly
  // 1.
  size_t DestroyingCount(HWND window) const {
    return static_cast<size_t>(std::count(destroying.begin(), destroying.end(), window));
  }
  // Messages that reached the object for `window` after its WM_DESTROY.
  size_t MessagesAfterDestroy(HWND window) const {
    size_t after = 0;
    bool destroyed = false;
    for (const Entry& entry : messages) {
      if (entry.window != window) {
        continue;
      }
      // `after` is counted before `destroyed` is set, so WM_DESTROY itself is not counted:
      // WM_DESTROY then WM_NCDESTROY gives 1.
      after += destroyed ? 1 : 0;
      destroyed = destroyed || entry.message == WM_DESTROY;
    }
    return after;
  }
};

// Destroys its window in its destructor, as the host's main window does.
class LoggingWindow : public Win32Window {
 public:
  explicit LoggingWindow(WindowLog* log) : log_(log) {}
  // Destroy here means the log sees OnDestroying before the object is gone.
  ~LoggingWindow() override { Destroy(); }

 protected:
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override {
    log_->messages.push_back({window, message});
    // Each message is logged and then passed to the base, so the base's handling still runs.
    return Win32Window::HandleMessage(window, message, wparam, lparam);
  }
  void OnDestroying() override {
    log_->destroying.push_back(Handle());
    Win32Window::OnDestroying();
  }

 private:
  WindowLog* log_;
};

struct TeardownCase {
  const char* name;
  std::function<void(std::unique_ptr<LoggingWindow>&)> tear_down;
};

TEST(Win32WindowTest, EveryWayOfDestroyingRunsTheTeardownOnce) {
  const TeardownCase cases[] = {
      {"DestroyWindow", [](auto& window) { ::DestroyWindow(window->Handle()); }},
      {"closed with the default handling",
       [](auto& window) { ::SendMessageW(window->Handle(), WM_CLOSE, 0, 0); }},
      {"Destroy, twice",
       [](auto& window) {
         window->Destroy();
         window->Destroy();
       }},
      {"created again",
       [](auto& window) {
         // Create on a live object replaces its window, so this case leaves a second window that
         // window.reset() below must destroy.
         window->Create(L"again", {0, 0}, {100, 100});
       }},
      {"the object's destructor", [](auto& window) { window.reset(); }},
  };
  for (const TeardownCase& c : cases) {
    SCOPED_TRACE(c.name);
    WindowLog log;
    auto window = std::make_unique<LoggingWindow>(&log);
    ASSERT_TRUE(window->Create(L"Tovarin", {0, 0}, {100, 100}));
    HWND first = window->Handle();

    c.tear_down(window);

    EXPECT_FALSE(::IsWindow(first));
    EXPECT_EQ(log.DestroyingCount(first), 1u);
    // The destructor case has already reset the pointer, so there is then no second window.
    HWND second = window ? window->Handle() : nullptr;
    EXPECT_NE(second, first);
    // Resetting tears down any second window, and the first window's count must still be 1.
    window.reset();
    EXPECT_EQ(log.DestroyingCount(first), 1u);
    EXPECT_EQ(log.MessagesAfterDestroy(first), 0u);
    if (second != nullptr) {
      EXPECT_FALSE(::IsWindow(second));
      EXPECT_EQ(log.DestroyingCount(second), 1u);
      EXPECT_EQ(log.MessagesAfterDestroy(second), 0u);
    }
    // One OnDestroying per window in total, and no extra call for the first window.
    EXPECT_EQ(log.destroying.size(), second != nullptr ? 2u : 1u);
    PumpPending();
  }
}

// A message handed to the window procedure after WM_NCDESTROY (as a
// subclass or a late dispatch may do) must not reach the object.
WNDPROC original_procedure = nullptr;
// Starts at -1, so a run that never reaches WM_NCDESTROY cannot pass the check for 0.
LONG_PTR user_data_after_final_message = -1;
constexpr UINT kLateMessage = WM_APP + 7;

LRESULT CALLBACK ForwardAfterFinalMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The original procedure handles WM_NCDESTROY first; user data is read only after that.
  const LRESULT result = ::CallWindowProcW(original_procedure, window, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    // The test expects 0 here, and then sends one more message through the original procedure.
    user_data_after_final_message = ::GetWindowLongPtrW(window, GWLP_USERDATA);
    (void)::CallWindowProcW(original_procedure, window, kLateMessage, 0, 0);
  }
  return result;
}

TEST(Win32WindowTest, NothingReachesTheObjectAfterTheFinalMessage) {
  WindowLog log;
  LoggingWindow window(&log);
  ASSERT_TRUE(window.Create(L"Tovarin", {0, 0}, {100, 100}));
  HWND handle = window.Handle();
  // Replacing the procedure returns the old one, which ForwardAfterFinalMessage calls for every
  // message.
  original_procedure = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
      handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ForwardAfterFinalMessage)));
  ASSERT_NE(original_procedure, nullptr);

  ::DestroyWindow(handle);

  EXPECT_EQ(window.Handle(), nullptr);
  EXPECT_EQ(user_data_after_final_message, 0);
  for (const WindowLog::Entry& entry : log.messages) {
    EXPECT_NE(entry.message, kLateMessage);
  }
  EXPECT_EQ(log.DestroyingCount(handle), 1u);
}

}  // namespace

// The test runner repeats the DPI-dependent suites at a scaled DPI; this makes
// sure that run really sees it, so its passes mean something.
TEST(Win32WindowTest, ProcessRunsAtTheDpiTheRunnerSet) {
  char expected[16] = {};
  // Returns 0 when the variable is missing, and the test is then skipped, not failed.
  if (::GetEnvironmentVariableA("TOVARIN_EXPECTED_DPI", expected, sizeof(expected)) == 0) {
    GTEST_SKIP() << "no DPI set by the runner";
  }
  // The system DPI of this process must equal the number that the runner set.
  EXPECT_EQ(::GetDpiForSystem(), static_cast<UINT>(std::stoul(expected)));
}
