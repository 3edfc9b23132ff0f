#include "support/library.h"

namespace tqtest {

bool Library::load(const std::string &path, std::string *error) {
    handle = openLibrary(path, error);
    if (!handle) return false;
    missing.clear();
    auto resolve = [&](auto &pointer, const char *name) {
        void *p = findSymbol(handle, name);
        if (!p) missing += std::string(missing.empty() ? "" : " ") + name;
        pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(p);
    };
#define TQ_RESOLVE(name) resolve(name, #name);
    TQ_PLAIN_EXPORTS(TQ_RESOLVE)
    TQ_HOST_EXPORTS(TQ_RESOLVE)
#undef TQ_RESOLVE
    resolve(fsMakeMovieClipFullyQualified, TQ_DECORATED_FS_MAKE_MOVIE_CLIP);
    // Exports that do not resolve stay null and are listed in `missing`; the export tests check it.
    return true;
}

void Library::unload() {
    if (handle) closeLibrary(handle);
    handle = nullptr;
}

} // namespace tqtest
