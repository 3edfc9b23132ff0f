/* SPDX-License-Identifier: MIT */
/* pages: TQHostSetClipKinds */
#include <stdio.h>
#include <tqsessionmanager_host.h>

int main(void) {
    /* What phones and screenshots make, beside the library's own .avi, .mov, .bmp, .gif, .jpg, .jpeg. */
    static const char *const movies[] = {".mp4", ".m4v", ".webm", NULL};
    static const char *const pictures[] = {".png", ".webp", NULL};
    TQClipKinds kinds = {sizeof kinds, movies, pictures};
    if (TQHostSetClipKinds(&kinds) != kTQErrorSuccess) return 1;
    printf("trip.mp4 is a movie: %d\n", TQIsMovieFile("trip.mp4"));
    TQHostSetClipKinds(NULL); /* the library's own kinds alone */
    return 0;
}
