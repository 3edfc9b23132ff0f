// SPDX-License-Identifier: MIT
// Another client of the same user on the same documents folder, as a process of its own: it loads the
// library from the path it is given, starts it, opens a session of ann (with bob, or the remote user it
// is given), copies a clip into the
// live folder under a clock name, names a new clip and records it, and then shuts down ("close") or ends
// without a word to the library ("exit"), as a killed client does. Prints each path it made. With
// "hold:<folder>" it goes on running: it writes what it made to <folder>/made, waits until <folder>/go
// appears, then shuts down and writes <folder>/closed.
//
// Usage: tq_second_instance <library file> <clip to copy> close|exit|hold:<folder> [remote user]
#include "hostkit/library.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Writes the file whole under a name of its own first, so that a reader never sees half of it.
bool post(const std::string &path, const std::string &text) {
    const std::string part = path + ".part";
    FILE *f = std::fopen(part.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fputs(text.c_str(), f) >= 0;
    ok = std::fclose(f) == 0 && ok;
    return ok && std::rename(part.c_str(), path.c_str()) == 0;
}

bool appears(const std::string &path) {
    for (int i = 0; i < 6000; ++i) {
        if (FILE *f = std::fopen(path.c_str(), "rb")) {
            std::fclose(f);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr,
                     "usage: %s <library file> <clip to copy> close|exit|hold:<folder> [remote user]\n",
                     argv[0]);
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
    std::string made = std::string("copied ") + copy + "\n";
    const char *named = tq.TQCreateNewFileName(1, "mov");
    FILE *recording = named ? std::fopen(named, "wb") : nullptr;
    if (!recording || std::fputs("recorded by the second instance", recording) < 0 ||
        std::fclose(recording)) {
        std::fprintf(stderr, "cannot record\n");
        return 1;
    }
    std::printf("named %s\n", named);
    made += std::string("named ") + named + "\n";
    std::fflush(stdout);
    if (std::strcmp(argv[3], "exit") == 0) std::_Exit(0);
    const std::string hold = std::strncmp(argv[3], "hold:", 5) == 0 ? argv[3] + 5 : "";
    if (!hold.empty()) {
        if (!post(hold + "/made", made) || !appears(hold + "/go")) return 1;
    }
    tq.CloseSessionManager();
    if (!hold.empty() && !post(hold + "/closed", "closed")) return 1;
    tq.unload();
    return 0;
}
