// SPDX-License-Identifier: MIT
// Live session folders: made on first need, time-stamped clip names, copies and imports into the local
// subfolder, paths in either subfolder, and the listing of one subfolder.
#include "platform/entry.h"
#include "storage/live_folders.h"

#include "core/host_extension.h"
#include "core/runtime.h"
#include "storage/file_kinds.h"
#include "storage/folders.h"
#include "storage/listings.h"
#include "resources/string_ids.h"
#include "storage/live_share.h"
#include "storage/storage_state.h"
#include "tqsessionmanager_host.h"

#include <cstring>

namespace tq {

namespace {

constexpr uint32_t kImportFlags = TQ_OFN_FILEMUSTEXIST | TQ_OFN_HIDEREADONLY; // 4100

LiveState &live() { return liveState(); }

// What one export knows of the session's live folders: its context, and whether the two names are one to
// the file system (the subfolders then carry "_out" and "_in"), asked once.
struct Live {
    ExportContext &context;
    const SessionSnapshot &session;
    Roots &roots;
    bool named; // both names can stand as one component of a path
    bool same;

    explicit Live(ExportContext &c)
        : context(c), session(c.session), roots(c.roots), named(session.plainNames()),
          same(named && sameFileName(session.local, session.remote)) {}
};

bool sessionFolder(char *out, Live &l) {
    char liveFolder[kMaxPath];
    return l.named && treePath(liveFolder, l.roots, Tree::documents, "live") &&
           compose(out, kMaxPath, "%s%c%s_%s.tqsession", liveFolder, kSeparator, l.session.local,
                   l.session.remote);
}

bool subfolder(char *out, Live &l, bool localSide) {
    char session[kMaxPath];
    if (!out || !sessionFolder(session, l)) return false;
    const char *local = l.session.local, *remote = l.session.remote;
    if (localSide)
        return compose(out, kMaxPath, "%s%c%s%s", session, kSeparator, local, l.same ? "_out" : "");
    if (!compose(out, kMaxPath, "%s%c%s%s", session, kSeparator, remote, l.same ? "_in" : "")) return false;
    // Names that the file system tells apart may still open one entry: a remote name that is the short
    // name of the local subfolder. Once that folder exists, the remote side keeps apart with "_in".
    char localFolder[kMaxPath];
    if (l.same || !compose(localFolder, kMaxPath, "%s%c%s", session, kSeparator, local) ||
        !platform().sameEntry(localFolder, out))
        return true;
    return compose(out, kMaxPath, "%s%c%s_in", session, kSeparator, remote);
}

// Any entry under the name counts as there; a folder that this instance creates is recorded, so that a
// shut-down while other instances run removes it again (when it is empty by then).
bool makeFolder(const char *path) {
    if (platform().pathExists(path)) return true;
    FolderMade made = createFolder(path);
    if (made == FolderMade::created) liveShareRecord(path, true); // unrecorded, it stays for the last one
    return made != FolderMade::failed;
}

// Makes the session folder and both subfolders where missing (a folder that another process makes
// meanwhile is as good), then marks the session's live folder as made; kTQErrorSuccess, or kTQErrorFailure
// (folders made before a failure stay, and the mark stays clear).
int32_t createLiveFolders(Live &l) {
    char session[kMaxPath], local[kMaxPath], remote[kMaxPath];
    if (!sessionFolder(session, l) || !subfolder(local, l, true)) return kTQErrorFailure;
    // One level at a time: the live folder itself comes from start-up. The remote subfolder is named
    // once the local one exists, so that a remote name that would open it is seen. Another instance's
    // shut-down may take an empty session folder away between two of these steps, as its own; the chain
    // is then made again from the top, a few times at most.
    bool made = false;
    for (int attempt = 0; attempt < kLiveFolderAttempts && !made; ++attempt) {
        made = makeFolder(session) && makeFolder(local) && subfolder(remote, l, false) && makeFolder(remote);
        if (!made && platform().pathExists(session)) break; // refused, not taken away
    }
    if (!made) return kTQErrorFailure;
    // What a killed copy left in the subfolders goes now; what a running one writes stays.
    for (const char *folder : {local, remote})
        sweepOnce(folder);
    l.context.markLiveFolders();
    return kTQErrorSuccess;
}

// Makes sure of the session's folders before one of its subfolders is used. Once made, the session's mark
// saves the work, but the subfolder is looked at once: another instance's shut-down, or the user, may
// have removed it since, and it is then made again.
bool ensureFolders(Live &l, bool localSide) {
    char folder[kMaxPath];
    if (l.session.liveFolders && subfolder(folder, l, localSide) && platform().pathExists(folder))
        return true;
    return createLiveFolders(l) == kTQErrorSuccess;
}

// The time stamp of a clip name, "<mmddyy>T<hhmmss>": the runtime's _strdate (mm/dd/yy) and _strtime
// (hh:mm:ss) of the local clock, without their separators.
bool clockStamp(char (&out)[16]) {
    LocalTime t{};
    platform().localTime(&t);
    auto two = [](int v) { return unsigned(v) % 100u; };
    return compose(out, sizeof out, "%02u%02u%02uT%02u%02u%02u", two(t.month), two(t.day), two(t.year),
                   two(t.hour), two(t.minute), two(t.second));
}

// "<local>-<stamp>.<extension>", and for the variant n from 2 on "<local>-<stamp>-<n>.<extension>"; a
// name without an extension ends without a dot, which Windows would not keep. The name must stay one
// component, so an extension that holds a separator makes no name.
bool clipName(char *out, const char *local, const char *stamp, const char *extension, int variant) {
    char number[16] = "";
    if (variant > 1 && !compose(number, sizeof number, "-%d", variant)) return false;
    return compose(out, kMaxPath, "%s-%s%s%s%s", local, stamp, number, *extension ? "." : "", extension) &&
           isPlainComponent(out);
}

// More clips than this in one second of one session's folder are refused.
constexpr int kMostVariants = 1000;

// The path of the first free clock name in `folder` from the variant `from` on, in at most `limit`
// characters: one that no entry holds and that this instance has not handed out before. `from` is where
// the search went on.
bool freeClockPath(char *out, int &from, size_t limit, const char *folder, const char *local,
                   const char *stamp, const char *extension) {
    for (; from <= kMostVariants; ++from) {
        char name[kMaxPath];
        if (!clipName(name, local, stamp, extension, from) || !joinPath(out, limit, folder, name))
            return false;
        if (!platform().pathExists(out) && !liveShareMade(out)) return true;
    }
    return false;
}

// Copies `source` to a free clock name in `folder`, never over anything: when another process takes the
// name between the look and the copy, the copy goes on to the next variant. The path tried last is in
// `target` (`limit` characters, at most kMaxPath) whatever the outcome, or an empty text when none could
// be named; a copy made is recorded as this instance's.
int32_t copyToClockName(char *target, size_t limit, const char *source, const char *folder, const char *local,
                        const char *stamp, const char *extension) {
    char tried[kMaxPath] = "";
    for (int variant = 1; freeClockPath(target, variant, limit, folder, local, stamp, extension); ++variant) {
        if (int32_t code = liveShareRecord(target, false)) return code;
        if (platform().copyFile(source, target, kCopyNoReplace)) return kTQErrorSuccess;
        liveShareForget(target);
        // Only a name that another process won is worth another try.
        if (!platform().pathExists(target)) return kTQErrorFailure;
        std::memcpy(tried, target, sizeof tried);
    }
    std::memcpy(target, tried, sizeof tried);
    return kTQErrorFailure;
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

} // namespace

void sessionListingEnd() {
    if (live().sessionListing != kInvalidFind) platform().findClose(live().sessionListing);
    live().sessionListing = kInvalidFind;
}

int32_t newClipPath(const char *&path, ExportContext &context, const char *extension) {
    char folder[kMaxPath], stamp[16], made[kMaxPath];
    if (!extension) return kTQErrorNullPointer;
    Live l(context);
    const SessionSnapshot &session = l.session;
    int variant = 1;
    if (!ensureFolders(l, true) || !subfolder(folder, l, true) || !clockStamp(stamp) ||
        !freeClockPath(made, variant, kMaxPath, folder, session.local, stamp, extension))
        return kTQErrorFailure;
    // Nothing is created on disk: the caller writes the file. The name is remembered instead, so that
    // this instance never hands it out twice.
    if (int32_t code = liveShareRecord(made, false)) return code;
    std::memcpy(live().newFileName, made, sizeof made);
    path = live().newFileName;
    return kTQErrorSuccess;
}

int32_t copyToLiveFolder(char *destination, ExportContext &context, const char *source,
                         const char *extension) {
    char name[kMaxPath], folder[kMaxPath], stamp[16];
    if (!source || !destination) return kTQErrorNullPointer;
    Live l(context);
    const SessionSnapshot &session = l.session;
    if (!l.named) return kTQErrorFailure;
    bool named = extension ? clockStamp(stamp) && clipName(name, session.local, stamp, extension, 1)
                           : bareName(name, source);
    if (!named || !ensureFolders(l, true) || !subfolder(folder, l, true)) return kTQErrorFailure;
    char target[kMaxPath] = "";
    if (extension) {
        int32_t code = copyToClockName(target, kMaxPath, source, folder, session.local, stamp, extension);
        if (*target) std::memcpy(destination, target, std::strlen(target) + 1);
        return code;
    }
    if (!joinPath(target, sizeof target, folder, name)) return kTQErrorFailure;
    std::memcpy(destination, target, std::strlen(target) + 1);
    // The source's own name replaces a file of that name; a failed copy leaves the tried path in the
    // destination.
    bool fresh = !liveShareMade(target);
    if (fresh)
        if (int32_t code = liveShareRecord(target, false)) return code;
    if (platform().copyFile(source, destination, kCopyReplace)) return kTQErrorSuccess;
    if (fresh) liveShareForget(target);
    return kTQErrorFailure;
}

int32_t sidePath(char *path, size_t pathSize, ExportContext &context, bool localSide, const char *fileName) {
    Live l(context);
    char folder[kMaxPath];
    if (!ensureFolders(l, localSide) || !subfolder(folder, l, localSide)) {
        path[0] = 0;
        return kTQErrorFailure;
    }
    folderAndName(path, pathSize < size_t(kMaxPath) ? pathSize : size_t(kMaxPath), folder, fileName);
    return kTQErrorSuccess;
}

int32_t openSessionListing(char *name, bool &found, ExportContext &context, bool localSide) {
    // A first call always abandons the listing before it.
    sessionListingEnd();
    found = false;
    char folder[kMaxPath], pattern[kMaxPath];
    if (!name) return kTQErrorNullPointer;
    Live l(context);
    if (!subfolder(folder, l, localSide) || !joinPath(pattern, sizeof pattern, folder, "*"))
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

int32_t pickImportFile(char *picked, Roots &roots, TQWindow owner, const char *folder) {
    // The dialog opens where the user last picked, or at the root of My Clips.
    char myClipsRoot[kMaxPath];
    const char *initialDir = folder;
    if (!*folder)
        initialDir = treePath(myClipsRoot, roots, Tree::documents, "myclips") ? myClipsRoot : nullptr;

    char filter[kFilterSize];
    loadFilter(filter, kTextImportFilter, true, true);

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

int32_t importFolder(char *folder, uint32_t folderSize, const char *picked) {
    PathParts parts = splitPath(picked);
    size_t folderLength = parts.drive.size() + parts.folder.size();
    if (folderLength + 1 > folderSize) return kTQErrorFailure;
    std::memcpy(folder, picked, folderLength); // drive and folder lead the path
    folder[folderLength] = 0;
    return kTQErrorSuccess;
}

int32_t importPicked(bool &copied, char *destination, uint32_t destinationSize, ExportContext &context,
                     const char *picked, bool toMyClips) {
    copied = false;
    Live l(context);
    const SessionSnapshot &session = l.session;
    if (!l.named) return kTQErrorFailure;

    char target[kMaxPath];
    if (toMyClips) {
        // The user's My Clips folder exists once the session does; it is not made here.
        char myClips[kMaxPath], user[kMaxPath], name[kMaxPath];
        if (!bareName(name, picked) || !treePath(myClips, l.roots, Tree::documents, "myclips") ||
            !joinPath(user, sizeof user, myClips, session.local) ||
            !joinPath(target, sizeof target, user, name))
            return kTQErrorFailure;
    } else {
        char name[kMaxPath], local[kMaxPath], stamp[16];
        // The extension as the dialog reports it: the text after the file name's last dot, which ends
        // the picked path.
        PathParts parts = splitPath(picked);
        const char *extension = parts.extension.empty() ? "" : parts.extension.data() + 1;
        if (!clockStamp(stamp) || !clipName(name, session.local, stamp, extension, 1) ||
            !ensureFolders(l, true) || !subfolder(local, l, true))
            return kTQErrorFailure;
        // The destination holds the subfolder, and the file's whole path only when it fits.
        if (!copyWhole(destination, destinationSize, local)) {
            if (destinationSize) destination[0] = 0;
            return kTQErrorSuccess;
        }
        if (!joinPath(target, sizeof target, local, name)) return kTQErrorFailure;
        if (!copyWhole(destination, destinationSize, target)) return kTQErrorSuccess;
        size_t limit = destinationSize < uint32_t(kMaxPath) ? destinationSize : size_t(kMaxPath);
        int32_t code = copyToClockName(target, limit, picked, local, session.local, stamp, extension);
        if (*target) copyWhole(destination, destinationSize, target);
        copied = code == kTQErrorSuccess;
        return code;
    }
    // An import into My Clips keeps the picked file's name, and the open dialog never asked about
    // replacing: a clip of that name already there is the user's and stays.
    if (!platform().copyFile(picked, target, kCopyNoReplace)) return kTQErrorFailure;
    copied = true;
    return kTQErrorSuccess;
}

} // namespace tq
