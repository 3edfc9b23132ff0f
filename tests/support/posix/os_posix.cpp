// SPDX-License-Identifier: MIT
#include "support/library.h"

#include <cstdlib>
#include <unistd.h>

namespace tqtest {

// Sets up the process environment for a test; prepareDocuments redirects the home, configuration
// and documents variables below one folder, so it must run before the library looks them up. A
// null value removes the variable.
void setEnvironment(const char *name, const char *value) {
    if (value)
        setenv(name, value, 1);
    else
        unsetenv(name);
}

std::string prepareDocuments(const std::string &home) {
    std::string documents = home + "/Documents";
    setEnvironment("HOME", home.c_str());
    setEnvironment("XDG_CONFIG_HOME", (home + "/.config").c_str());
    setEnvironment("XDG_DOCUMENTS_DIR", documents.c_str());
    return documents;
}

std::string deepPath(const std::string &path) { return path; }

int processId() { return int(getpid()); }

} // namespace tqtest
