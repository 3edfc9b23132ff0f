/* SPDX-License-Identifier: MIT */
/* pages: TQHostSetPageOptions */
#include <stdio.h>
#include <tqsessionmanager_host.h>

int main(void) {
    /* Saved pages show each picture inline and each movie in the browser's player, above its link. */
    if (TQHostSetPageOptions(TQ_PAGE_INLINE_CLIPS) != kTQErrorSuccess) return 1;
    printf("an unknown option is refused: %d\n", TQHostSetPageOptions(0x80u) == kTQErrorFailure);
    TQHostSetPageOptions(0); /* links and icons alone, as a host that never asks gets */
    return 0;
}
