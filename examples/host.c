/* SPDX-License-Identifier: MIT */
/*
 * A small host: starts the library, opens one session, keeps a default movie theme for its local user,
 * names a new clip and shuts down. Build it against an installed tree (see CMakeLists.txt beside it, or
 * `cc host.c $(pkg-config --cflags --libs tqsessionmanager)`).
 *
 * Usage: host [local-user remote-user]
 */
#include <stdio.h>
#include <string.h>

#include <tqsessionmanager.h>
#include <tqsessionmanager_host.h>

/* Debug lines of the library, such as the reason a start-up failed; the context is the host's prefix. */
static void TQ_CALL printDebugLine(void *context, const char *line) {
    fprintf(stderr, "%s: %s\n", (const char *)context, line);
}

/* The host answers the library's questions; this one knows no bandwidth and no processor speed. */
static int32_t TQ_CALL onEvent(HostEvent *event) {
    if (event->eventCode == kTQEventDiagnostic) printf("diagnostic: %s\n", event->body.diagText);
    return kTQErrorSuccess;
}

int main(int argc, char **argv) {
    const char *local = argc > 2 ? argv[1] : "ann";
    const char *remote = argc > 2 ? argv[2] : "bob";
    const int32_t session = 1;
    char folder[TQ_MAX_PATH], first[TQ_MAX_PATH], second[TQ_MAX_PATH], picture[TQ_MAX_PATH],
        copied[TQ_MAX_PATH];
    int32_t major = 0, minor = 0, patch = 0;
    int32_t code;
    int length;
    const char *clip;
    TQHostOps ops;

    const char *version = TQHostGetVersion(&major, &minor, &patch);
    printf("TQSessionManager %s (built against %s)\n", version, TQ_VERSION_STRING);
    if (major != TQ_VERSION_MAJOR) {
        fprintf(stderr, "host: the library's major version %d is not %d\n", (int)major, TQ_VERSION_MAJOR);
        return 1;
    }

    /* The host takes over the debug output only: dialogs, boxes and controls stay with the platform. */
    memset(&ops, 0, sizeof ops);
    ops.size = sizeof ops;
    ops.context = (void *)"library";
    ops.debugOutput = printDebugLine;
    TQHostSetOps(&ops);
    TQInstallEventProc(onEvent);
    code = InitSessionManager();
    if (code != kTQErrorSuccess) {
        fprintf(stderr, "host: InitSessionManager: %d %s\n", (int)code, TQHostErrorText(code));
        return 1;
    }

    /* No video controls yet (0 for both): the library queues what it would show until they exist. */
    code = TQCreateSession(session, 0, 0, local, remote);
    if (code != kTQErrorSuccess) {
        fprintf(stderr, "host: TQCreateSession: %d %s\n", (int)code, TQHostErrorText(code));
        CloseSessionManager();
        return 1;
    }
    if (TQGetResourceFolderName(folder)) printf("resources: %s\n", folder);
    if (TQGetMyClipsFolderName(session, folder)) printf("my clips: %s\n", folder);
    if (TQGetMyMovieClipsFolderName(session, folder)) printf("clip settings: %s\n", folder);

    if (!TQCreateDefaultMovieTheme(session, "Birthday", "cake.mov") ||
        !TQGetDefaultMovieTheme(session, first, second) || strcmp(first, "Birthday") != 0) {
        fprintf(stderr, "host: the default movie theme did not keep\n");
        CloseSessionManager();
        return 1;
    }
    printf("theme: %s, %s\n", first, second);

    clip = TQCreateNewFileName(session, "mov");
    if (!clip) {
        fprintf(stderr, "host: no name for a new clip\n");
        CloseSessionManager();
        return 1;
    }
    printf("new clip: %s\n", clip);

    /* A picture into the session's live folder: the installed default picture will do. */
    length = TQGetResourceFolderName(folder) ? snprintf(picture, sizeof picture, "%s%cKAVOPicture.jpg",
                                                        folder, strchr(folder, '\\') ? '\\' : '/')
                                             : -1;
    if (length < 0 || length >= (int)sizeof picture) {
        fprintf(stderr, "host: no resources folder\n");
        CloseSessionManager();
        return 1;
    }
    if (!TQCopyFileToLiveDir(session, picture, copied, NULL)) {
        fprintf(stderr, "host: cannot copy %s into the live folder\n", picture);
        CloseSessionManager();
        return 1;
    }
    printf("copied clip: %s\n", copied);

    TQDestroySession(session);
    CloseSessionManager();
    printf("done\n");
    return 0;
}
