// SPDX-License-Identifier: MIT
#include "storage/my_clips.h"

#include "core/host_extension.h"
#include "core/runtime.h"
#include "storage/file_kinds.h"
#include "storage/folders.h"
#include "storage/unique_name.h"
#include "resources/string_ids.h"
#include "tqsessionmanager_host.h"

#include <cstring>
#include <string_view>

namespace tq {

namespace {

constexpr const char *kDefaultPicture = "KAVOPicture.jpg";

constexpr uint32_t kSaveFlags = TQ_OFN_EXPLORER | TQ_OFN_OVERWRITEPROMPT | TQ_OFN_HIDEREADONLY;
// The characters that no new name may hold anywhere.
constexpr const char *kForbiddenInName = "\\/:*?\"<>|";
// Control characters are refused too: no system holds them in a name, and they would break the
// listings that show it.
bool holdsControlCharacter(const char *name) {
    for (; *name; ++name)
        if (static_cast<unsigned char>(*name) < 0x20 || *name == 0x7F) return true;
    return false;
}
// A new name's length is judged as if it ended in ".mov".
constexpr size_t kAssumedExtension = 4;

bool isBlank(std::string_view text) {
    for (unsigned char c : text)
        if (c != ' ' && (c < '\t' || c > '\r')) return false;
    return true;
}

// `<folder>/<name>` for a name that stands for one entry of the folder and leaves the path within
// kMaxPath. Wildcards are refused too: a directory search would read them as a pattern and find some
// other entry.
bool entryPath(char *out, const char *folder, const char *name, bool wildcardsMatter) {
    if (!isPlainComponent(name)) return false;
    if (wildcardsMatter && std::strpbrk(name, "*?")) return false;
    return joinPath(out, kMaxPath, folder, name);
}

int32_t refuseName(TQWindow owner, unsigned text) {
    char message[kLoadedTextSize], caption[kLoadedTextSize];
    loadText(message, sizeof message, text);
    loadText(caption, sizeof caption, kTextInvalidName);
    showMessageBox(owner, message, caption, TQ_MB_ICONERROR);
    return kTQErrorFailure;
}

} // namespace

int32_t provisionDefaultPicture(ExportContext &context) {
    char folder[kMaxPath], target[kMaxPath], resources[kMaxPath], source[kMaxPath];
    if (myClipsFolder(folder, context) != kTQErrorSuccess) return kTQErrorFailure;
    if (!joinPath(target, sizeof target, folder, kDefaultPicture)) return kTQErrorFailure;
    if (platform().pathExists(target)) return kTQErrorSuccess;
    if (resourceFolder(resources, context.roots) != kTQErrorSuccess ||
        !joinPath(source, sizeof source, resources, kDefaultPicture))
        return kTQErrorFailure;
    // Never replaces: a picture that appeared meanwhile, or one the look-up above failed to see, is the
    // user's and stays.
    bool there = platform().copyFile(source, target, kCopyNoReplace) || platform().pathExists(target);
    return there ? kTQErrorSuccess : kTQErrorFailure;
}

int32_t saveToMyClips(ExportContext &context, const char *clipPath, bool remoteSide) {
    if (!clipPath) return kTQErrorNullPointer;
    char folder[kMaxPath];
    if (myClipsFolder(folder, context) != kTQErrorSuccess) return kTQErrorFailure;
    const SessionSnapshot &session = context.session;

    // The screen name starts the proposed file name; a remote one comes from the peer and must not lead
    // the name out of the folder.
    const char *user = remoteSide ? session.remote : session.local;
    if (!(remoteSide ? session.remotePlain : session.localPlain)) return kTQErrorFailure;

    // Everything from the last dot on, even when that dot sits in a folder name.
    const char *extension = std::strrchr(clipPath, '.');
    if (!extension) return kTQErrorNullPointer;

    // A name typed without an extension gets the dialog's default one, so the proposed number must be
    // free under that extension as well as under the clip's own: otherwise a ".gif" saved as "<n>.jpg"
    // would be proposed the same number again and again.
    bool movie = isMovieFile(clipPath);
    const char *defaultExt = movie ? ".mov" : ".jpg";
    char file[kMaxPath];
    if (uniqueClipName(file, folder, user, extension,
                       std::strcmp(extension, defaultExt) ? defaultExt : nullptr) != kTQErrorSuccess)
        return kTQErrorFailure;

    char filter[kFilterSize];
    loadFilter(filter, movie ? kTextMovieFilter : kTextPictureFilter, movie, !movie);

    FileDialogRequest request{};
    request.save = true;
    request.owner = remoteSide ? session.player : session.recorder;
    request.instance = nullptr;
    request.filter = filter;
    request.filterIndex = 1;
    request.file = file;
    request.fileSize = sizeof file;
    request.initialDir = folder;
    request.defaultExt = defaultExt + 1;
    request.flags = kSaveFlags;
    if (!showFileDialog(request)) return kTQErrorFailure;

    // The dialog has asked before a file that stood under the chosen name is replaced. A name that was
    // free when it closed is taken only while it still is: a clip that another instance saves there
    // meanwhile stays, and this save fails. A copy that fails leaves the chosen file as it was, and is
    // reported.
    bool confirmedReplace = platform().pathExists(file) != 0;
    return platform().copyFile(clipPath, file, confirmedReplace ? kCopyReplace : kCopyNoReplace)
               ? kTQErrorSuccess
               : kTQErrorFailure;
}

int askToDelete(TQWindow owner) {
    char text[kLoadedTextSize], caption[kLoadedTextSize];
    loadText(text, sizeof text, kTextConfirmDelete);
    loadText(caption, sizeof caption, kTextDeletingClip);
    return showMessageBox(owner, text, caption, TQ_MB_OKCANCEL);
}

int32_t deleteMyClip(int32_t &result, ExportContext &context, const char *fileName) {
    result = 0;
    char folder[kMaxPath], path[kMaxPath];
    if (myClipsFolder(folder, context) != kTQErrorSuccess) return kTQErrorFailure;
    // A name that cannot stand for an entry of the folder, or whose path would not fit, names none.
    result = -1;
    if (!entryPath(path, folder, fileName, true)) return kTQErrorFailure;

    FindData found;
    FindHandle search = platform().findFirst(path, &found);
    if (search == kInvalidFind) return kTQErrorFailure;
    platform().findClose(search);
    result = 1;
    // Saved sessions are folders: never deleted here.
    if (found.attributes & kAttrDirectory) return kTQErrorSuccess;
    if (!platform().deleteFile(path)) {
        // Removed meanwhile (another instance deleted or renamed it): there is no such clip any more.
        result = platform().pathExists(path) ? 0 : -1;
        return kTQErrorFailure;
    }
    return kTQErrorSuccess;
}

int32_t renameMyClip(TQWindow owner, ExportContext &context, const char *newName, const char *oldName) {
    if (!newName) return kTQErrorFailure;
    PathParts parts = splitPath(newName);
    if (isBlank(parts.name)) return refuseName(owner, kTextBlank);
    // The whole name is searched, character by character, so a drive or a folder part is refused as well:
    // a new name is a plain name.
    if (findCharacter(newName, kForbiddenInName) || holdsControlCharacter(newName))
        return refuseName(owner, kTextForbiddenCharacter);

    char folder[kMaxPath];
    if (myClipsFolder(folder, context) != kTQErrorSuccess) return kTQErrorFailure;
    // The length rule counts ".mov" whatever the extension; a longer extension that passes it must
    // still leave the real path within kMaxPath, and is too long as well when it does not.
    char target[kMaxPath];
    if (parts.name.size() + kAssumedExtension + 1 + std::strlen(folder) >= size_t(kMaxPath) ||
        !joinPath(target, sizeof target, folder, newName))
        return refuseName(owner, kTextTooLong);
    if (platform().pathExists(target)) return refuseName(owner, kTextNameTaken);

    // The old name is the host's, taken from the folder's listing; one that is no entry of the folder
    // fails as a move would.
    char source[kMaxPath];
    if (!entryPath(source, folder, oldName, false)) return kTQErrorFailure;
    // Files and folders alike: a saved session can take a new name too.
    return platform().moveFile(source, target) ? kTQErrorSuccess : kTQErrorFailure;
}

} // namespace tq
