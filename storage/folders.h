// The two folder trees named "lumo" (one in the user's documents folder, one beside the library's own
// file) and the helpers that name, test and create their folders. Every path fits in kMaxPath characters,
// terminator included; a path that would not fit makes its builder fail.
#pragma once

#include "platform/platform.h"

namespace tq {

// `<documents>/lumo`, or `<documents>/lumo/<name>` when a name is given. 1 on success, 0 on failure.
int fsMakeDocumentsPath(const char *name, char *out);
// `<module folder>/lumo/<relative>`; the relative path may hold separators.
int fsMakeModulePath(char *out, const char *relative);
int fsDocumentsFolderExists(const char *name);
int fsModuleFolderExists(const char *relative);
// Non-zero when the folder was created (one level); 0 when the path can't be built, the folder exists
// already or the creation fails.
int fsCreateDocumentsFolder(const char *name);
int fsCreateModuleFolder(const char *relative);

// The user's My Clips folder of the session's local user, made when missing (kMaxPath characters);
// kTQErrorSuccess, or kTQErrorFailure for an unknown session, a name that is no plain component, a path
// too long, a folder that cannot be made or something other than a folder under its name.
int32_t myClipsFolder(char *folder, int32_t sessionId);
// The folder that keeps the local user's clip settings (themes.cfg); nothing is made.
int32_t myMovieClipsFolder(char *folder, int32_t sessionId);
// `<module folder>/lumo/resources`; nothing is tested.
int32_t resourceFolder(char *folder);

// A screen name or file name that may stand as one component of a path: not empty, no separator of
// either kind, no control character, no drive prefix, neither "." nor "..", and a name that the platform
// holds as a plain name of its own (platform/plain_names.h). Names from outside that fail this would place
// files elsewhere than the folder they belong in, or reach something that is no file.
bool isPlainComponent(const char *name);

// The session's local user name, when it can stand in a path; false (LastError left as the lookup set
// it) for an unknown session or a name that is no plain component.
bool localNameForPath(int sessionId, char (&name)[33]);

} // namespace tq
