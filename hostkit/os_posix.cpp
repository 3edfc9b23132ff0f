// SPDX-License-Identifier: MIT
#include "hostkit/library.h"

#include <dlfcn.h>

namespace hostkit {

void *openLibrary(const std::string &path, std::string *error) {
    // RTLD_NOW makes an undefined function fail the load here, not at its first call.
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle && error) {
        // dlerror can return null, which must not be assigned to a std::string.
        const char *message = dlerror();
        *error = message ? message : "the loader gave no reason";
    }
    return handle;
}

void *findSymbol(void *handle, const char *name) { return dlsym(handle, name); }

void closeLibrary(void *handle) { dlclose(handle); }

} // namespace hostkit
