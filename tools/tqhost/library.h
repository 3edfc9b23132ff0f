// The library as tqhost loads it: from a file at run time, every export resolved by name. An export that
// the file does not define stays null; callers say so instead of calling it.
#pragma once

#include "support/exports.h"
#include "tqsessionmanager.h"
#include "tqsessionmanager_host.h"

#include <string>
#include <vector>

namespace tqhost {

struct Library {
#define TQHOST_POINTER(name) decltype(&::name) name = nullptr;
    TQ_PLAIN_EXPORTS(TQHOST_POINTER)
    TQ_HOST_EXPORTS(TQHOST_POINTER)
#undef TQHOST_POINTER
    decltype(&::fsMakeMovieClipFullyQualified) fsMakeMovieClipFullyQualified = nullptr;

    void *handle = nullptr;
    std::string path;
    std::vector<std::string> missing; // exports that the file does not define

    // Loads the file and resolves every export; false (with the loader's message) when it cannot load.
    bool load(const std::string &file, std::string *error);
    void unload();
    size_t exportCount() const;
};

} // namespace tqhost
