/* SPDX-License-Identifier: MIT */
/* pages: TQIsMovieFile TQIsPictureFile TQIsTQsessionDir */
#include <stdio.h>
#include <tqsessionmanager.h>

/* Sorts each argument into saved session, movie, picture or neither, stopping at the first test
   that accepts it. */
int main(int argc, char **argv) {
    char page[260];
    for (int i = 1; i < argc; i++) {
        /* The page buffer is printed only when this test succeeds. */
        if (TQIsTQsessionDir(argv[i], page))
            printf("%s: a saved session, its page %s\n", argv[i], page);
        else if (TQIsMovieFile(argv[i]))
            printf("%s: a movie\n", argv[i]);
        else if (TQIsPictureFile(argv[i]))
            printf("%s: a picture\n", argv[i]);
        else
            printf("%s: neither\n", argv[i]);
    }
    return 0;
}
