// SPDX-License-Identifier: MIT
#include "platform/platform.h"

#include "platform/services.h"

namespace tq {

namespace {
Platform &table() {
    // Built on the first call, so code that runs during static initialisation elsewhere already
    // finds a filled table.
    static Platform current = defaultPlatform();
    return current;
}
Platform &restored() {
    static Platform saved = defaultPlatform();
    return saved;
}
} // namespace

Platform &platform() { return table(); }

void restoreDefaultPlatform() { table() = restored(); }

void setRestoredPlatform(const Platform &p) {
    // Both copies change, so a later restoreDefaultPlatform returns to `p`, not to the os::
    // services.
    restored() = p;
    table() = p;
}

Platform defaultPlatform() {
    Platform p{};
#define TQ_SERVICE(result, name, parameters) p.name = os::name;
#include "platform/services.def"
    return p;
}

size_t folderLength(const char *path) {
    size_t length = 0;
    // Steps by whole characters, since a double-byte character's second byte may equal a
    // backslash; "ab/c" gives 3, "c" gives 0.
    for (const char *p = path; *p; p = os::nextCharacter(p))
        if (*p == kSeparator || (kSeparator == '\\' && *p == '/')) length = size_t(p - path) + 1;
    return length;
}

int writeWholeFile(const char *path, const void *data, size_t size, const char *mode) {
    File *file = platform().openFile(path, mode);
    if (!file) return 0;
    if (platform().writeFile(file, data, size) != size) {
        platform().discardFile(file);
        return 0;
    }
    // The last buffered bytes are written and the final name given only here, so this result
    // decides success.
    return platform().closeFile(file);
}

} // namespace tq
