// SPDX-License-Identifier: MIT
// Names on POSIX are bytes: one byte is one character, and the file system tells every two spellings
// apart. The library folds ASCII letters where it has always compared names without regard to case.
#include "platform/services.h"

#include <sys/stat.h>

namespace tq::os {

int foldName(const char *name, char *out, int size) {
    if (!name || !out || size <= 0) return 0;
    int n = 0;
    for (; name[n]; ++n) {
        if (n + 1 >= size) return 0;
        char c = name[n];
        out[n] = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    }
    out[n] = 0;
    return 1;
}

int sameEntry(const char *a, const char *b) {
    struct stat x, y;
    if (!a || !b || stat(a, &x) != 0 || stat(b, &y) != 0) return 0;
    return x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

const char *nextCharacter(const char *text) { return *text ? text + 1 : text; }

} // namespace tq::os
