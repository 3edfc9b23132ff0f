// SPDX-License-Identifier: MIT
// Any bytes as a text for quenda's conversion, in the code page the environment's locale gives (LC_ALL
// or LANG: run it under a legacy locale to reach the code-page paths; Wine takes the ANSI code page from
// the same variables). The result must be valid UTF-8 of exactly the length returned; valid UTF-8,
// ASCII among it, must come back unchanged; in a single-byte code page every byte must become exactly
// one character and every ASCII byte itself.
#include "quenda.h"

#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool ok, const char *what) {
    if (ok) return;
    std::fprintf(stderr, "quenda_fuzz: %s\n", what);
    std::abort();
}

// Decodes strict UTF-8 (no overlong forms, surrogates or values above U+10FFFF) into `out`; false at
// the first byte that breaks it. Written apart from the library's own check so that the two can
// disagree.
bool decodeUtf8(const unsigned char *s, size_t n, std::vector<uint32_t> &out) {
    for (size_t i = 0; i < n;) {
        unsigned char c = s[i];
        size_t extra = c < 0x80             ? 0
                       : (c & 0xE0) == 0xC0 ? 1
                       : (c & 0xF0) == 0xE0 ? 2
                       : (c & 0xF8) == 0xF0 ? 3
                                            : 9;
        if (extra == 9 || n - i <= extra) return false;
        uint32_t value = extra == 0 ? c : c & (0x3F >> extra);
        for (size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            value = (value << 6) | (s[i + k] & 0x3F);
        }
        static const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
        if (value < least[extra] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
        out.push_back(value);
        i += extra + 1;
    }
    return true;
}

bool g_singleByte = false;

// The locale is taken once, from the environment, both under libFuzzer and in the corpus replay.
void takeLocale() {
    static const bool taken = [] {
        std::setlocale(LC_CTYPE, "");
        g_singleByte = MB_CUR_MAX == 1;
        return true;
    }();
    (void)taken;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    takeLocale();
    // The conversion reads a NUL-terminated text: the input up to its first NUL.
    std::vector<char> text(data, data + size);
    text.push_back(0);
    size_t length = std::strlen(text.data());
    const auto *in = reinterpret_cast<const unsigned char *>(text.data());

    char *out = nullptr;
    int32_t n = quenda_1609(text.data(), &out, 0);
    check(n >= 0 && out, "the conversion failed");
    check(std::strlen(out) == size_t(n), "the length returned is not the text's");
    std::vector<uint32_t> converted;
    check(decodeUtf8(reinterpret_cast<const unsigned char *>(out), size_t(n), converted),
          "the result is not valid UTF-8");

    std::vector<uint32_t> original;
    if (decodeUtf8(in, length, original)) {
        check(size_t(n) == length && std::memcmp(out, text.data(), length) == 0, "valid UTF-8 changed");
    } else if (g_singleByte) {
        check(converted.size() == length, "a single-byte code page gave more or fewer characters than bytes");
        for (size_t i = 0; i < length; ++i)
            check(in[i] >= 0x80 || converted[i] == in[i], "an ASCII byte changed");
    }

    char *again = nullptr;
    check(quenda_1609(text.data(), &again, 0) == n && std::memcmp(again, out, size_t(n)) == 0,
          "the same text converted twice differs");
    quenda_1611(again);
    quenda_1611(out);
    return 0;
}
