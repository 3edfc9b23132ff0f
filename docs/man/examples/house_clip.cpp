/* SPDX-License-Identifier: MIT */
/* pages: fsMakeMovieClipFullyQualified */
// The one export with C++ linkage: a C++ host calls it as it is declared.
#include <cstdio>
#include <tqsessionmanager.h>

int main() {
    char path[260];
    if (InitSessionManager() != kTQErrorSuccess) return 1;
    fsMakeMovieClipFullyQualified("greetings", "wave.mov", path);
    if (*path)
        std::printf("house clip: %s\n", path);
    else
        std::printf("no such path\n");
    CloseSessionManager();
    return 0;
}
