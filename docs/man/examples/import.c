/* SPDX-License-Identifier: MIT */
/* pages: TQImportFileToLiveDir */
#include <stdio.h>
#include <tqsessionmanager.h>

int main(void) {
    char copy[260], lastFolder[260] = ""; /* "": the dialog opens at the root of My Clips */
    if (InitSessionManager() != kTQErrorSuccess) return 1;
    TQCreateSession(1, 0, 0, "ann", "bob");
    /* The user picks a clip; it is copied into the live folder under a new clock name. */
    if (TQImportFileToLiveDir(1, 0, copy, sizeof copy, lastFolder, sizeof lastFolder, 0))
        printf("imported as %s; the next dialog opens in %s\n", copy, lastFolder);
    /* Or into My Clips under its own name, never replacing a clip there. */
    if (TQImportFileToLiveDir(1, 0, copy, sizeof copy, lastFolder, sizeof lastFolder, 1))
        printf("kept in My Clips\n");
    CloseSessionManager();
    return 0;
}
