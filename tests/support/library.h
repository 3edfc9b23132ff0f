/* SPDX-License-Identifier: MIT */
// The library as a host loads it, and what the tests need of the operating system around it.
#pragma once

#include "hostkit/library.h"

#include <string>

namespace tqtest {

using Library = hostkit::Library;

void setEnvironment(const char *name, const char *value);
// Gives the test a documents folder of its own, below `home`, and returns the path the library will see.
std::string prepareDocuments(const std::string &home);
// The form of an absolute path that the test's own file operations can use however deep it lies, also
// past the 260 characters that the library's calls stop at (on Windows, the \\?\ form).
std::string deepPath(const std::string &path);
// This process's id, which keeps the folders of tests that run at once apart.
int processId();

} // namespace tqtest
