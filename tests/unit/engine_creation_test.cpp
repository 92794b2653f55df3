// Creating the stand-in engine from a project folder: what a broken bundle
// leaves behind, and where relative paths point.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cerr_capture.h"
#include "engine_test_support.h"
#include "flutter/dart_project.h"
#include "flutter/flutter_view_controller.h"
#include "flutter_windows.h"

namespace {

using engine_test::Bundle;
using engine_test::ExecutableFolder;
using engine_test::Properties;
using engine_test::Request;
namespace fs = std::filesystem;

struct BrokenBundleCase {
  const char* name;
  // Damages the freshly built bundle before the project is made from it.
  std::function<void(const Bundle&)> break_it;
  // Passed as the entry-point arguments. "the entry fails" leaves the bundle whole and relies on
  // --fail alone.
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
         // A real library that lacks the expected entry point is copied over app.so.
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
      // The capture ends with this block, so only the wrapper's first creation is checked against
      // the exact cerr text.
      CerrCapture capture;
      flutter::FlutterViewController controller(100, 100, project);
      EXPECT_EQ(controller.view(), nullptr);
      EXPECT_NE(controller.engine(), nullptr);
      EXPECT_EQ(capture.text(), "Failed to create view controller.\n");
    }

    // The failed creation took the engine and destroyed it
    // (EngineContractTest shows that it is gone).
    FlutterDesktopEngineRef engine = Properties(project).CreateEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(FlutterDesktopViewControllerCreate(100, 100, engine), nullptr);
    // GetModuleHandleW returns null for a module that is not loaded, so the application library
    // must have been unloaded after the failure.
    EXPECT_EQ(::GetModuleHandleW(project.aot_library_path().c_str()), nullptr);
  }
}

// Changes the working folder for its lifetime and restores the previous one on destruction.
class WorkingFolder {
 public:
  explicit WorkingFolder(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~WorkingFolder() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

// The bundle sits beside the executable under a unique name, while the working folder moves to
// temp. The project path is just the folder name, so it resolves only against the executable
// folder.
TEST(EngineCreationTest, ResolvesRelativePathsAgainstTheExecutableFolder) {
  Bundle bundle(ExecutableFolder() / Bundle::UniqueName());
  WorkingFolder elsewhere(fs::temp_directory_path());
  flutter::DartProject project(bundle.folder().filename().wstring());
  project.set_dart_entrypoint_arguments({"--hidden", "two words"});
  flutter::FlutterViewController controller(100, 100, project);
  ASSERT_NE(controller.view(), nullptr);
  // echo.args joins the arguments with newlines, so "two words" arriving whole shows the space
  // inside an argument is kept.
  EXPECT_EQ(Request(controller.engine()->messenger(), "echo.args"), "--hidden\ntwo words");
}

// The primary monitor reports the system DPI, and a null monitor reports 96.
TEST(EngineCreationTest, MonitorDpiFollowsTheSystemAndFallsBackTo96) {
  const HMONITOR primary = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  EXPECT_EQ(FlutterDesktopGetDpiForMonitor(primary), ::GetDpiForSystem());
  EXPECT_EQ(FlutterDesktopGetDpiForMonitor(nullptr), 96u);
}

}  // namespace
