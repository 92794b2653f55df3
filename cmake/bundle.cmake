# Lays out a runnable bundle, as the engine expects it beside the executable:
#   <dir>/tovarin.exe
#   <dir>/flutter_windows.dll
#   <dir>/data/app.so, data/icudtl.dat, data/flutter_assets/
#
#   tovarin_add_bundle(<dir> <app target>)     an application built here
#   tovarin_add_bundle(<dir> APP_FILE [<path>]) a compiled application built
#                                              elsewhere; without a path the
#                                              bundle has no data/app.so
#   ... HOST <target>                          another host executable than
#                                              `tovarin` (tovarin_add_host)
#
# The engine's parts are TOVARIN_ENGINE_DLL (built by
# TOVARIN_ENGINE_DLL_TARGET, when set), TOVARIN_ENGINE_ICU_DATA and the
# folder TOVARIN_ENGINE_ASSETS (none: an empty data/flutter_assets/). Files
# named by the app target's TOVARIN_APP_ASSETS property join
# data/flutter_assets/.
#
# The binaries built here are stripped, as the installer ships them; their
# debug information goes to build/debug/<dir>/ (cmake/strip_binary.cmake).
# Binaries that come from elsewhere (an engine SDK's DLL, a compiled
# application) are copied as they are. A Flutter project's plug-in DLLs (the
# global property TOVARIN_PLUGIN_TARGETS, set by engine/plugins/) are stripped
# too, and the libraries the plug-ins bundle (TOVARIN_PLUGIN_BUNDLED_LIBRARIES,
# often prebuilt, possibly signed) copied as they are; all go beside the
# executable.

# The COMMAND that puts one binary into a bundle: stripped with the GNU tools,
# copied as linked without them (MSVC keeps its debug information in PDBs).
function(_tovarin_bundle_binary out_var input output debug)
  if(CMAKE_STRIP AND CMAKE_OBJCOPY AND CMAKE_OBJDUMP)
    set(${out_var} COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output}
        -DDEBUG=${debug} -DDEBUG_ROOT=${CMAKE_BINARY_DIR}/debug -DSTRIP=${CMAKE_STRIP}
        -DOBJCOPY=${CMAKE_OBJCOPY} -DOBJDUMP=${CMAKE_OBJDUMP}
        -P ${CMAKE_SOURCE_DIR}/cmake/strip_binary.cmake PARENT_SCOPE)
  else()
    set(${out_var} COMMAND ${CMAKE_COMMAND} -E copy_if_different ${input} ${output}
        PARENT_SCOPE)
  endif()
endfunction()

function(tovarin_add_bundle dir app)
  cmake_parse_arguments(PARSE_ARGV 2 BUNDLE "" "HOST" "")
  set(host tovarin)
  if(BUNDLE_HOST)
    set(host ${BUNDLE_HOST})
  endif()
  set(app_file "")
  if(BUNDLE_UNPARSED_ARGUMENTS)
    list(GET BUNDLE_UNPARSED_ARGUMENTS 0 app_file)
  endif()
  set(out ${CMAKE_BINARY_DIR}/${dir})
  set(debug ${CMAKE_BINARY_DIR}/debug/${dir})
  set(engine_name $<PATH:GET_FILENAME,${TOVARIN_ENGINE_DLL}>)
  _tovarin_bundle_binary(place_host $<TARGET_FILE:${host}> ${out}/tovarin.exe
                         ${debug}/tovarin.exe.debug)
  if(TOVARIN_ENGINE_DLL_TARGET)
    _tovarin_bundle_binary(place_engine ${TOVARIN_ENGINE_DLL} ${out}/${engine_name}
                           ${debug}/${engine_name}.debug)
  else()
    set(place_engine COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TOVARIN_ENGINE_DLL} ${out}/)
  endif()
  set(stamp ${CMAKE_BINARY_DIR}/${dir}.stamp)
  set(copy_app "")
  set(app_depends "")
  set(app_assets "")
  if(app STREQUAL "APP_FILE")
    if(app_file)
      set(copy_app COMMAND ${CMAKE_COMMAND} -E copy_if_different ${app_file} ${out}/data/app.so)
      set(app_depends ${app_file})
    endif()
  else()
    _tovarin_bundle_binary(copy_app $<TARGET_FILE:${app}> ${out}/data/app.so
                           ${debug}/data/app.so.debug)
    set(app_depends ${app})
    get_target_property(app_assets ${app} TOVARIN_APP_ASSETS)
    if(NOT app_assets)
      set(app_assets "")
    endif()
  endif()
  set(copy_app_assets "")
  if(app_assets)
    set(copy_app_assets COMMAND ${CMAKE_COMMAND} -E copy_if_different ${app_assets}
                                ${out}/data/flutter_assets/)
  endif()
  set(copy_engine_assets "")
  if(TOVARIN_ENGINE_ASSETS)
    set(copy_engine_assets COMMAND ${CMAKE_COMMAND} -E copy_directory ${TOVARIN_ENGINE_ASSETS}
                                   ${out}/data/flutter_assets)
  endif()
  get_property(plugin_files GLOBAL PROPERTY TOVARIN_PLUGIN_BUNDLED_LIBRARIES)
  get_property(plugin_targets GLOBAL PROPERTY TOVARIN_PLUGIN_TARGETS)
  set(copy_plugins "")
  foreach(plugin IN LISTS plugin_targets)
    _tovarin_bundle_binary(place_plugin $<TARGET_FILE:${plugin}>
                           ${out}/$<TARGET_FILE_NAME:${plugin}>
                           ${debug}/$<TARGET_FILE_NAME:${plugin}>.debug)
    list(APPEND copy_plugins ${place_plugin})
  endforeach()
  if(plugin_files)
    list(APPEND copy_plugins COMMAND ${CMAKE_COMMAND} -E copy_if_different ${plugin_files} ${out}/)
  endif()
  set(engine_depends ${TOVARIN_ENGINE_DLL_TARGET})
  if(NOT engine_depends)
    set(engine_depends ${TOVARIN_ENGINE_DLL})
  endif()
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}/data/flutter_assets
    ${place_host}
    ${place_engine}
    ${copy_app}
    ${copy_plugins}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TOVARIN_ENGINE_ICU_DATA} ${out}/data/icudtl.dat
    ${copy_engine_assets}
    ${copy_app_assets}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${host} ${app_depends} ${engine_depends} ${plugin_targets} ${plugin_files} ${TOVARIN_ENGINE_ICU_DATA} ${app_assets}
            ${CMAKE_SOURCE_DIR}/cmake/strip_binary.cmake
    COMMENT "Laying out ${dir}"
    VERBATIM)
  add_custom_target(${dir} ALL DEPENDS ${stamp})
endfunction()
