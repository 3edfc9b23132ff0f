# SPDX-License-Identifier: MIT
# A Windows DLL built for release ships stripped; its debug information goes into <file>.debug beside it,
# which a debugger finds through the debug link the stripped file carries.
function(tq_split_debug_info target)
  if(NOT WIN32 OR NOT CMAKE_OBJCOPY)
    return()
  endif()
  set(release $<NOT:$<CONFIG:Debug>>)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND "$<${release}:${CMAKE_OBJCOPY};--only-keep-debug;$<TARGET_FILE_NAME:${target}>;$<TARGET_FILE_NAME:${target}>.debug>"
    COMMAND "$<${release}:${CMAKE_OBJCOPY};--strip-all;--add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug;$<TARGET_FILE_NAME:${target}>>"
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    COMMAND_EXPAND_LISTS VERBATIM)
endfunction()
