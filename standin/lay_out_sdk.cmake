# Lays the stand-in out as the folder that a Flutter Windows build generates
# for an application, so that the host can be built through
# TOVARIN_ENGINE=flutter against it:
#   <OUTPUT>/flutter_windows.dll, flutter_windows.dll.lib, icudtl.dat
#   <OUTPUT>/flutter_export.h, flutter_messenger.h, flutter_plugin_registrar.h,
#            flutter_texture_registrar.h, flutter_windows.h
#   <OUTPUT>/cpp_client_wrapper/*.cc (the wrapper's .cpp sources), its own headers,
#            and include/flutter/*.h
# Files are written only when they changed, and files that no longer belong are
# removed, so a build through the folder recompiles only what changed.
#
#   cmake -DDLL=... -DIMPORT_LIBRARY=... -DICU_DATA=... -DINCLUDE_DIR=... -DWRAPPER_DIR=...
#         -DOUTPUT=... -P lay_out_sdk.cmake
cmake_minimum_required(VERSION 3.20)

foreach(variable DLL IMPORT_LIBRARY ICU_DATA INCLUDE_DIR WRAPPER_DIR OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "lay_out_sdk: ${variable} is not set")
  endif()
endforeach()

set(laid_out "")
function(lay_out source target)
  configure_file("${source}" "${OUTPUT}/${target}" COPYONLY)
  set(laid_out ${laid_out} "${OUTPUT}/${target}" PARENT_SCOPE)
endfunction()

lay_out("${DLL}" flutter_windows.dll)
lay_out("${IMPORT_LIBRARY}" flutter_windows.dll.lib)
lay_out("${ICU_DATA}" icudtl.dat)
foreach(header flutter_export.h flutter_messenger.h flutter_plugin_registrar.h
               flutter_texture_registrar.h flutter_windows.h)
  lay_out("${INCLUDE_DIR}/${header}" ${header})
endforeach()
file(GLOB sources "${WRAPPER_DIR}/*.cpp")
foreach(source IN LISTS sources)
  get_filename_component(stem "${source}" NAME_WE)
  lay_out("${source}" cpp_client_wrapper/${stem}.cc)
endforeach()
file(GLOB private_headers "${WRAPPER_DIR}/*.h")
foreach(header IN LISTS private_headers)
  get_filename_component(name "${header}" NAME)
  lay_out("${header}" cpp_client_wrapper/${name})
endforeach()
file(GLOB public_headers "${WRAPPER_DIR}/include/flutter/*.h")
foreach(header IN LISTS public_headers)
  get_filename_component(name "${header}" NAME)
  lay_out("${header}" cpp_client_wrapper/include/flutter/${name})
endforeach()

file(GLOB_RECURSE present "${OUTPUT}/*")
foreach(file IN LISTS present)
  if(NOT file IN_LIST laid_out)
    file(REMOVE "${file}")
  endif()
endforeach()
