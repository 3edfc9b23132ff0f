/* SPDX-License-Identifier: MIT */
/* pages: TQHostGetVersion */
#include <stdio.h>
#include <tqsessionmanager_host.h>

/* Exits with 1 when the loaded library's major version differs from that of the headers. */
int main(void) {
    int32_t major = 0, minor = 0, patch = 0;
    const char *loaded = TQHostGetVersion(&major, &minor, &patch);
    /* A different minor or patch number still passes. */
    if (major != TQ_VERSION_MAJOR) {
        fprintf(stderr, "built for %s, but %s is loaded\n", TQ_VERSION_STRING, loaded);
        return 1;
    }
    printf("TQSessionManager %s (%d.%d.%d)\n", loaded, major, minor, patch);
    return 0;
}
