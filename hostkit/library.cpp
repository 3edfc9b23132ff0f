// SPDX-License-Identifier: MIT
#include "hostkit/library.h"

#include <type_traits>

namespace hostkit {

bool Library::load(const std::string &file, std::string *error) {
    handle = openLibrary(file, error);
    if (!handle) return false;
    path = file;
    missing.clear();
    // Taking the pointer by reference lets decltype recover its exact function type for the cast;
    // a symbol not found stores null, replacing any address from an earlier load.
    auto resolve = [&](auto &pointer, const char *name, const char *shown) {
        void *p = findSymbol(handle, name);
        if (!p) missing.push_back(shown);
        pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(p);
    };
#define HOSTKIT_RESOLVE(name) resolve(name, #name, #name);
    TQ_PLAIN_EXPORTS(HOSTKIT_RESOLVE)
    TQ_HOST_EXPORTS(HOSTKIT_RESOLVE)
#undef HOSTKIT_RESOLVE
    resolve(fsMakeMovieClipFullyQualified, TQ_DECORATED_FS_MAKE_MOVIE_CLIP, "fsMakeMovieClipFullyQualified");
    return true;
}

// Clearing the handle makes a second call do nothing.
void Library::unload() {
    if (handle) closeLibrary(handle);
    handle = nullptr;
}

// Expands the same lists that load resolves, so the count equals the number of lookups load makes.
size_t Library::exportCount() {
    size_t n = 1; // fsMakeMovieClipFullyQualified
#define HOSTKIT_COUNT(name) ++n;
    TQ_PLAIN_EXPORTS(HOSTKIT_COUNT)
    TQ_HOST_EXPORTS(HOSTKIT_COUNT)
#undef HOSTKIT_COUNT
    return n;
}

} // namespace hostkit
