// Both ends of the hand-over on real windows of this process, and the rule
// for link starts.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "common/activation.h"
#include "common/hand_over.h"
#include "common/unique_handle.h"
#include "runner/command_line.h"
#include "runner/hand_over_window.h"
#include "runner/instance.h"

namespace {

// Ids no other test uses, so that their windows never answer these.
constexpr uint64_t kInstanceId = 0x1234567;
// Differs from kInstanceId by one, so a lookup that matched on anything looser than the exact id
// would find the wrong window.
constexpr uint64_t kOtherInstanceId = 0x1234568;

// Holds an argument with a space inside it, a non-ASCII character given as UTF-8 bytes, an empty
// argument and a data directory option, so a round trip through the encoding has to keep each of
// these intact.
const HandOver kFirst{{"a b", "\xc3\xa9", "", "--data-dir=x"}, "C:\\work"};
// No arguments at all and a drive root as the working directory, so an empty argument list must
// survive the encoding too.
const HandOver kSecond{{}, "D:\\"};
const HandOver kThird{{"--link", "tovarin:import"}, "C:\\"};

// Looks only among message-only windows (the HWND_MESSAGE parent), matching the class and the name
// made from the instance id; it returns null when no window matches.
HWND Find(uint64_t instance_id) {
  return ::FindWindowExW(HWND_MESSAGE, nullptr, kHandOverWindowClass,
                         HandOverWindowName(instance_id).c_str());
}

// Lets a test send any tag and any bytes, including mistagged or malformed payloads that Send
// cannot produce. SendMessageW is synchronous, so its result is the window procedure's answer, and
// the bytes only need to live for the length of the call.
LRESULT SendCopyData(HWND window, uint64_t tag, const std::vector<uint8_t>& bytes) {
  COPYDATASTRUCT copy{};
  copy.dwData = static_cast<ULONG_PTR>(tag);
  copy.cbData = static_cast<DWORD>(bytes.size());
  // An empty payload is sent with a null data pointer, as the window would receive it from another
  // process.
  copy.lpData = bytes.empty() ? nullptr : const_cast<uint8_t*>(bytes.data());
  return ::SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&copy));
}

LRESULT Send(HWND window, const HandOver& hand_over) {
  return SendCopyData(window, kHandOverTag, *EncodeHandOver(hand_over));
}

TEST(RunnerHandOverTest, IsAMessageOnlyWindowFoundByItsInstanceIdUntilClosed) {
  HandOverWindow window(kInstanceId);
  ASSERT_NE(window.Handle(), nullptr);

  // The window's name and class are enough to find it from another process that knows only the id.
  EXPECT_EQ(Find(kInstanceId), window.Handle());
  EXPECT_EQ(Find(kOtherInstanceId), nullptr);
  // Not a top-level window, so broadcasts never reach it. (Wine's FindWindowW
  // finds message-only windows too, so ask for the parent.)
  EXPECT_NE(::GetAncestor(window.Handle(), GA_PARENT), ::GetDesktopWindow());

  // Closing removes the window, so a later start no longer finds it.
  window.Close();
  EXPECT_EQ(Find(kInstanceId), nullptr);
}

TEST(RunnerHandOverTest, HoldsHandOversUntilAReceiverIsSetThenDeliversInOrder) {
  HandOverWindow window(kInstanceId);
  std::vector<HandOver> received;

  // Accepted before any receiver exists, so the window holds it instead of dropping it.
  EXPECT_EQ(Send(window.Handle(), kFirst), TRUE);
  EXPECT_EQ(SendCopyData(window.Handle(), kHandOverTag + 1, *EncodeHandOver(kFirst)), FALSE);
  // Three bytes that are not a valid encoding are refused and not held.
  EXPECT_EQ(SendCopyData(window.Handle(), kHandOverTag, {1, 0, 0}), FALSE);
  EXPECT_EQ(SendCopyData(window.Handle(), kHandOverTag, {}), FALSE);
  // A WM_COPYDATA with no COPYDATASTRUCT at all is refused rather than read.
  EXPECT_EQ(::SendMessageW(window.Handle(), WM_COPYDATA, 0, 0), FALSE);
  EXPECT_EQ(Send(window.Handle(), kSecond), TRUE);
  EXPECT_TRUE(received.empty());

  // Setting the receiver hands over everything held, in arrival order, before SetReceiver returns;
  // only the two accepted sends show up.
  window.SetReceiver([&received](const HandOver& hand_over) { received.push_back(hand_over); });
  EXPECT_EQ(received, (std::vector<HandOver>{kFirst, kSecond}));

  // With a receiver in place, delivery happens inside the SendMessageW call itself.
  EXPECT_EQ(Send(window.Handle(), kThird), TRUE);
  EXPECT_EQ(received, (std::vector<HandOver>{kFirst, kSecond, kThird}));
}

TEST(RunnerHandOverTest, HoldsOnlyALimitedNumberAndNothingAfterClose) {
  HandOverWindow window(kInstanceId);
  for (size_t i = 0; i < HandOverWindow::kMaxPending; ++i) {
    ASSERT_EQ(Send(window.Handle(), kFirst), TRUE) << i;
  }
  EXPECT_EQ(Send(window.Handle(), kSecond), FALSE);

  size_t delivered = 0;
  window.SetReceiver([&delivered](const HandOver& hand_over) {
    EXPECT_EQ(hand_over, kFirst);
    ++delivered;
  });
  EXPECT_EQ(delivered, HandOverWindow::kMaxPending);
  // With a receiver nothing is held, so there is no limit any more.
  for (size_t i = 0; i <= HandOverWindow::kMaxPending; ++i) {
    ASSERT_EQ(Send(window.Handle(), kFirst), TRUE) << i;
  }

  // A second window under another id, so that both windows can exist at the same time.
  HandOverWindow closed(kOtherInstanceId);
  ASSERT_EQ(Send(closed.Handle(), kFirst), TRUE);
  // Closing drops what was held, so setting a receiver afterwards delivers nothing.
  closed.Close();
  bool called = false;
  closed.SetReceiver([&called](const HandOver&) { called = true; });
  EXPECT_FALSE(called);
}

TEST(RunnerHandOverTest, WhilePausedHoldsAsBeforeAReceiverAndResumingDeliversInOrder) {
  HandOverWindow window(kInstanceId);
  std::vector<HandOver> received;
  window.SetReceiver([&received](const HandOver& hand_over) { received.push_back(hand_over); });

  // A pause holds hand-overs even though a receiver is set.
  window.Pause();
  EXPECT_EQ(Send(window.Handle(), kFirst), TRUE);
  EXPECT_EQ(Send(window.Handle(), kSecond), TRUE);
  EXPECT_TRUE(received.empty());
  // Resume delivers what was held, in order, during the call.
  window.Resume();
  EXPECT_EQ(received, (std::vector<HandOver>{kFirst, kSecond}));
  EXPECT_EQ(Send(window.Handle(), kThird), TRUE);
  EXPECT_EQ(received, (std::vector<HandOver>{kFirst, kSecond, kThird}));

  // Paused, it keeps no more than it would before a receiver.
  received.clear();
  window.Pause();
  for (size_t i = 0; i < HandOverWindow::kMaxPending; ++i) {
    ASSERT_EQ(Send(window.Handle(), kFirst), TRUE) << i;
  }
  // While paused, the same kMaxPending limit applies as before a receiver, and the extra hand-over
  // is refused.
  EXPECT_EQ(Send(window.Handle(), kSecond), FALSE);
  window.Resume();
  // Exactly the kMaxPending held copies arrive; the refused one is not among them.
  EXPECT_EQ(received.size(), HandOverWindow::kMaxPending);

  // A receiver set while paused waits for the end of the pause.
  HandOverWindow early(kOtherInstanceId);
  std::vector<HandOver> early_received;
  early.Pause();
  ASSERT_EQ(Send(early.Handle(), kFirst), TRUE);
  early.SetReceiver(
      [&early_received](const HandOver& hand_over) { early_received.push_back(hand_over); });
  EXPECT_TRUE(early_received.empty());
  early.Resume();
  EXPECT_EQ(early_received, (std::vector<HandOver>{kFirst}));
}

// A hidden top-level window that records the activation broadcasts it gets.
class ActivationCatcher {
 public:
  // The window class is registered once, by the first catcher, through a static local; later
  // catchers reuse that atom.
  ActivationCatcher() : message_(RegisterActivationMessage()) {
    static const ATOM atom = [] {
      WNDCLASSEXW description{};
      description.cbSize = sizeof(description);
      description.lpfnWndProc = &ActivationCatcher::Procedure;
      description.hInstance = ::GetModuleHandleW(nullptr);
      description.lpszClassName = L"TovarinActivationCatcher";
      return ::RegisterClassExW(&description);
    }();
    EXPECT_NE(atom, 0);
    // The window is top-level and created without WS_VISIBLE, so it stays hidden but still gets
    // broadcasts, unlike a message-only window. Passing `this` lets Procedure find the catcher
    // from WM_NCCREATE on.
    window_.reset(::CreateWindowExW(0, L"TovarinActivationCatcher", L"", WS_OVERLAPPED, 0, 0, 10,
                                    10, nullptr, nullptr, ::GetModuleHandleW(nullptr), this));
    EXPECT_TRUE(window_);
  }

  // Every activation for `instance_id` that reached the window so far.
  int Count(uint64_t instance_id) {
    MSG message;
    // Dispatches whatever is waiting in this window's queue first, so those messages are recorded
    // before the count is taken.
    while (::PeekMessageW(&message, window_.get(), 0, 0, PM_REMOVE)) {
      ::DispatchMessageW(&message);
    }
    int count = 0;
    // seen_ keeps matches for every id; IsActivationFor picks out the ones for `instance_id`, and
    // the count grows over the catcher's whole lifetime.
    for (const WPARAM wparam : seen_) {
      count += IsActivationFor(wparam, instance_id) ? 1 : 0;
    }
    return count;
  }

 private:
  // Messages that arrive before WM_NCCREATE find no catcher pointer and go to DefWindowProcW.
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
      ::SetWindowLongPtrW(
          window, GWLP_USERDATA,
          reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
    }
    auto* self = reinterpret_cast<ActivationCatcher*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    // Only the registered activation message is recorded and answered with 0; everything else gets
    // the default handling.
    if (self != nullptr && IsRegisteredMessage(message, self->message_)) {
      self->seen_.push_back(wparam);
      return 0;
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
  }

  UINT message_;
  std::vector<WPARAM> seen_;
  UniqueHwnd window_;
};

TEST(RunnerHandOverTest, DeliversToTheHandOverWindowWithoutABroadcast) {
  ActivationCatcher catcher;
  HandOverWindow window(kInstanceId);
  std::vector<HandOver> received;
  window.SetReceiver([&received](const HandOver& hand_over) { received.push_back(hand_over); });

  // The window already exists, so a hand-off that does not wait for it still finds it.
  EXPECT_EQ(HandOffToRunningInstance(kInstanceId, kFirst, 0), HandOff::kHandedOver);

  // The receiver has run before HandOffToRunningInstance returns.
  EXPECT_EQ(received, std::vector<HandOver>{kFirst});
  EXPECT_EQ(catcher.Count(kInstanceId), 0);
}

TEST(RunnerHandOverTest, BroadcastsWhenNoWindowAppearsOrTheHandOverIsRefused) {
  ActivationCatcher catcher;
  // The instance runs (an older build, or one still starting): it holds its
  // mutex.
  const InstanceClaim running = ClaimInstance(kInstanceId);
  ASSERT_TRUE(running.is_running_instance);
  {
    SCOPED_TRACE("no window");
    EXPECT_EQ(HandOffToRunningInstance(kInstanceId, kFirst, 0), HandOff::kBroadcast);
    EXPECT_EQ(catcher.Count(kInstanceId), 1);
  }
  {
    SCOPED_TRACE("refused: nothing more can be held");
    HandOverWindow window(kInstanceId);
    // Fills the window up to kMaxPending so that the next hand-over is refused.
    for (size_t i = 0; i < HandOverWindow::kMaxPending; ++i) {
      ASSERT_EQ(Send(window.Handle(), kSecond), TRUE);
    }
    EXPECT_EQ(HandOffToRunningInstance(kInstanceId, kFirst, 0), HandOff::kBroadcast);
    // The counts add up (1, 2, 3), because the catcher keeps every activation it has seen.
    EXPECT_EQ(catcher.Count(kInstanceId), 2);
  }
  {
    SCOPED_TRACE("a hand-over that cannot be encoded");
    HandOverWindow window(kInstanceId);
    bool called = false;
    window.SetReceiver([&called](const HandOver&) { called = true; });
    // This hand-over cannot be encoded, so it is never sent and the receiver is not called; the
    // start broadcasts instead.
    EXPECT_EQ(HandOffToRunningInstance(kInstanceId, HandOver{{"\xff"}, ""}, 0),
              HandOff::kBroadcast);
    EXPECT_FALSE(called);
    EXPECT_EQ(catcher.Count(kInstanceId), 3);
  }
}

TEST(RunnerHandOverTest, AClosingInstanceRefusesAndTheSecondStartTakesItsPlace) {
  ActivationCatcher catcher;
  {
    const InstanceClaim running = ClaimInstance(kInstanceId);
    ASSERT_TRUE(running.is_running_instance);
    HandOverWindow window(kInstanceId);
    std::vector<HandOver> received;
    window.SetReceiver([&received](const HandOver& hand_over) { received.push_back(hand_over); });
    // What the application's "quit" does.
    window.Refuse();

    // After Refuse, the window answers kHandOverClosing instead of TRUE or FALSE, and it neither
    // holds nor delivers anything.
    EXPECT_EQ(Send(window.Handle(), kSecond), kHandOverClosing);
    EXPECT_EQ(HandOffToRunningInstance(kInstanceId, kFirst, 0), HandOff::kInstanceClosing);
    EXPECT_TRUE(received.empty());
    // While the instance is there, the wait gives up.
    EXPECT_FALSE(WaitForInstanceToEnd(kInstanceId, 100));
  }
  // Once it has gone there is nothing to wait for, and a start that finds no
  // window any more takes its place instead of broadcasting.
  EXPECT_TRUE(WaitForInstanceToEnd(kInstanceId, 0));
  // With neither a window nor a running instance, the result is still kInstanceClosing, and
  // nothing is broadcast.
  EXPECT_EQ(HandOffToRunningInstance(kInstanceId, kFirst, kHandOverFindTimeoutMs),
            HandOff::kInstanceClosing);
  EXPECT_EQ(catcher.Count(kInstanceId), 0) << "a refusal of a closing instance broadcasts nothing";
}

TEST(RunnerHandOverTest, KeepsLookingForAWindowThatAppearsLate) {
  // The instance runs; its window comes late.
  const InstanceClaim running = ClaimInstance(kInstanceId);
  ASSERT_TRUE(running.is_running_instance);
  // Both events are manual-reset, so a wait that begins after SetEvent still returns.
  HANDLE created_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE done_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  UniqueKernelHandle created(created_event);
  UniqueKernelHandle done(done_event);
  // Written by the starter thread and read here after created_event, hence atomic.
  std::atomic<HWND> late_window{nullptr};
  // A window is destroyed by the thread that made it, so it lives there.
  std::thread starter([&] {
    ::Sleep(300);
    HandOverWindow window(kInstanceId);
    late_window = window.Handle();
    (void)::SetEvent(created_event);
    (void)::WaitForSingleObject(done_event, INFINITE);
  });

  EXPECT_EQ(Find(kInstanceId), nullptr);
  const HWND found = FindHandOverWindow(kInstanceId, kHandOverFindTimeoutMs);
  (void)::WaitForSingleObject(created_event, INFINITE);
  EXPECT_NE(found, nullptr);
  EXPECT_EQ(found, late_window.load());
  // Another id's lookup gives up after its 100 ms and finds nothing.
  EXPECT_EQ(FindHandOverWindow(kOtherInstanceId, 100), nullptr);

  (void)::SetEvent(done_event);
  // done_event lets the thread leave, which destroys its window on that same thread before the
  // join.
  starter.join();
}

TEST(RunnerHandOverTest, AcceptsOneLinkOfTheSchemeOnlyAsTheLastArgument) {
  // The limit counts UTF-16 units of the whole link, including the eight of the scheme and colon:
  // 8 + (kMaxLinkUnits - 8) units puts this exactly at the limit.
  const std::string at_limit = "tovarin:" + std::string(kMaxLinkUnits - 8, 'x');
  // U+1F600 takes two UTF-16 units in four bytes.
  const std::string pair_at_limit =
      "tovarin:" + std::string(kMaxLinkUnits - 10, 'x') + "\xf0\x9f\x98\x80";
  // Here 8 + (kMaxLinkUnits - 9) + 2 units ends one unit past the limit, with the second half of
  // the surrogate pair crossing it.
  const std::string pair_over_limit =
      "tovarin:" + std::string(kMaxLinkUnits - 9, 'x') + "\xf0\x9f\x98\x80";
  // Three bytes but one unit: 8 + (kMaxLinkUnits - 9) + 1 units sits exactly at the limit, so the
  // count is in units and not in bytes.
  const std::string bmp_at_limit =
      "tovarin:" + std::string(kMaxLinkUnits - 9, 'x') + "\xe2\x82\xac";
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    bool accepted;
  } cases[] = {
      {"no arguments", {}, true},
      {"no link", {"--hidden", "--data-dir=x"}, true},
      {"a lone link without --link", {"tovarin:import"}, true},
      {"plain link", {"--link", "tovarin:import?list=abc"}, true},
      {"scheme in capitals", {"--link", "TOVARIN://import"}, true},
      {"scheme in mixed case", {"--link", "ToVaRiN:x"}, true},
      {"nothing after the colon", {"--link", "tovarin:"}, true},
      {"arguments before --link", {"--data-dir=x", "--link", "tovarin:x"}, true},
      {"at the length limit", {"--link", at_limit}, true},
      {"surrogate pair ending at the limit", {"--link", pair_at_limit}, true},
      {"three-byte character ending at the limit", {"--link", bmp_at_limit}, true},
      {"one unit over the limit", {"--link", at_limit + "x"}, false},
      {"surrogate pair crossing the limit", {"--link", pair_over_limit}, false},
      {"injected data directory", {"--link", "tovarin:x", "--data-dir=C:\\evil"}, false},
      {"any argument after the link", {"--link", "tovarin:x", "y"}, false},
      {"an empty argument after the link", {"--link", "tovarin:x", ""}, false},
      {"--link last", {"--link"}, false},
      {"--link last after others", {"--hidden", "--link"}, false},
      {"another scheme", {"--link", "https://example.com"}, false},
      {"scheme as a longer word", {"--link", "tovarinx:y"}, false},
      {"scheme without a colon", {"--link", "tovarin"}, false},
      {"scheme only as a prefix", {"--link", "tovari:x"}, false},
      {"empty link", {"--link", ""}, false},
      {"--link twice", {"--link", "tovarin:a", "--link", "tovarin:b"}, false},
      {"--link as the link", {"--link", "--link"}, false},
      {"--link before --link and a link", {"--link", "--link", "tovarin:x"}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsAcceptedLinkStart(c.arguments, "tovarin"), c.accepted) << c.name;
  }
  // The scheme is compared without regard to letter case and may contain '+', '.' and digits.
  EXPECT_TRUE(IsAcceptedLinkStart({"--link", "other+app.v2:x"}, "Other+App.v2"));
  EXPECT_FALSE(IsAcceptedLinkStart({"--link", "tovarin:x"}, "other"));
}

TEST(RunnerHandOverTest, IsReadAndConvertedExactly) {
  wchar_t temp[MAX_PATH + 1] = {};
  ASSERT_NE(::GetTempPathW(MAX_PATH + 1, temp), 0u);
  const std::wstring directory = std::wstring(temp) + L"tovarin \u00e9t\u00e9 \u20ac";
  ASSERT_TRUE(::CreateDirectoryW(directory.c_str(), nullptr) ||
              ::GetLastError() == ERROR_ALREADY_EXISTS);
  std::wstring previous(MAX_PATH * 4, L'\0');
  // GetCurrentDirectoryW returns the length without the terminator when the buffer is large
  // enough, so the resize trims the string to the path.
  previous.resize(::GetCurrentDirectoryW(static_cast<DWORD>(previous.size()), previous.data()));
  ASSERT_TRUE(::SetCurrentDirectoryW(directory.c_str()));

  // Read between setting and restoring the directory, so the reading sees the non-ASCII name.
  const std::string read = ReadWorkingDirectory();

  ASSERT_TRUE(::SetCurrentDirectoryW(previous.c_str()));
  (void)::RemoveDirectoryW(directory.c_str());
  // Must match the strict wide-to-UTF-8 conversion that the arguments go through.
  EXPECT_EQ(read, ArgumentToUtf8(directory.c_str()));
  // The name's last part has to appear as UTF-8 bytes, not as replacement characters.
  EXPECT_NE(read.find(" \xc3\xa9t\xc3\xa9 \xe2\x82\xac"), std::string::npos) << read;
}

}  // namespace
