# Copies a Windows binary stripped, as users get it, and keeps its debug information aside:
#
#   cmake -DINPUT=<binary> -DOUTPUT=<stripped copy> -DDEBUG=<file.debug> -DDEBUG_ROOT=<dir>
#         -DSTRIP=<strip> -DOBJCOPY=<objcopy> -DOBJDUMP=<objdump> -P strip_binary.cmake
#
# The copy names DEBUG in its .gnu_debuglink section (the file name and its CRC), so that a
# debugger finds it beside the binary. When the binary carries a build id (linked with
# --build-id), DEBUG is also put under DEBUG_ROOT/.build-id/, where gdb looks for the symbols of
# any copy of the binary, wherever it runs from, once told `set debug-file-directory DEBUG_ROOT`.
foreach(var INPUT OUTPUT DEBUG DEBUG_ROOT STRIP OBJCOPY OBJDUMP)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "strip_binary.cmake: ${var} is not set")
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE error)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${ARGV}: ${result}\n${error}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

get_filename_component(debug_folder ${DEBUG} DIRECTORY)
get_filename_component(output_folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${debug_folder} ${output_folder})
run(${OBJCOPY} --only-keep-debug ${INPUT} ${DEBUG})
run(${STRIP} --strip-all -o ${OUTPUT}.new ${INPUT})
run(${OBJCOPY} --add-gnu-debuglink=${DEBUG} ${OUTPUT}.new)
# Renamed into place whole: a reader of the bundle never sees half a binary.
file(RENAME ${OUTPUT}.new ${OUTPUT})

# The build id of a PE image is the signature of its CodeView record.
run(${OBJDUMP} -p ${INPUT})
if(output MATCHES "RSDS signature ([0-9a-f][0-9a-f])([0-9a-f]+)")
  set(by_id ${DEBUG_ROOT}/.build-id/${CMAKE_MATCH_1}/${CMAKE_MATCH_2}.debug)
  get_filename_component(by_id_folder ${by_id} DIRECTORY)
  file(MAKE_DIRECTORY ${by_id_folder})
  # A relative link, not a copy: a rebuild leaves only a dangling name behind, and the build
  # folder may move.
  file(RELATIVE_PATH target ${by_id_folder} ${DEBUG})
  file(CREATE_LINK ${target} ${by_id} SYMBOLIC COPY_ON_ERROR)
endif()
