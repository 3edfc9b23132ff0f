/* SPDX-License-Identifier: MIT */
// The names that open a device on Windows rather than a file, whatever extension follows them, with
// spaces before that extension, in any case: CON, PRN, AUX, NUL, CONIN$, CONOUT$, and COM and LPT with
// one digit. The one list, header-only and free of the rest of the library, so that a host that takes
// names from the network (tqhost's chat client) refuses the same names as the library.
#pragma once

#include <cstddef>

namespace tq {

namespace device_names {

// Whether the first `length` characters of `name` are `upper`'s, without regard to ASCII case.
inline bool sameLetters(const char *name, const char *upper, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        char c = name[i];
        if (c >= 'a' && c <= 'z') c = char(c - ('a' - 'A'));
        if (c != upper[i] || !upper[i]) return false;
    }
    return true;
}

} // namespace device_names

// Whether the name (`length` characters), up to its first dot and without the spaces before that dot,
// is a device name.
inline bool isDeviceName(const char *name, size_t length) {
    using device_names::sameLetters;
    size_t stem = 0;
    while (stem < length && name[stem] != '.')
        ++stem;
    while (stem > 0 && name[stem - 1] == ' ')
        --stem;
    static const char *const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char *device : kDevices) {
        size_t n = 0;
        while (device[n])
            ++n;
        if (n == stem && sameLetters(name, device, n)) return true;
    }
    return stem == 4 && name[3] >= '0' && name[3] <= '9' &&
           (sameLetters(name, "COM", 3) || sameLetters(name, "LPT", 3));
}

} // namespace tq
