# Reads the plug-in lists out of a Flutter project's windows/flutter/generated_plugins.cmake
# without running its add_subdirectory and target_link_libraries calls, which expect the
# project's own windows/CMakeLists.txt around them:
#
#   cmake -DGENERATED=<generated_plugins.cmake> -DOUTPUT=<file> -P read_plugin_lists.cmake
#
# OUTPUT then sets TOVARIN_PROJECT_PLUGINS and TOVARIN_PROJECT_FFI_PLUGINS.
cmake_minimum_required(VERSION 3.20)

function(add_subdirectory)
endfunction()
function(target_link_libraries)
endfunction()

set(BINARY_NAME tovarin)
include("${GENERATED}")
file(WRITE "${OUTPUT}"
     "set(TOVARIN_PROJECT_PLUGINS \"${FLUTTER_PLUGIN_LIST}\")\n"
     "set(TOVARIN_PROJECT_FFI_PLUGINS \"${FLUTTER_FFI_PLUGIN_LIST}\")\n")
