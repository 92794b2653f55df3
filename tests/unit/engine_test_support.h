// Shared pieces of the engine tests: a project folder holding the echo
// application (echo_app.dll beside the test executable), and requests to it
// answered through the real message loop.
#ifndef TESTS_UNIT_ENGINE_TEST_SUPPORT_H_
#define TESTS_UNIT_ENGINE_TEST_SUPPORT_H_

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "flutter/binary_messenger.h"
#include "flutter/dart_project.h"
#include "flutter_windows.h"
#include "message_pump.h"

namespace engine_test {

namespace fs = std::filesystem;

inline fs::path ExecutableFolder() {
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

inline std::string Text(const uint8_t* data, size_t size) {
  return data == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(data), size);
}

inline const uint8_t* AsBytes(const std::string& text) {
  return reinterpret_cast<const uint8_t*>(text.data());
}

// Shared with the reply so that a late delivery never writes to a dead frame.
using TextReplies = std::shared_ptr<std::vector<std::string>>;

inline void SendRecorded(flutter::BinaryMessenger* messenger,
                         const std::string& channel,
                         const std::string& text,
                         const TextReplies& replies) {
  messenger->Send(channel, AsBytes(text), text.size(), [replies](const uint8_t* data, size_t size) {
    replies->push_back(Text(data, size));
  });
}

inline std::string Request(flutter::BinaryMessenger* messenger,
                           const std::string& channel,
                           const std::string& text = std::string()) {
  auto replies = std::make_shared<std::vector<std::string>>();
  SendRecorded(messenger, channel, text, replies);
  if (!test_support::PumpUntil([&replies] { return !replies->empty(); })) {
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

// An engine that is created but never run: it needs no application files.
inline FlutterDesktopEngineRef CreateIdleEngine() {
  FlutterDesktopEngineProperties properties{};
  properties.assets_path = L"nowhere\\flutter_assets";
  properties.icu_data_path = L"nowhere\\icudtl.dat";
  properties.aot_library_path = L"nowhere\\app.so";
  return FlutterDesktopEngineCreate(&properties);
}

// A view controller running the echo application, through the flat
// interface; null when it could not be created.
class RunningEngine {
 public:
  RunningEngine() {
    controller_ = FlutterDesktopViewControllerCreate(
        100, 100, Properties(flutter::DartProject(bundle_.folder().wstring())).CreateEngine());
  }
  ~RunningEngine() {
    if (controller_ != nullptr) {
      FlutterDesktopViewControllerDestroy(controller_);
    }
  }
  RunningEngine(const RunningEngine&) = delete;
  RunningEngine& operator=(const RunningEngine&) = delete;

  FlutterDesktopViewControllerRef controller() const { return controller_; }
  FlutterDesktopEngineRef engine() const {
    return FlutterDesktopViewControllerGetEngine(controller_);
  }
  FlutterDesktopMessengerRef messenger() const {
    return FlutterDesktopEngineGetMessenger(engine());
  }
  // Given up by the caller, who destroys it.
  FlutterDesktopViewControllerRef Release() { return std::exchange(controller_, nullptr); }

 private:
  Bundle bundle_;
  FlutterDesktopViewControllerRef controller_ = nullptr;
};

}  // namespace engine_test

#endif  // TESTS_UNIT_ENGINE_TEST_SUPPORT_H_
