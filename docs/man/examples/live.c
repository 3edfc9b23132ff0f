/* SPDX-License-Identifier: MIT */
/* pages: TQCreateNewFileName TQCopyFileToLiveDir TQMakeFilenameFullyQualifiedBySessionID
 * fsGetFirstFileNameInSession fsGetNextFileNameInSession */
#include <stdio.h>
#include <string.h>
#include <tqsessionmanager.h>

int main(int argc, char **argv) {
    char recorded[260], copy[260], incoming[260], name[260];
    if (argc != 2 || InitSessionManager() != kTQErrorSuccess) return 1;
    TQCreateSession(1, 0, 0, "ann", "bob");

    /* A name for the clip the recorder is about to write; the buffer is the library's. */
    const char *path = TQCreateNewFileName(1, "mov");
    if (!path) return 1;
    strcpy(recorded, path);
    printf("record into %s\n", recorded);

    /* A clip of the user's own, copied in under a new clock name. */
    if (TQCopyFileToLiveDir(1, argv[1], copy, "jpg")) printf("copied to %s\n", copy);

    /* Where a file from the remote user goes; only the last component of its name is kept. */
    TQMakeFilenameFullyQualifiedBySessionID(1, 0, "../trip.mov", incoming);
    printf("incoming: %s\n", incoming);

    for (int more = fsGetFirstFileNameInSession(1, 1, name); more; more = fsGetNextFileNameInSession(name))
        printf("local side: %s\n", name);
    CloseSessionManager();
    return 0;
}
