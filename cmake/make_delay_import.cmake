# Writes a MinGW delay-import library for one DLL: every function of its
# ordinary import library (read with nm), or every name the DLL itself exports
# (read with objdump), goes into a .def file, which dlltool turns into a
# library whose imports resolve at the first call.
#
#   cmake -DNM=... -DOBJDUMP=... -DDLLTOOL=... -DIMPORT_LIBRARY=... | -DEXPORTING_DLL=...
#         -DDLL=name.dll -DOUTPUT=lib..._delay.a -P make_delay_import.cmake
cmake_minimum_required(VERSION 3.20)

foreach(variable DLLTOOL DLL OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "make_delay_import: ${variable} is not set")
  endif()
endforeach()

set(functions "")
if(DEFINED EXPORTING_DLL)
  execute_process(COMMAND ${OBJDUMP} -p ${EXPORTING_DLL} OUTPUT_VARIABLE headers
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "make_delay_import: ${OBJDUMP} -p ${EXPORTING_DLL} failed")
  endif()
  # The export table's name list: one "\t[ ordinal] name" line each, after
  # its heading and up to the next blank line. It does not tell functions from
  # data; a DLL exporting data needs its import library instead.
  string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" table "${headers}")
  string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" entries "${table}")
  foreach(entry IN LISTS entries)
    string(REGEX REPLACE "^\\[ *[0-9]+\\] " "" name "${entry}")
    list(APPEND functions "${name}")
  endforeach()
else()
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
  foreach(line IN LISTS thunks)
    string(REGEX REPLACE "^[0-9a-fA-F]+ T " "" name "${line}")
    if(name IN_LIST slot_names)
      list(APPEND functions "${name}")
    endif()
  endforeach()
endif()
list(REMOVE_DUPLICATES functions)
list(SORT functions)
if(NOT functions)
  message(FATAL_ERROR "make_delay_import: no functions in ${IMPORT_LIBRARY}${EXPORTING_DLL}")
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
