/* SPDX-License-Identifier: MIT */
// The two folder trees named "lumo" (one in the user's documents folder, one beside the library's own
// file) and the helpers that name, test and create their folders. Every path fits in kMaxPath characters,
// terminator included; a path that would not fit makes its builder fail. None of them touches the last
// error.
#pragma once

#include "platform/platform.h"
#include "sessions/plain_component.h"
#include "sessions/registry.h"

#include <cstdint>

namespace tq {

enum class Tree { documents, module };

// The roots of both trees as one export sees them. Each root is asked of the system when a path first
// needs it and kept for the rest of the export: on POSIX the documents folder may mean reading
// user-dirs.dirs and making folders. A root that cannot be had is asked again at its next use.
struct Roots {
    char lumo[2][kMaxPath];
    bool resolved[2] = {false, false};
};

// `<root>/lumo`, or `<root>/lumo/<relative>` when a relative path is given (it may hold separators);
// false when it cannot be named.
bool treePath(char *out, Roots &roots, Tree tree, const char *relative = nullptr);
bool treeFolderExists(Roots &roots, Tree tree, const char *relative);
// True when the folder is there after the call: created (one level) or found made by another process;
// false when the path can't be built or the creation fails for any other reason.
bool createTreeFolder(Roots &roots, Tree tree, const char *relative);

// What a creation of one folder level came to. Another process may make the same folder between a look
// and the creation: a creation that fails because the folder now stands there finds it, which is as good
// as making it. Anything else under the name (a plain file) is no folder, and fails.
enum class FolderMade { failed, created, found };
FolderMade createFolder(const char *path);
// Whether the entry at `path` is a folder.
bool isFolder(const char *path);

// The user's My Clips folder of the session's local user, made when missing and swept of the library's
// temporaries that no running writer holds (kMaxPath characters);
// kTQErrorSuccess, or kTQErrorFailure for an unknown session, a name that is no plain component, a path
// too long, a folder that cannot be made or something other than a folder under its name.
int32_t myClipsFolder(char *folder, Roots &roots, const SessionSnapshot &session);
// The folder that keeps the local user's clip settings (themes.cfg); nothing is made.
int32_t myMovieClipsFolder(char *folder, Roots &roots, const SessionSnapshot &session);
// `<module folder>/lumo/resources`; nothing is tested.
int32_t resourceFolder(char *folder, Roots &roots);
// The house clips folder, `<module folder>/lumo/funclips/kavo`; nothing is tested.
int32_t houseClipsFolder(char *folder, Roots &roots);
// `<house clips folder>/<subfolder>/<fileName>`, each name one plain component; kTQErrorFailure, with an
// empty text in `path`, when it cannot be built.
int32_t houseClipPath(char *path, Roots &roots, const char *subfolder, const char *fileName);

} // namespace tq
