/* SPDX-License-Identifier: MIT */
/* pages: InitSessionManager CloseSessionManager */
#include <stdio.h>
#include <tqsessionmanager.h>
#include <tqsessionmanager_host.h>

int main(void) {
    int32_t code = InitSessionManager();
    if (code != kTQErrorSuccess) {
        fprintf(stderr, "cannot start: %s\n", TQHostErrorText(code));
        return 1;
    }
    TQCreateSession(1, 0, 0, "ann", "bob");
    /* ... the conversation ... */
    CloseSessionManager(); /* empties the live folder unless another instance runs */
    return 0;
}
