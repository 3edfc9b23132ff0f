#include "archive/transcript.h"

#include "archive/text_conversion.h"
#include "core/host_events.h"
#include "core/module_state.h"
#include "core/runtime.h"
#include "storage/file_kinds.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace tq {

namespace {

constexpr std::string_view kLinkMarker = "<A HREF=\"";
constexpr size_t kLongestLink = 2083;
constexpr size_t kPartSize = 256; // a file name or an extension, terminator included
constexpr const char *kMovieIcon =
    "><img src=\"images/pictureMenuMovie.gif\" border=0 vspace=0 hspace=2 align=bottom";
constexpr const char *kPictureIcon =
    "><img src=\"images/pictureMenuPict.gif\" border=0 vspace=0 hspace=2 align=bottom";

void put(File *page, const char *from, const char *to) {
    if (to > from) platform().writeFile(page, from, size_t(to - from));
}
void put(File *page, std::string_view text) { platform().writeFile(page, text.data(), text.size()); }

int fail(int32_t code) {
    setLastError(code);
    return 0;
}

// The link goes into a double-quoted attribute and is resolved as a relative URL: a byte that would end
// the attribute, start markup or an entity, or change how the URL resolves is percent-encoded, so the
// link always names the copied file, whatever its name holds.
bool encodeLink(const char *raw, char (&out)[kArchivePathSize]) {
    static const char hex[] = "0123456789ABCDEF";
    size_t n = 0;
    for (const auto *p = reinterpret_cast<const unsigned char *>(raw); *p; ++p) {
        bool plain = *p > 0x20 && *p < 0x7F && !std::strchr("\"<>&%#?", *p);
        if (*p == ' ') plain = true;
        size_t need = plain ? 1 : 3;
        if (n + need >= sizeof out) return false;
        if (plain) {
            out[n++] = char(*p);
        } else {
            out[n++] = '%';
            out[n++] = hex[*p >> 4];
            out[n++] = hex[*p & 0xF];
        }
    }
    out[n] = 0;
    return true;
}

// Copies a clip into its side folder and writes the link to the copy with its icon.
int writeClipLink(const ArchiveSides &sides, int side, const char *clip, File *page) {
    PathParts parts = splitPath(clip);
    if (parts.name.empty() || parts.extension.empty()) return fail(kTQErrorNullPointer);
    if (parts.name.size() >= kPartSize || parts.extension.size() >= kPartSize) return fail(kTQErrorFailure);
    const char *folder = side == kLocalClip ? sides.localFolder : sides.remoteFolder;
    const char *name = side == kLocalClip ? sides.localName : sides.remoteName;
    int nameLen = int(parts.name.size()), extLen = int(parts.extension.size());
    char copy[kArchivePathSize], link[kArchivePathSize], encoded[kArchivePathSize];
    if (!compose(copy, sizeof copy, "%s%.*s%.*s", folder, nameLen, parts.name.data(), extLen,
                 parts.extension.data()) ||
        !compose(link, sizeof link, "%s%c%.*s%.*s", name, kSeparator, nameLen, parts.name.data(), extLen,
                 parts.extension.data()) ||
        !encodeLink(link, encoded))
        return fail(kTQErrorFailure);
    if (!platform().copyFile(clip, copy, 0)) return fail(kTQErrorFailure);
    put(page, encoded);
    put(page, "\"");
    put(page, fileKind(link) == kKindMovie ? kMovieIcon : kPictureIcon);
    return 1;
}

} // namespace

int resolveClipLink(const char *start, const char *end, char (&path)[kArchivePathSize]) {
    if (end - start < 1 || size_t(end - start) > kLongestLink) return kNoClip;
    char link[kLongestLink + 1];
    std::memcpy(link, start, size_t(end - start));
    link[end - start] = 0;
    if (!std::strstr(link, "?lumo") || !hostEventInstalled()) return kNoClip;
    HostEvent &e = firstEventRecord();
    e.eventCode = kTQEventResolveLink;
    e.sessionWord.u = 0;
    e.word8.u = 0;
    TQ_EVENT_LINK_TEXT(&e) = link;
    TQ_EVENT_RESOLVED_PATH(&e) = nullptr;
    TQ_EVENT_WORD(&e, 16) = 0;
    sendFirstEvent();
    const auto *resolved = static_cast<const char *>(TQ_EVENT_RESOLVED_PATH(&e));
    if (TQ_EVENT_WORD(&e, 16) == 0 || !resolved) return kNoClip;
    // A path that does not fit is refused rather than cut: a cut path would name another file.
    size_t len = strnlen(resolved, sizeof path);
    if (len >= sizeof path) return kClipTooLong;
    std::memcpy(path, resolved, len + 1);
    return e.word12 == 1 ? kLocalClip : kRemoteClip;
}

int expandTranscript(const ArchiveSides &sides, const char *transcript, int32_t transcriptLength,
                     File *page) {
    if (!transcript) return fail(kTQErrorNullPointer);
    if (transcriptLength <= 0) return fail(kTQErrorFailure);
    ConvertedText converted(transcript);
    if (!converted.ok()) return fail(kTQErrorFailure);
    const char *text = converted.text();
    // The host's length says where the transcript ends, but never beyond the converted text itself.
    const char *end = text + std::min(transcriptLength, converted.length());
    const char *pos = text;
    bool anyLink = false;
    while (const char *marker = std::strstr(pos, kLinkMarker.data())) {
        anyLink = true;
        const char *link = marker + kLinkMarker.size();
        put(page, pos, link);
        const char *quote = std::strchr(link, '"');
        if (!quote) return fail(kTQErrorNullPointer);
        char clip[kArchivePathSize];
        int side = resolveClipLink(link, quote, clip);
        if (side == kNoClip) {
            if (std::string_view(link, size_t(quote - link)).find("://") == std::string_view::npos)
                put(page, "http://");
            put(page, link, quote + 1);
        } else if (side == kClipTooLong) {
            return fail(kTQErrorFailure);
        } else if (!writeClipLink(sides, side, clip, page)) {
            return 0;
        }
        pos = quote + 1;
    }
    if (anyLink) {
        // A last link left open is closed before the end of the body.
        const char *body = std::strstr(pos, "</BODY>");
        if (body && !std::strstr(pos, "</A>")) {
            put(page, pos, body);
            put(page, "</A>");
            pos = body;
        }
    }
    put(page, pos, end);
    setLastError(kTQErrorSuccess);
    return 1;
}

} // namespace tq
