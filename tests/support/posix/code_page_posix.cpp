// SPDX-License-Identifier: MIT
#include "support/code_page.h"

#include <clocale>
#include <locale.h>

namespace tqtest {

// Makes a locale of the wanted code page current for the calling thread until the object goes.
// Code page 1252 takes the "C" locale; any other takes the first name in the list that the system
// can make. When none works, the object stays inactive and why_ lists the names tried.
SystemCodePage::SystemCodePage(unsigned codePage, std::initializer_list<const char *> locales) {
    std::string tried;
    locale_t made = nullptr;
    if (codePage == 1252) {
        made = newlocale(LC_CTYPE_MASK, "C", nullptr);
        tried = "C";
    } else {
        for (const char *name : locales) {
            made = newlocale(LC_CTYPE_MASK, name, nullptr);
            if (made) break;
            tried += tried.empty() ? name : std::string(", ") + name;
        }
    }
    if (!made) {
        why_ = "no locale for code page " + std::to_string(codePage) + " (tried " + tried +
               "; scripts/install-deps.sh locales makes them)";
        return;
    }
    own_ = made;
    previous_ = uselocale(made);
    active_ = true;
}

SystemCodePage::~SystemCodePage() {
    if (!own_) return;
    // The old locale must be current again before the made one is freed, since freeing a locale in
    // use is undefined.
    uselocale(static_cast<locale_t>(previous_));
    freelocale(static_cast<locale_t>(own_));
}

} // namespace tqtest

namespace tqtest {

bool namesInCodePage() { return false; }

// A POSIX entry opens by its one name.
std::string shortName(const std::string &) { return ""; }

} // namespace tqtest
