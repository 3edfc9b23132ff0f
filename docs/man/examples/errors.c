/* SPDX-License-Identifier: MIT */
/* pages: tqsessionmanager-errors TQHostGetLastError TQHostErrorText TQHostErrorName */
#include <stdio.h>
#include <tqsessionmanager_host.h>

int main(void) {
    char folder[260];
    if (InitSessionManager() != kTQErrorSuccess) return 1;
    /* Session 9 does not exist: the call answers 0, and the last error tells why. */
    if (!TQGetMyClipsFolderName(9, folder)) {
        int32_t code = TQHostGetLastError();
        fprintf(stderr, "no My Clips folder: %s (%s)\n", TQHostErrorText(code), TQHostErrorName(code));
    }
    for (int32_t code = kTQErrorSuccess; code <= kTQErrorFileAlreadyRegistered; code++)
        printf("%2d %-34s %s\n", code, TQHostErrorName(code), TQHostErrorText(code));
    CloseSessionManager();
    return 0;
}
