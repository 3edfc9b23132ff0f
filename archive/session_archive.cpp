// Saving a whole conversation: the naming dialog, the archive folder with its side folders and images,
// and the page written from the installed template.
#include "archive/page_template.h"
#include "archive/transcript.h"
#include "core/host_extension.h"
#include "core/module_state.h"
#include "core/runtime.h"
#include "storage/folders.h"
#include "storage/unique_name.h"

#include <cstring>

namespace tq {

namespace {

constexpr const char *kImages[] = {"pictureMenuMovie.gif", "pictureMenuPict.gif", "TQLogo.gif"};
constexpr const char *kPage = "readme.html";

int fail(int32_t code) {
    setLastError(code);
    return 0;
}

// Asks the user where to save, proposing "<local> and <remote> N" in the local user's My Clips folder.
int namingDialog(int32_t sessionId, char (&chosen)[kArchivePathSize]) {
    char myClips[kMaxPath], local[kScreenNameMax + 1], remote[kScreenNameMax + 1];
    if (!TQGetMyClipsFolderName(sessionId, myClips) ||
        !smGetLocalUserForSession(sessionId, local, sizeof local) ||
        !smGetRemoteUserForSession(sessionId, remote, sizeof remote))
        return fail(kTQErrorFailure);
    char format[256], base[kMaxPath], file[kMaxPath];
    if (!loadText(8, format, sizeof format) || !compose(base, sizeof base, format, local, remote) ||
        !MakeUniqueClipName(myClips, base, ".tqsession", file))
        return fail(kTQErrorFailure);
    FileDialogRequest request{};
    request.save = true;
    request.owner = smGetRecorderForSession(sessionId);
    request.file = file;
    request.fileSize = sizeof file;
    request.initialDir = myClips;
    request.defaultExt = "TQsession";
    request.flags = TQ_OFN_EXPLORER | TQ_OFN_OVERWRITEPROMPT | TQ_OFN_HIDEREADONLY;
    if (!showFileDialog(request) || !copyWhole(chosen, sizeof chosen, file)) return fail(kTQErrorFailure);
    return 1;
}

// Closes the two files on every way out; the page's close is checked, since a page that could not be
// written out is no saved session.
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

int saveWholeSession(int32_t sessionId, const char *transcript, int32_t transcriptLength) {
    if (!transcript) return fail(kTQErrorNullPointer);
    if (transcriptLength <= 0) return fail(kTQErrorFailure);

    char archive[kArchivePathSize];
    if (!namingDialog(sessionId, archive) || !platform().createDirectory(archive))
        return fail(kTQErrorFailure);

    // The side folders are named after the screen names, which come from the network: a name that is no
    // plain path component would put the folder somewhere else than inside the archive.
    char local[kScreenNameMax + 1], remote[kScreenNameMax + 1];
    if (!smGetLocalUserForSession(sessionId, local, sizeof local) ||
        !smGetRemoteUserForSession(sessionId, remote, sizeof remote) || !isPlainComponent(local) ||
        !isPlainComponent(remote))
        return fail(kTQErrorFailure);
    char images[kArchivePathSize], localName[kMaxPath], remoteName[kMaxPath];
    char localFolder[kArchivePathSize], remoteFolder[kArchivePathSize];
    // The same user on both sides (in any case) still gets two folders.
    bool same = smLocalAndRemoteUserAreSame(sessionId) != 0;
    if (!joinPath(images, kMaxPath, archive, "images") ||
        !compose(localName, sizeof localName, same ? "%s_local" : "%s", local) ||
        !compose(remoteName, sizeof remoteName, same ? "%s_remote" : "%s", remote) ||
        !compose(localFolder, kMaxPath, "%s%c%s%c", archive, kSeparator, localName, kSeparator) ||
        !compose(remoteFolder, kMaxPath, "%s%c%s%c", archive, kSeparator, remoteName, kSeparator))
        return fail(kTQErrorFailure);

    char resources[kMaxPath];
    if (!TQGetResourceFolderName(resources)) return fail(kTQErrorFailure);
    if (!platform().createDirectory(localFolder) || !platform().createDirectory(remoteFolder) ||
        !platform().createDirectory(images))
        return fail(kTQErrorFailure);
    for (const char *image : kImages) {
        char from[kMaxPath], to[kMaxPath];
        if (!compose(from, sizeof from, "%s%cimages%c%s", resources, kSeparator, kSeparator, image) ||
            !joinPath(to, sizeof to, images, image) || !platform().copyFile(from, to, 0))
            return fail(kTQErrorFailure);
    }

    char templatePath[kMaxPath], pagePath[kMaxPath];
    if (!joinPath(templatePath, sizeof templatePath, resources, kPage) ||
        !joinPath(pagePath, sizeof pagePath, archive, kPage))
        return fail(kTQErrorFailure);
    OpenFiles files;
    files.templateFile = platform().openFile(templatePath, "rt");
    if (!files.templateFile) return fail(kTQErrorResourceAllocationError);
    files.page = platform().openFile(pagePath, "wt");
    if (!files.page) return fail(kTQErrorResourceAllocationError);

    // The title is the archive's own name up to its first dot. It is kept whole, however long: the name
    // already fits in a path, and cutting it could split a character in two.
    const char *last = std::strrchr(archive, kSeparator);
    const char *dot = last ? std::strchr(last + 1, '.') : nullptr;
    if (!dot) return fail(kTQErrorNullPointer);
    char title[kArchivePathSize];
    size_t titleLen = size_t(dot - (last + 1));
    std::memcpy(title, last + 1, titleLen);
    title[titleLen] = 0;

    char date[32], time[32];
    if (platform().localeTime(time, sizeof time) <= 0) time[0] = 0;
    if (platform().localeDate(date, sizeof date) <= 0) date[0] = 0;

    setLastError(kTQErrorSuccess);
    PageValues values{title, local, remote, date, time};
    PageTranscript text{{localFolder, remoteFolder, localName, remoteName}, transcript, transcriptLength};
    bool complete = writePageFromTemplate(files.templateFile, files.page, values, text);
    // A page cut short by a failed read of the template is dropped, never published.
    if (!complete || !files.closePage()) return fail(kTQErrorFailure);
    return 1;
}

} // namespace

} // namespace tq

using namespace tq;

extern "C" {

TQ_API int32_t TQSaveWholeSession(int32_t sessionId, const char *transcript, int32_t transcriptLength) {
    return saveWholeSession(sessionId, transcript, transcriptLength);
}

} // extern "C"
