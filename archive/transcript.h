/* SPDX-License-Identifier: MIT */
// The transcript of a conversation written into the archive page: every clip link that the host
// resolves (host event 11) becomes a link to a copy of the clip inside the archive.
#pragma once

#include "archive/copy_table.h"
#include "archive/page_output.h"

#include <cstdint>

namespace tq {

// Paths and link texts of the archive are held in 264 characters, terminator included.
inline constexpr int kArchivePathSize = 264;

// The two side folders of an archive: their paths (each ending with the separator) and their names,
// and the copies made into them so far.
struct ArchiveSides {
    const char *localFolder;
    const char *remoteFolder;
    const char *localName;
    const char *remoteName;
    CopyTable *copies;
};

// What an expansion gives.
enum Expansion : int {
    kExpansionFailed = 0,  // nothing usable: no transcript, a failed conversion, no memory
    kExpansionWhole = 1,   // every byte of the transcript and every clip it links to
    kExpansionPartial = 2, // all of the text, but a link lost its target or a page value was left out
};

// Writes the first `transcriptLength` bytes of the converted `transcript` into `page`, with its clip
// links rewritten and their clips copied into the side folders; `result` says how whole it is. The
// transcript is read as a browser reads it, and of its markup only what page_markup.h keeps is written:
// a link marker counts where a browser reads a tag, and the rest of its tag keeps what an anchor keeps.
// The text is never cut: a clip that cannot be copied (missing, unreadable, a path without a name or an
// extension, a copy that would not fit in a path) and a link to a script keep their text and lose their
// target, and a link left without its closing quote is written as text. kTQErrorSuccess unless the
// expansion failed: kTQErrorNullPointer for a null transcript, kTQErrorFailure for a length of 0 or less,
// a failed conversion or a page that can no longer be written, kTQErrorOutOfMemory when memory runs out.
int32_t expandTranscript(Expansion &result, PageOutput &page, const ArchiveSides &sides,
                         const char *transcript, int32_t transcriptLength);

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

// How a browser would take a link's target: relative (no scheme), with a plain scheme, or with a scheme
// that runs script. Leading blanks and control characters and embedded tabs and line ends are skipped,
// as browsers skip them.
enum class LinkScheme { kRelative, kPlain, kScript, kUnclear };
LinkScheme linkScheme(const char *start, const char *end);

} // namespace tq
