/* SPDX-License-Identifier: MIT */
/* pages: TQSaveWholeSession quenda_1609 quenda_1611 */
#include <stdio.h>
#include <quenda.h>
#include <tqsessionmanager.h>
#include <tqsessionmanager_host.h>

int main(void) {
    const char *transcript = "<p><b>ann:</b> look <a href=\"trip.mov?lumo\">trip.mov</a></p>";
    if (InitSessionManager() != kTQErrorSuccess) return 1;
    TQCreateSession(1, 0, 0, "ann", "bob");
    /* The length is that of the transcript once converted, measured in the locale of the save. */
    char *converted = NULL;
    int32_t length = quenda_1609(transcript, &converted, 0);
    if (length < 0) return 1;
    printf("%d bytes of UTF-8\n", length);
    quenda_1611(converted);
    /* A save dialog asks for the archive's name; each "?lumo" link is resolved by the host's event 11. */
    int32_t saved = TQSaveWholeSession(1, transcript, length);
    if (saved == 0)
        printf("not saved: %s\n", TQHostErrorText(TQHostGetLastError()));
    else if (saved == 2)
        printf("saved, some links lead nowhere\n");
    CloseSessionManager();
    return 0;
}
