# SPDX-License-Identifier: MIT
# Packages made with CPack from the install rules (scripts/check-package.sh makes and checks them):
#   Linux    the Debian packages, split as Debian splits a library: libtqsessionmanager1 (the two shared
#            libraries and the lumo tree beside them) and libtqsessionmanager-dev (headers, the CMake
#            package, the pkg-config files, the link names and the documentation); with tqhost built,
#            tqhost (the reference host, its chat server command, their manual pages, the sample media).
#            Configure with -DCMAKE_INSTALL_PREFIX=/usr for them.
#   Windows  one zip: the DLLs, import libraries, module-definition files, headers and tqhost.
set(CPACK_PACKAGE_NAME tqsessionmanager)
set(CPACK_PACKAGE_VENDOR "The TQSessionManager developers")
set(CPACK_PACKAGE_CONTACT "The TQSessionManager developers <developers@tqsessionmanager.org>")
# No package-wide summary: each Debian package's description starts with a synopsis of its own.
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME TQSessionManager-${PROJECT_VERSION}-win32)
  set(CPACK_COMPONENTS_ALL runtime dev tools)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_ALL runtime dev)
  set(tq_deb_components runtime dev)
  if(TARGET tqhost)
    list(APPEND CPACK_COMPONENTS_ALL tools)
    list(APPEND tq_deb_components tools)
  endif()
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION libs)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://tqsessionmanager.org")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libtqsessionmanager${PROJECT_VERSION_MAJOR})
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_GENERATE_SHLIBS ON)
  # ldconfig runs through the trigger, and the shared libraries get a shlibs file.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  file(WRITE ${PROJECT_BINARY_DIR}/generated/deb/triggers "activate-noawait ldconfig\n")
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/generated/deb/triggers)
  set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "file-and-session layer of a video instant-messaging client
The library that a video instant-messaging client loads into its own process:
a registry of conversations, folder trees of clips, time-stamped clip names,
file transfers with progress, a queue of finished movies, saved conversations
as HTML archives and an XML configuration. This package holds the shared
libraries and their installed resources.")
  set(CPACK_DEBIAN_DEV_PACKAGE_NAME libtqsessionmanager-dev)
  set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libtqsessionmanager${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_DEV_DESCRIPTION "file-and-session layer of a video IM client (development files)
The headers, the CMake package, the pkg-config files and the documentation
that a host of the TQSessionManager library is built against.")

  # tqhost loads the library at run time, so the shared-library scan does not see it: the dependency is
  # named. Its chat server command runs Prosody, which a user of the client alone does without.
  set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME tqhost)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION net)
  set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "libtqsessionmanager${PROJECT_VERSION_MAJOR} (= ${PROJECT_VERSION})")
  set(CPACK_DEBIAN_TOOLS_PACKAGE_SUGGESTS "prosody, openssl, python3")
  set(CPACK_DEBIAN_TOOLS_DESCRIPTION "reference host of TQSessionManager, with a terminal chat client
tqhost loads the TQSessionManager library as a video instant-messaging client
does and drives it: a demonstration, a shell of the library's exports, and a
chat client (XMPP with TLS, clips through the server's HTTP upload service)
that keeps each conversation as the library's HTML archive.
tqhost-chat-server runs a chat server of one's own on loopback (Prosody)
and makes accounts for the chat client.")

  # Each package carries its copyright and changelog where Debian keeps them; a plain install does not.
  # The changelog is compressed without a name or a time in its header, so that it is the same in every
  # build.
  set(changelog ${PROJECT_BINARY_DIR}/generated/deb/changelog.gz)
  add_custom_command(OUTPUT ${changelog}
    COMMAND gzip -9nc ${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md > ${changelog}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/CHANGELOG.md VERBATIM)
  add_custom_target(tq_deb_changelog ALL DEPENDS ${changelog})
  foreach(component IN LISTS tq_deb_components)
    string(TOUPPER ${component} upper)
    set(doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME})
    install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE DESTINATION ${doc} RENAME copyright
      COMPONENT ${component} EXCLUDE_FROM_ALL)
    install(FILES ${changelog} DESTINATION ${doc} COMPONENT ${component} EXCLUDE_FROM_ALL)
  endforeach()
endif()

include(CPack)
