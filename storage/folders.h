/* SPDX-License-Identifier: MIT */
// The two folder trees named "lumo" (one in the user's documents folder, one beside the library's own
// file) and the helpers that name, test and create their folders. Every path fits in kMaxPath characters,
// terminator included; a path that would not fit makes its builder fail. None of them touches the last
// error.
#pragma once

#include "platform/platform.h"
#include "sessions/session_state.h"

#include <cstdint>

namespace tq {

// `<documents>/lumo`, or `<documents>/lumo/<name>` when a name is given; false when it cannot be named.
bool documentsPath(char *out, const char *name);
// `<module folder>/lumo/<relative>`; the relative path may hold separators.
bool modulePath(char *out, const char *relative);
bool documentsFolderExists(const char *name);
bool moduleFolderExists(const char *relative);

// What a creation of one folder level came to. Another process may make the same folder between a look
// and the creation: a creation that fails because the folder now stands there finds it, which is as good
// as making it. Anything else under the name (a plain file) is no folder, and fails.
enum class FolderMade { failed, created, found };
FolderMade createFolder(const char *path);
// Whether the entry at `path` is a folder.
bool isFolder(const char *path);

// True when the folder is there after the call: created (one level) or found made by another process;
// false when the path can't be built or the creation fails for any other reason.
bool createDocumentsFolder(const char *name);
bool createModuleFolder(const char *relative);

// The user's My Clips folder of the session's local user, made when missing and swept of the library's
// temporaries that no running writer holds (kMaxPath characters);
// kTQErrorSuccess, or kTQErrorFailure for an unknown session, a name that is no plain component, a path
// too long, a folder that cannot be made or something other than a folder under its name.
int32_t myClipsFolder(char *folder, int32_t sessionId);
// The folder that keeps the local user's clip settings (themes.cfg); nothing is made.
int32_t myMovieClipsFolder(char *folder, int32_t sessionId);
// `<module folder>/lumo/resources`; nothing is tested.
int32_t resourceFolder(char *folder);
// The house clips folder, `<module folder>/lumo/funclips/kavo`; nothing is tested.
int32_t houseClipsFolder(char *folder);
// `<house clips folder>/<subfolder>/<fileName>`, each name one plain component; kTQErrorFailure, with an
// empty text in `path`, when it cannot be built.
int32_t houseClipPath(char *path, const char *subfolder, const char *fileName);

// A screen name or file name that may stand as one component of a path: not empty, no separator of
// either kind, no control character, no drive prefix, neither "." nor "..", and a name that the platform
// holds as a plain name of its own (platform/plain_names.h). Names from outside that fail this would place
// files elsewhere than the folder they belong in, or reach something that is no file.
bool isPlainComponent(const char *name);

// The session's local user name, when it can stand in a path; false for an unknown session or a name
// that is no plain component.
bool plainLocalName(char (&name)[kScreenNameMax + 1], int32_t sessionId);

} // namespace tq
