/* SPDX-License-Identifier: MIT */
// The live folders of a session, inside `<documents>/lumo/live`: the session folder
// `<local>_<remote>.tqsession` with a local subfolder `<local>` and a remote subfolder `<remote>` (named
// `<local>_out` and `<remote>_in` when the two names are equal without regard to case).
//
// A screen name that is not one plain path component (empty, ".", "..", a separator of either kind, a
// drive prefix) names no folder: every builder fails for such a session as it does for an unknown one.
// None of these touches the last error.
#pragma once

#include "sessions/registry.h"
#include "storage/folders.h"
#include "tqsessionmanager.h"

#include <cstddef>
#include <cstdint>

namespace tq {

// The operations that use a subfolder make sure of the session's folders first: the session folder and
// both subfolders are made where missing (a folder that another process makes meanwhile is as good),
// then the session's live folder is marked as made (folders made before a failure stay, and the mark
// stays clear). Once marked, they look at the subfolder once and make the folders again only when it
// has gone.
//
// Each takes the export's context: its copy of the session and its roots.

// The path of a new clip in the local subfolder, named from the local clock, kept in the library's own
// buffer (overwritten by the next success) and given in `path`. The name is free: no entry holds it and
// this instance never handed it out before; otherwise the next variant of the same second is taken
// (`<local>-<stamp>-2.<extension>`, -3, ...). Nothing is made on disk. kTQErrorNullPointer for a null
// extension, kTQErrorOutOfMemory when the name cannot be remembered, kTQErrorFailure when it cannot be
// named; a failure keeps the buffer as it was.
int32_t newClipPath(const char *&path, ExportContext &context, const char *extension);

// Copies `source` into the local subfolder: under its own name, replacing a file of that name, or under
// a free clock name with `extension`, never replacing anything (a name that another process takes
// meanwhile passes to the next variant). The copy's path goes into `destination` (kMaxPath
// characters), also when the copy itself fails. kTQErrorNullPointer for a null source or destination,
// kTQErrorOutOfMemory when the copy cannot be remembered as this instance's, else kTQErrorFailure for
// any failed step.
int32_t copyToLiveFolder(char *destination, ExportContext &context, const char *source,
                         const char *extension);

// The path of `fileName`'s last component in one subfolder of a known session, its folders made sure of
// first; the subfolder alone when the whole does not fit in `pathSize` (at most kMaxPath counts) or
// leaves no plain name, or an empty text when even that does not fit. kTQErrorFailure, with an empty
// text, when the folders cannot be named or made.
int32_t sidePath(char *path, size_t pathSize, ExportContext &context, bool localSide, const char *fileName);

// Ends the session-file listing before it, then opens the listing of one subfolder and gives its first
// entry but "." and ".." in `name`; `found` says whether there was one. A subfolder that is empty or
// cannot be searched is no failure: kTQErrorSuccess with nothing found. kTQErrorNullPointer for a null
// name; kTQErrorFailure when the subfolder cannot be named.
int32_t openSessionListing(char *name, bool &found, ExportContext &context, bool localSide);
// The next entry of the session-file listing; false at its end, which closes it.
bool continueSessionListing(char *name);
// Ends the session-file listing, if one is open (shut-down, before the live folder is emptied).
void sessionListingEnd();

// The open dialog of an import, opened in `folder` (the My Clips root when it is empty); the picked
// path goes into `picked` (kMaxPath characters). kTQErrorFailure when the dialog is cancelled or picks
// nothing.
int32_t pickImportFile(char *picked, Roots &roots, TQWindow owner, const char *folder);
// The picked file's folder with its trailing separator, for the next dialog; kTQErrorFailure, with
// `folder` untouched, when it does not fit in `folderSize`.
int32_t importFolder(char *folder, uint32_t folderSize, const char *picked);
// Copies the picked file into the local subfolder under a free clock name, as a copy does (its path
// into `destination`; a file without extension gets a name without the dot), or into My Clips under its
// own name, never replacing a clip there; `copied` says whether it was copied.
// kTQErrorFailure for a failed step. A `destination` too small for the path is none: nothing is copied,
// the code is kTQErrorSuccess, and `destination` holds the subfolder alone, or an empty text.
int32_t importPicked(bool &copied, char *destination, uint32_t destinationSize, ExportContext &context,
                     const char *picked, bool toMyClips);

} // namespace tq
