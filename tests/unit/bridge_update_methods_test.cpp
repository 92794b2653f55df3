// The update's methods on the channel, with a real updater behind them: the
// loopback feed that tests/run_tests.py serves, real WinHTTP and files, and
// the record_start tool started as the installer. What the engine decides
// alone is tested in update_engine_test.cpp; here, that the calls are
// answered once, when their work ends, and that every way out of the window
// answers what still waits.
#include <windows.h>

#include <flutter/encodable_value.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge_test_support.h"
#include "encodable_literals.h"
#include "runner/instance.h"
#include "update/accepted_manifests.h"
#include "update/download_file.h"
#include "update/install_location.h"
#include "update/installer_start.h"
#include "update/restart_arguments.h"
#include "update_test_support.h"

namespace {

using bridge_test::BridgeTest;
using bridge_test::DecodeEvents;
using bridge_test::Event;
using bridge_test::kChannel;
using bridge_test::kInstanceId;
using bridge_test::Reply;
using flutter::EncodableMap;
using flutter::EncodableValue;
using test_support::DecodeReply;
using test_support::EncodeCall;
using test_support::PumpUntil;
using test_support::Replies;
using update_test::InstallerBytes;
using update_test::LoopbackFeed;
using update_test::ManifestText;
using update_test::ReadBytes;
using update_test::Release;
using update_test::TestSigningKey;
using update_test::Widen;
using update_test::WriteBytes;

// Test fixture over BridgeTest. Each test needs the loopback feed open, and the fixture points the
// install-location lookup at the running test executable's folder. UseFeed then builds fresh
// DesktopParts against a signed manifest and hands them to the window, so each test drives real
// update calls through the channel.
class BridgeUpdateTest : public BridgeTest {
 protected:
  // The registry value under kUpdatesKeyPath is deleted both here and in TearDown, so one test's
  // stored state never reaches the next. The result is discarded because a missing value is the
  // normal case.
  void SetUp() override {
    ASSERT_TRUE(feed_.Open()) << "run through tests/run_tests.py, which serves the feed";
    (void)::RegDeleteKeyValueW(HKEY_CURRENT_USER, kUpdatesKeyPath, kAcceptedPublishedValue);
    // The test program's folder stands for the installed one.
    SetInstallLocationLookup([] { return std::optional<std::wstring>(RunningExecutableFolder()); });
  }

  void TearDown() override {
    // The window is detached from the parts before they are destroyed, since set_parts keeps a raw
    // pointer that would otherwise dangle. The lookup is reset so later tests see the default.
    SetInstallLocationLookup(nullptr);
    window_.set_parts(nullptr);
    parts_.reset();
    (void)::RegDeleteKeyValueW(HKEY_CURRENT_USER, kUpdatesKeyPath, kAcceptedPublishedValue);
  }

  // A release of `installer`, served in `mode` ("files", "stall").
  Release ReleaseOf(const std::string& installer, const std::string& mode) {
    Release release;
    // The URL is base_url, then mode, then "/" and the served name, for example <base>stall/<name>
    // in the cancellation test. The hash and size are taken from the same bytes, so the engine's
    // checks on the downloaded file pass.
    release.url = feed_.base_url() + mode + "/" + feed_.Serve(".exe", installer);
    release.sha256 = update_test::Hex(update_test::Sha256Of(installer));
    release.size = installer.size();
    return release;
  }

  // New parts, as a host built with a feed of `release`'s signed manifest and
  // started with `arguments`.
  void UseFeed(const Release& release, std::vector<std::string> arguments = {}) {
    const std::string manifest = ManifestText(release);
    const std::string name = feed_.Serve(".json", manifest);
    // The signature goes beside the manifest as <name>.sig in the feed folder. It is signed with
    // key_, whose public half goes into UpdateSettings, so verification succeeds.
    ASSERT_TRUE(WriteBytes(feed_.folder() + L"\\" + Widen(name) + L".sig", key_.Sign(manifest)));
    // The old parts are detached and destroyed before the new ones are made. At most one
    // DesktopParts lives at a time, and the window never points at a freed one.
    window_.set_parts(nullptr);
    parts_.reset();
    // The settings carry the manifest URL under files/, the public key, the running version 1.0.0
    // and the updates folder. The check test expects 1.2.0 to be reported as available against
    // this version.
    parts_ =
        std::make_unique<DesktopParts>(window_.hwnd(), &messenger_, kInstanceId, modal_loops_,
                                       UpdateSettings{feed_.base_url() + "files/" + name,
                                                      key_.public_key(), "1.0.0", UpdatesFolder()},
                                       std::move(arguments));
    window_.set_parts(parts_.get());
  }

  std::shared_ptr<Replies> Send(const std::string& method) {
    // Sends a call with no arguments. The returned Replies collects answers as they come, so a
    // count of 0 right after Deliver means the answer is still pending.
    return messenger_.Deliver(kChannel, EncodeCall(method, std::nullopt));
  }

  // The one answer of a call, once it came (pumping the window's messages).
  Reply AnswerOf(const std::shared_ptr<Replies>& replies) {
    // On a timeout a default Reply is returned, so the caller's expectations fail instead of it
    // reading an empty list. A second answer to one call is flagged as a failure.
    EXPECT_TRUE(PumpUntil([&] { return replies->count() != 0; })) << "never answered";
    EXPECT_LE(replies->count(), 1u);
    return replies->count() == 0 ? Reply() : DecodeReply(replies->received.front());
  }

  std::vector<Event> Progress() const {
    // Keeps only the updateProgress events, in the order they were sent. Tests compare the size
    // before and after an action to detect new progress.
    std::vector<Event> progress;
    for (Event& event : DecodeEvents(messenger_)) {
      if (event.name == "updateProgress") {
        progress.push_back(std::move(event));
      }
    }
    return progress;
  }

  const TestSigningKey key_;
  LoopbackFeed feed_;
};

// Any mismatch throws and so fails the test: std::get throws if the argument is not a map or the
// field not an int64, and map.at throws if the field is missing.
int64_t Field(const Event& event, const char* name) {
  const auto& map = std::get<EncodableMap>(*event.argument);
  return std::get<int64_t>(map.at(EncodableValue(name)));
}

TEST_F(BridgeUpdateTest, WithoutAFeedEachMethodAnswersUpdatesOffOnce) {
  // A check and a download are answered from the updater's events, after
  // their handler returned; the others at once.
  const struct {
    const char* method;
    bool answered_at_once;
  } cases[] = {
      {"checkForUpdate", false},
      {"downloadUpdate", false},
      {"cancelUpdate", true},
      {"installUpdate", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    const std::shared_ptr<Replies> replies = Send(c.method);
    // The check and the download must not have answered yet when Deliver returns. Cancel and
    // install must already hold their one answer.
    EXPECT_EQ(replies->count(), c.answered_at_once ? 1u : 0u);
    const Reply reply = AnswerOf(replies);
    EXPECT_EQ(reply.kind, Reply::Kind::kError);
    EXPECT_EQ(reply.code, "updates_off");
  }
  // Besides the replies, nothing was sent on the channel: no progress or other events.
  EXPECT_TRUE(messenger_.sent().empty());
  MSG close;
  // PM_NOREMOVE only looks at the queue, leaving any WM_CLOSE in place for the window.
  EXPECT_FALSE(::PeekMessageW(&close, hwnd(), WM_CLOSE, WM_CLOSE, PM_NOREMOVE))
      << "a refused install does not quit";
}

TEST_F(BridgeUpdateTest, ChecksDownloadsWithProgressThenStartsTheInstallerAndQuits) {
  const std::string installer = InstallerBytes();
  ASSERT_GT(installer.size(), 10000u);
  // The arguments include a link carrying a token; the check on the restart tail below confirms
  // the token does not survive into it.
  const std::vector<std::string> arguments = {"--data-dir=C:\\Ann's Data", "--link",
                                              "tovarin-test://join?token=secret", "--verbose"};
  UseFeed(ReleaseOf(installer, "files"), arguments);

  // An install before any check is refused with no_update.
  const std::shared_ptr<Replies> early_install = Send("installUpdate");
  EXPECT_EQ(AnswerOf(early_install).code, "no_update");

  const std::shared_ptr<Replies> check = Send("checkForUpdate");
  EXPECT_EQ(check->count(), 0u);
  const Reply checked = AnswerOf(check);
  ASSERT_EQ(checked.kind, Reply::Kind::kSuccess) << checked.code << ": " << checked.message;
  EXPECT_EQ(checked.value,
            EncodableValue(test_support::Map{
                {"available", true}, {"version", "1.2.0"}, {"notes", "Faster connects"}}));

  const std::shared_ptr<Replies> download = Send("downloadUpdate");
  EXPECT_EQ(download->count(), 0u);
  const Reply downloaded = AnswerOf(download);
  ASSERT_EQ(downloaded.kind, Reply::Kind::kSuccess)
      << downloaded.code << ": " << downloaded.message;
  EXPECT_TRUE(downloaded.value.IsNull());
  const std::vector<Event> progress = Progress();
  ASSERT_FALSE(progress.empty());
  // Every progress event reports the installer's size as total, and a received count that starts
  // above 0, strictly grows and never passes the total.
  for (size_t i = 0; i < progress.size(); ++i) {
    EXPECT_FALSE(progress[i].expects_reply);
    EXPECT_EQ(Field(progress[i], "total"), static_cast<int64_t>(installer.size()));
    EXPECT_GT(Field(progress[i], "received"), i == 0 ? 0 : Field(progress[i - 1], "received"));
    EXPECT_LE(Field(progress[i], "received"), static_cast<int64_t>(installer.size()));
  }

  // Serving an empty .record file gives a path inside the feed folder. The environment variable
  // tells the record_start tool, started as the installer, where to write its command line.
  const std::wstring record = feed_.folder() + L"\\" + Widen(feed_.Serve(".record", ""));
  ASSERT_TRUE(::SetEnvironmentVariableW(L"TOVARIN_RECORD_FILE", record.c_str()));
  const std::shared_ptr<Replies> install = Send("installUpdate");
  // The install is answered synchronously, and the window has a WM_CLOSE waiting.
  ASSERT_EQ(install->count(), 1u);
  EXPECT_EQ(DecodeReply(install->received.front()).kind, Reply::Kind::kSuccess);
  MSG close;
  EXPECT_TRUE(::PeekMessageW(&close, hwnd(), WM_CLOSE, WM_CLOSE, PM_NOREMOVE)) << "quits";

  // Started as: "<installer>" ... /MUTEX=<this instance's> /ARGS="<file beside
  // it>" /D=<this executable's folder>, the file holding the restart tail.
  ASSERT_TRUE(PumpUntil([&] { return ReadBytes(record).value_or("").size() > 2; }));
  const std::string recorded = *ReadBytes(record);
  // The recorded bytes are read as UTF-16 code units, so the byte count is divided by
  // sizeof(wchar_t).
  const std::wstring command_line(reinterpret_cast<const wchar_t*>(recorded.data()),
                                  recorded.size() / sizeof(wchar_t));
  ASSERT_EQ(command_line.front(), L'"');
  // The installer path is the text between the first quote and the next one. Its folder, cut at
  // the last backslash, also holds the arguments file.
  const std::wstring installer_path = command_line.substr(1, command_line.find(L'"', 1) - 1);
  const std::wstring folder = installer_path.substr(0, installer_path.rfind(L'\\'));
  const std::wstring arguments_file = folder + L"\\" + kArgumentsFileName;
  // The whole line must equal BuildInstallerCommandLine for this instance's mutex name, the
  // arguments file and the executable's folder, followed by a newline.
  EXPECT_EQ(command_line, BuildInstallerCommandLine(installer_path, InstanceMutexName(kInstanceId),
                                                    arguments_file, RunningExecutableFolder()) +
                              L"\n");
  const std::wstring tail = BuildRestartArguments(arguments, /*window_hidden=*/true);
  EXPECT_EQ(tail.find(L"token"), std::wstring::npos);
  // The arguments file must be UTF-16LE: the FF FE byte-order mark, then the tail's code units.
  EXPECT_EQ(ReadBytes(arguments_file),
            std::string("\xFF\xFE", 2) + std::string(reinterpret_cast<const char*>(tail.data()),
                                                     tail.size() * sizeof(wchar_t)));

  test_support::PumpPending();
  // Processing the pending messages runs the posted close, which destroys the window.
  EXPECT_FALSE(::IsWindow(hwnd()));
  // The delete is retried until the started process releases the installer; after that, the
  // arguments file and the folder are removed.
  EXPECT_TRUE(PumpUntil([&] { return ::DeleteFileW(installer_path.c_str()) != FALSE; }));
  (void)::DeleteFileW(arguments_file.c_str());
  (void)::RemoveDirectoryW(folder.c_str());
}

TEST_F(BridgeUpdateTest, EveryWayOutAnswersTheWaitingCallsCancelled) {
  // "quit" last: the close it posts takes the window.
  for (const std::string way : {"cancelUpdate", "the parts go", "quit"}) {
    SCOPED_TRACE(way);
    UseFeed(ReleaseOf(std::string(200 * 1024, 's'), "stall"));
    ASSERT_EQ(AnswerOf(Send("checkForUpdate")).kind, Reply::Kind::kSuccess);
    const size_t progress_before = Progress().size();
    const std::shared_ptr<Replies> download = Send("downloadUpdate");
    // Waiting for new progress ensures the download is under way before the second check is queued
    // behind it.
    ASSERT_TRUE(PumpUntil([&] { return Progress().size() > progress_before; }));
    // Queued behind the stalled download.
    const std::shared_ptr<Replies> check = Send("checkForUpdate");

    if (way == "the parts go") {
      window_.set_parts(nullptr);
      parts_.reset();
    } else {
      const std::shared_ptr<Replies> ended = Send(way);
      // cancelUpdate and quit both answer success synchronously.
      ASSERT_EQ(ended->count(), 1u);
      EXPECT_EQ(DecodeReply(ended->received.front()).kind, Reply::Kind::kSuccess);
    }

    if (way == "cancelUpdate") {
      // After a cancel, the answers come through the message loop. The download reports cancelled,
      // while the queued check then runs against the feed and succeeds.
      EXPECT_EQ(AnswerOf(download).code, "cancelled");
      // A cancel stops downloads only.
      EXPECT_EQ(AnswerOf(check).kind, Reply::Kind::kSuccess);
      continue;
    }
    // Answered before the end returned, without the window's messages.
    for (const std::shared_ptr<Replies>& waiting : {download, check}) {
      // When the parts go or the window quits, both waiting calls already hold exactly one
      // cancelled answer without any message being pumped.
      ASSERT_EQ(waiting->count(), 1u);
      EXPECT_EQ(DecodeReply(waiting->received.front()).code, "cancelled");
    }
  }
}

}  // namespace
