# SPDX-License-Identifier: MIT
cmake_minimum_required(VERSION 3.25)
# Takes the EXAMPLE of each built manual page out as a program, as a reader would copy it from the page:
#   cmake -DMAN3=<folder> -DPAGES=<page;...> -DCXX_PAGES=<page;...> -DOUT=<folder> -P tests/man_examples.cmake
# Each page's program lands in <OUT>/<page>.c (.cpp for CXX_PAGES); a file whose text has not changed is
# left alone, so that only changed examples are compiled again.
file(MAKE_DIRECTORY ${OUT})
foreach(page IN LISTS PAGES)
  file(READ ${MAN3}/${page}.3 content)
  string(FIND "${content}" "\n.SH EXAMPLE\n.nf\n" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${page}.3 has no EXAMPLE")
  endif()
  math(EXPR start "${start} + 17")
  string(SUBSTRING "${content}" ${start} -1 program)
  string(FIND "${program}" "\n.fi\n" end)
  string(SUBSTRING "${program}" 0 ${end} program)
  # Undo what troff needed: the guard before a line that starts with a dot, then the escaped backslashes.
  string(REGEX REPLACE "(^|\n)\\\\&" "\\1" program "${program}")
  string(REPLACE "\\e" "\\" program "${program}")
  set(extension c)
  if(page IN_LIST CXX_PAGES)
    set(extension cpp)
  endif()
  set(file ${OUT}/${page}.${extension})
  set(old "")
  if(EXISTS ${file})
    file(READ ${file} old)
  endif()
  if(NOT old STREQUAL "${program}\n")
    file(WRITE ${file} "${program}\n")
  endif()
endforeach()
