// Live session folders: made on first need, time-stamped clip names, copies and imports into the local
// subfolder, paths in either subfolder, and the listing of one subfolder.
#include "platform/entry.h"
#include "storage/live_folders.h"

#include "core/host_extension.h"
#include "core/runtime.h"
#include "sessions/registry.h"
#include "storage/folders.h"
#include "storage/listings.h"
#include "resources/string_ids.h"
#include "storage/storage_state.h"
#include "tqsessionmanager_host.h"

#include <cstring>

namespace tq {

namespace {

constexpr uint32_t kImportFlags = TQ_OFN_FILEMUSTEXIST | TQ_OFN_HIDEREADONLY; // 4100

LiveState &live() { return liveState(); }

struct Names {
    char local[kScreenNameMax + 1];
    char remote[kScreenNameMax + 1];
    bool same; // one name to the file system: the subfolders then carry "_out" and "_in"
};

// Both names of the session, when each can stand as one component of a path.
bool readNames(int32_t sessionId, Names &n) {
    const SessionRecord *r = sessionFindById(sessionId);
    if (!r || !copyWhole(n.local, sizeof n.local, r->localUser) ||
        !copyWhole(n.remote, sizeof n.remote, r->remoteUser))
        return false;
    if (!isPlainComponent(n.local) || !isPlainComponent(n.remote)) return false;
    n.same = sameFileName(n.local, n.remote);
    return true;
}

bool sessionFolder(char *out, const Names &n) {
    char liveFolder[kMaxPath];
    return documentsPath(liveFolder, "live") &&
           compose(out, kMaxPath, "%s%c%s_%s.tqsession", liveFolder, kSeparator, n.local, n.remote);
}

bool subfolder(char *out, const Names &n, bool localSide) {
    char session[kMaxPath];
    if (!sessionFolder(session, n)) return false;
    if (localSide)
        return compose(out, kMaxPath, "%s%c%s%s", session, kSeparator, n.local, n.same ? "_out" : "");
    if (!compose(out, kMaxPath, "%s%c%s%s", session, kSeparator, n.remote, n.same ? "_in" : "")) return false;
    // Names that the file system tells apart may still open one entry: a remote name that is the short
    // name of the local subfolder. Once that folder exists, the remote side keeps apart with "_in".
    char local[kMaxPath];
    if (n.same || !compose(local, kMaxPath, "%s%c%s", session, kSeparator, n.local) ||
        !platform().sameEntry(local, out))
        return true;
    return compose(out, kMaxPath, "%s%c%s_in", session, kSeparator, n.remote);
}

bool makeFolder(const char *path) { return platform().pathExists(path) || platform().createDirectory(path); }

// The folders are made once; afterwards the session's mark is trusted and the disk is not looked at.
bool ensureFolders(int32_t sessionId) {
    const SessionRecord *r = sessionFindById(sessionId);
    return (r && r->liveDirCreated) || createLiveFolders(sessionId) == kTQErrorSuccess;
}

// "<local>-<mmddyy>T<hhmmss>.<extension>": the runtime's _strdate (mm/dd/yy) and _strtime (hh:mm:ss) of
// the local clock, without their separators. The name must stay one component, so an extension that
// holds a separator makes no name.
bool clipName(char *out, const char *local, const char *extension) {
    LocalTime t{};
    platform().localTime(&t);
    auto two = [](int v) { return unsigned(v) % 100u; };
    return compose(out, kMaxPath, "%s-%02u%02u%02uT%02u%02u%02u.%s", local, two(t.month), two(t.day),
                   two(t.year), two(t.hour), two(t.minute), two(t.second), extension) &&
           isPlainComponent(out);
}

// The last component of a path (after a drive prefix and the last separator of either kind); false when
// that leaves no plain name. Names from elsewhere never pick their own folder this way.
bool bareName(char *out, const char *path) {
    if (!path) return false;
    PathParts parts = splitPath(path); // drive and folder lead the path; the name is what follows
    return copyWhole(out, kMaxPath, path + parts.drive.size() + parts.folder.size()) && isPlainComponent(out);
}

// Writes `<folder>/<file name>` into `path` when the file name is a plain name and the whole fits in
// `limit` characters with the terminator; otherwise the folder alone, or an empty text when even that
// does not fit.
void folderAndName(char *path, size_t limit, const char *folder, const char *fileName) {
    char name[kMaxPath], whole[kMaxPath];
    if (fileName && bareName(name, fileName) && joinPath(whole, sizeof whole, folder, name) &&
        copyWhole(path, limit, whole))
        return;
    if (!copyWhole(path, limit, folder)) path[0] = 0;
}

// Advances the session listing past "." and ".."; at its end the listing is closed.
bool reportSessionEntry(char *name) {
    FindData &data = listingState().shared;
    while (isDotEntry(data.name)) {
        if (!platform().findNext(live().sessionListing, &data)) {
            sessionListingEnd();
            return false;
        }
    }
    copyWhole(name, kMaxPath, data.name);
    return true;
}

bool sideFolderPath(char *out, int32_t sessionId, bool localSide) {
    Names n;
    return out && readNames(sessionId, n) && subfolder(out, n, localSide);
}

} // namespace

void sessionListingEnd() {
    if (live().sessionListing != kInvalidFind) platform().findClose(live().sessionListing);
    live().sessionListing = kInvalidFind;
}

bool sessionFolderPath(char *out, int32_t sessionId) {
    Names n;
    return out && readNames(sessionId, n) && sessionFolder(out, n);
}

bool localFolderPath(char *out, int32_t sessionId) { return sideFolderPath(out, sessionId, true); }

bool remoteFolderPath(char *out, int32_t sessionId) { return sideFolderPath(out, sessionId, false); }

int32_t createLiveFolders(int32_t sessionId) {
    Names n;
    char session[kMaxPath], local[kMaxPath], remote[kMaxPath];
    if (!readNames(sessionId, n) || !sessionFolder(session, n) || !subfolder(local, n, true))
        return kTQErrorFailure;
    // One level at a time: the live folder itself comes from start-up. The remote subfolder is named
    // once the local one exists, so that a remote name that would open it is seen.
    for (const char *folder : {session, local})
        if (!makeFolder(folder)) return kTQErrorFailure;
    if (!subfolder(remote, n, false) || !makeFolder(remote)) return kTQErrorFailure;
    if (SessionRecord *r = sessionFindById(sessionId)) sessionMarkLiveFolders(*r);
    return kTQErrorSuccess;
}

int32_t newClipPath(const char *&path, int32_t sessionId, const char *extension) {
    Names n;
    char folder[kMaxPath], name[kMaxPath], made[kMaxPath];
    if (!extension) return kTQErrorNullPointer;
    if (!ensureFolders(sessionId) || !readNames(sessionId, n) || !subfolder(folder, n, true) ||
        !clipName(name, n.local, extension) || !joinPath(made, sizeof made, folder, name))
        return kTQErrorFailure;
    // Nothing is created: the caller writes the file.
    std::memcpy(live().newFileName, made, sizeof made);
    path = live().newFileName;
    return kTQErrorSuccess;
}

int32_t copyToLiveFolder(char *destination, int32_t sessionId, const char *source, const char *extension) {
    Names n;
    char name[kMaxPath], folder[kMaxPath];
    if (!source || !destination) return kTQErrorNullPointer;
    if (!readNames(sessionId, n)) return kTQErrorFailure;
    bool named = extension ? clipName(name, n.local, extension) : bareName(name, source);
    if (!named || !ensureFolders(sessionId) || !subfolder(folder, n, true)) return kTQErrorFailure;
    char target[kMaxPath];
    if (!joinPath(target, sizeof target, folder, name)) return kTQErrorFailure;
    std::memcpy(destination, target, std::strlen(target) + 1);
    // A file of the same name is replaced; a failed copy leaves the tried path in the destination.
    return platform().copyFile(source, destination, 0) ? kTQErrorSuccess : kTQErrorFailure;
}

int32_t sidePath(char *path, size_t pathSize, int32_t sessionId, bool localSide, const char *fileName) {
    Names n;
    char folder[kMaxPath];
    if (!ensureFolders(sessionId) || !readNames(sessionId, n) || !subfolder(folder, n, localSide)) {
        path[0] = 0;
        return kTQErrorFailure;
    }
    folderAndName(path, pathSize < size_t(kMaxPath) ? pathSize : size_t(kMaxPath), folder, fileName);
    return kTQErrorSuccess;
}

int32_t openSessionListing(char *name, bool &found, int32_t sessionId, bool localSide) {
    // A first call always abandons the listing before it.
    sessionListingEnd();
    found = false;
    Names n;
    char folder[kMaxPath], pattern[kMaxPath];
    if (!name) return kTQErrorNullPointer;
    if (!readNames(sessionId, n) || !subfolder(folder, n, localSide) ||
        !joinPath(pattern, sizeof pattern, folder, "*"))
        return kTQErrorFailure;
    // A subfolder that is empty or cannot be searched is no failure of the library's own.
    live().sessionListing = platform().findFirst(pattern, &listingState().shared);
    if (live().sessionListing != kInvalidFind) found = reportSessionEntry(name);
    return kTQErrorSuccess;
}

bool continueSessionListing(char *name) {
    if (live().sessionListing == kInvalidFind || !name) return false;
    if (!platform().findNext(live().sessionListing, &listingState().shared)) {
        sessionListingEnd();
        return false;
    }
    return reportSessionEntry(name);
}

int32_t pickImportFile(char *picked, TQWindow owner, const char *folder) {
    // The dialog opens where the user last picked, or at the root of My Clips.
    char myClipsRoot[kMaxPath];
    const char *initialDir = folder;
    if (!*folder) initialDir = documentsPath(myClipsRoot, "myclips") ? myClipsRoot : nullptr;

    char filter[kLoadedTextSize] = {};
    loadText(filter, kLoadedTextSize - 1, kTextImportFilter);
    filterBarsToTerminators(filter);

    picked[0] = 0;
    FileDialogRequest request{};
    request.save = false;
    request.owner = owner;
    request.instance = moduleInstance();
    request.filter = filter;
    request.filterIndex = 1;
    request.file = picked;
    request.fileSize = kMaxPath;
    request.initialDir = initialDir;
    request.flags = kImportFlags;
    return showFileDialog(request) && *picked ? kTQErrorSuccess : kTQErrorFailure;
}

bool importFolder(char *folder, uint32_t folderSize, const char *picked) {
    PathParts parts = splitPath(picked);
    size_t folderLength = parts.drive.size() + parts.folder.size();
    if (folderLength + 1 > folderSize) return false;
    std::memcpy(folder, picked, folderLength); // drive and folder lead the path
    folder[folderLength] = 0;
    return true;
}

int32_t importPicked(bool &copied, char *destination, uint32_t destinationSize, int32_t sessionId,
                     const char *picked, bool toMyClips) {
    copied = false;
    Names n;
    if (!readNames(sessionId, n)) return kTQErrorFailure;

    char target[kMaxPath];
    if (toMyClips) {
        // The user's My Clips folder exists once the session does; it is not made here.
        char myClips[kMaxPath], user[kMaxPath], name[kMaxPath];
        if (!bareName(name, picked) || !documentsPath(myClips, "myclips") ||
            !joinPath(user, sizeof user, myClips, n.local) || !joinPath(target, sizeof target, user, name))
            return kTQErrorFailure;
    } else {
        char name[kMaxPath], local[kMaxPath];
        // The extension as the dialog reports it: the text after the file name's last dot, which ends
        // the picked path.
        PathParts parts = splitPath(picked);
        const char *extension = parts.extension.empty() ? "" : parts.extension.data() + 1;
        if (!clipName(name, n.local, extension) || !ensureFolders(sessionId) || !subfolder(local, n, true))
            return kTQErrorFailure;
        // The destination holds the subfolder, and the file's whole path only when it fits.
        if (!copyWhole(destination, destinationSize, local)) {
            if (destinationSize) destination[0] = 0;
            return kTQErrorSuccess;
        }
        if (!joinPath(target, sizeof target, local, name)) return kTQErrorFailure;
        if (!copyWhole(destination, destinationSize, target)) return kTQErrorSuccess;
    }
    // An import into My Clips keeps the picked file's name, and the open dialog never asked about
    // replacing: a clip of that name already there is the user's and stays.
    if (!platform().copyFile(picked, target, toMyClips ? 1 : 0)) return kTQErrorFailure;
    copied = true;
    return kTQErrorSuccess;
}

} // namespace tq
