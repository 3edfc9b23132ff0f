// SPDX-License-Identifier: MIT
// A host built with Microsoft's compiler links fsMakeMovieClipFullyQualified by that compiler's
// decoration. This program imports it the same way: by that name, through an import library made from
// the installed module-definition file (as `lib /def` makes one), and calls it beside the GNU name.
#include "hostkit/exports.h"
#include "tqsessionmanager.h"

#include <cstdio>
#include <cstring>

// GCC cannot spell that name in a call, so the program takes the function from its import slot, whose
// symbol is the name behind the import prefix, without the leading underscore of a C name: what the
// import library of a name of Microsoft's C++ decoration defines.
__asm__(".section .rdata,\"dr\"\n"
        ".globl _tqMsvcSlot\n"
        "_tqMsvcSlot: .long \"__imp_" TQ_MSVC_DECORATED_FS_MAKE_MOVIE_CLIP "\"\n"
        ".text\n");
extern "C" void(TQ_CALL *const *const tqMsvcSlot)(const char *, const char *, char *);

int main() {
    char kavo[260] = {0}, byMsvcName[260], byGnuName[260] = {0};
    if (TQGetKAVOMovieClipFolderName(kavo) != 1) {
        std::printf("no house clips folder\n");
        return 1;
    }
    const char *expected = std::strcat(kavo, "\\Birthday\\cake.mov");
    std::memset(byMsvcName, 'x', sizeof byMsvcName);
    (*tqMsvcSlot)("Birthday", "cake.mov", byMsvcName);
    fsMakeMovieClipFullyQualified("Birthday", "cake.mov", byGnuName);
    if (std::memchr(byMsvcName, 0, sizeof byMsvcName) == nullptr || std::strcmp(byMsvcName, expected) != 0 ||
        std::strcmp(byGnuName, expected) != 0) {
        std::printf("expected %s\nby %s: %.259s\nby %s: %s\n", expected, TQ_MSVC_DECORATED_FS_MAKE_MOVIE_CLIP,
                    byMsvcName, TQ_DECORATED_FS_MAKE_MOVIE_CLIP, byGnuName);
        return 1;
    }
    std::printf("%s: %s\n", TQ_MSVC_DECORATED_FS_MAKE_MOVIE_CLIP, byMsvcName);
    return 0;
}
