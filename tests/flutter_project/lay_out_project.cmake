# Lays the fixture Flutter project out as the Flutter tool leaves a project after `flutter pub get`
# and a Windows build: the generated files under windows/flutter/, the SDK folder as
# windows/flutter/ephemeral/, and windows/flutter/ephemeral/.plugin_symlinks/<plugin> linking to
# each plug-in package. Files are written only when they changed.
#
#   cmake -DSOURCE=<fixture project> -DSDK=<SDK folder> -DOUTPUT=<project> -P lay_out_project.cmake
cmake_minimum_required(VERSION 3.20)

foreach(variable SOURCE SDK OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "lay_out_project: ${variable} is not set")
  endif()
endforeach()

foreach(file generated_plugin_registrant.h generated_plugin_registrant.cc generated_plugins.cmake)
  configure_file("${SOURCE}/windows/flutter/${file}" "${OUTPUT}/windows/flutter/${file}" COPYONLY)
endforeach()

set(ephemeral "${OUTPUT}/windows/flutter/ephemeral")
file(GLOB_RECURSE sdk_files RELATIVE "${SDK}" "${SDK}/*")
foreach(file IN LISTS sdk_files)
  configure_file("${SDK}/${file}" "${ephemeral}/${file}" COPYONLY)
endforeach()

file(MAKE_DIRECTORY "${ephemeral}/.plugin_symlinks")
file(GLOB packages LIST_DIRECTORIES true "${SOURCE}/plugins/*")
foreach(package IN LISTS packages)
  get_filename_component(name "${package}" NAME)
  file(CREATE_LINK "${package}" "${ephemeral}/.plugin_symlinks/${name}" SYMBOLIC)
endforeach()
