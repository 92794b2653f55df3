# Delay-loaded libraries: a program that links one of these targets maps the
# DLL at the first call of one of its functions, not when the process starts.
# A second start that only hands over to the running instance thus never
# maps the engine or the libraries that only the first instance uses.
#
# The helper would load a library by its bare name, a search that starts in
# the executable's folder; tovarin.exe hooks it (runner/delay_load_hook.cpp)
# and loads system libraries from the system folder only.
#
#   tovarin_delay_loaded(<target> DLL <name.dll> IMPORT <import library>)
#   tovarin_delay_loaded(<target> DLL <name.dll> EXPORTS_OF <path of the DLL>)
#
# defines the INTERFACE target <target> in place of the ordinary import
# library. IMPORT is the library a normal link would use: a system library
# name (dwmapi), or a path or target of the project's own import library.
#   MinGW: a delay-import library is made from it with dlltool -y.
#   MSVC:  the ordinary import library plus /DELAYLOAD:<name.dll> and
#          delayimp.lib.
# EXPORTS_OF (MinGW only) makes the delay-import library from the DLL's own
# export table instead, for an import library that MinGW's tools cannot read.
# No target may also link the ordinary import library of the same DLL: with
# MinGW the first library on the link line that offers a function wins.
function(tovarin_delay_loaded target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DLL;IMPORT;EXPORTS_OF" "")
  if(NOT arg_DLL OR (NOT arg_IMPORT AND NOT arg_EXPORTS_OF) OR (MSVC AND NOT arg_IMPORT))
    message(FATAL_ERROR "tovarin_delay_loaded(${target}): DLL and IMPORT (or, with MinGW, "
                        "EXPORTS_OF) are required")
  endif()
  add_library(${target} INTERFACE)
  set_property(GLOBAL APPEND PROPERTY TOVARIN_DELAY_LOADED_DLLS ${arg_DLL})
  if(MSVC)
    target_link_libraries(${target} INTERFACE ${arg_IMPORT} delayimp)
    target_link_options(${target} INTERFACE /DELAYLOAD:${arg_DLL})
    return()
  endif()
  if(NOT CMAKE_DLLTOOL OR NOT CMAKE_NM OR NOT CMAKE_OBJDUMP)
    message(FATAL_ERROR "tovarin_delay_loaded(${target}): needs dlltool, nm and objdump")
  endif()
  if(arg_EXPORTS_OF)
    set(source -DEXPORTING_DLL=${arg_EXPORTS_OF})
    set(depends ${arg_EXPORTS_OF})
  elseif(TARGET ${arg_IMPORT})
    set(import_library $<TARGET_LINKER_FILE:${arg_IMPORT}>)
    set(depends ${arg_IMPORT})
  elseif(IS_ABSOLUTE ${arg_IMPORT})
    set(import_library ${arg_IMPORT})
    set(depends ${arg_IMPORT})
  else()
    find_library(tovarin_import_${arg_IMPORT} NAMES ${arg_IMPORT} REQUIRED)
    set(import_library ${tovarin_import_${arg_IMPORT}})
    set(depends ${import_library})
  endif()
  if(NOT arg_EXPORTS_OF)
    set(source -DIMPORT_LIBRARY=${import_library})
  endif()
  set(output ${CMAKE_BINARY_DIR}/delay-load/lib${target}.a)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DOBJDUMP=${CMAKE_OBJDUMP}
            -DDLLTOOL=${CMAKE_DLLTOOL} ${source} -DDLL=${arg_DLL} -DOUTPUT=${output}
            -P ${PROJECT_SOURCE_DIR}/cmake/make_delay_import.cmake
    DEPENDS ${depends} ${PROJECT_SOURCE_DIR}/cmake/make_delay_import.cmake
    COMMENT "Delay-import library for ${arg_DLL}"
    VERBATIM)
  add_custom_target(${target}_import DEPENDS ${output})
  add_dependencies(${target} ${target}_import)
  target_link_libraries(${target} INTERFACE ${output})
endfunction()

# Writes the names of the delay-loaded DLLs, one a line, for the bench's check
# that a second start maps none of them. Call once, after the last
# tovarin_delay_loaded.
function(tovarin_write_delay_loaded_list file)
  get_property(dlls GLOBAL PROPERTY TOVARIN_DELAY_LOADED_DLLS)
  list(JOIN dlls "\n" lines)
  file(WRITE ${file} "${lines}\n")
endfunction()
