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

// What one export knows, built once at its start and handed down as one reference: the session as the
// registry held it then, and the roots of both trees. After a call out to the host (a dialog, a box),
// which may have changed or ended the session, the export reads the session again through it; nothing
// below the exports reads the registry on its own.
struct ExportContext {
    // For an export whose first step is a call out: the session is read only after it.
    struct ReadLater {};

    explicit ExportContext(int32_t sessionId) : session(sessionSnapshot(sessionId)), atStart(session) {}
    explicit ExportContext(const SessionSnapshot &snapshot) : session(snapshot), atStart(snapshot) {}
    ExportContext(int32_t sessionId, ReadLater) : session(unread(sessionId)), atStart(session) {}

    SessionSnapshot session;       // as it stands now
    const SessionSnapshot atStart; // as the export found it, whose names a save keeps
    Roots roots;

    void readSessionAgain() { session = sessionSnapshot(atStart.sessionId); }
    // Records that the session's live folders were made, in the registry and in this copy.
    void markLiveFolders();

  private:
    static SessionSnapshot unread(int32_t sessionId) {
        SessionSnapshot s{};
        s.sessionId = sessionId;
        return s;
    }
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
int32_t myClipsFolder(char *folder, ExportContext &context);
// The folder that keeps the local user's clip settings (themes.cfg); nothing is made.
int32_t myMovieClipsFolder(char *folder, ExportContext &context);
// `<module folder>/lumo/resources`; nothing is tested.
int32_t resourceFolder(char *folder, Roots &roots);
// The house clips folder, `<module folder>/lumo/funclips/kavo`; nothing is tested.
int32_t houseClipsFolder(char *folder, Roots &roots);
// `<house clips folder>/<subfolder>/<fileName>`, each name one plain component; kTQErrorFailure, with an
// empty text in `path`, when it cannot be built.
int32_t houseClipPath(char *path, Roots &roots, const char *subfolder, const char *fileName);

} // namespace tq
