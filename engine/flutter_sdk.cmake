# TOVARIN_ENGINE=flutter: the engine of a Flutter SDK folder, laid out as a
# Flutter Windows build generates it for an application
# (windows/flutter/ephemeral/):
#   flutter_windows.dll, flutter_windows.dll.lib (its import library), icudtl.dat
#   flutter_export.h, flutter_messenger.h, flutter_plugin_registrar.h,
#   flutter_texture_registrar.h, flutter_windows.h
#   cpp_client_wrapper/*.cc and cpp_client_wrapper/include/flutter/*.h
# A folder that lacks one of the files the host needs is refused here, naming
# it (flutter_sdk_layout.cmake).
#
# The wrapper's sources become the library flutter_wrapper, compiled as
# third-party code (no warnings, none an error), its headers seen as system
# headers. The bundle takes the SDK's DLL and ICU data; its data/app.so is
# TOVARIN_APP_AOT (none without it) and its data/flutter_assets/ is
# TOVARIN_APP_FLUTTER_ASSETS (empty without it).
set(TOVARIN_FLUTTER_SDK "" CACHE PATH "Flutter SDK folder (windows/flutter/ephemeral/)")
set(TOVARIN_APP_AOT "" CACHE FILEPATH "The application's compiled library, bundled as data/app.so")
set(TOVARIN_APP_FLUTTER_ASSETS "" CACHE PATH
    "The application's flutter_assets folder, bundled as data/flutter_assets")
set(TOVARIN_FLUTTER_PROJECT "" CACHE PATH
    "A Flutter project's root: its plug-ins are built and registered (engine/plugins/)")

if(NOT TOVARIN_FLUTTER_SDK)
  message(FATAL_ERROR "TOVARIN_ENGINE=flutter needs TOVARIN_FLUTTER_SDK, the Flutter SDK folder")
endif()
get_filename_component(sdk "${TOVARIN_FLUTTER_SDK}" ABSOLUTE BASE_DIR "${PROJECT_SOURCE_DIR}")

include(${CMAKE_CURRENT_LIST_DIR}/flutter_sdk_layout.cmake)
if(TOVARIN_FLUTTER_PROJECT)
  get_filename_component(TOVARIN_FLUTTER_PROJECT "${TOVARIN_FLUTTER_PROJECT}" ABSOLUTE
                         BASE_DIR "${PROJECT_SOURCE_DIR}")
  tovarin_check_flutter_sdk("${sdk}" WITH_PLUGINS)
else()
  tovarin_check_flutter_sdk("${sdk}")
endif()
if(TOVARIN_APP_AOT AND NOT EXISTS "${TOVARIN_APP_AOT}")
  message(FATAL_ERROR "TOVARIN_APP_AOT ${TOVARIN_APP_AOT} does not exist")
endif()
if(TOVARIN_APP_FLUTTER_ASSETS AND NOT IS_DIRECTORY "${TOVARIN_APP_FLUTTER_ASSETS}")
  message(FATAL_ERROR "TOVARIN_APP_FLUTTER_ASSETS ${TOVARIN_APP_FLUTTER_ASSETS} is not a folder")
endif()

# Every source of the folder, plugin_registrar.cc included when present.
file(GLOB wrapper_sources CONFIGURE_DEPENDS "${sdk}/cpp_client_wrapper/*.cc")
add_library(flutter_wrapper STATIC ${wrapper_sources})
target_include_directories(flutter_wrapper SYSTEM PUBLIC "${sdk}/cpp_client_wrapper/include" "${sdk}")
target_include_directories(flutter_wrapper PRIVATE "${sdk}/cpp_client_wrapper")
if(MSVC)
  target_compile_options(flutter_wrapper PRIVATE /W0 /WX-)
else()
  target_compile_options(flutter_wrapper PRIVATE -w)
endif()

if(MSVC)
  tovarin_delay_loaded(tovarin_engine_library DLL flutter_windows.dll
                       IMPORT "${sdk}/flutter_windows.dll.lib")
else()
  # MinGW's tools may not read an import library made by Microsoft's linker;
  # the DLL's own export table names the same functions.
  tovarin_delay_loaded(tovarin_engine_library DLL flutter_windows.dll
                       EXPORTS_OF "${sdk}/flutter_windows.dll")
endif()

set(TOVARIN_ENGINE_DLL "${sdk}/flutter_windows.dll" PARENT_SCOPE)
set(TOVARIN_ENGINE_DLL_TARGET "" PARENT_SCOPE)
set(TOVARIN_ENGINE_ICU_DATA "${sdk}/icudtl.dat" PARENT_SCOPE)
set(TOVARIN_ENGINE_ASSETS "${TOVARIN_APP_FLUTTER_ASSETS}" PARENT_SCOPE)

if(TOVARIN_FLUTTER_PROJECT)
  set(TOVARIN_FLUTTER_SDK_DIR "${sdk}")
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR}/plugins ${CMAKE_BINARY_DIR}/plugins)
  set(TOVARIN_PLUGIN_REGISTRANT tovarin_plugin_registrant PARENT_SCOPE)
endif()
