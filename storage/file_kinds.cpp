// SPDX-License-Identifier: MIT
#include "storage/file_kinds.h"

#include "core/archive_names.h"
#include "core/runtime.h"
#include "platform/platform.h"
#include "tqsessionmanager.h"

#include <cstring>

namespace tq {

namespace {
// The extension is held in 12 characters with the terminator: a longer one is never a picture.
constexpr size_t kExtensionSize = 12;
} // namespace

bool isMovieFile(const char *name) {
    if (!name) return false;
    // The last dot of the whole text counts, wherever it stands: "a.avi/b" gives ".avi/b", which
    // equals neither extension.
    const char *dot = std::strrchr(name, '.');
    if (!dot) return false;
    return foldCompare(dot, ".avi") == 0 || foldCompare(dot, ".mov") == 0;
}

bool isPictureFile(const char *name) {
    if (!name) return false;
    std::string_view ext = splitPath(name).extension;
    // At most 11 characters pass, which leaves the twelfth place in the buffer for the zero.
    if (ext.empty() || ext.size() > kExtensionSize - 1) return false;
    char buffer[kExtensionSize];
    // A string_view promises no terminator, so the comparison gets a terminated copy.
    std::memcpy(buffer, ext.data(), ext.size());
    buffer[ext.size()] = 0;
    for (const char *known : {".bmp", ".gif", ".jpg", ".jpeg"})
        if (foldCompare(buffer, known) == 0) return true;
    return false;
}

// Null fails both tests and so gives 0.
int32_t fileKind(const char *name) {
    if (isMovieFile(name)) return kKindMovie;
    if (isPictureFile(name)) return kKindPicture;
    return 0;
}

int32_t checkSavedSession(char *pagePath, const char *path) {
    // A null path and one without a dot share the same result code.
    const char *dot = path ? std::strrchr(path, '.') : nullptr;
    if (!dot) return kTQErrorNullPointer;
    // A trailing separator fails here, since "x.tqsession/" leaves ".tqsession/" to compare.
    if (foldCompare(dot, ".tqsession") != 0) return kTQErrorFailure;
    // Without a buffer the name alone decides, and the disk is not consulted.
    if (!pagePath) return kTQErrorSuccess;
    // The path is built in the caller's buffer before the look, so a missing page still leaves the
    // tried path there.
    if (!joinPath(pagePath, kMaxPath, path, archive_names::kPage) || !platform().pathExists(pagePath))
        return kTQErrorFailure;
    return kTQErrorSuccess;
}

} // namespace tq
