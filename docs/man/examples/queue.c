/* SPDX-License-Identifier: MIT */
/* pages: TQAddToMainMovieQueue TQPlayQueuedMovies */
#include <stdio.h>
#include <tqsessionmanager.h>

int main(int argc, char **argv) {
    if (argc != 2 || InitSessionManager() != kTQErrorSuccess) return 1;
    TQCreateSession(1, 0, 0, "ann", "bob");
    /* The player does not exist yet: the movie waits for it. */
    int32_t code = TQAddToMainMovieQueue(1, argv[1], 0);
    if (code != kTQErrorSuccess) printf("not queued: %d\n", code);
    /* The controls exist now; TQSetSessionParams would have played the queue as well. */
    TQPlayQueuedMovies(1);
    CloseSessionManager();
    return 0;
}
