// SPDX-License-Identifier: MIT
#include "support/temporaries.h"

#include "support/host_fixture.h"

#include <cstdio>

namespace tqtest {

namespace {

// Composes the names of temporary entries and plants a dead writer's leftovers under them. A
// name's eight hex digits carry the tag in the upper four and a check value mixed from it in the
// lower four, so tag 0x12 gives a name starting .tq0012.
uint32_t checked(uint32_t head) {
    uint32_t h = (head ^ 0x5451u) * 0x9e3779b1u;
    h ^= h >> 15;
    h *= 0x85ebca77u;
    h ^= h >> 13;
    return head << 16 | ((h ^ (h >> 16)) & 0xffffu);
}

} // namespace

const char *const kLibraryHoldMark = "TQSessionManager: this file holds the temporary folder of its name\n";

std::string libraryTemporaryName(uint16_t tag, bool file) {
    char name[32];
    std::snprintf(name, sizeof name, file ? ".tq%08x.tmp" : ".tq%08x", unsigned(checked(tag)));
    return name;
}

std::string plantDeadTemporaryFolder(const std::string &folder, uint16_t tag) {
    const std::string path = join({folder, libraryTemporaryName(tag, false)});
    // Creates missing parents too, so the hold can then be written into the same parent folder.
    fs::create_directories(fs::u8path(path));
    writeFile(join({folder, libraryTemporaryName(tag, true)}), kLibraryHoldMark);
    return path;
}

} // namespace tqtest
