// SPDX-License-Identifier: MIT
// Another client of the same user on the same documents folder, as a process of its own: it loads the
// library from the path it is given, starts it, opens a session of ann (with bob, or the remote user it
// is given), copies a clip into the
// live folder under a clock name, names a new clip and records it, and then shuts down ("close") or ends
// without a word to the library ("exit"), as a killed client does. Prints each path it made.
//
// Usage: tq_second_instance <library file> <clip to copy> close|exit [remote user]
#include "hostkit/library.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char **argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s <library file> <clip to copy> close|exit [remote user]\n", argv[0]);
        return 2;
    }
    hostkit::Library tq;
    std::string error;
    if (!tq.load(argv[1], &error)) {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (tq.InitSessionManager() != kTQErrorSuccess ||
        tq.TQCreateSession(1, 0, 0, "ann", argc == 5 ? argv[4] : "bob") != kTQErrorSuccess) {
        std::fprintf(stderr, "cannot start\n");
        return 1;
    }
    char copy[260];
    if (!tq.TQCopyFileToLiveDir(1, argv[2], copy, "mov")) {
        std::fprintf(stderr, "cannot copy %s\n", argv[2]);
        return 1;
    }
    std::printf("copied %s\n", copy);
    const char *named = tq.TQCreateNewFileName(1, "mov");
    FILE *recording = named ? std::fopen(named, "wb") : nullptr;
    if (!recording || std::fputs("recorded by the second instance", recording) < 0 ||
        std::fclose(recording)) {
        std::fprintf(stderr, "cannot record\n");
        return 1;
    }
    std::printf("named %s\n", named);
    std::fflush(stdout);
    if (std::strcmp(argv[3], "exit") == 0) std::_Exit(0);
    tq.CloseSessionManager();
    tq.unload();
    return 0;
}
