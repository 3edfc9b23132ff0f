// SPDX-License-Identifier: MIT
#include "chat/names.h"

#include "common/text.h"
#include "platform/device_names.h"

#include <cstdint>
#include <cstring>

namespace tqhost::chat {

namespace {

// Longer names are no clip name of any client, and would crowd the 260-character path.
constexpr size_t kMaxNameBytes = 120;

// The length of the well-formed UTF-8 character at `s[at]`, and its code point; 0 when there is none.
size_t utf8At(const std::string &s, size_t at, uint32_t *code) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[at + k]); };
    const unsigned char c = b(0);
    // The high bits of the first byte give the length; a stray continuation byte (10xxxxxx) or a
    // byte of 0xF8 and above gives 0.
    size_t n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || at + n > s.size()) return 0;
    // For n of 2, 3 and 4 the mask is 0x1F, 0x0F and 0x07, the payload bits of the first byte. E2
    // 82 AC gives 2, then 0x82, then 0x20AC.
    uint32_t v = n == 1 ? c : c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        if ((b(k) & 0xC0) != 0x80) return 0;
        v = (v << 6) | (b(k) & 0x3F);
    }
    // The least code point that needs n bytes, indexed by n. A smaller one is an overlong form: C0
    // 80 decodes to 0 and is refused. So are the surrogates, which UTF-8 may not carry.
    static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < kLeast[n] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    *code = v;
    return n;
}

} // namespace

bool isUtf8(const std::string &text) {
    uint32_t code = 0;
    for (size_t at = 0; at < text.size();) {
        size_t n = utf8At(text, at, &code);
        if (!n) return false;
        at += n;
    }
    return true;
}

std::string terminalSafe(const std::string &text) {
    std::string out;
    uint32_t code = 0;
    for (size_t at = 0; at < text.size();) {
        size_t n = utf8At(text, at, &code);
        // NUL is well-formed UTF-8, so it needs its own test. A bad byte is escaped alone and
        // decoding resumes at the next one, so a good character after it survives: FF 41 gives
        // \xffA.
        if (!n || text[at] == '\0') {
            out += format("\\x%02x", static_cast<unsigned char>(text[at]));
            ++at;
        } else if (code >= 0x80 && code <= 0x9F) {
            out += format("\\u%04x", unsigned(code));
            at += n;
        } else {
            out.append(text, at, n);
            at += n;
        }
    }
    return out;
}

std::string printableLine(const std::string &text) {
    std::string out;
    // The escapes that terminalSafe adds are plain ASCII and pass unchanged, and a byte of 0x80 or
    // more belongs to a well-formed character by now, so testing single bytes is enough. A line
    // feed becomes \x0a, which keeps the result on one line.
    for (char c : terminalSafe(text)) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            out += format("\\x%02x", unsigned(u));
        else
            out += c;
    }
    return out;
}

// The first check that fails gives the reason. The empty name must go first, since name[0] and
// name.back() below need a character.
std::string plainNameProblem(const std::string &name) {
    if (name.empty()) return "the file name is empty";
    if (name.size() > kMaxNameBytes) return format("the file name is longer than %zu bytes", kMaxNameBytes);
    if (!isUtf8(name)) return "the file name is no UTF-8 text";
    // A difference means that something was escaped: with UTF-8 settled above, that is a NUL or a
    // C1 control.
    if (terminalSafe(name) != name) return "the file name holds a control character";
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) return "the file name holds a control character";
        if (std::strchr("/\\:", c)) return "the file name holds a path separator";
        if (std::strchr("<>\"|?*", c)) return "the file name holds a character that no file name may hold";
    }
    if (name[0] == '.') return "the file name starts with a dot (a hidden file, or a way up the tree)";
    if (name.back() == '.' || name.back() == ' ') return "the file name ends with a dot or a space";
    if (tq::isDeviceName(name.data(), name.size())) return "the file name is a device name";
    return "";
}

std::string htmlEscape(const std::string &text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string percentEncode(const std::string &text) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            (c != 0 && std::strchr("-._~", c))) { // strchr finds the NUL that ends its set
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

bool percentDecode(const std::string &text, std::string *out) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    out->clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            *out += text[i];
            continue;
        }
        // Both digits must lie inside the text: in "a%4" the % is at 1, and index 3 is past the
        // end.
        if (i + 2 >= text.size()) return false;
        int high = hex(text[i + 1]);
        int low = hex(text[i + 2]);
        if (high < 0 || low < 0) return false;
        *out += char(high * 16 + low);
        // The loop's own ++i steps over the third character. Decoded text is not read again, so
        // "%2541" gives "%41".
        i += 2;
    }
    return true;
}

std::string cutUtf8(const std::string &text, size_t limit) {
    if (text.size() <= limit) return text;
    // text[end] exists because the text is longer than `limit`. For "aé" (61 C3 A9) and a limit of
    // 2, end goes from 2 to 1 and "a" is left.
    size_t end = limit;
    // Back over continuation bytes to the start of the character that the limit falls in.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

std::string extensionOf(const std::string &name) {
    size_t dot = name.rfind('.');
    // The last dot decides: "a.tar.GZ" gives "gz", and "a." gives "".
    return dot == std::string::npos ? std::string() : lower(name.substr(dot + 1));
}

} // namespace tqhost::chat
