#include "runner/library_search.h"

#include "common/ascii.h"

namespace {

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAsciiCase(a[i]) != FoldAsciiCase(b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

DWORD LibrarySearchFlags(std::string_view library) {
  if (EqualIgnoringCase(library, kEngineLibraryName)) {
    // The system folder too, for the engine's own dependencies.
    return LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;
  }
  return LOAD_LIBRARY_SEARCH_SYSTEM32;
}
