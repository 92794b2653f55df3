# The files a Flutter SDK folder must hold for the host to be built against
# it (see flutter_sdk.cmake). Included by flutter_sdk.cmake, or run alone:
#   cmake -DSDK=<folder> [-DWITH_PLUGINS=WITH_PLUGINS] -P flutter_sdk_layout.cmake
# which fails, naming the first missing file, as configuring does.
# With WITH_PLUGINS (a build with TOVARIN_FLUTTER_PROJECT) the wrapper's
# plug-in registrar is required too.
function(tovarin_check_flutter_sdk sdk)
  set(required flutter_windows.dll flutter_windows.dll.lib icudtl.dat flutter_export.h
               flutter_messenger.h flutter_plugin_registrar.h flutter_texture_registrar.h
               flutter_windows.h)
  foreach(source core_implementations standard_codec flutter_engine flutter_view_controller)
    list(APPEND required cpp_client_wrapper/${source}.cc)
  endforeach()
  # The wrapper headers that the host includes.
  foreach(header binary_messenger dart_project encodable_value flutter_view_controller method_call
                 method_channel method_result standard_method_codec)
    list(APPEND required cpp_client_wrapper/include/flutter/${header}.h)
  endforeach()
  if(ARGV1 STREQUAL "WITH_PLUGINS")
    list(APPEND required cpp_client_wrapper/plugin_registrar.cc)
    foreach(header plugin_registrar plugin_registrar_windows plugin_registry)
      list(APPEND required cpp_client_wrapper/include/flutter/${header}.h)
    endforeach()
  endif()
  foreach(file IN LISTS required)
    if(NOT EXISTS "${sdk}/${file}")
      message(FATAL_ERROR "TOVARIN_FLUTTER_SDK ${sdk} lacks ${file}")
    endif()
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  tovarin_check_flutter_sdk("${SDK}" ${WITH_PLUGINS})
endif()
