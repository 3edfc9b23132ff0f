/* SPDX-License-Identifier: MIT */
/* pages: TQGetMyClipsFolderName TQGetMyMovieClipsFolderName TQGetKAVOMovieClipFolderName
 * TQGetResourceFolderName */
#include <stdio.h>
#include <tqsessionmanager.h>
#include <tqsessionmanager_host.h>

/* Prints the folders the library names for session 1 and for the installation, sharing one buffer,
   so each name is printed before the next call overwrites it. */
int main(void) {
    char folder[260];
    if (InitSessionManager() != kTQErrorSuccess) return 1;
    /* The two calls that take an id look up session 1, so it has to exist first. */
    TQCreateSession(1, 0, 0, "ann", "bob");
    if (TQGetMyClipsFolderName(1, folder))
        printf("my clips: %s\n", folder);
    else
        printf("no My Clips folder: %s\n", TQHostErrorText(TQHostGetLastError()));
    if (TQGetMyMovieClipsFolderName(1, folder)) printf("clip settings: %s\n", folder);
    if (TQGetKAVOMovieClipFolderName(folder)) printf("house clips: %s\n", folder);
    if (TQGetResourceFolderName(folder)) printf("resources: %s\n", folder);
    CloseSessionManager();
    return 0;
}
