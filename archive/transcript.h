// The transcript of a conversation written into the archive page: every clip link that the host
// resolves (host event 11) becomes a link to a copy of the clip inside the archive.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <cstdio>

namespace tq {

// Paths and link texts of the archive are held in 264 characters, terminator included.
inline constexpr int kArchivePathSize = 264;

// The two side folders of an archive: their paths (each ending with the separator) and their names.
struct ArchiveSides {
    const char *localFolder;
    const char *remoteFolder;
    const char *localName;
    const char *remoteName;
};

// Writes `transcript` into `page`, converted to UTF-8, with its clip links rewritten and their clips
// copied into the side folders. 1 when the whole transcript was written; else 0 with LastError 6 (null
// transcript, a link without a closing quote, a resolved path without a name or an extension) or 1 (a
// length of 0 or less, a failed conversion, a failed copy, a path or link text over 263 characters).
// What was written and copied before a failure stays.
int expandTranscript(const ArchiveSides &sides, const char *transcript, int32_t transcriptLength, File *page);

// What the host says of a link.
enum : int {
    kNoClip = -1,     // no clip: written as an ordinary link
    kClipTooLong = 0, // a clip whose path does not fit in kArchivePathSize
    kLocalClip = 1,
    kRemoteClip = 2,
};
// Asks the host whether the link from `start` to `end` (its closing quote) is a clip; for a clip, its
// full path goes into `path`.
int resolveClipLink(const char *start, const char *end, char (&path)[kArchivePathSize]);

} // namespace tq
