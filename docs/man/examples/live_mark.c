/* SPDX-License-Identifier: MIT */
/* pages: smGetLiveDirExists smSetLiveDirCreated */
#include <stdio.h>
#include <tqsessionmanager.h>

int main(void) {
    char path[260];
    if (InitSessionManager() != kTQErrorSuccess) return 1;
    TQCreateSession(1, 0, 0, "ann", "bob");
    if (!smGetLiveDirExists(1)) {
        /* Naming a file in the session's folders makes them. */
        TQMakeFilenameFullyQualifiedBySessionID(1, 1, "hello.mov", path);
        smSetLiveDirCreated(1);
    }
    printf("live folders made: %d\n", smGetLiveDirExists(1));
    CloseSessionManager();
    return 0;
}
