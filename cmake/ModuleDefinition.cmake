# SPDX-License-Identifier: MIT
# Turns the export list that the linker wrote (-Wl,--output-def) into the module-definition file that
# is installed: the DLL's name on top, and every export by name only, so that an import library made
# from it (lib /def) imports by name, which stays right when the DLL's ordinals change.
#   cmake -DIN=<linker's .def> -DOUT=<installed .def> -DDLL=<file name of the DLL> -P ModuleDefinition.cmake
file(STRINGS ${IN} lines)
set(content "LIBRARY ${DLL}\nEXPORTS\n")
foreach(line IN LISTS lines)
  # A name of Microsoft's C++ decoration starts with a question mark; an alias keeps only its own name.
  if(line MATCHES "^[ \t]+([A-Za-z_?][A-Za-z0-9_@?$]*)")
    string(APPEND content "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
file(WRITE ${OUT} "${content}")
