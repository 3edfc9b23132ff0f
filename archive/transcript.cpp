// SPDX-License-Identifier: MIT
#include "archive/transcript.h"

#include "archive/page_markup.h"
#include "archive/text_conversion.h"
#include "core/archive_names.h"
#include "core/host_events.h"
#include "core/host_extension.h"
#include "core/runtime.h"
#include "storage/file_kinds.h"
#include "storage/folders.h"

#include <cstring>
#include <string_view>

namespace tq {

namespace {

constexpr std::string_view kLinkMarker = "<A HREF=\"";
// A link that lost its target keeps its tag and its label and leads nowhere. The tag keeps an HREF of its
// own: a browser takes the first HREF of a tag, so another one further on in the tag stays as inert as
// it was.
constexpr std::string_view kDeadLink = "<A HREF=\"#\"";
constexpr size_t kLongestLink = 2083;
constexpr size_t kPartSize = 256; // a file name or an extension, terminator included

// The movie or picture icon after a clip's link: an image tag that the rest of the link's tag closes.
void putIcon(PageOutput &page, archive_names::Image icon) {
    page.put(std::string_view("><img src=\""));
    page.put(std::string_view(archive_names::kImagesFolder));
    page.put('/');
    page.put(std::string_view(archive_names::kImages[icon]));
    page.put(std::string_view("\" border=0 vspace=0 hspace=2 align=bottom"));
}

// The clip itself above its link, for a host that asked for it: the copy in the archive, a picture scaled
// to the page and a movie in the browser's own player, which loads no more than its first frame and its
// length until it is played. `encoded` is the link as it stands in the anchor's double-quoted HREF.
void putClipShown(PageOutput &page, const char *encoded, bool movie) {
    page.put(std::string_view(movie ? "<video class=\"tq-clip\" controls preload=\"metadata\" src=\""
                                    : "<img class=\"tq-clip\" alt=\"\" src=\""));
    page.put(std::string_view(encoded));
    page.put(std::string_view(movie ? "\" style=\"display:block;max-width:100%\"></video>"
                                    : "\" style=\"display:block;max-width:100%;height:auto\">"));
}

// Where names are in the ANSI code page, a browser still reads the bytes of a percent-encoded link as
// UTF-8: the link is converted first. Elsewhere a name is bytes, and the browser hands the link's bytes
// back to the file system as they are (kNamesInCodePage).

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

// The text of a link as it goes into the page, in the page's encoding.
enum PageLink { kLinkMade, kLinkTooLong, kLinkNoMemory };
PageLink pageLink(const char *link, char (&encoded)[kArchivePathSize]) {
    if (!kNamesInCodePage) return encodeLink(link, encoded) ? kLinkMade : kLinkTooLong;
    // The conversion fails only for want of memory.
    ConvertedText utf8(link);
    if (!utf8.ok()) return kLinkNoMemory;
    return encodeLink(utf8.text(), encoded) ? kLinkMade : kLinkTooLong;
}

enum ClipResult { kClipFatal, kClipWritten, kClipLost };

// Copies a clip into its side folder (once, however often it is linked) and writes the link to the
// copy with its icon. A clip that cannot be copied is written as a link without a target.
ClipResult writeClipLink(const ArchiveSides &sides, int side, const char *clip, PageOutput &page) {
    PathParts parts = splitPath(clip);
    if (parts.name.empty() || parts.extension.empty() || parts.name.size() >= kPartSize ||
        parts.extension.size() >= kPartSize) {
        page.put(kDeadLink);
        return kClipLost;
    }
    const char *folder = side == kLocalClip ? sides.localFolder : sides.remoteFolder;
    const char *name = side == kLocalClip ? sides.localName : sides.remoteName;
    char copyName[kArchivePathSize], copy[kArchivePathSize], link[kArchivePathSize],
        encoded[kArchivePathSize];
    const char *made = sides.copies->find(side, clip);
    bool fresh = !made;
    if (fresh) {
        // A name such as ".." (a path that ends in "/..") would name the side folder's parent.
        if (!sides.copies->chooseName(copyName, sizeof copyName, side, parts.name, parts.extension) ||
            !isPlainComponent(copyName)) {
            page.put(kDeadLink);
            return kClipLost;
        }
        made = copyName;
    }
    if (!compose(copy, sizeof copy, "%s%s", folder, made) ||
        !compose(link, sizeof link, "%s%c%s", name, kSeparator, made)) {
        page.put(kDeadLink);
        return kClipLost;
    }
    PageLink encoding = pageLink(link, encoded);
    if (encoding == kLinkNoMemory) return kClipFatal;
    if (encoding == kLinkTooLong) {
        page.put(kDeadLink);
        return kClipLost;
    }
    if (fresh) {
        // The side folders stand in the save's held temporary folder, which takes its final name only
        // whole: the copy is written at its own name, and one that fails leaves nothing there. A fresh
        // name in a side folder of this save holds nothing; one that opens an entry all the same (a short
        // name of an earlier copy) never replaces it.
        if (!platform().copyFile(clip, copy, kCopyInPlace)) {
            page.put(kDeadLink);
            return kClipLost;
        }
        if (!sides.copies->add(side, clip, made)) {
            platform().deleteFile(copy);
            return kClipFatal;
        }
    }
    const bool movie = fileKind(link) == kKindMovie;
    if (pageOptions() & TQ_PAGE_INLINE_CLIPS) putClipShown(page, encoded, movie);
    page.put(kLinkMarker);
    page.put(std::string_view(encoded));
    page.put('"');
    putIcon(page, movie ? archive_names::kMovieIcon : archive_names::kPictureIcon);
    return kClipWritten;
}

bool schemeChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

} // namespace

LinkScheme linkScheme(const char *start, const char *end) {
    const char *p = start;
    while (p < end && static_cast<unsigned char>(*p) <= 0x20)
        ++p;
    char scheme[16];
    size_t n = 0;
    bool plain = true;
    for (; p < end && *p != ':'; ++p) {
        if (*p == '\t' || *p == '\n' || *p == '\r') continue;
        char c = asciiLower(*p);
        if (!schemeChar(c) || (n == 0 && !(c >= 'a' && c <= 'z'))) plain = false;
        if (n < sizeof scheme - 1) scheme[n] = c;
        ++n;
    }
    if (p == end) return LinkScheme::kRelative;
    if (!plain || n == 0) return LinkScheme::kUnclear;
    if (n >= sizeof scheme) return LinkScheme::kPlain;
    std::string_view s(scheme, n);
    if (s == "javascript" || s == "vbscript" || s == "data") return LinkScheme::kScript;
    return LinkScheme::kPlain;
}

int resolveClipLink(const char *start, const char *end, char (&path)[kArchivePathSize]) {
    if (end - start < 1 || size_t(end - start) > kLongestLink) return kNoClip;
    char link[kLongestLink + 1];
    std::memcpy(link, start, size_t(end - start));
    link[end - start] = 0;
    LinkAnswer answer;
    if (!std::strstr(link, "?lumo") || !askResolveLink(answer, link) || !answer.resolved) return kNoClip;
    // A path that does not fit is refused rather than cut: a cut path would name another file.
    size_t len = strnlen(answer.path, sizeof path);
    if (len >= sizeof path) return kClipTooLong;
    std::memcpy(path, answer.path, len + 1);
    return answer.side == 1 ? kLocalClip : kRemoteClip;
}

namespace {

// Whether the token is the start of a link as the archive's link marker reads it: "<A HREF=" and a quote, in
// that case, where a browser reads a tag.
bool isLinkMarker(std::string_view all, const MarkupToken &t) {
    return (t.kind == MarkupToken::kStartTag || t.kind == MarkupToken::kOpenTag) &&
           all.compare(t.begin, kLinkMarker.size(), kLinkMarker) == 0;
}

} // namespace

int32_t expandTranscript(Expansion &result, PageOutput &page, const ArchiveSides &sides,
                         const char *transcript, int32_t transcriptLength) {
    result = kExpansionFailed;
    if (!transcript) return kTQErrorNullPointer;
    if (transcriptLength <= 0) return kTQErrorFailure;
    ConvertedText converted(transcript);
    if (!converted.ok()) return kTQErrorFailure;
    // The host's length says where the transcript ends, but never beyond the converted text itself; no
    // search looks past that end.
    const char *text = converted.text();
    const char *end = text + (transcriptLength < converted.length() ? transcriptLength : converted.length());
    const std::string_view all(text, size_t(end - text));
    TranscriptReader tokens(all);

    // A last link left open is closed before the end of the body: where the last link's tag ends, found
    // by a first reading. A link left without its closing quote ends the expansion, and closes nothing.
    size_t afterLastLink = std::string_view::npos;
    for (MarkupToken t; tokens.next(t);) {
        if (!isLinkMarker(all, t)) continue;
        size_t quote = all.find('"', t.begin + kLinkMarker.size());
        if (quote == std::string_view::npos) {
            afterLastLink = std::string_view::npos;
            break;
        }
        afterLastLink = quote + 1;
    }
    size_t closeLinkAt = std::string_view::npos;
    if (afterLastLink != std::string_view::npos && all.find("</A>", afterLastLink) == std::string_view::npos)
        closeLinkAt = all.find("</BODY>", afterLastLink);

    bool lost = false;
    tokens.rewind();
    for (MarkupToken t; tokens.next(t);) {
        // A page that can no longer be written is no reason to go on copying clips into the archive.
        if (!page.ok()) return kTQErrorFailure;
        if (t.begin >= closeLinkAt) {
            page.put(std::string_view("</A>"));
            closeLinkAt = std::string_view::npos;
        }
        if (t.kind == MarkupToken::kText) {
            putTranscriptText(page, all.substr(t.begin, t.end - t.begin));
            continue;
        }
        if (!isLinkMarker(all, t)) {
            // What the page does not keep is dropped: its tags, and what a browser never shows.
            if ((t.kind == MarkupToken::kStartTag || t.kind == MarkupToken::kEndTag) &&
                keptElement(t.name) == Kept::kElement)
                lost = !putKeptTag(page, tokens.reader(), t) || lost;
            continue;
        }
        const char *link = text + t.begin + kLinkMarker.size();
        const auto *quote = static_cast<const char *>(std::memchr(link, '"', size_t(end - link)));
        if (!quote) {
            // Written as it stood, the open attribute would swallow the rest of the conversation.
            page.putEscaped(std::string_view(text + t.begin, size_t(end - (text + t.begin))));
            result = kExpansionPartial;
            return kTQErrorSuccess;
        }
        char clip[kArchivePathSize];
        int side = resolveClipLink(link, quote, clip);
        if (side == kNoClip) {
            bool hasScheme =
                std::string_view(link, size_t(quote - link)).find("://") != std::string_view::npos;
            LinkScheme scheme = linkScheme(link, quote);
            // A page opened from disk must run nothing that a peer put in a link.
            if (hasScheme ? scheme != LinkScheme::kPlain : scheme == LinkScheme::kScript) {
                page.put(kDeadLink);
                lost = true;
            } else {
                page.put(kLinkMarker);
                if (!hasScheme) page.put(std::string_view("http://"));
                page.put(link, quote + 1);
            }
        } else if (side == kClipTooLong) {
            page.put(kDeadLink);
            lost = true;
        } else {
            ClipResult r = writeClipLink(sides, side, clip, page);
            if (r == kClipFatal) return kTQErrorOutOfMemory;
            lost = lost || r == kClipLost;
        }
        // The rest of the link's tag, with what the page keeps of an anchor's attributes: after a clip's
        // link they stand in its icon's image tag, which no attribute that an anchor keeps makes fetch.
        KeptAttributes kept("a");
        kept.taken("href");
        size_t at = size_t(quote + 1 - text);
        for (MarkupAttribute a; tokens.reader().nextAttribute(t, at, a);)
            lost = !kept.put(page, a) || lost;
        page.put('>');
    }
    if (closeLinkAt != std::string_view::npos) page.put(std::string_view("</A>"));
    result = lost ? kExpansionPartial : kExpansionWhole;
    return kTQErrorSuccess;
}

} // namespace tq
