// Live session folders: made on first need, time-stamped clip names, copies and imports into the local
// subfolder, paths in either subfolder, and the listing of one subfolder.
#include "platform/entry.h"
#include "storage/live_folders.h"

#include "core/host_extension.h"
#include "api/module_state.h"
#include "core/runtime.h"
#include "sessions/registry.h"
#include "storage/folders.h"
#include "storage/listings.h"
#include "resources/string_ids.h"

#include <cstring>

namespace tq {

namespace {

constexpr uint32_t kImportFlags = TQ_OFN_FILEMUSTEXIST | TQ_OFN_HIDEREADONLY; // 4100

LiveState &live() { return liveState(); }

int32_t fail(int32_t code = kTQErrorFailure) {
    setLastError(code);
    return 0;
}

struct Names {
    char local[kScreenNameMax + 1];
    char remote[kScreenNameMax + 1];
    bool same; // equal without regard to case: the subfolders then carry "_out" and "_in"
};

// Both names of the session, when each can stand as one component of a path.
bool readNames(int32_t sessionId, Names &n) {
    if (!smGetLocalUserForSession(sessionId, n.local, sizeof n.local) ||
        !smGetRemoteUserForSession(sessionId, n.remote, sizeof n.remote))
        return false;
    if (!isPlainComponent(n.local) || !isPlainComponent(n.remote)) return false;
    n.same = foldCompare(n.local, n.remote) == 0;
    return true;
}

bool sessionFolder(const Names &n, char *out) {
    char liveFolder[kMaxPath];
    return fsMakeDocumentsPath("live", liveFolder) &&
           compose(out, kMaxPath, "%s%c%s_%s.tqsession", liveFolder, kSeparator, n.local, n.remote);
}

bool subfolder(const Names &n, bool localSide, char *out) {
    char session[kMaxPath];
    if (!sessionFolder(n, session)) return false;
    if (localSide)
        return compose(out, kMaxPath, "%s%c%s%s", session, kSeparator, n.local, n.same ? "_out" : "");
    return compose(out, kMaxPath, "%s%c%s%s", session, kSeparator, n.remote, n.same ? "_in" : "");
}

bool makeFolder(const char *path) { return platform().pathExists(path) || platform().createDirectory(path); }

// The folders are made once; afterwards the session's mark is trusted and the disk is not looked at.
bool ensureFolders(int32_t sessionId) {
    return smGetLiveDirExists(sessionId) || fsCreateLiveFolders(sessionId);
}

// "<local>-<mmddyy>T<hhmmss>.<extension>": the runtime's _strdate (mm/dd/yy) and _strtime (hh:mm:ss) of
// the local clock, without their separators. The name must stay one component, so an extension that
// holds a separator makes no name.
bool clipName(const char *local, const char *extension, char *out) {
    LocalTime t{};
    platform().localTime(&t);
    auto two = [](int v) { return unsigned(v) % 100u; };
    return compose(out, kMaxPath, "%s-%02u%02u%02uT%02u%02u%02u.%s", local, two(t.month), two(t.day),
                   two(t.year), two(t.hour), two(t.minute), two(t.second), extension) &&
           isPlainComponent(out);
}

// The last component of a path (after a drive prefix and the last separator of either kind); false when
// that leaves no plain name. Names from elsewhere never pick their own folder this way.
bool bareName(const char *path, char *out) {
    if (!path) return false;
    PathParts parts = splitPath(path); // drive and folder lead the path; the name is what follows
    return copyWhole(out, kMaxPath, path + parts.drive.size() + parts.folder.size()) && isPlainComponent(out);
}

// Writes `<folder>/<file name>` into `path` when the file name is a plain name and the whole fits in
// `limit` characters with the terminator; otherwise the folder alone, or an empty text when even that
// does not fit.
void folderAndName(const char *folder, const char *fileName, char *path, size_t limit) {
    char name[kMaxPath], whole[kMaxPath];
    if (fileName && bareName(fileName, name) && joinPath(whole, sizeof whole, folder, name) &&
        copyWhole(path, limit, whole))
        return;
    if (!copyWhole(path, limit, folder)) path[0] = 0;
}

// Advances the session listing past "." and ".."; at its end the listing is closed.
int32_t reportSessionEntry(char *name) {
    FindData &data = listingState().shared;
    while (fsIsDotEntry(data.name)) {
        if (!platform().findNext(live().sessionListing, &data)) {
            sessionListingEnd();
            return 0;
        }
    }
    copyWhole(name, kMaxPath, data.name);
    return 1;
}

int sideFolderName(int32_t sessionId, bool localSide, char *out) {
    Names n;
    if (!out || !readNames(sessionId, n) || !subfolder(n, localSide, out)) return fail();
    return 1;
}

// Both path exports: the subfolder of one side, its folders made sure of first. On failure the path
// holds an empty text.
bool madeSideFolder(int32_t sessionId, bool localSide, char *folder, char *path) {
    Names n;
    if (ensureFolders(sessionId) && readNames(sessionId, n) && subfolder(n, localSide, folder)) return true;
    path[0] = 0;
    fail();
    return false;
}

} // namespace

void sessionListingEnd() {
    if (live().sessionListing != kInvalidFind) platform().findClose(live().sessionListing);
    live().sessionListing = kInvalidFind;
}

int fsMakeSessionFolderName(int32_t sessionId, char *out) {
    Names n;
    if (!out || !readNames(sessionId, n) || !sessionFolder(n, out)) return fail();
    return 1;
}

int fsMakeLocalFolderName(int32_t sessionId, char *out) { return sideFolderName(sessionId, true, out); }

int fsMakeRemoteFolderName(int32_t sessionId, char *out) { return sideFolderName(sessionId, false, out); }

int fsCreateLiveFolders(int32_t sessionId) {
    Names n;
    char session[kMaxPath], local[kMaxPath], remote[kMaxPath];
    if (!readNames(sessionId, n) || !sessionFolder(n, session) || !subfolder(n, true, local) ||
        !subfolder(n, false, remote))
        return fail();
    // One level at a time: the live folder itself comes from start-up.
    for (const char *folder : {session, local, remote})
        if (!makeFolder(folder)) return fail();
    smSetLiveDirCreated(sessionId);
    setLastError(kTQErrorSuccess);
    return 1;
}

} // namespace tq

using namespace tq;

extern "C" {

TQ_API const char *TQCreateNewFileName(int32_t sessionId, const char *extension) {
    Names n;
    char folder[kMaxPath], name[kMaxPath], path[kMaxPath];
    if (!extension) {
        fail(kTQErrorNullPointer);
        return nullptr;
    }
    if (!ensureFolders(sessionId) || !readNames(sessionId, n) || !subfolder(n, true, folder) ||
        !clipName(n.local, extension, name) || !joinPath(path, sizeof path, folder, name)) {
        fail();
        return nullptr;
    }
    // Nothing is created: the caller writes the file. A failed call keeps the last path.
    std::memcpy(live().newFileName, path, sizeof path);
    setLastError(kTQErrorSuccess);
    return live().newFileName;
}

TQ_API int32_t TQCopyFileToLiveDir(int32_t sessionId, const char *source, char *destination,
                                   const char *extension) {
    Names n;
    char name[kMaxPath], folder[kMaxPath];
    if (!source || !destination) return fail(kTQErrorNullPointer);
    if (!readNames(sessionId, n)) return fail();
    bool named = extension ? clipName(n.local, extension, name) : bareName(source, name);
    if (!named || !ensureFolders(sessionId) || !subfolder(n, true, folder)) return fail();
    char target[kMaxPath];
    if (!joinPath(target, sizeof target, folder, name)) return fail();
    std::memcpy(destination, target, std::strlen(target) + 1);
    // A file of the same name is replaced; a failed copy leaves the tried path in the destination.
    if (!platform().copyFile(source, destination, 0)) return fail();
    setLastError(kTQErrorSuccess);
    return 1;
}

TQ_API void TQMakeFilenameFullyQualified(const char *remoteUser, const char *fileName, char *path,
                                         uint32_t pathSize) {
    if (!path || pathSize == 0) return;
    int32_t sessionId = smGetSessionForRemoteUser(remoteUser);
    if (sessionId < 0) return; // no such session: the buffer is not touched
    char folder[kMaxPath];
    if (!madeSideFolder(sessionId, false, folder, path)) return;
    folderAndName(folder, fileName, path, pathSize < size_t(kMaxPath) ? pathSize : size_t(kMaxPath));
}

TQ_API void TQMakeFilenameFullyQualifiedBySessionID(int32_t sessionId, int32_t localSide,
                                                    const char *fileName, char *path) {
    if (!path || !sessionFindById(sessionId)) return; // no such session: the buffer is not touched
    char folder[kMaxPath];
    if (!madeSideFolder(sessionId, localSide != 0, folder, path)) return;
    folderAndName(folder, fileName, path, kMaxPath);
}

TQ_API int32_t fsGetFirstFileNameInSession(int32_t sessionId, int32_t localSide, char *name) {
    // A first call always abandons the listing before it.
    sessionListingEnd();
    Names n;
    char folder[kMaxPath], pattern[kMaxPath];
    if (!name) return fail(kTQErrorNullPointer);
    if (!readNames(sessionId, n) || !subfolder(n, localSide != 0, folder) ||
        !joinPath(pattern, sizeof pattern, folder, "*"))
        return fail();
    // A subfolder that is empty or cannot be searched is no failure of the library's own.
    live().sessionListing = platform().findFirst(pattern, &listingState().shared);
    if (live().sessionListing == kInvalidFind) return 0;
    return reportSessionEntry(name);
}

TQ_API int32_t fsGetNextFileNameInSession(char *name) {
    if (live().sessionListing == kInvalidFind || !name) return 0;
    if (!platform().findNext(live().sessionListing, &listingState().shared)) {
        sessionListingEnd();
        return 0;
    }
    return reportSessionEntry(name);
}

TQ_API int32_t TQImportFileToLiveDir(int32_t sessionId, TQWindow owner, char *destination,
                                     uint32_t destinationSize, char *folder, uint32_t folderSize,
                                     int32_t toMyClips) {
    if (!destination || !folder) return 0;

    // The dialog opens where the user last picked, or at the root of My Clips.
    char myClipsRoot[kMaxPath];
    const char *initialDir = folder;
    if (!*folder) initialDir = fsMakeDocumentsPath("myclips", myClipsRoot) ? myClipsRoot : nullptr;

    char filter[256] = {};
    loadText(kTextImportFilter, filter, 255);
    filterBarsToTerminators(filter);

    char picked[kMaxPath] = {};
    FileDialogRequest request{};
    request.save = false;
    request.owner = owner;
    request.instance = moduleInstance();
    request.filter = filter;
    request.filterIndex = 1;
    request.file = picked;
    request.fileSize = sizeof picked;
    request.initialDir = initialDir;
    request.flags = kImportFlags;
    if (!showFileDialog(request) || !*picked) return fail();

    // The picked file's folder, with its trailing separator, is where the next dialog opens.
    PathParts parts = splitPath(picked);
    size_t folderLength = parts.drive.size() + parts.folder.size();
    if (folderLength + 1 > folderSize) return 0;
    std::memcpy(folder, picked, folderLength); // drive and folder lead the path
    folder[folderLength] = 0;

    Names n;
    if (!readNames(sessionId, n)) return fail();

    char target[kMaxPath];
    if (toMyClips) {
        // The user's My Clips folder exists once the session does; it is not made here.
        char myClips[kMaxPath], user[kMaxPath], name[kMaxPath];
        if (!bareName(picked, name) || !fsMakeDocumentsPath("myclips", myClips) ||
            !joinPath(user, sizeof user, myClips, n.local) || !joinPath(target, sizeof target, user, name))
            return fail();
    } else {
        char name[kMaxPath], local[kMaxPath];
        // The extension as the dialog reports it: the text after the file name's last dot, which ends
        // the picked path.
        const char *extension = parts.extension.empty() ? "" : parts.extension.data() + 1;
        if (!clipName(n.local, extension, name) || !ensureFolders(sessionId) || !subfolder(n, true, local))
            return fail();
        // The destination holds the subfolder, and the file's whole path only when it fits.
        if (!copyWhole(destination, destinationSize, local)) {
            if (destinationSize) destination[0] = 0;
            return 0;
        }
        if (!joinPath(target, sizeof target, local, name)) return fail();
        if (!copyWhole(destination, destinationSize, target)) return 0;
    }
    // An import into My Clips keeps the picked file's name, and the open dialog never asked about
    // replacing: a clip of that name already there is the user's and stays.
    if (!platform().copyFile(picked, target, toMyClips ? 1 : 0)) return fail();
    setLastError(kTQErrorSuccess);
    return 1;
}

} // extern "C"
