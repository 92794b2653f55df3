// The stand-in engine and its client wrapper, running the echo application
// (echo_app.dll beside this executable) on real windows and a real message
// loop.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/unique_handle.h"
#include "flutter/binary_messenger.h"
#include "flutter/dart_project.h"
#include "flutter/flutter_view_controller.h"
#include "flutter_windows.h"
#include "standin/wrapper/binary_messenger_impl.h"

#include "cerr_capture.h"

namespace {

namespace fs = std::filesystem;

fs::path ExecutableFolder() {
  wchar_t buffer[MAX_PATH] = {};
  ::GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  return fs::path(buffer).parent_path();
}

// The files the engine expects in a project folder, with the echo
// application as app.so. Removed again at the end of the test.
class Bundle {
 public:
  explicit Bundle(const fs::path& folder) : folder_(folder) {
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "flutter_assets");
    WriteFile(folder_ / "icudtl.dat", "icu");
    fs::copy_file(ExecutableFolder() / "echo_app.dll", app_path());
  }
  Bundle() : Bundle(fs::temp_directory_path() / UniqueName()) {}
  ~Bundle() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  static std::wstring UniqueName() {
    static int count = 0;
    return L"engine_test_" + std::to_wstring(::GetCurrentProcessId()) + L"_" +
           std::to_wstring(++count);
  }

  static void WriteFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }

  const fs::path& folder() const { return folder_; }
  fs::path app_path() const { return folder_ / "app.so"; }

 private:
  fs::path folder_;
};

// Runs the message loop until `done` holds. The deadline only keeps a lost
// delivery from hanging the run.
bool PumpUntil(const std::function<bool()>& done) {
  const ULONGLONG deadline = ::GetTickCount64() + 5000;
  while (!done()) {
    if (::GetTickCount64() > deadline) {
      return false;
    }
    MSG message;
    if (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    } else {
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
  }
  return true;
}

// Everything already posted, including what it posts in turn.
void PumpPending() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
}

std::string Text(const uint8_t* data, size_t size) {
  return data == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(data), size);
}

const uint8_t* Bytes(const std::string& text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

// Shared with the reply so that a late delivery never writes to a dead frame.
using Replies = std::shared_ptr<std::vector<std::string>>;

void SendRecorded(flutter::BinaryMessenger* messenger,
                  const std::string& channel,
                  const std::string& text,
                  const Replies& replies) {
  messenger->Send(channel, Bytes(text), text.size(), [replies](const uint8_t* data, size_t size) {
    replies->push_back(Text(data, size));
  });
}

std::string Request(flutter::BinaryMessenger* messenger,
                    const std::string& channel,
                    const std::string& text = std::string()) {
  auto replies = std::make_shared<std::vector<std::string>>();
  SendRecorded(messenger, channel, text, replies);
  if (!PumpUntil([&replies] { return !replies->empty(); })) {
    return "<no reply>";
  }
  return replies->front();
}

// Engine properties for a project, owning the strings they point to.
class Properties {
 public:
  explicit Properties(const flutter::DartProject& project)
      : project_(project), arguments_(project.dart_entrypoint_arguments()) {
    for (const std::string& argument : arguments_) {
      argv_.push_back(argument.c_str());
    }
  }

  FlutterDesktopEngineRef CreateEngine() {
    FlutterDesktopEngineProperties properties{};
    properties.assets_path = project_.assets_path().c_str();
    properties.icu_data_path = project_.icu_data_path().c_str();
    properties.aot_library_path = project_.aot_library_path().c_str();
    properties.dart_entrypoint_argc = static_cast<int>(argv_.size());
    properties.dart_entrypoint_argv = argv_.empty() ? nullptr : argv_.data();
    return FlutterDesktopEngineCreate(&properties);
  }

 private:
  flutter::DartProject project_;
  std::vector<std::string> arguments_;
  std::vector<const char*> argv_;
};

struct BrokenBundleCase {
  const char* name;
  std::function<void(const Bundle&)> break_it;
  std::vector<std::string> arguments;
};

TEST(EngineCreationTest, FailsAndLeavesNothingLoadedForEachBrokenBundle) {
  const BrokenBundleCase cases[] = {
      {"no icudtl.dat", [](const Bundle& b) { fs::remove(b.folder() / "icudtl.dat"); }, {}},
      {"icudtl.dat is a folder",
       [](const Bundle& b) {
         fs::remove(b.folder() / "icudtl.dat");
         fs::create_directory(b.folder() / "icudtl.dat");
       },
       {}},
      {"no flutter_assets", [](const Bundle& b) { fs::remove(b.folder() / "flutter_assets"); }, {}},
      {"no app.so", [](const Bundle& b) { fs::remove(b.app_path()); }, {}},
      {"app.so is no library",
       [](const Bundle& b) { Bundle::WriteFile(b.app_path(), "text"); },
       {}},
      {"app.so has no entry",
       [](const Bundle& b) {
         fs::copy_file(ExecutableFolder() / "flutter_windows.dll", b.app_path(),
                       fs::copy_options::overwrite_existing);
       },
       {}},
      {"the entry fails", [](const Bundle&) {}, {"--fail"}},
  };
  for (const BrokenBundleCase& broken : cases) {
    SCOPED_TRACE(broken.name);
    Bundle bundle;
    broken.break_it(bundle);
    flutter::DartProject project(bundle.folder().wstring());
    project.set_dart_entrypoint_arguments(broken.arguments);

    {
      CerrCapture capture;
      flutter::FlutterViewController controller(100, 100, project);
      EXPECT_EQ(controller.view(), nullptr);
      EXPECT_NE(controller.engine(), nullptr);
      EXPECT_EQ(capture.text(), "Failed to create view controller.\n");
    }

    FlutterDesktopEngineRef engine = Properties(project).CreateEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(FlutterDesktopViewControllerCreate(100, 100, engine), nullptr);
    EXPECT_EQ(::GetModuleHandleW(project.aot_library_path().c_str()), nullptr);
    // A failed creation leaves the engine with the caller.
    EXPECT_TRUE(FlutterDesktopEngineDestroy(engine));
  }
}

class WorkingFolder {
 public:
  explicit WorkingFolder(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~WorkingFolder() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

TEST(EngineCreationTest, ResolvesRelativePathsAgainstTheExecutableFolder) {
  Bundle bundle(ExecutableFolder() / Bundle::UniqueName());
  WorkingFolder elsewhere(fs::temp_directory_path());
  flutter::DartProject project(bundle.folder().filename().wstring());
  project.set_dart_entrypoint_arguments({"--hidden", "two words"});
  flutter::FlutterViewController controller(100, 100, project);
  ASSERT_NE(controller.view(), nullptr);
  EXPECT_EQ(Request(controller.engine()->messenger(), "echo.args"), "--hidden\ntwo words");
}

TEST(EngineSystemTest, MonitorDpiFollowsTheSystemAndFallsBackTo96) {
  const HMONITOR primary = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  EXPECT_EQ(FlutterDesktopGetDpiForMonitor(primary), ::GetDpiForSystem());
  EXPECT_EQ(FlutterDesktopGetDpiForMonitor(nullptr), 96u);
}

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    controller_ = std::make_unique<flutter::FlutterViewController>(
        200, 100, flutter::DartProject(bundle_.folder().wstring()));
    ASSERT_NE(controller_->view(), nullptr);
  }

  flutter::BinaryMessenger* messenger() { return controller_->engine()->messenger(); }

  Bundle bundle_;
  std::unique_ptr<flutter::FlutterViewController> controller_;
};

TEST_F(EngineTest, HostMessagesReachTheAppLaterAndRepliesComeInOrder) {
  auto replies = std::make_shared<std::vector<std::string>>();
  SendRecorded(messenger(), "echo", "one", replies);
  SendRecorded(messenger(), "nobody", "lost", replies);
  SendRecorded(messenger(), "echo", "three", replies);
  EXPECT_TRUE(replies->empty());

  ASSERT_TRUE(PumpUntil([&replies] { return replies->size() == 3; }));
  EXPECT_EQ(*replies, (std::vector<std::string>{"one", "", "three"}));
}

TEST_F(EngineTest, AppMessagesReachTheHostLaterAndItsAnswerGoesBack) {
  std::vector<std::string> received;
  messenger()->SetMessageHandler(
      "echo.relay", [&received](const uint8_t* data, size_t size, flutter::BinaryReply reply) {
        received.push_back(Text(data, size));
        const std::string answer = "host:" + received.back();
        reply(Bytes(answer), answer.size());
      });
  auto replies = std::make_shared<std::vector<std::string>>();
  SendRecorded(messenger(), "echo.relay", "a", replies);
  SendRecorded(messenger(), "echo.relay", "b", replies);
  EXPECT_TRUE(received.empty());

  ASSERT_TRUE(PumpUntil([&replies] { return replies->size() == 2; }));
  EXPECT_EQ(received, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(*replies, (std::vector<std::string>{"host:a", "host:b"}));

  messenger()->SetMessageHandler("echo.relay", nullptr);
  EXPECT_EQ(Request(messenger(), "echo.relay", "c"), "");
  EXPECT_EQ(received.size(), 2u);
}

TEST_F(EngineTest, AnswersAfterTheControllerIsGoneAreDropped) {
  std::optional<flutter::BinaryReply> held;
  messenger()->SetMessageHandler(
      "echo.relay",
      [&held](const uint8_t*, size_t, flutter::BinaryReply reply) { held = std::move(reply); });
  auto replies = std::make_shared<std::vector<std::string>>();
  SendRecorded(messenger(), "echo.relay", "late", replies);
  ASSERT_TRUE(PumpUntil([&held] { return held.has_value(); }));

  controller_.reset();
  (*held)(Bytes("late"), 4);
  (*held)(nullptr, 0);
  PumpPending();
  EXPECT_TRUE(replies->empty());
}

TEST_F(EngineTest, CountsFontReloads) {
  controller_->engine()->ReloadSystemFonts();
  controller_->engine()->ReloadSystemFonts();
  EXPECT_EQ(Request(messenger(), "echo.fonts"), "2");
}

TEST_F(EngineTest, ForceRedrawPaintsAFrameAndRunsTheNextFrameCallback) {
  bool first = false;
  controller_->engine()->SetNextFrameCallback([&first] { first = true; });
  ASSERT_TRUE(PumpUntil([&first] { return first; }));
  PumpPending();
  const std::string frames = Request(messenger(), "echo.frames");

  bool next = false;
  controller_->engine()->SetNextFrameCallback([&next] { next = true; });
  controller_->ForceRedraw();
  ASSERT_TRUE(PumpUntil([&next] { return next; }));
  EXPECT_EQ(Request(messenger(), "echo.frames"), std::to_string(std::stoi(frames) + 1));
}

// The flat interface with the view placed in a hidden top-level window, as
// the host has it until the first frame shows the window.
class EngineFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FlutterDesktopEngineRef engine =
        Properties(flutter::DartProject(bundle_.folder().wstring())).CreateEngine();
    ASSERT_NE(engine, nullptr);
    controller_ = FlutterDesktopViewControllerCreate(200, 100, engine);
    ASSERT_NE(controller_, nullptr);
    messenger_ = std::make_unique<flutter::BinaryMessengerImpl>(
        FlutterDesktopEngineGetMessenger(FlutterDesktopViewControllerGetEngine(controller_)));
    top_level_.reset(::CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200,
                                       nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr));
    ASSERT_TRUE(top_level_);
    HWND view = FlutterDesktopViewGetHWND(FlutterDesktopViewControllerGetView(controller_));
    ::SetParent(view, top_level_.get());
    ::MoveWindow(view, 0, 0, 240, 120, TRUE);
  }

  void TearDown() override {
    messenger_.reset();
    // The host's window goes first and takes the view with it.
    top_level_.reset();
    if (controller_ != nullptr) {
      FlutterDesktopViewControllerDestroy(controller_);
    }
  }

  FlutterDesktopEngineRef engine() { return FlutterDesktopViewControllerGetEngine(controller_); }
  int Frames() { return std::stoi(Request(messenger_.get(), "echo.frames")); }

  Bundle bundle_;
  FlutterDesktopViewControllerRef controller_ = nullptr;
  std::unique_ptr<flutter::BinaryMessengerImpl> messenger_;
  UniqueHwnd top_level_;
};

void CountCall(void* user_data) {
  ++*static_cast<int*>(user_data);
}

TEST_F(EngineFrameTest, NextFrameCallbackRunsOnceAfterAFrameOfAHiddenWindow) {
  int calls = 0;
  FlutterDesktopEngineSetNextFrameCallback(engine(), &CountCall, &calls);
  ASSERT_TRUE(PumpUntil([&calls] { return calls > 0; }));
  const int frames = Frames();
  EXPECT_GE(frames, 1);

  // Queued behind the frame, so its answer already counts it.
  FlutterDesktopViewControllerForceRedraw(controller_);
  EXPECT_EQ(Frames(), frames + 1);
  PumpPending();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(::IsWindowVisible(top_level_.get()));
}

}  // namespace
