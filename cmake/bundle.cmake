# Lays out a runnable bundle, as the engine expects it beside the executable:
#   <dir>/tovarin.exe
#   <dir>/flutter_windows.dll
#   <dir>/data/app.so, data/icudtl.dat, data/flutter_assets/
# Files named by the app target's TOVARIN_APP_ASSETS property join the
# engine's assets in data/flutter_assets/.
function(tovarin_add_bundle dir app_target)
  set(out ${CMAKE_BINARY_DIR}/${dir})
  set(stamp ${CMAKE_BINARY_DIR}/${dir}.stamp)
  get_target_property(app_assets ${app_target} TOVARIN_APP_ASSETS)
  set(copy_app_assets "")
  if(app_assets)
    set(copy_app_assets COMMAND ${CMAKE_COMMAND} -E copy_if_different ${app_assets}
                                ${out}/data/flutter_assets/)
  else()
    set(app_assets "")
  endif()
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out}/data/flutter_assets
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:tovarin> ${out}/tovarin.exe
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TOVARIN_ENGINE_DLL} ${out}/
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${app_target}> ${out}/data/app.so
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TOVARIN_ENGINE_ICU_DATA} ${out}/data/icudtl.dat
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${TOVARIN_ENGINE_ASSETS} ${out}/data/flutter_assets
    ${copy_app_assets}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS tovarin ${app_target} ${TOVARIN_ENGINE_DLL_TARGET} ${app_assets}
    COMMENT "Laying out ${dir}"
    VERBATIM)
  add_custom_target(${dir} ALL DEPENDS ${stamp})
endfunction()
