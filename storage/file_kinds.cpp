#include "storage/file_kinds.h"

#include "api/module_state.h"
#include "core/runtime.h"

#include <cstring>

namespace tq {

bool isMovieFile(const char *name) {
    if (!name) return false;
    const char *dot = std::strrchr(name, '.');
    if (!dot) return false;
    return foldCompare(dot, ".avi") == 0 || foldCompare(dot, ".mov") == 0;
}

bool isPictureFile(const char *name) {
    if (!name) return false;
    // The extension is held in 12 characters with the terminator: a longer one is never a picture.
    std::string_view ext = splitPath(name).extension;
    if (ext.empty() || ext.size() > 11) return false;
    char buffer[12];
    std::memcpy(buffer, ext.data(), ext.size());
    buffer[ext.size()] = 0;
    for (const char *known : {".bmp", ".gif", ".jpg", ".jpeg"})
        if (foldCompare(buffer, known) == 0) return true;
    return false;
}

int32_t fileKind(const char *name) {
    if (isMovieFile(name)) return kKindMovie;
    if (isPictureFile(name)) return kKindPicture;
    return 0;
}

} // namespace tq

using namespace tq;

extern "C" {

TQ_API int32_t TQIsMovieFile(const char *name) { return isMovieFile(name) ? 1 : 0; }

TQ_API int32_t TQIsPictureFile(const char *name) { return isPictureFile(name) ? 1 : 0; }

TQ_API int32_t TQIsTQsessionDir(const char *path, char *pagePath) {
    const char *dot = path ? std::strrchr(path, '.') : nullptr;
    if (!dot) {
        setLastError(kTQErrorNullPointer);
        return 0;
    }
    setLastError(kTQErrorFailure);
    if (tq::foldCompare(dot, ".tqsession") != 0) return 0;
    if (!pagePath) {
        setLastError(kTQErrorSuccess);
        return 1;
    }
    if (!joinPath(pagePath, kMaxPath, path, "readme.html") || !platform().pathExists(pagePath)) return 0;
    setLastError(kTQErrorSuccess);
    return 1;
}

} // extern "C"
