// SPDX-License-Identifier: MIT
#include "platform/plain_names.h"

#include "platform/device_names.h"

#include "platform/platform.h"

#include <cstring>
#include <initializer_list>

namespace tq {

#if defined(_WIN32)

namespace {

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
    return !isDeviceName(name, std::strlen(name));
}

#else

bool platformHoldsPlainName(const char *name) { return name && *name; }

#endif

} // namespace tq
