/* SPDX-License-Identifier: MIT */
// The library as a host loads it: from a file at run time, every export resolved by name. The tests and
// tqhost both load it through this one kit, so the list of exports and the loader exist once.
#pragma once

#include "hostkit/exports.h"
#include "tqsessionmanager.h"
#include "tqsessionmanager_host.h"

#include <cstddef>
#include <string>
#include <vector>

namespace hostkit {

struct Library {
#define HOSTKIT_POINTER(name) decltype(&::name) name = nullptr;
    TQ_PLAIN_EXPORTS(HOSTKIT_POINTER)
    TQ_HOST_EXPORTS(HOSTKIT_POINTER)
#undef HOSTKIT_POINTER
    decltype(&::fsMakeMovieClipFullyQualified) fsMakeMovieClipFullyQualified = nullptr;

    void *handle = nullptr;
    std::string path;
    std::vector<std::string> missing; // exports that the file does not define; their pointers stay null

    // Loads the file and resolves every export; false (with the loader's message) when it cannot load.
    // A file that lacks exports still loads: `missing` names them, and the caller decides.
    bool load(const std::string &file, std::string *error);
    void unload();
    static size_t exportCount();
};

// The operating system's side of loading, implemented per platform.
void *openLibrary(const std::string &path, std::string *error);
void *findSymbol(void *handle, const char *name);
void closeLibrary(void *handle);

} // namespace hostkit
