#ifndef STANDIN_WRAPPER_FLUTTER_DART_PROJECT_H_
#define STANDIN_WRAPPER_FLUTTER_DART_PROJECT_H_

#include <string>
#include <utility>
#include <vector>

namespace flutter {

// Where the application's files are and what its entry point receives.
class DartProject {
 public:
  // `path` is the folder holding flutter_assets, icudtl.dat and app.so;
  // a relative one is taken from the executable's folder by the engine.
  explicit DartProject(const std::wstring& path)
      : assets_path_(path + L"\\flutter_assets"),
        icu_data_path_(path + L"\\icudtl.dat"),
        aot_library_path_(path + L"\\app.so") {}

  const std::wstring& assets_path() const { return assets_path_; }
  const std::wstring& icu_data_path() const { return icu_data_path_; }
  const std::wstring& aot_library_path() const { return aot_library_path_; }

  // Empty: the application's default entry point.
  const std::string& dart_entrypoint() const { return dart_entrypoint_; }

  void set_dart_entrypoint_arguments(std::vector<std::string> arguments) {
    dart_entrypoint_arguments_ = std::move(arguments);
  }
  const std::vector<std::string>& dart_entrypoint_arguments() const {
    return dart_entrypoint_arguments_;
  }

 private:
  std::wstring assets_path_;
  std::wstring icu_data_path_;
  std::wstring aot_library_path_;
  std::string dart_entrypoint_;
  std::vector<std::string> dart_entrypoint_arguments_;
};

}  // namespace flutter

#endif  // STANDIN_WRAPPER_FLUTTER_DART_PROJECT_H_
