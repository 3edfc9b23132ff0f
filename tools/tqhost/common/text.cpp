// SPDX-License-Identifier: MIT
#include "text.h"

#include "os.h"
#include "tqsessionmanager_host.h"

#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <sstream>
#include <cstring>
#include <utility>
#include <vector>

namespace tqhost {

// Turns codes, flags, pointers and paths into printable text and puts lines and a progress bar on
// standard output. The text builders share no state except the name function that `useErrorNames`
// stores, so `errorName` and `codeText` know no names until that call. `Terminal` tracks what is
// still unfinished on the screen: a held line that is not printed yet, and an open bar. Its
// printing methods settle that pending output before they write, which is why program output
// should go through the one object that `terminal` returns.
std::string format(const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    va_list again;
    // The measuring pass uses up `args`, so the writing pass needs a copy taken before it.
    va_copy(again, args);
    int n = std::vsnprintf(nullptr, 0, fmt, args);
    va_end(args);
    std::string out;
    if (n > 0) {
        // One byte more than the measured length, for the terminator that vsnprintf writes;
        // `assign` leaves it out again. A failed or empty measurement skips this and gives an
        // empty string.
        std::vector<char> buffer(size_t(n) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), fmt, again);
        out.assign(buffer.data(), size_t(n));
    }
    va_end(again);
    return out;
}

namespace {
const char *(TQ_CALL *g_errorName)(int32_t) = nullptr;
} // namespace

void useErrorNames(const char *(TQ_CALL *libraryErrorName)(int32_t code)) { g_errorName = libraryErrorName; }

const char *errorName(int32_t code) {
    const char *name = g_errorName ? g_errorName(code) : nullptr;
    // The library's placeholder for an unknown code is folded into the empty string, so callers
    // have one test for "no name".
    return name && std::strcmp(name, "kTQErrorUnknown") != 0 ? name : "";
}

std::string codeText(int32_t code) {
    const char *name = errorName(code);
    return *name ? format("%d %s", code, name) : format("%d", code);
}

const char *eventName(int32_t code) {
    static const char *const names[] = {
        "",
        "kTQEventFileRegistered",
        "kTQEventTransferProgress",
        "kTQEventFileUnregistered",
        "kTQEventSessionNeeded",
        "kTQEventBandwidthQuery",
        "kTQEventDiagnostic",
        "kTQEventCPUSpeedQuery",
        "kTQEventPlayPosition",
        "kTQEventRecordPosition",
        "kTQEventAVSetupHelp",
        "kTQEventResolveLink",
    };
    // Index 0 is a filler that keeps codes equal to indexes; code 0 is answered as unknown, like
    // 12 and above.
    return code >= 1 && code < int32_t(std::size(names)) ? names[code] : "an unknown event";
}

namespace {

// Known bits are removed as they are named, so what remains is printed in hex and no bit gets
// lost. A value of 0 matches nothing and gives "0x0".
std::string bitsText(uint32_t value, const std::pair<uint32_t, const char *> *bits, size_t count) {
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        if (!(value & bits[i].first)) continue;
        if (!out.empty()) out += '|';
        out += bits[i].second;
        value &= ~bits[i].first;
    }
    if (value || out.empty()) {
        if (!out.empty()) out += '|';
        out += format("0x%x", value);
    }
    return out;
}

} // namespace

std::string dialogFlagsText(uint32_t flags) {
    static const std::pair<uint32_t, const char *> bits[] = {
        {TQ_OFN_EXPLORER, "OFN_EXPLORER"},
        {TQ_OFN_FILEMUSTEXIST, "OFN_FILEMUSTEXIST"},
        {TQ_OFN_OVERWRITEPROMPT, "OFN_OVERWRITEPROMPT"},
        {TQ_OFN_HIDEREADONLY, "OFN_HIDEREADONLY"},
    };
    return bitsText(flags, bits, std::size(bits));
}

std::string boxStyleText(uint32_t style) {
    // The low four bits are compared as one number, not bit by bit, because they select one button
    // set.
    std::string buttons = (style & 0xF) == TQ_MB_OKCANCEL ? "MB_OKCANCEL"
                          : (style & 0xF) == TQ_MB_OK     ? "MB_OK"
                                                          : format("buttons %u", style & 0xF);
    uint32_t rest = style & ~0xFu;
    if (rest & TQ_MB_ICONERROR) {
        buttons += "|MB_ICONERROR";
        rest &= ~TQ_MB_ICONERROR;
    }
    if (rest) buttons += format("|0x%x", rest);
    return buttons;
}

std::string quoted(const char *text) {
    if (!text) return "null";
    std::string out = "\"";
    for (const char *p = text; *p; ++p) {
        // Unsigned, so that bytes from 0x80 up do not turn negative and fall under the control
        // character test; they pass through unchanged.
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            out += format("\\x%02x", c);
        } else {
            out += char(c);
        }
    }
    return out + "\"";
}

std::string lower(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

std::string lastComponent(const std::string &path) {
    // A path that ends in a separator gives an empty string.
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string pointerText(const void *p) { return p ? format("%p", p) : std::string("null"); }

std::string fileUrl(const std::string &path) {
    std::string p = path;
    for (char &c : p)
        if (c == '\\') c = '/';
    if (p.size() >= 2 && p[1] == ':') p = "/" + p; // a drive letter: file:///C:/...
    std::string out = "file://";
    // Unsigned again, so that "%02X" prints two digits: a blank becomes %20 and the byte 0xE9
    // becomes %E9.
    for (unsigned char c : p) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                     c == '.' || c == '_' || c == '~' || c == '/' || c == ':';
        out += plain ? std::string(1, char(c)) : format("%%%02X", c);
    }
    return out;
}

Terminal::Terminal() : tty_(os::stdoutIsTerminal()) {}

void Terminal::releaseHeld() {
    if (!held_) return;
    held_ = false;
    std::fputs(heldText_.c_str(), stdout);
    std::fputc('\n', stdout);
}

// Nothing is printed here. The text waits in memory until `finish` completes it or other output
// pushes it out.
void Terminal::begin(const std::string &text) {
    endBar();
    releaseHeld();
    held_ = true;
    heldText_ = text;
}

void Terminal::finish(const std::string &sameLineEnd, const std::string &ownLine) {
    endBar();
    if (held_) {
        // Cleared before the call, because `line` would otherwise release the held text first and
        // print it twice. Held "f()" with the end " = 0" comes out as the single line "f() = 0".
        held_ = false;
        line(heldText_ + sameLineEnd);
    } else {
        line(ownLine);
    }
}

void Terminal::line(const std::string &text) {
    endBar();
    releaseHeld();
    // The hooks enclose the text, and the flush comes before `after_`, so a prompt drawn there
    // lands below the line.
    if (before_) before_();
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    if (after_) after_();
}

void Terminal::setAround(std::function<void()> before, std::function<void()> after,
                         std::function<void(const std::string &)> showBar) {
    // The open bar is closed while the old `showBar_` is still in place, since that is what drew
    // it.
    endBar();
    before_ = std::move(before);
    after_ = std::move(after);
    showBar_ = std::move(showBar);
}

void Terminal::bar(const std::string &text) {
    releaseHeld();
    if (showBar_) {
        barOpen_ = true;
        showBar_(text);
        return;
    }
    if (!tty_) {
        line(text);
        return;
    }
    std::string shown = "\r" + text;
    // Blanks cover the rest of a longer earlier bar: after 30 characters, a text of 25 gets 5
    // blanks.
    if (text.size() < barWidth_) shown += std::string(barWidth_ - text.size(), ' ');
    barWidth_ = text.size();
    barOpen_ = true;
    std::fputs(shown.c_str(), stdout);
    std::fflush(stdout);
}

void Terminal::endBar() {
    if (!barOpen_) return;
    // Cleared first, so a `showBar_` that prints a line does not enter this branch again.
    barOpen_ = false;
    barWidth_ = 0;
    if (showBar_) {
        showBar_("");
        return;
    }
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void Terminal::beforeInput() {
    endBar();
    releaseHeld();
    std::fflush(stdout);
}

Terminal &terminal() {
    static Terminal t;
    return t;
}

std::vector<std::string> words(const std::string &s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

int32_t transcriptLength(void *libraryHandle, const std::string &transcript, bool *found) {
    using Convert = int32_t (*)(const char *, char **, int32_t);
    using Release = void (*)(char *);
    auto convert = reinterpret_cast<Convert>(os::findQuendaFunction(libraryHandle, 1609));
    auto release = reinterpret_cast<Release>(os::findQuendaFunction(libraryHandle, 1611));
    *found = convert && release;
    if (!*found) return int32_t(transcript.size());
    char *converted = nullptr;
    // The converted text itself is not used; its length is kept and the buffer goes back through
    // the matching release function.
    int32_t length = convert(transcript.c_str(), &converted, 0);
    release(converted);
    return length;
}

} // namespace tqhost
