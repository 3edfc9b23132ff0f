/*
 * The same two export lists drive both resolving and counting, so an export added to either
 * reaches both; the decorated one is handled by hand in each.
 */
#include "library.h"

#include "os.h"

#include <type_traits>

namespace tqhost {

bool Library::load(const std::string &file, std::string *error) {
    handle = os::openLibrary(file, error);
    if (!handle) return false;
    path = file;
    missing.clear();
    auto resolve = [&](auto &pointer, const char *name, const char *shown) {
        void *p = os::findSymbol(handle, name);
        if (!p) missing.push_back(shown);
        pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(p);
    };
#define TQHOST_RESOLVE(name) resolve(name, #name, #name);
    TQ_PLAIN_EXPORTS(TQHOST_RESOLVE)
    TQ_HOST_EXPORTS(TQHOST_RESOLVE)
#undef TQHOST_RESOLVE
    resolve(fsMakeMovieClipFullyQualified, TQ_DECORATED_FS_MAKE_MOVIE_CLIP, "fsMakeMovieClipFullyQualified");
    // True even when exports are absent, so callers must check missing too.
    return true;
}

// A repeated call does nothing. The export pointers keep their old addresses and must not be
// called afterwards.
void Library::unload() {
    if (handle) os::closeLibrary(handle);
    handle = nullptr;
}

size_t Library::exportCount() const {
    size_t n = 1; // fsMakeMovieClipFullyQualified
#define TQHOST_COUNT(name) ++n;
    TQ_PLAIN_EXPORTS(TQHOST_COUNT)
    TQ_HOST_EXPORTS(TQHOST_COUNT)
#undef TQHOST_COUNT
    return n;
}

} // namespace tqhost
