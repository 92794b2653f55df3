#include "app_library.h"

namespace standin {

bool AppLibrary::Load(const std::wstring& path) {
  Unload();
  UniqueModule module(LoadLibraryW(path.c_str()));
  if (!module) {
    return false;
  }
  FARPROC symbol = GetProcAddress(module.get(), STANDIN_APP_ENTRY_NAME);
  if (symbol == nullptr) {
    return false;
  }
  // Through the generic function pointer type: a direct cast between
  // unrelated function types is flagged by the compiler.
  entry_ = reinterpret_cast<StandinAppMainFn>(reinterpret_cast<void (*)()>(symbol));
  module_ = std::move(module);
  return true;
}

void AppLibrary::Unload() {
  entry_ = nullptr;
  module_.reset();
}

}  // namespace standin
