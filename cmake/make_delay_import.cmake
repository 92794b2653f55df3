# Writes a MinGW delay-import library for one DLL from its ordinary import
# library: every function the import library offers goes into a .def file,
# which dlltool turns into a library whose imports resolve at the first call.
#
#   cmake -DNM=... -DDLLTOOL=... -DIMPORT_LIBRARY=... -DDLL=name.dll
#         -DOUTPUT=lib..._delay.a -P make_delay_import.cmake
cmake_minimum_required(VERSION 3.20)

foreach(variable NM DLLTOOL IMPORT_LIBRARY DLL OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "make_delay_import: ${variable} is not set")
  endif()
endforeach()

execute_process(COMMAND ${NM} ${IMPORT_LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_delay_import: ${NM} ${IMPORT_LIBRARY} failed")
endif()

# Functions have both a call thunk (T name) and an import slot (I __imp_name);
# data exports have only the slot and cannot be delay-loaded.
string(REGEX MATCHALL "[0-9a-fA-F]+ T [^\n]+" thunks "${symbols}")
string(REGEX MATCHALL "[0-9a-fA-F]+ I __imp_[^\n]+" slots "${symbols}")
set(slot_names "")
foreach(line IN LISTS slots)
  string(REGEX REPLACE "^[0-9a-fA-F]+ I __imp_" "" name "${line}")
  list(APPEND slot_names "${name}")
endforeach()
set(functions "")
foreach(line IN LISTS thunks)
  string(REGEX REPLACE "^[0-9a-fA-F]+ T " "" name "${line}")
  if(name IN_LIST slot_names)
    list(APPEND functions "${name}")
  endif()
endforeach()
list(REMOVE_DUPLICATES functions)
list(SORT functions)
if(NOT functions)
  message(FATAL_ERROR "make_delay_import: no functions in ${IMPORT_LIBRARY}")
endif()

get_filename_component(directory "${OUTPUT}" DIRECTORY)
get_filename_component(stem "${OUTPUT}" NAME_WE)
set(def "${directory}/${stem}.def")
list(JOIN functions "\n  " exports)
file(WRITE "${def}" "LIBRARY \"${DLL}\"\nEXPORTS\n  ${exports}\n")
execute_process(COMMAND ${DLLTOOL} -d ${def} -y ${OUTPUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_delay_import: ${DLLTOOL} -d ${def} -y ${OUTPUT} failed")
endif()
