// The application's library (app.so) and its entry point.
#ifndef STANDIN_ENGINE_APP_LIBRARY_H_
#define STANDIN_ENGINE_APP_LIBRARY_H_

#include <string>

#include "standin_app.h"
#include "unique_handles.h"

namespace standin {

class AppLibrary {
 public:
  // Loads the library and finds its exported entry; on failure nothing stays
  // loaded.
  bool Load(const std::wstring& path);
  void Unload();

  StandinAppMainFn entry() const { return entry_; }

 private:
  UniqueModule module_;
  StandinAppMainFn entry_ = nullptr;
};

}  // namespace standin

#endif  // STANDIN_ENGINE_APP_LIBRARY_H_
