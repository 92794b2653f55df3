# Lays out a runnable bundle, as the engine expects it beside the executable:
#   <dir>/tovarin.exe
#   <dir>/flutter_windows.dll
#   <dir>/data/app.so, data/icudtl.dat, data/flutter_assets/
#
#   tovarin_add_bundle(<dir> <app target>)     an application built here
#   tovarin_add_bundle(<dir> APP_FILE [<path>]) a compiled application built
#                                              elsewhere; without a path the
#                                              bundle has no data/app.so
#
# The engine's parts are TOVARIN_ENGINE_DLL (built by
# TOVARIN_ENGINE_DLL_TARGET, when set), TOVARIN_ENGINE_ICU_DATA and the
# folder TOVARIN_ENGINE_ASSETS (none: an empty data/flutter_assets/). Files
# named by the app target's TOVARIN_APP_ASSETS property join
# data/flutter_assets/.
function(tovarin_add_bundle dir app)
  set(out ${CMAKE_BINARY_DIR}/${dir})
  set(stamp ${CMAKE_BINARY_DIR}/${dir}.stamp)
  set(copy_app "")
  set(app_depends "")
  set(app_assets "")
  if(app STREQUAL "APP_FILE")
    if(ARGC GREATER 2 AND ARGV2)
      set(copy_app COMMAND ${CMAKE_COMMAND} -E copy_if_different ${ARGV2} ${out}/data/app.so)
      set(app_depends ${ARGV2})
    endif()
  else()
    set(copy_app COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${app}>
                         ${out}/data/app.so)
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
  set(engine_depends ${TOVARIN_ENGINE_DLL_TARGET})
  if(NOT engine_depends)
    set(engine_depends ${TOVARIN_ENGINE_DLL})
  endif()
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}/data/flutter_assets
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:tovarin> ${out}/tovarin.exe
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TOVARIN_ENGINE_DLL} ${out}/
    ${copy_app}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TOVARIN_ENGINE_ICU_DATA} ${out}/data/icudtl.dat
    ${copy_engine_assets}
    ${copy_app_assets}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS tovarin ${app_depends} ${engine_depends} ${TOVARIN_ENGINE_ICU_DATA} ${app_assets}
    COMMENT "Laying out ${dir}"
    VERBATIM)
  add_custom_target(${dir} ALL DEPENDS ${stamp})
endfunction()
