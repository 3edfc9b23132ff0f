/* SPDX-License-Identifier: MIT */
/* pages: TQCreateDefaultMovieTheme TQGetDefaultMovieTheme TQSetDefaultMovieTheme */
#include <stdio.h>
#include <tqsessionmanager.h>

int main(void) {
    char first[260], second[260];
    if (InitSessionManager() != kTQErrorSuccess) return 1;
    TQCreateSession(1, 0, 0, "ann", "bob");
    /* The first write makes the clip-settings folder; a later one may use the one that never does. */
    if (!TQCreateDefaultMovieTheme(1, "sunset", "slow")) return 1;
    TQSetDefaultMovieTheme(1, "harbour", "fast");
    if (TQGetDefaultMovieTheme(1, first, second)) printf("theme %s, pace %s\n", first, second);
    CloseSessionManager();
    return 0;
}
