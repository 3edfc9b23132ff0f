/* SPDX-License-Identifier: MIT */
/* pages: TQSaveFileToMyClips TQDeleteFileInMyClips TQRenameFileInMyClips */
#include <stdio.h>
#include <tqsessionmanager.h>
#include <tqsessionmanager_host.h>

int main(int argc, char **argv) {
    if (argc != 2 || InitSessionManager() != kTQErrorSuccess) return 1;
    TQCreateSession(1, 0, 0, "ann", "bob");
    /* The remote user's clip, offered for saving with a save dialog ("bob 1.mov" proposed). */
    TQSaveFileToMyClips(1, argv[1], 1);
    if (TQHostGetLastError() != kTQErrorSuccess) printf("not saved\n");
    /* New name first, then the old one; a bad name gets its own box. */
    if (TQRenameFileInMyClips(0, 1, "beach.mov", "bob 1.mov")) printf("renamed\n");
    switch (TQDeleteFileInMyClips(0, 1, "beach.mov")) { /* asks the user first */
    case 1:
        printf("deleted (or a folder, kept)\n");
        break;
    case -1:
        printf("no such clip\n");
        break;
    default:
        printf("kept\n");
        break;
    }
    CloseSessionManager();
    return 0;
}
