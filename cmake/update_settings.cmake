# The update feed and the key its manifests are signed with, refused at
# configure time when malformed:
#   TOVARIN_UPDATE_FEED        https://HOST[:PORT]/PATH, or for tests
#                              http://127.0.0.1:PORT/PATH or http://localhost:PORT/PATH;
#                              empty turns updates off
#   TOVARIN_UPDATE_PUBLIC_KEY  hex of the 65-byte uncompressed P-256 point (04 X Y)
#
# The same rules hold at run time for the installer urls of the manifests
# (update/update_url.cpp). The check also runs alone, for its tests:
#   cmake -DFEED=... -DKEY=... -P cmake/update_settings.cmake
#
#   tovarin_use_update_settings(<executable> <feed> <key>)
# compiles BuildUpdateSettings (update/update_settings.cpp) into the
# executable with that feed and key, after the same check.

# Sets `out` to what is wrong with the url, or to the empty text.
function(tovarin_update_url_problem url out)
  # RFC 3986 characters of a path and query; no fragment, no blanks, no quotes or backslashes.
  set(path_chars "-A-Za-z0-9._~!$&'()*+,=:@/%?")
  string(TOLOWER "${url}" lower)
  if(lower MATCHES "^https://([a-z0-9-]+(\\.[a-z0-9-]+)*)(:([0-9]+))?(/.*)?$")
    set(port "${CMAKE_MATCH_4}")
    set(has_port "${CMAKE_MATCH_3}")
    set(path "${CMAKE_MATCH_5}")
  elseif(lower MATCHES "^http://(127\\.0\\.0\\.1|localhost):([0-9]+)(/.*)?$")
    set(port "${CMAKE_MATCH_2}")
    set(has_port ":")
    set(path "${CMAKE_MATCH_3}")
  elseif(lower MATCHES "^http://")
    set(${out} "plain http is allowed only to 127.0.0.1 or localhost with a port" PARENT_SCOPE)
    return()
  else()
    set(${out} "not an https url with a host name" PARENT_SCOPE)
    return()
  endif()
  if(has_port AND (port STREQUAL "" OR port GREATER 65535 OR port EQUAL 0))
    set(${out} "the port is not 1 to 65535" PARENT_SCOPE)
    return()
  endif()
  # A list separator would split the value: refuse it with the other characters.
  string(REPLACE ";" " " path "${path}")
  if(NOT path MATCHES "^[${path_chars}]*$")
    set(${out} "the path holds a character that must be percent-encoded" PARENT_SCOPE)
    return()
  endif()
  set(${out} "" PARENT_SCOPE)
endfunction()

# Sets `out` to what is wrong with the pair, or to the empty text.
function(tovarin_update_settings_problem feed key out)
  if(NOT feed STREQUAL "")
    tovarin_update_url_problem("${feed}" url_problem)
    if(url_problem)
      set(${out} "TOVARIN_UPDATE_FEED \"${feed}\": ${url_problem}" PARENT_SCOPE)
      return()
    endif()
    if(key STREQUAL "")
      set(${out} "TOVARIN_UPDATE_PUBLIC_KEY is empty: a feed needs the key its manifests are signed with"
          PARENT_SCOPE)
      return()
    endif()
  endif()
  if(NOT key STREQUAL "")
    string(LENGTH "${key}" digits)
    if(NOT key MATCHES "^[0-9A-Fa-f]*$")
      set(${out} "TOVARIN_UPDATE_PUBLIC_KEY holds a character that is not a hex digit" PARENT_SCOPE)
    elseif(NOT digits EQUAL 130)
      set(${out} "TOVARIN_UPDATE_PUBLIC_KEY has ${digits} hex digits, not the 130 of a 65-byte point"
          PARENT_SCOPE)
    elseif(NOT key MATCHES "^04")
      set(${out} "TOVARIN_UPDATE_PUBLIC_KEY does not start with 04: not an uncompressed point"
          PARENT_SCOPE)
    else()
      set(${out} "" PARENT_SCOPE)
    endif()
    return()
  endif()
  set(${out} "" PARENT_SCOPE)
endfunction()

function(tovarin_use_update_settings target feed key)
  tovarin_update_settings_problem("${feed}" "${key}" problem)
  if(problem)
    message(FATAL_ERROR "${problem}")
  endif()
  # The names build_settings.h.in uses.
  set(TOVARIN_UPDATE_FEED "${feed}")
  set(TOVARIN_UPDATE_PUBLIC_KEY "${key}")
  # A generated header, not compile definitions: a url's characters need no
  # quoting for a shell or for Ninja there.
  set(generated ${CMAKE_CURRENT_BINARY_DIR}/${target}-update-settings)
  configure_file(${PROJECT_SOURCE_DIR}/update/build_settings.h.in
                 ${generated}/update/build_settings.h @ONLY)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/update/update_settings.cpp)
  target_include_directories(${target} PRIVATE ${generated})
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  tovarin_update_settings_problem("${FEED}" "${KEY}" problem)
  if(problem)
    message(FATAL_ERROR "${problem}")
  endif()
  message("update settings: ok")
endif()
