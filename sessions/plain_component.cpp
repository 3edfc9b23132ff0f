// SPDX-License-Identifier: MIT
#include "sessions/plain_component.h"

#include "core/runtime.h"
#include "platform/plain_names.h"

#include <cstring>

namespace tq {

bool isPlainComponent(const char *name) {
    if (!name || !*name) return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    for (const char *p = name; *p; p = nextCharacter(p)) {
        auto c = static_cast<unsigned char>(*p);
        // Separators of either kind would leave the folder; a control character breaks the listings
        // and the page where the name is shown. (By character: a second byte is no separator.)
        if (c == '\\' || c == '/' || c < 0x20 || c == 0x7F) return false;
    }
    // A drive prefix would make the name a path of its own where a path is read the Windows way (as the
    // runtime's path splitting does on every platform).
    if (name[1] == ':') return false;
    return platformHoldsPlainName(name);
}

} // namespace tq
