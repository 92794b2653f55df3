# Lays out a runnable bundle, as the engine expects it beside the executable:
#   <dir>/tovarin.exe
#   <dir>/flutter_windows.dll
#   <dir>/data/app.so, data/icudtl.dat, data/flutter_assets/
# Files named by the app target's TOVARIN_APP_ASSETS property join the
# engine's assets in data/flutter_assets/. The three binaries are stripped, as
# the installer ships them; their debug information goes to build/debug/<dir>/
# (cmake/strip_binary.cmake).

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

function(tovarin_add_bundle dir app_target)
  set(out ${CMAKE_BINARY_DIR}/${dir})
  set(debug ${CMAKE_BINARY_DIR}/debug/${dir})
  set(engine_name $<PATH:GET_FILENAME,${TOVARIN_ENGINE_DLL}>)
  _tovarin_bundle_binary(place_host $<TARGET_FILE:tovarin> ${out}/tovarin.exe
                         ${debug}/tovarin.exe.debug)
  _tovarin_bundle_binary(place_engine ${TOVARIN_ENGINE_DLL} ${out}/${engine_name}
                         ${debug}/${engine_name}.debug)
  _tovarin_bundle_binary(place_app $<TARGET_FILE:${app_target}> ${out}/data/app.so
                         ${debug}/data/app.so.debug)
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
    ${place_host}
    ${place_engine}
    ${place_app}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TOVARIN_ENGINE_ICU_DATA} ${out}/data/icudtl.dat
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${TOVARIN_ENGINE_ASSETS} ${out}/data/flutter_assets
    ${copy_app_assets}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS tovarin ${app_target} ${TOVARIN_ENGINE_DLL_TARGET} ${app_assets}
            ${CMAKE_SOURCE_DIR}/cmake/strip_binary.cmake
    COMMENT "Laying out ${dir}"
    VERBATIM)
  add_custom_target(${dir} ALL DEPENDS ${stamp})
endfunction()
