# SPDX-License-Identifier: MIT
# What `cmake --install` puts under the prefix:
#   include/                    the public headers and the version header
#   lib/ (bin/ on Windows)      the two shared libraries, with the lumo tree beside them
#   lib/                        on Windows the import libraries (.dll.a for GNU linkers, .lib for
#                               Microsoft's) and the two module-definition files
#   lib/cmake/TQSessionManager  the CMake package (find_package(TQSessionManager))
#   lib/pkgconfig               tqsessionmanager.pc and quenda.pc
#   bin/                        tqhost, the reference host, and with its chat mode tqhost-chat-server;
#                               share/tqsessionmanager its sample media
#   share/man                   a page per export and the overview pages in man3, tqhost's and
#                               tqhost-chat-server's in man1
#   share/doc/TQSessionManager  README, CHANGELOG, the host guide, the examples, the HTML reference
include(CMakePackageConfigHelpers)

set(TQ_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/TQSessionManager)

install(TARGETS tqsessionmanager quenda EXPORT TQSessionManagerTargets
  LIBRARY DESTINATION ${TQ_INSTALL_MODULEDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  RUNTIME DESTINATION ${TQ_INSTALL_MODULEDIR} COMPONENT runtime
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
install(FILES include/tqsessionmanager.h include/tqsessionmanager_host.h include/quenda.h
  include/tqsessionmanager_version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)

# The module tree with its fixed folders, so that start-up finds them in an install that its users
# cannot write. The installed resources are read only; the library never writes into them.
install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/resources/lumo-resources/
  DESTINATION ${TQ_INSTALL_MODULEDIR}/lumo/resources COMPONENT runtime
  FILE_PERMISSIONS OWNER_READ GROUP_READ WORLD_READ)
install(DIRECTORY DESTINATION ${TQ_INSTALL_MODULEDIR}/lumo/funclips/kavo COMPONENT runtime)

if(WIN32)
  install(FILES ${TQ_DEF_FILE} ${CMAKE_CURRENT_SOURCE_DIR}/quenda/quenda.def ${TQ_MSVC_IMPORT_LIBRARIES}
    DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
  install(FILES $<TARGET_FILE:tqsessionmanager>.debug $<TARGET_FILE:quenda>.debug
    DESTINATION ${TQ_INSTALL_MODULEDIR} COMPONENT runtime OPTIONAL)
  set(TQ_LINK_NAME TQSessionManager)
else()
  set(TQ_LINK_NAME tqsessionmanager)
endif()

install(EXPORT TQSessionManagerTargets NAMESPACE TQSessionManager:: DESTINATION ${TQ_PACKAGE_DIR}
  COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/TQSessionManagerConfig.cmake.in
  ${PROJECT_BINARY_DIR}/generated/TQSessionManagerConfig.cmake INSTALL_DESTINATION ${TQ_PACKAGE_DIR})
# The ABI holds across every release of one major version (CHANGELOG.md).
write_basic_package_version_file(${PROJECT_BINARY_DIR}/generated/TQSessionManagerConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/generated/TQSessionManagerConfig.cmake
  ${PROJECT_BINARY_DIR}/generated/TQSessionManagerConfigVersion.cmake DESTINATION ${TQ_PACKAGE_DIR}
  COMPONENT dev)

# The pkg-config files name their prefix from where they lie, so an install moved with --prefix stays
# right.
file(RELATIVE_PATH TQ_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
string(REGEX REPLACE "/$" "" TQ_PC_TO_PREFIX "${TQ_PC_TO_PREFIX}")
set(TQ_PC_PREFIX "\${pcfiledir}/${TQ_PC_TO_PREFIX}")
foreach(pc IN ITEMS tqsessionmanager quenda)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${pc}.pc.in ${PROJECT_BINARY_DIR}/generated/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/generated/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
    COMPONENT dev)
endforeach()

if(TARGET tqhost)
  install(TARGETS tqhost RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
  set(tq_man1 tqhost)
  if(TQHOST_CHAT)
    # The chat server a person runs for themselves, installed under a name of tqhost's.
    install(PROGRAMS ${CMAKE_CURRENT_SOURCE_DIR}/scripts/chat-server.sh DESTINATION ${CMAKE_INSTALL_BINDIR}
      RENAME tqhost-chat-server COMPONENT tools)
    list(APPEND tq_man1 tqhost-chat-server)
  endif()
  foreach(page IN LISTS tq_man1)
    configure_file(${CMAKE_CURRENT_SOURCE_DIR}/tools/tqhost/${page}.1.in ${PROJECT_BINARY_DIR}/man/man1/${page}.1
      @ONLY)
    if(WIN32)
      install(FILES ${PROJECT_BINARY_DIR}/man/man1/${page}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT tools)
    else()
      # Compressed without a name or a time in the header, as man finds it and the same in every build.
      set(gz ${PROJECT_BINARY_DIR}/man-installed/man1/${page}.1.gz)
      add_custom_command(OUTPUT ${gz}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man-installed/man1
        COMMAND gzip -9nc ${PROJECT_BINARY_DIR}/man/man1/${page}.1 > ${gz}
        DEPENDS ${PROJECT_BINARY_DIR}/man/man1/${page}.1 VERBATIM)
      add_custom_target(tq_man1_${page} ALL DEPENDS ${gz})
      install(FILES ${gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)
    endif()
  endforeach()
  install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/tools/tqhost/media/sample.mov
    ${CMAKE_CURRENT_SOURCE_DIR}/tools/tqhost/media/sample.jpg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/tqsessionmanager/media COMPONENT tools)
endif()
install(DIRECTORY ${TQ_MAN3_GZ_DIR} DESTINATION ${CMAKE_INSTALL_MANDIR} COMPONENT dev)
install(FILES README.md CHANGELOG.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT dev)
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT dev FILES_MATCHING PATTERN "*.md")
# The example hosts with the CMake project that builds them against this install, and the HTML
# reference (a page per group) when the build made it.
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples COMPONENT dev)
if(TQ_BUILD_HTML)
  install(DIRECTORY ${TQ_HTML_DIR} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT dev)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/Package.cmake)
