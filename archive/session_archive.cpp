// SPDX-License-Identifier: MIT
// Saving a whole conversation: the naming dialog, the archive folder with its side folders and images,
// and the page written from the installed template. The archive appears whole or not at all: it is
// built under a temporary name beside its final one, which it takes with one rename that replaces
// nothing once its page is complete; a save that fails removes everything it made, and what a killed
// save leaves is a temporary that the next sweep of the folder removes.
#include "archive/session_archive.h"

#include "archive/copy_table.h"
#include "archive/page_output.h"
#include "archive/page_template.h"
#include "archive/transcript.h"
#include "core/archive_names.h"
#include "core/host_extension.h"
#include "core/runtime.h"
#include "sessions/registry.h"
#include "storage/folders.h"
#include "storage/unique_name.h"
#include "resources/string_ids.h"
#include "tqsessionmanager_host.h"

#include <cstring>

namespace tq {

namespace {

using namespace archive_names;
constexpr size_t kExtensionSize = 16;  // the extension the dialog appends, with its dot
constexpr size_t kLocaleTextSize = 32; // the date and the time in the user's format

// The side folders are named after the screen names. When the names are one to the file system, or one
// of them is a name the archive uses for itself, both get a suffix, so that the four entries stay apart:
// no suffixed name can equal the other suffixed one or an entry of the archive's own.
bool sideNames(char (&localName)[kMaxPath], char (&remoteName)[kMaxPath], const ExportContext &context) {
    auto own = [](const char *name) {
        return sameFileName(name, kImagesFolder) || sameFileName(name, kPage);
    };
    // The session as it stands now, read again after the dialog (the host may have changed it there), as
    // well as the names the save started with.
    const SessionSnapshot &now = context.session;
    const char *local = context.atStart.local, *remote = context.atStart.remote;
    bool apart = (now.found && sameFileName(now.local, now.remote)) || sameFileName(local, remote) ||
                 own(local) || own(remote);
    return compose(localName, sizeof localName, apart ? kLocalSide : "%s", local) &&
           compose(remoteName, sizeof remoteName, apart ? kRemoteSide : "%s", remote);
}

// Names that the file system tells apart may still open one entry: a remote name that is the short name
// of the local side folder. Once that folder exists, such a remote side keeps apart with its suffix.
bool keepRemoteApart(char (&remoteName)[kMaxPath], char *remoteFolder, const char *archive,
                     const char *localName, const char *remote) {
    char l[kMaxPath], r[kMaxPath];
    if (!joinPath(l, sizeof l, archive, localName) || !joinPath(r, sizeof r, archive, remoteName) ||
        !platform().sameEntry(l, r))
        return true;
    return compose(remoteName, sizeof remoteName, kRemoteSide, remote) &&
           compose(remoteFolder, kMaxPath, "%s%c%s%c", archive, kSeparator, remoteName, kSeparator);
}

// Asks the user where to save, proposing "<local> and <remote> N" in the local user's My Clips folder.
int32_t namingDialog(char (&chosen)[kArchivePathSize], ExportContext &context) {
    const SessionSnapshot &session = context.session;
    const char *local = session.local, *remote = session.remote;
    char myClips[kMaxPath];
    if (myClipsFolder(myClips, context) != kTQErrorSuccess) return kTQErrorFailure;
    char format[kLoadedTextSize], base[kMaxPath], file[kMaxPath], extension[kExtensionSize];
    if (!loadText(format, sizeof format, kTextArchiveName) ||
        !compose(base, sizeof base, format, local, remote) ||
        !compose(extension, sizeof extension, ".%s", kArchiveExtension) ||
        uniqueClipName(file, myClips, base, extension) != kTQErrorSuccess)
        return kTQErrorFailure;
    FileDialogRequest request{};
    request.save = true;
    request.owner = session.recorder;
    request.file = file;
    request.fileSize = sizeof file;
    request.initialDir = myClips;
    request.defaultExt = kArchiveExtension;
    request.flags = TQ_OFN_EXPLORER | TQ_OFN_OVERWRITEPROMPT | TQ_OFN_HIDEREADONLY;
    if (!showFileDialog(request) || !copyWhole(chosen, sizeof chosen, file)) return kTQErrorFailure;
    return kTQErrorSuccess;
}

// What one save has made so far, so that a failed save can take it all away again. Only entries the
// save created itself are removed, by their names: nothing else in or near the folder is touched.
struct ArchiveInProgress {
    char archive[kArchivePathSize];  // the final name
    char building[kArchivePathSize]; // the temporary name it is built under
    char localFolder[kArchivePathSize], remoteFolder[kArchivePathSize], images[kArchivePathSize];
    TemporaryFolder *hold = nullptr;
    bool localMade = false, remoteMade = false, imagesMade = false, published = false;
    int imagesCopied = 0;
    CopyTable copies;

    ArchiveInProgress() = default;
    ArchiveInProgress(const ArchiveInProgress &) = delete;
    ArchiveInProgress &operator=(const ArchiveInProgress &) = delete;
    ~ArchiveInProgress() { platform().releaseTemporaryFolder(hold); }

    void undo() {
        if (!hold || published) return; // nothing made, or nothing left to take away
        char path[kArchivePathSize];
        for (size_t i = 0; i < copies.size(); ++i)
            if (compose(path, sizeof path, "%s%s", copies.side(i) == kLocalClip ? localFolder : remoteFolder,
                        copies.name(i)))
                platform().deleteFile(path);
        for (int i = 0; i < imagesCopied; ++i)
            if (joinPath(path, sizeof path, images, kImages[i])) platform().deleteFile(path);
        if (imagesMade) platform().removeDirectory(images);
        if (remoteMade) platform().removeDirectory(remoteFolder);
        if (localMade) platform().removeDirectory(localFolder);
        // The page, when it was written whole before the final rename failed.
        if (joinPath(path, sizeof path, building, kPage)) platform().deleteFile(path);
        platform().removeDirectory(building);
    }
};

// Closes the two files on every way out. The page takes its name only at closePage, when every byte of
// it was written; on any other way out it is dropped.
struct OpenFiles {
    File *templateFile = nullptr;
    File *page = nullptr;
    bool closePage() {
        bool ok = page && platform().closeFile(page);
        page = nullptr;
        return ok;
    }
    ~OpenFiles() {
        if (templateFile) platform().closeFile(templateFile);
        if (page) platform().discardFile(page);
    }
};

int32_t writeArchive(Expansion &result, ArchiveInProgress &made, ExportContext &context,
                     const char *transcript, int32_t transcriptLength) {
    const char *local = context.atStart.local, *remote = context.atStart.remote;
    Roots &roots = context.roots;
    result = kExpansionFailed;
    const char *archive = made.archive;
    // The title is the archive's own name up to its first dot. It is kept whole, however long: the name
    // already fits in a path, and cutting it could split a character in two. It is checked before
    // anything is made.
    const char separator[] = {kSeparator, 0};
    const char *last = findLastCharacter(archive, separator);
    const char *dot = last ? std::strchr(last + 1, '.') : nullptr;
    if (!dot) return kTQErrorNullPointer;
    char title[kArchivePathSize];
    size_t titleLen = size_t(dot - (last + 1));
    std::memcpy(title, last + 1, titleLen);
    title[titleLen] = 0;

    // What stands under the chosen name already is never saved into.
    if (platform().pathExists(archive)) return kTQErrorFailure;
    made.hold = platform().makeTemporaryFolder(made.building, archive);
    if (!made.hold) return kTQErrorFailure;
    const char *building = made.building;

    char localName[kMaxPath], remoteName[kMaxPath], resources[kMaxPath];
    char templatePath[kMaxPath], pagePath[kMaxPath];
    if (!sideNames(localName, remoteName, context) ||
        !joinPath(made.images, kMaxPath, building, kImagesFolder) ||
        !compose(made.localFolder, kMaxPath, "%s%c%s%c", building, kSeparator, localName, kSeparator) ||
        !compose(made.remoteFolder, kMaxPath, "%s%c%s%c", building, kSeparator, remoteName, kSeparator) ||
        !joinPath(pagePath, sizeof pagePath, building, kPage) ||
        resourceFolder(resources, roots) != kTQErrorSuccess ||
        !joinPath(templatePath, sizeof templatePath, resources, kPage))
        return kTQErrorFailure;
    if (!(made.localMade = platform().createDirectory(made.localFolder)) ||
        !keepRemoteApart(remoteName, made.remoteFolder, building, localName, remote) ||
        !(made.remoteMade = platform().createDirectory(made.remoteFolder)) ||
        !(made.imagesMade = platform().createDirectory(made.images)))
        return kTQErrorFailure;
    for (const char *image : kImages) {
        char from[kMaxPath], to[kMaxPath];
        if (!compose(from, sizeof from, "%s%c%s%c%s", resources, kSeparator, kImagesFolder, kSeparator,
                     image) ||
            !joinPath(to, sizeof to, made.images, image))
            return kTQErrorFailure;
        // Counted before the copy, whose name is taken from its start (in place, inside the held folder).
        ++made.imagesCopied;
        if (!platform().copyFile(from, to, kCopyInPlace)) return kTQErrorFailure;
    }

    OpenFiles files;
    files.templateFile = platform().openFile(templatePath, "rb");
    if (!files.templateFile) return kTQErrorResourceAllocationError;
    files.page = platform().openFile(pagePath, "wb");
    if (!files.page) return kTQErrorResourceAllocationError;

    char date[kLocaleTextSize], time[kLocaleTextSize];
    if (platform().localeTime(time, sizeof time) <= 0) time[0] = 0;
    if (platform().localeDate(date, sizeof date) <= 0) date[0] = 0;

    PageOutput page(files.page);
    PageValues values{title, local, remote, date, time};
    PageTranscript text{{made.localFolder, made.remoteFolder, localName, remoteName, &made.copies},
                        transcript,
                        transcriptLength};
    Expansion written;
    if (int32_t code = writePageFromTemplate(written, page, files.templateFile, values, text)) return code;
    if (!page.ok() || !files.closePage()) return kTQErrorFailure;
    // The whole archive takes its name at once, and only while nothing else has taken it meanwhile.
    if (!platform().moveFile(building, archive)) return kTQErrorFailure;
    made.published = true;
    result = written;
    return kTQErrorSuccess;
}

} // namespace

int32_t chooseArchiveName(char (&chosen)[kArchivePathSize], ExportContext &context, const char *transcript,
                          int32_t transcriptLength) {
    if (!transcript) return kTQErrorNullPointer;
    if (transcriptLength <= 0) return kTQErrorFailure;
    // Both names are checked before the dialog: the remote one goes into the proposed name, and it comes
    // from the network: a name that is no plain path component would put the folder, or the proposed
    // archive name, somewhere else than where it belongs. The page and its folders keep the names the
    // save started with.
    if (!context.session.plainNames()) return kTQErrorFailure;
    return namingDialog(chosen, context);
}

int32_t writeSavedSession(int32_t &result, const char (&chosen)[kArchivePathSize], ExportContext &context,
                          const char *transcript, int32_t transcriptLength) {
    result = 0;
    ArchiveInProgress made;
    std::memcpy(made.archive, chosen, sizeof chosen);
    Expansion written;
    int32_t code = writeArchive(written, made, context, transcript, transcriptLength);
    if (code != kTQErrorSuccess) {
        made.undo();
        return code;
    }
    result = written;
    return kTQErrorSuccess;
}

} // namespace tq
