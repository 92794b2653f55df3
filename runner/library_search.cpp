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

// A Flutter project's plug-in library, `<plugin>_plugin.dll`: a bare file name.
bool IsPluginLibrary(std::string_view library) {
  constexpr std::string_view kSuffix = "_plugin.dll";
  return library.size() > kSuffix.size() &&
         EqualIgnoringCase(library.substr(library.size() - kSuffix.size()), kSuffix) &&
         library.find_first_of("\\/:") == std::string_view::npos;
}

}  // namespace

DWORD LibrarySearchFlags(std::string_view library) {
  if (EqualIgnoringCase(library, kEngineLibraryName) || IsPluginLibrary(library)) {
    // The system folder too, for the engine's and the plug-ins' own dependencies; the
    // application folder also finds a plug-in's bundled libraries.
    return LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;
  }
  return LOAD_LIBRARY_SEARCH_SYSTEM32;
}
