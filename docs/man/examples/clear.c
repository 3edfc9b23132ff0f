/* SPDX-License-Identifier: MIT */
/* pages: TQClearOutDirectory */
#include <stdio.h>
#include <tqsessionmanager.h>

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: clear FOLDER\n");
        return 2;
    }
    /* Everything inside goes, hidden entries too; the folder stays, links are not followed. */
    if (!TQClearOutDirectory(argv[1])) {
        fprintf(stderr, "%s: not everything could be removed\n", argv[1]);
        return 1;
    }
    return 0;
}
