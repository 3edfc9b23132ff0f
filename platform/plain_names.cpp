// SPDX-License-Identifier: MIT
#include "platform/plain_names.h"

#include "platform/platform.h"

#include <cstring>
#include <initializer_list>

namespace tq {

#if defined(_WIN32)

namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - ('a' - 'A')) : c; }

// The name up to its first dot, with the spaces before that dot dropped, as Windows compares it with
// the device names.
bool isDeviceName(const char *name) {
    size_t stem = std::strcspn(name, ".");
    while (stem > 0 && name[stem - 1] == ' ')
        --stem;
    char up[5] = {};
    if (stem < 3 || stem > 4) return false;
    for (size_t i = 0; i < stem; ++i)
        up[i] = upper(name[i]);
    if (stem == 3) {
        for (const char *device : {"CON", "PRN", "AUX", "NUL"})
            if (std::strcmp(up, device) == 0) return true;
        return false;
    }
    return (std::strncmp(up, "COM", 3) == 0 || std::strncmp(up, "LPT", 3) == 0) && up[3] >= '1' &&
           up[3] <= '9';
}

// Character by character: the second byte of a double-byte character may be a '|' that is none.
bool holdsReserved(const char *name) {
    for (const char *p = name; *p; p = platform().nextCharacter(p))
        if (std::strchr("<>:\"|?*", *p)) return true;
    return false;
}

} // namespace

bool platformHoldsPlainName(const char *name) {
    if (!name || !*name) return false;
    if (holdsReserved(name)) return false;
    char last = name[std::strlen(name) - 1];
    if (last == '.' || last == ' ') return false;
    return !isDeviceName(name);
}

#else

bool platformHoldsPlainName(const char *name) { return name && *name; }

#endif

} // namespace tq
