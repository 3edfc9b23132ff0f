# SPDX-License-Identifier: MIT
# The linker version script of the shared library on ELF platforms: every export of hostkit/exports.h
# under the one version node of this major version, and nothing else. The export list stays the one
# source of what the library exports; a name that is not on it stays local whatever its visibility.
function(tq_write_version_script exports out)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${exports})
  # Read whole: the list's lines end in backslashes, which a list of lines would take for escapes.
  file(READ ${exports} text)
  string(REGEX MATCHALL "\n *X\\([A-Za-z_]+\\)" plain "${text}")
  string(REGEX MATCHALL "\"_Z[^\"]+\"" decorated "${text}")
  set(names)
  foreach(item IN LISTS plain decorated)
    string(REGEX REPLACE "^[^A-Za-z_]*X\\(|\\)$|\"" "" name "${item}")
    list(APPEND names "${name}")
  endforeach()
  list(JOIN names ";\n    " body)
  set(text "/* Written by the build from hostkit/exports.h; do not edit. */\n")
  string(APPEND text "${TQ_SYMBOL_VERSION} {\n  global:\n    ${body};\n  local:\n    *;\n};\n")
  file(CONFIGURE OUTPUT ${out} CONTENT "${text}" @ONLY)
endfunction()
