/* SPDX-License-Identifier: MIT */
/* pages: TQRegisterFile TQFileTransferProgress TQUnregisterFile TQMakeFilenameFullyQualified */
#include <stdio.h>
#include <string.h>
#include <tqsessionmanager.h>

/* A clip that arrives from bob in chunks, reported to the host and to the player as it comes in. */
int main(void) {
    char path[260];
    static const char chunk[4096];
    const int32_t total = 4 * (int32_t)sizeof chunk;
    if (InitSessionManager() != kTQErrorSuccess) return 1;
    TQCreateSession(1, 0, 0, "ann", "bob");
    TQMakeFilenameFullyQualified("bob", "trip.mov", path, sizeof path);
    int32_t code = TQRegisterFile("bob", path, total, 0, 0, 0); /* local 0: the player shows it */
    if (code != kTQErrorSuccess && code != kTQErrorFailure) return 1;
    FILE *file = fopen(path, "wb");
    if (!file) return 1;
    for (int32_t done = 0; done < total; done += (int32_t)sizeof chunk) {
        fwrite(chunk, 1, sizeof chunk, file);
        TQFileTransferProgress(path, 1, (int32_t)sizeof chunk); /* rate and percentage */
    }
    fclose(file);
    TQUnregisterFile(path); /* the player takes the file, or the queue keeps it for the player */
    CloseSessionManager();
    return 0;
}
