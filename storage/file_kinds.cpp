// SPDX-License-Identifier: MIT
#include "storage/file_kinds.h"

#include "core/archive_names.h"
#include "core/host_extension.h"
#include "core/runtime.h"
#include "platform/platform.h"
#include "storage/storage_state.h"
#include "tqsessionmanager.h"
#include "tqsessionmanager_host.h"

#include <cstddef>
#include <cstring>

namespace tq {

namespace {
// The extension is held in 12 characters with the terminator: a longer one is never a picture.
constexpr size_t kExtensionSize = kKindExtensionSize;

bool added(const char *extension, const char (*list)[kKindExtensionSize], int count) {
    for (int i = 0; i < count; ++i)
        if (foldCompare(extension, list[i]) == 0) return true;
    return false;
}

// An extension a host may add: a dot and one to ten characters that name nothing else, so that it can
// stand in a dialog's pattern ("*.mp4") and in a file name without changing what either means.
bool plainExtension(const char *extension) {
    if (!extension || extension[0] != '.' || !extension[1]) return false;
    size_t length = std::strlen(extension);
    if (length >= kKindExtensionSize) return false;
    for (const char *c = extension + 1; *c; ++c)
        if (*c == '.' || std::strchr("*?;|/\\:<>\"", *c) || static_cast<unsigned char>(*c) < 0x20)
            return false;
    return true;
}

// Copies a null-ended list into `to`; false when it holds too many or one that is not plain.
bool copyList(char (*to)[kKindExtensionSize], int &count, const char *const *list) {
    count = 0;
    for (; list && *list; ++list) {
        if (count == kMostAddedKinds || !plainExtension(*list)) return false;
        std::memcpy(to[count++], *list, std::strlen(*list) + 1);
    }
    return true;
}

} // namespace

bool isMovieFile(const char *name) {
    if (!name) return false;
    const char *dot = std::strrchr(name, '.');
    if (!dot) return false;
    const AddedKinds &kinds = addedKinds();
    return foldCompare(dot, ".avi") == 0 || foldCompare(dot, ".mov") == 0 ||
           added(dot, kinds.movie, kinds.movies);
}

bool isPictureFile(const char *name) {
    if (!name) return false;
    std::string_view ext = splitPath(name).extension;
    if (ext.empty() || ext.size() > kExtensionSize - 1) return false;
    char buffer[kExtensionSize];
    std::memcpy(buffer, ext.data(), ext.size());
    buffer[ext.size()] = 0;
    for (const char *known : {".bmp", ".gif", ".jpg", ".jpeg"})
        if (foldCompare(buffer, known) == 0) return true;
    const AddedKinds &kinds = addedKinds();
    return added(buffer, kinds.picture, kinds.pictures);
}

int32_t setAddedKinds(const TQClipKinds *kinds) {
    AddedKinds next;
    if (kinds) {
        if (kinds->size < sizeof kinds->size) return kTQErrorNullPointer;
        // The fields that the host's size covers whole; the others are empty lists.
        const bool movies = kinds->size >= offsetof(TQClipKinds, movies) + sizeof kinds->movies;
        const bool pictures = kinds->size >= offsetof(TQClipKinds, pictures) + sizeof kinds->pictures;
        if (!copyList(next.movie, next.movies, movies ? kinds->movies : nullptr) ||
            !copyList(next.picture, next.pictures, pictures ? kinds->pictures : nullptr))
            return kTQErrorFailure;
    }
    addedKinds() = next;
    return kTQErrorSuccess;
}

namespace {

bool widenFilter(char *out, size_t size, const char *filter, bool movies, bool pictures) {
    // The added patterns go at the end of the filter's first pattern list, the one it opens on.
    const char *first = filter ? std::strchr(filter, '|') : nullptr;
    const char *end = first ? std::strchr(first + 1, '|') : nullptr;
    if (!end) return false;
    size_t used = size_t(end - filter);
    if (used >= size) return false;
    std::memcpy(out, filter, used);
    const AddedKinds &kinds = addedKinds();
    auto append = [&](const char(*list)[kKindExtensionSize], int count) {
        for (int i = 0; i < count; ++i) {
            size_t length = std::strlen(list[i]);
            if (used + 2 + length >= size) return false;
            out[used++] = ';';
            out[used++] = '*';
            std::memcpy(out + used, list[i], length);
            used += length;
        }
        return true;
    };
    if ((movies && !append(kinds.movie, kinds.movies)) ||
        (pictures && !append(kinds.picture, kinds.pictures)))
        return false;
    size_t rest = std::strlen(end);
    if (used + rest >= size) return false;
    std::memcpy(out + used, end, rest + 1);
    return true;
}

} // namespace

void loadFilter(char (&out)[kFilterSize], unsigned id, bool movies, bool pictures) {
    char text[kLoadedTextSize] = {};
    loadText(text, kLoadedTextSize - 1, id);
    std::memset(out, 0, sizeof out);
    // The last byte stays a terminator: the list of pairs ends with an empty text.
    if (!widenFilter(out, sizeof out - 1, text, movies, pictures)) std::memcpy(out, text, sizeof text);
    filterBarsToTerminators(out);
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
