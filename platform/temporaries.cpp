// SPDX-License-Identifier: MIT
// The library's temporary names, and the temporary folders that an archive is built in: the parts that
// are the same on every platform.
#include "platform/native_files.h"
#include "platform/services.h"

#include <cstdio>
#include <cstring>

namespace tq {

struct TemporaryFolder {
    native::Handle hold;
    char holdPath[kMaxPath];
};

namespace native {

namespace {

// The last four digits of a name follow from its first four by a mix of the library's own: a name that
// a person gives a file or folder, such as ".tq00000042" or ".tq1234abcd", fits it once in 65,536 times.
uint32_t checked(uint32_t tag) {
    uint32_t head = (tag ^ (tag >> 16)) & 0xffffu;
    uint32_t h = (head ^ 0x5451u) * 0x9e3779b1u;
    h ^= h >> 15;
    h *= 0x85ebca77u;
    h ^= h >> 13;
    return head << 16 | ((h ^ (h >> 16)) & 0xffffu);
}

} // namespace

const char kHoldMark[] = "TQSessionManager: this file holds the temporary folder of its name\n";
const size_t kHoldMarkSize = sizeof kHoldMark - 1;

bool temporaryName(char *out, size_t size, uint32_t tag, bool file) {
    int n = std::snprintf(out, size, file ? ".tq%08x.tmp" : ".tq%08x", unsigned(checked(tag)));
    return n > 0 && size_t(n) < size;
}

bool isTemporaryName(const char *name, bool &file) {
    if (std::strncmp(name, ".tq", 3) != 0) return false;
    uint32_t digits = 0;
    for (int i = 3; i < 11; ++i) {
        char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
        digits = digits << 4 | uint32_t(c <= '9' ? c - '0' : c - 'a' + 10);
    }
    file = name[11] != 0;
    return (!file || std::strcmp(name + 11, ".tmp") == 0) && checked(digits >> 16) == digits;
}

} // namespace native

namespace os {

TemporaryFolder *makeTemporaryFolder(char *out, const char *path) {
    if (!out || !path) return nullptr;
    size_t folder = folderLength(path);
    if (folder >= size_t(kMaxPath)) return nullptr;
    auto *t = static_cast<TemporaryFolder *>(allocate(sizeof(TemporaryFolder)));
    if (!t) return nullptr;
    for (int attempt = 0; attempt < kFreshNameAttempts; ++attempt) {
        uint32_t tag = native::freshTag();
        std::memcpy(out, path, folder);
        std::memcpy(t->holdPath, path, folder);
        if (!native::temporaryName(out + folder, size_t(kMaxPath) - folder, tag, false) ||
            !native::temporaryName(t->holdPath + folder, size_t(kMaxPath) - folder, tag, true))
            break;
        // The hold comes first: a folder without a held file of its name is a dead writer's.
        t->hold = native::createHold(t->holdPath);
        if (t->hold == native::kNoHandle) {
            if (pathExists(t->holdPath)) continue; // another writer's tag
            break;
        }
        if (createDirectory(out)) return t;
        native::releaseHold(t->hold, t->holdPath);
        if (!pathExists(out)) break; // the folder cannot be made here at all
    }
    release(t);
    return nullptr;
}

void releaseTemporaryFolder(TemporaryFolder *t) {
    if (!t) return;
    native::releaseHold(t->hold, t->holdPath);
    release(t);
}

} // namespace os

} // namespace tq
