# SPDX-License-Identifier: MIT
# The module's string table as a Windows resource script, written from resources/strings.def, the one
# source that the other platforms compile in. LANGUAGE 9, 1 is English (United States).
function(tq_write_string_table def_file rc_file)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${def_file})
  file(STRINGS ${def_file} lines REGEX "^TQ_STRING\\(")
  string(ASCII 1 pair) # stands for a pair of backslashes while quotes are rewritten
  set(body "")
  foreach(line IN LISTS lines)
    # TQ_STRING(number, name, text): the name is the code's alone; the resource holds number and text.
    if(NOT line MATCHES "^TQ_STRING\\(([0-9]+), [A-Za-z_][A-Za-z0-9_]*, \"(.*)\"\\)$")
      message(FATAL_ERROR "${def_file}: cannot read the entry ${line}")
    endif()
    set(id ${CMAKE_MATCH_1})
    set(text "${CMAKE_MATCH_2}")
    # C escapes and resource-script escapes agree except for the quote, which a resource script
    # doubles. Pairs of backslashes are set aside first, so that an escaped backslash before a quote is
    # not read as an escaped quote.
    string(REPLACE "\\\\" "${pair}" text "${text}")
    string(REPLACE "\\\"" "\"\"" text "${text}")
    string(REPLACE "${pair}" "\\\\" text "${text}")
    string(APPEND body "    ${id}, \"${text}\"\n")
  endforeach()
  set(content "// Written by the build from ${def_file}; do not edit.\nLANGUAGE 9, 1\nSTRINGTABLE\nBEGIN\n${body}END\n")
  # Rewritten only when it changes, so that an unchanged table compiles once.
  if(EXISTS ${rc_file})
    file(READ ${rc_file} old)
    if(old STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${rc_file} "${content}")
endfunction()
