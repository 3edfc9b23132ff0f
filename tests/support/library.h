// The library as a host loads it: from a file, every export resolved by name.
#pragma once

#include "support/exports.h"
#include "tqsessionmanager.h"
#include "tqsessionmanager_host.h"

#include <string>

namespace tqtest {

struct Library {
#define TQ_POINTER(name) decltype(&::name) name = nullptr;
    TQ_PLAIN_EXPORTS(TQ_POINTER)
    TQ_HOST_EXPORTS(TQ_POINTER)
#undef TQ_POINTER
    decltype(&::fsMakeMovieClipFullyQualified) fsMakeMovieClipFullyQualified = nullptr;

    void *handle = nullptr;
    std::string missing; // names that did not resolve

    // Loads the file and resolves every export; false (with the loader's error) when it cannot be loaded.
    bool load(const std::string &path, std::string *error);
    void unload();
};

// The operating system's side of loading, implemented per platform.
void *openLibrary(const std::string &path, std::string *error);
void *findSymbol(void *handle, const char *name);
void closeLibrary(void *handle);
void setEnvironment(const char *name, const char *value);
// Gives the test a documents folder of its own, below `home`, and returns the path the library will see.
std::string prepareDocuments(const std::string &home);
// The form of an absolute path that the test's own file operations can use however deep it lies, also
// past the 260 characters that the library's calls stop at (on Windows, the \\?\ form).
std::string deepPath(const std::string &path);
// This process's id, which keeps the folders of tests that run at once apart.
int processId();

} // namespace tqtest
