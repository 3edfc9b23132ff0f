// The live folders of a session, inside `<documents>/lumo/live`: the session folder
// `<local>_<remote>.tqsession` with a local subfolder `<local>` and a remote subfolder `<remote>` (named
// `<local>_out` and `<remote>_in` when the two names are equal without regard to case).
//
// A screen name that is not one plain path component (empty, ".", "..", a separator of either kind, a
// drive prefix) names no folder: every builder fails for such a session as it does for an unknown one.
#pragma once

#include <cstdint>

namespace tq {

// Full paths, kMaxPath characters with the terminator; 1 on success, 0 on failure. They neither test nor
// create anything.
int fsMakeSessionFolderName(int32_t sessionId, char *out);
int fsMakeLocalFolderName(int32_t sessionId, char *out);
int fsMakeRemoteFolderName(int32_t sessionId, char *out);

// Makes the session folder and both subfolders where missing, then marks the session's live folder as
// made; 1 on success. Folders made before a failure stay, and the mark stays clear.
int fsCreateLiveFolders(int32_t sessionId);

// Ends the session-file listing, if one is open (shut-down, before the live folder is emptied).
void sessionListingEnd();

} // namespace tq
