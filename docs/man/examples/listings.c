/* SPDX-License-Identifier: MIT */
/* pages: TQGetFirstFileName TQGetNextFileName TQGetFirstFolder TQGetNextFolder TQHostEndListing */
#include <stdio.h>
#include <tqsessionmanager.h>
#include <tqsessionmanager_host.h>

/* Every clip of My Clips and of its saved sessions, at most a screenful of each folder. */
static void listFolder(const char *folder, int screenful) {
    char name[260];
    int shown = 0;
    for (int more = TQGetFirstFileName(folder, name); more; more = TQGetNextFileName(name)) {
        if (++shown > screenful) {
            TQHostEndListing(); /* the rest is not read now */
            break;
        }
        printf("%s/%s\n", folder, name);
    }
}

int main(void) {
    char myClips[260], inner[520], name[260];
    if (InitSessionManager() != kTQErrorSuccess) return 1;
    TQCreateSession(1, 0, 0, "ann", "bob");
    if (!TQGetMyClipsFolderName(1, myClips)) return 1;
    listFolder(myClips, 20);
    /* An inner listing runs to its end before the outer one goes on. */
    for (int more = TQGetFirstFolder(myClips, name); more; more = TQGetNextFolder(name)) {
        snprintf(inner, sizeof inner, "%s/%s", myClips, name);
        listFolder(inner, 20);
    }
    CloseSessionManager();
    return 0;
}
