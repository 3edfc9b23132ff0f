/*
 * Runs one line of text at a time as a command against a loaded library, either from a prompt or
 * from a script. A line is split into words with its variables filled in; the first word picks a
 * command from the table that the constructor fills, and the other words are counted and handed to
 * that command's function. Most exports are called through templates that derive each conversion
 * from the C type, and a few have functions of their own. Results and outputs are printed and
 * stored as variables, which later lines can use or check. A CommandError ends one command and
 * leaves the shell running.
 */
#include "shell.h"

#include "os.h"
#include "text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <istream>
#include <sstream>
#include <system_error>
#include <string_view>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>

namespace fs = std::filesystem;

namespace tqhost {

namespace {

// Characters an output buffer gets when no larger size is asked for; smaller, zero and negative
// sizes are raised to this value too.
constexpr size_t kPathBuffer = 260;
// Upper limit of one output buffer, 1048576 characters, so that a mistyped size ends in an error
// message and not in a huge allocation.
constexpr size_t kLargestBuffer = size_t(1) << 20;
// Bytes kept behind each output buffer, filled before the call and compared after it.
constexpr size_t kGuard = 16;
// Not zero, so that even a lone string terminator written just past the end of a buffer changes
// the guard.
constexpr unsigned char kGuardByte = 0xA5;

// Thrown by argument conversions and command bodies to give up on the current command.
// Shell::execute catches it, puts the command's name before the message and returns false, so a
// body can throw at any depth without passing an error back by hand.
struct CommandError {
    std::string message;
};

// Folds A to Z only and leaves other bytes alone, whatever the locale. It serves the hints for
// mistyped command names; the command lookup itself is case sensitive.
std::string lower(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

// Decides where a variable name ends in a line. The set command applies the same test to new
// names, since a name with other characters could not be written after a dollar sign.
bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Splits at white space and never yields an empty word. Callers rely on that when they look at
// w[0] without a check.
std::vector<std::string> words(const std::string &s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

} // namespace

// ------------------------------------------------------------------------------------------------------
// Words of a line
// ------------------------------------------------------------------------------------------------------

bool tokenize(const std::string &line, const std::map<std::string, std::string> &variables,
              std::vector<Token> *tokens, std::string *error) {
    // The list starts empty, so a blank line or a comment succeeds with no tokens. After a failure
    // it may still hold the words before the bad one, so callers use it only when the result is
    // true.
    tokens->clear();
    size_t i = 0;
    const size_t n = line.size();
    // Shares the position i with the main loop: it starts on the dollar sign and, on success,
    // leaves i on the first character it did not use. The value is appended as it is and not
    // scanned again, so a dollar sign, quote or space inside a value has no special meaning.
    auto expand = [&](std::string *out) -> bool {
        // At a '$': append the variable's value (or its length) and move past its name.
        ++i;
        if (i < n && line[i] == '$') {
            *out += '$';
            ++i;
            return true;
        }
        bool braces = i < n && line[i] == '{';
        bool length = false;
        if (braces) {
            ++i;
            // A # after the opening brace asks for the length in bytes: with a variable v holding
            // "clip", ${#v} gives 4. It is read only inside braces, so $#v fails with an empty
            // name.
            if (i < n && line[i] == '#') {
                length = true;
                ++i;
            }
        }
        // The name runs as far as name characters go, so $work/a reads the variable work and keeps
        // "/a" as text. Braces are needed when a letter, digit or underscore follows, as in
        // ${work}2.
        size_t start = i;
        while (i < n && isNameChar(line[i]))
            ++i;
        std::string name = line.substr(start, i - start);
        if (braces) {
            if (i >= n || line[i] != '}') {
                *error = "a ${ without its closing }";
                return false;
            }
            ++i;
        }
        if (name.empty()) {
            *error = "a $ without a variable name (write $$ for a dollar sign)";
            return false;
        }
        // An unknown variable fails the whole line; it is not replaced by empty text, so a
        // misspelt name cannot reach the library as an empty argument.
        auto it = variables.find(name);
        if (it == variables.end()) {
            *error = "unknown variable $" + name;
            return false;
        }
        *out += length ? std::to_string(it->second.size()) : it->second;
        return true;
    };
    while (i < n) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        // Reached only between words, so a # starts a comment there and nowhere else: a#b is one
        // word, and a # inside quotes is text.
        if (c == '#') break;
        Token t;
        if (c == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < n) {
                char d = line[i];
                if (d == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                // A backslash is special only before a quote, another backslash or n; before other
                // characters it is kept. "C:\clips" therefore arrives unchanged, while "C:\new"
                // would contain a line break and has to be written "C:\\new". Outside quotes a
                // backslash is an ordinary character.
                if (d == '\\' && i + 1 < n && (line[i + 1] == '"' || line[i + 1] == '\\')) {
                    t.text += line[i + 1];
                    i += 2;
                } else if (d == '\\' && i + 1 < n && line[i + 1] == 'n') {
                    t.text += '\n';
                    i += 2;
                } else if (d == '$') {
                    if (!expand(&t.text)) return false;
                } else {
                    t.text += d;
                    ++i;
                }
            }
            // The loop can also end because the line ran out. Quoted words do not continue on a
            // following line, so this is an error.
            if (!closed) {
                *error = "a quoted word without its closing quote";
                return false;
            }
        } else {
            // Only white space in the line itself ends the word. A variable value that contains
            // spaces stays part of the same word, and a quote in the middle of a word is an
            // ordinary character.
            while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '\n') {
                if (line[i] == '$') {
                    if (!expand(&t.text)) return false;
                    t.quoted = true; // a value from a variable is text, even when it reads "null"
                } else {
                    t.text += line[i++];
                }
            }
        }
        tokens->push_back(std::move(t));
    }
    return true;
}

// ------------------------------------------------------------------------------------------------------
// Results and calls
// ------------------------------------------------------------------------------------------------------

struct Shell::Result {
    // Tells which field holds the value and how it is shown: number for Code, Int, Id and Handle,
    // text for Text, pointer for Cursor and real for Real. None means that the command has no
    // result, and the previous one then stays in force.
    enum class Kind { None, Code, Int, Id, Handle, Text, Cursor, Real } kind = Kind::None;
    int64_t number = 0;
    std::string text;
    // Used by Text and Cursor. For Text it keeps a null pointer apart from an empty string, since
    // text is empty in both cases.
    bool isNull = false;
    const void *pointer = nullptr;
    double real = 0;
};

namespace {

using Result = Shell::Result;

Result none() { return {}; }
Result numbered(Result::Kind kind, int64_t v) {
    Result r;
    r.kind = kind;
    r.number = v;
    return r;
}
Result code(int32_t v) { return numbered(Result::Kind::Code, v); }
Result integer(int64_t v) { return numbered(Result::Kind::Int, v); }
Result id(int32_t v) { return numbered(Result::Kind::Id, v); }
Result handle(uint32_t v) { return numbered(Result::Kind::Handle, v); }
// Copies the characters at once, so the result no longer depends on how long the library keeps its
// string.
Result textOf(const char *p) {
    Result r;
    r.kind = Result::Kind::Text;
    r.isNull = p == nullptr;
    if (p) r.text = p;
    return r;
}
Result cursorOf(const void *p) {
    Result r;
    r.kind = Result::Kind::Cursor;
    r.pointer = p;
    r.isNull = p == nullptr;
    return r;
}
Result real(double v) {
    Result r;
    r.kind = Result::Kind::Real;
    r.real = v;
    return r;
}

} // namespace

// One running command: its words, the converters that turn them into C arguments, and the memory
// lent to the library for outputs. It lives until printResult has read the outputs, so the
// pointers given out by str, out and intOut stay valid for the whole call.
struct Shell::Call {
    Shell &shell;
    const Command &command;
    std::vector<Token> args;
    std::vector<std::string> names; // the parameters that take words, in order

    struct Out {
        std::string name;
        std::vector<char> bytes; // size + guard
        // Usable characters without the guard, which begins at bytes[size].
        size_t size;
    };
    std::deque<Out> outs;
    // A deque because intOut gives out the address of the number inside the element: adding to the
    // end of a deque leaves earlier elements in place, while a growing vector would move them and
    // leave the library with a stale address.
    std::deque<std::pair<std::string, int32_t>> intOuts;

    // The converters fetch their word through this check. The word count tested in execute does
    // not cover repeated or optional words, so a missing one is still caught here.
    const Token &at(size_t i) {
        if (i >= args.size()) throw CommandError{"missing argument " + paramName(i)};
        return args[i];
    }
    // Numbers the arguments from 1 for the reader, as in "2 (remoteUser)". Words past the last
    // known name, such as further format arguments, get the number alone.
    std::string paramName(size_t i) const {
        return format("%zu", i + 1) + (i < names.size() ? " (" + names[i] + ")" : std::string());
    }
    // Reads a decimal or 0x number with an optional minus and requires it to lie in the closed
    // range from lowest to highest. For example, "-0x10" gives -16, while "+5", "12ab" and the
    // empty word are refused.
    int64_t number(size_t i, int64_t lowest, int64_t highest) {
        const std::string &s = at(i).text;
        int64_t v = 0;
        const char *begin = s.data();
        const char *end = s.data() + s.size();
        bool negative = begin != end && *begin == '-';
        if (negative) ++begin;
        int base = 10;
        // More than two characters must remain, so a bare "0x" is not taken as hexadecimal; it is
        // then read as decimal and fails at the x.
        if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
            base = 16;
            begin += 2;
        }
        uint64_t magnitude = 0;
        // The sign is already gone and the target is unsigned, so a second minus is refused here.
        // Comparing p with end rejects a number followed by other characters, which from_chars
        // alone would accept.
        auto [p, ec] = std::from_chars(begin, end, magnitude, base);
        if (s.empty() || begin == end || ec != std::errc() || p != end)
            throw CommandError{"argument " + paramName(i) + " must be a number, not " + quoted(s.c_str())};
        if (magnitude > uint64_t(INT64_MAX)) magnitude = uint64_t(INT64_MAX);
        v = negative ? -int64_t(magnitude) : int64_t(magnitude);
        if (v < lowest || v > highest)
            throw CommandError{format("argument %s must lie between %lld and %lld, not %s",
                                      paramName(i).c_str(), static_cast<long long>(lowest),
                                      static_cast<long long>(highest), s.c_str())};
        return v;
    }
    int32_t i32(size_t i) { return int32_t(number(i, INT32_MIN, INT32_MAX)); }
    // The limit UINT32_MAX fits into the 64-bit range of number, so the upper half of the unsigned
    // values passes without wrapping; negative numbers are refused.
    uint32_t u32(size_t i) { return uint32_t(number(i, 0, UINT32_MAX)); }
    // A text argument; the bare word null passes a null pointer.
    const char *str(size_t i) {
        // Only a bare null in the line means a null pointer. Written in quotes or taken from a
        // variable it is the four-letter text. The pointer leads into the token held by args, so
        // args must not change while the library may still read it.
        const Token &t = at(i);
        return !t.quoted && t.text == "null" ? nullptr : t.text.c_str();
    }
    // The host's own procedure, or none.
    bool proc(size_t i) {
        // Quoting is ignored here, unlike in str: a procedure has no text form, so null has just
        // one meaning.
        const Token &t = at(i);
        if (t.text == "host") return true;
        if (t.text == "null") return false;
        throw CommandError{"argument " + paramName(i) + " must be host (the host's procedure) or null, not " +
                           quoted(t.text.c_str())};
    }
    // Accepts only pointers that printResult has recorded, because the library would follow
    // whatever address it was given. The word null counts even from a variable, so a $result left
    // by a null cursor can be passed on as null.
    void *cursor(size_t i) {
        const Token &t = at(i);
        if (t.text == "null") return nullptr;
        char *end = nullptr;
        // Base 16 matches the way printResult shows a pointer. The test of *end below refuses
        // trailing characters, and the empty word is tested separately because strtoull returns 0
        // for it without complaint.
        unsigned long long v = std::strtoull(t.text.c_str(), &end, 16);
        void *p = reinterpret_cast<void *>(uintptr_t(v));
        if (t.text.empty() || *end || !shell.cursors_.count(p))
            throw CommandError{"argument " + paramName(i) +
                               " must be a cursor that the library handed out (" + quoted(t.text.c_str()) +
                               " is none); an iterator call leaves it in $result"};
        return p;
    }
    // An output buffer of `size` characters (at least a path's), watched for writes beyond its end.
    char *out(const std::string &name, int64_t size = int64_t(kPathBuffer), const char *initial = nullptr) {
        // The size is compared as a signed number before the cast, so a negative one becomes 260
        // and does not turn into a huge unsigned value. With 300 the buffer has 300 characters,
        // with 40 it has 260.
        size_t n = size > int64_t(kPathBuffer) ? size_t(size) : kPathBuffer;
        // Start text longer than the requested size enlarges the buffer, so the copy below always
        // has room for it and its terminator.
        if (initial && std::strlen(initial) + 1 > n) n = std::strlen(initial) + 1;
        if (n > kLargestBuffer)
            throw CommandError{format("a buffer of %lld characters is more than the host gives (%zu)",
                                      static_cast<long long>(size), kLargestBuffer)};
        // The bytes begin as zero, so a buffer that the library leaves alone reads as empty text
        // afterwards.
        Out o{name, std::vector<char>(n + kGuard, 0), n};
        std::memset(o.bytes.data() + n, kGuardByte, kGuard);
        if (initial) std::memcpy(o.bytes.data(), initial, std::strlen(initial) + 1);
        outs.push_back(std::move(o));
        return outs.back().bytes.data();
    }
    // The number starts at 0, which is also what is shown and stored if the library does not write
    // to it.
    int32_t *intOut(const std::string &name) {
        intOuts.push_back({name, 0});
        return &intOuts.back().second;
    }

    // What the calls written by hand reach of the shell.
    Library &library() { return shell.host_.tq; }
    Host &host() { return shell.host_; }
    const Workspace &workspace() const { return shell.workspace_; }
    void forgetCursors() { shell.cursors_.clear(); }
};

// ------------------------------------------------------------------------------------------------------
// The commands
// ------------------------------------------------------------------------------------------------------

Shell::Shell(Host &host, const Workspace &workspace) : host_(host), workspace_(workspace) {
    // These are ordinary variables: a later set, or an output of the same name, replaces them.
    variables["work"] = workspace.folder;
    variables["app"] = workspace.app;
    variables["documents"] = workspace.documents;
    variables["movie"] = (fs::path(workspace.media) / "sample.mov").string();
    variables["picture"] = (fs::path(workspace.media) / "sample.jpg").string();
    variables["sep"] = std::string(1, char(fs::path::preferred_separator));
    // Host commands are added before the exports, and commandNames returns the commands in that
    // order.
    addHostCommands();
    addExports();
}

void Shell::add(bool isExport, const char *name, const char *params, const char *summary,
                std::function<Result(Call &)> run) {
    // Stores the position and not a pointer, because commands_ may move its elements as it grows.
    // The position must be taken before push_back, while the size still equals the index of the
    // new entry.
    byName_[name] = commands_.size();
    commands_.push_back({name, params, summary, isExport, std::move(run)});
}

// The pointer leads into commands_ and would be invalid after a further add. Commands are added
// while the shell is constructed, before lines are run.
const Shell::Command *Shell::find(const std::string &name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : &commands_[it->second];
}

std::vector<std::string> Shell::commandNames() const {
    std::vector<std::string> out;
    for (const Command &c : commands_)
        out.push_back(c.name);
    return out;
}

// ------------------------------------------------------------------------------------------------------
// The exports: one row each, called by their C types
// ------------------------------------------------------------------------------------------------------

namespace {

using Call = Shell::Call;

// printf-style arguments for TQDiag and TQDiagTag, checked against the format so that each conversion
// gets the type it reads.
struct FormatArg {
    // Selects which of the two fields below is passed: text for a %s conversion, number for the
    // integer and character conversions.
    bool isText;
    int32_t number;
    const char *text;
};

// Scans the format as printf would and notes, per conversion, whether it reads a string. "%d of
// %-5s" gives false, true, and %% gives no entry. Length modifiers and * are refused, because they
// would read arguments of types or counts that callFormatted does not pass. On failure error is
// set and the list is empty, so callers must test error.
std::vector<bool> conversions(const char *format, std::string *error) {
    std::vector<bool> textAt; // one entry per conversion: true for %s
    for (const char *p = format; p && *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && std::strchr("-+ #0", *p))
            ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9')
                ++p;
        }
        // The test for *p comes first because strchr also finds the terminating zero of its list;
        // without it a format ending in a lone % would count as a conversion and the loop would
        // step past the end.
        if (*p && std::strchr("diuxXc", *p)) {
            textAt.push_back(false);
        } else if (*p == 's') {
            textAt.push_back(true);
        } else {
            *error = "the format may use %d %i %u %x %X %c %s and %% (with flags, width and precision) only";
            return {};
        }
    }
    return textAt;
}

// Bounds the recursion below. Every further argument may be a number or a text, so the number of
// generated calls doubles with each: 1 + 2 + 4 + 8 + 16 = 31 for the limit of 4.
constexpr size_t kMostFormatArgs = 4;

// Turns a list whose length and types are known only at run time into a real C argument list. Each
// step appends the next entry to the pack with its own type, and the call is made when the pack is
// as long as the list. A list longer than kMostFormatArgs would end without any call, which is why
// formatArgs refuses it first.
template <typename F, typename... A>
void callFormatted(F &f, const std::vector<FormatArg> &args, A... taken) {
    if (sizeof...(A) == args.size()) {
        f(taken...);
        return;
    }
    if constexpr (sizeof...(A) < kMostFormatArgs) {
        const FormatArg &a = args[sizeof...(A)];
        if (a.isText)
            callFormatted(f, args, taken..., a.text);
        else
            callFormatted(f, args, taken..., a.number);
    }
}

std::vector<FormatArg> formatArgs(Call &c, size_t formatAt) {
    std::string error;
    std::vector<bool> textAt = conversions(c.str(formatAt), &error);
    if (!error.empty()) throw CommandError{error};
    // Cannot wrap below zero: reading the format through str has already thrown if the word at
    // formatAt is missing.
    size_t given = c.args.size() - formatAt - 1;
    if (given != textAt.size())
        throw CommandError{format("the format takes %zu arguments and %zu are given", textAt.size(), given)};
    if (given > kMostFormatArgs) throw CommandError{format("at most %zu format arguments", kMostFormatArgs)};
    std::vector<FormatArg> out;
    for (size_t k = 0; k < given; ++k) {
        size_t at = formatAt + 1 + k;
        // A %s argument takes the word's text directly and not through str, so the word null is
        // printed as text and no null pointer reaches the %s.
        out.push_back(textAt[k] ? FormatArg{true, 0, c.args[at].text.c_str()}
                                : FormatArg{false, c.i32(at), nullptr});
    }
    return out;
}

// TQDiag and TQDiagTag: each conversion of the format gets an argument of the type it reads.
Result diag(Call &c, bool tagged) {
    Library &L = c.library();
    const size_t formatAt = tagged ? 2 : 1;
    const char *fmt = c.str(formatAt);
    if (!fmt) throw CommandError{"the format may not be null"};
    std::vector<FormatArg> args = formatArgs(c, formatAt);
    int32_t first = c.i32(0);
    int32_t tag = tagged ? c.i32(1) : 0;
    // Generic, so that one lambda serves each mix of argument types that callFormatted builds, and
    // the tagged and untagged calls share the same checks.
    auto call = [&](auto... a) {
        if (tagged)
            L.TQDiagTag(first, tag, fmt, a...);
        else
            L.TQDiag(first, fmt, a...);
    };
    callFormatted(call, args);
    return none();
}

// The calls written by hand: the exports whose commands cannot be read from their C types alone.
Result diagUntagged(Call &c) { return diag(c, false); }
Result diagTagged(Call &c) { return diag(c, true); }

// The host lets the library empty folders inside its work folder only.
Result clearOutDirectory(Call &c) {
    const char *folder = c.str(0);
    // A null folder skips the check and is passed to the library, so that its answer to a null
    // pointer can be tried as well.
    if (folder && !isInside(folder, c.workspace().folder))
        throw CommandError{"the host clears folders inside its work folder " + c.workspace().folder +
                           " only, and " + quoted(folder) + " is not one"};
    return integer(c.library().TQClearOutDirectory(folder));
}

// The page path is a buffer, or null when the second word is null.
Result isSessionDir(Call &c) {
    // With one word the host provides the page buffer; a second word can only be null and
    // withholds it. Any other word is refused, because the buffer is an output and text given for
    // it would be lost.
    bool noPage = c.args.size() > 1 && c.str(1) == nullptr;
    if (c.args.size() > 1 && !noPage) throw CommandError{"the second word may only be null"};
    return integer(c.library().TQIsTQsessionDir(c.str(0), noPage ? nullptr : c.out("pagePath")));
}

// The folder is a buffer the word fills before the call and the library writes back.
Result importFileToLiveDir(Call &c) {
    // The words skip the destination, which is an output, so the indexes are those of the words
    // and not of the C parameters: 2 is destinationSize, 3 folder, 4 folderSize.
    uint32_t destinationSize = c.u32(2);
    uint32_t folderSize = c.u32(4);
    char *destination = c.out("destination", destinationSize);
    // The library writes into this memory, so the word is copied into a buffer and not passed
    // directly. A null word becomes an empty start text, not a null pointer.
    char *folder = c.out("folder", folderSize, c.str(3) ? c.str(3) : "");
    return integer(c.library().TQImportFileToLiveDir(c.i32(0), c.u32(1), destination, destinationSize, folder,
                                                     folderSize, c.i32(5)));
}

// Every cursor the configuration handed out goes with it.
Result releaseConfig(Call &c) {
    c.library().ReleaseXmlConfigResources();
    // From here on cursor() refuses the old pointers, so a script that keeps one gets an error
    // message and the library is not handed a pointer to freed entries.
    c.forgetCursors();
    return none();
}

// The host's operations: host or null for each procedure of the record.
Result setHostOps(Call &c) {
    return code(c.library().TQHostSetOps(&c.host().ops(c.proc(0), c.proc(1), c.proc(2), c.proc(3))));
}

// Gives a code when the library refuses and otherwise a line of text, so the kind of result
// depends on the outcome. A script sees success as the text and not as a success code.
Result getHostOps(Call &c) {
    TQHostOps ops{};
    ops.size = sizeof ops;
    int32_t r = c.library().TQHostGetOps(&ops);
    if (r != kTQErrorSuccess) return code(r);
    auto side = [](bool set) { return set ? "host" : "null"; };
    std::string text = std::string("control ") + side(ops.control) + ", fileDialog " + side(ops.fileDialog) +
                       ", messageBox " + side(ops.messageBox) + ", debugOutput " + side(ops.debugOutput);
    return textOf(text.c_str());
}

// The version text alone; the numbers it also gives are the text's.
Result hostVersion(Call &c) { return textOf(c.library().TQHostGetVersion(nullptr, nullptr, nullptr)); }

// Every export, under its name in hostkit/exports.h.
enum class Export : size_t {
// The enumerators come from the same lists as kExportNames, in the same order, so a value serves
// as index into the names and into the table built by addExports. The last export is written out
// in both places because the two lists do not contain it.
#define TQHOST_EXPORT_NAME(name) name,
    TQ_PLAIN_EXPORTS(TQHOST_EXPORT_NAME) TQ_HOST_EXPORTS(TQHOST_EXPORT_NAME)
#undef TQHOST_EXPORT_NAME
        fsMakeMovieClipFullyQualified,
    // Must stay last: its value is the number of exports and sizes the tables.
    count
};

constexpr const char *kExportNames[] = {
#define TQHOST_EXPORT_TEXT(name) #name,
    TQ_PLAIN_EXPORTS(TQHOST_EXPORT_TEXT) TQ_HOST_EXPORTS(TQHOST_EXPORT_TEXT)
#undef TQHOST_EXPORT_TEXT
        "fsMakeMovieClipFullyQualified",
};
// Catches a name added to one of the two lists by hand and forgotten in the other. It compares
// lengths only, so the order still has to be kept equal.
static_assert(std::size(kExportNames) == size_t(Export::count));

// What an int32_t result is; every other result shows by its type.
enum class Shows { Number, Code, Id };

// An export's command: its words (">name" for a buffer or a number that the host provides, the others
// for the arguments the command takes; for an export called from its C types, one for each C parameter
// in order), a line of help, and what its result is.
struct ExportRow {
    Export which;
    // Execute also reads this text to count the words and to name them in messages, so a change
    // here changes what the command accepts and not just its help.
    const char *params;
    const char *summary;
    // Matters for int32_t results only; bind refuses any setting other than Number for exports of
    // other types that it calls from their C types.
    Shows shows = Shows::Number;
};

// One row per export, in the order `help` lists them.
constexpr ExportRow kExportRows[] = {
    // Start-up and shut-down
    {Export::InitSessionManager, "", "starts the library: registry, fixed folders, listings, movie queue",
     Shows::Code},
    {Export::CloseSessionManager, "", "empties the live folder and releases the registry and the queue"},

    // Host events
    {Export::TQInstallEventProc, "proc", "installs the host's event procedure (host) or none (null)"},
    {Export::TQDiag, "first format args...", "sends a formatted diagnostic (event 6)"},
    {Export::TQDiagTag, "first tag format args...", "sends a tagged formatted diagnostic (event 6)"},
    {Export::TQDiagTagData, "first tag data", "sends a tag and a data word (event 6); the host's answer"},
    {Export::TQGetMostRecentBandwidthMeasurement, "first >measurement",
     "asks the host for the bandwidth (event 5)", Shows::Code},
    {Export::TQGetCPUSpeed, "first >speed", "asks the host for the processor speed (event 7)", Shows::Code},
    {Export::TQDisplayAVSetupHelp, "value", "asks the host to show audio/video setup help (event 10)"},
    {Export::TQUpdatePlayPosition, "first second position", "reports a play position (event 8)"},
    {Export::TQUpdateRecordPosition, "first second position", "reports a record position (event 9)"},

    // Sessions
    {Export::TQCreateSession, "sessionId player recorder localUser remoteUser", "registers a session",
     Shows::Code},
    {Export::TQSetSessionParams, "sessionId player recorder localUser remoteUser",
     "changes what is given (0 or null keeps a field); plays queued movies once both controls exist",
     Shows::Code},
    {Export::TQDestroySession, "sessionId", "forgets a session", Shows::Code},
    {Export::TQGetSessionForRemoteUser, "remoteUser askHost",
     "the session of a remote user, asking the host (event 4)", Shows::Id},
    {Export::smGetLiveDirExists, "sessionId", "1 once the session's live folders are made"},
    {Export::smSetLiveDirCreated, "sessionId", "marks the session's live folders as made"},
    {Export::smGetLocalUserForSession, "sessionId >buffer bufferLength", "the local user's name"},
    {Export::smGetRemoteUserForSession, "sessionId >buffer bufferLength", "the remote user's name"},
    {Export::smGetPlayerForSession, "sessionId", "the session's player control"},
    {Export::smGetRecorderForSession, "sessionId", "the session's recorder control"},
    {Export::smGetSessionForRemoteUser, "remoteUser", "the first session with that remote user", Shows::Id},
    {Export::smGetSessionContainingVideoControl, "control", "the session that a control serves", Shows::Id},
    {Export::smLocalAndRemoteUserAreSame, "sessionId", "1 when both names are equal ignoring case"},
    {Export::smUpdateRemoteUser, "sessionId remoteUser", "renames the remote user", Shows::Code},

    // Folders
    {Export::TQGetMyClipsFolderName, "sessionId >folder",
     "the local user's My Clips folder (made when missing)"},
    {Export::TQGetMyMovieClipsFolderName, "sessionId >folder", "the local user's clip-settings folder"},
    {Export::TQGetKAVOMovieClipFolderName, ">folder", "the house clips folder"},
    {Export::TQGetResourceFolderName, ">folder", "the installed resources folder"},
    {Export::fsMakeMovieClipFullyQualified, "subfolder fileName >path", "the path of a house clip"},

    // Listings and file kinds
    {Export::TQGetFirstFileName, "folder >name", "opens a listing of the plain files of a folder"},
    {Export::TQGetNextFileName, ">name", "the next name of the innermost listing"},
    {Export::TQGetFirstFolder, "folder >name", "opens a listing of the subfolders of a folder"},
    {Export::TQGetNextFolder, ">name", "the next name of the innermost listing"},
    {Export::TQClearOutDirectory, "folder",
     "deletes everything inside a folder; the host allows it inside its work folder only"},
    {Export::TQIsMovieFile, "name", "1 for .avi and .mov"},
    {Export::TQIsPictureFile, "name", "1 for .bmp .gif .jpg .jpeg"},
    {Export::TQIsTQsessionDir, "path [pagePath]",
     "1 for a saved session; the page path is written unless the second word is null"},

    // Live session folders
    {Export::TQCreateNewFileName, "sessionId extension", "a time-stamped path for a new clip"},
    {Export::TQCopyFileToLiveDir, "sessionId source >destination extension",
     "copies a file into the local subfolder (extension null keeps its name)"},
    {Export::TQImportFileToLiveDir,
     "sessionId owner >destination destinationSize folder folderSize toMyClips",
     "imports a file picked in the open dialog; folder is read and written back"},
    {Export::TQMakeFilenameFullyQualified, "remoteUser fileName >path pathSize",
     "the path of an incoming file in the remote subfolder"},
    {Export::TQMakeFilenameFullyQualifiedBySessionID, "sessionId localSide fileName >path",
     "the path of a file in the local (1) or remote (0) subfolder"},
    {Export::fsGetFirstFileNameInSession, "sessionId localSide >name",
     "opens the listing of a session subfolder"},
    {Export::fsGetNextFileNameInSession, ">name", "the next entry of the session listing"},

    // My Clips and themes
    {Export::TQSaveFileToMyClips, "sessionId clipPath remoteSide",
     "offers a clip for My Clips (save dialog)"},
    {Export::TQDeleteFileInMyClips, "owner sessionId fileName", "deletes a clip after asking (message box)"},
    {Export::TQRenameFileInMyClips, "owner sessionId newName oldName", "renames a clip or saved session"},
    {Export::TQCreateDefaultMovieTheme, "sessionId first second", "writes themes.cfg, making its folder"},
    {Export::TQGetDefaultMovieTheme, "sessionId >first >second", "reads themes.cfg"},
    {Export::TQSetDefaultMovieTheme, "sessionId first second", "writes themes.cfg into an existing folder"},

    // Playback and transfers
    {Export::TQAddToMainMovieQueue, "sessionId fileName local", "queues a finished file for its control",
     Shows::Code},
    {Export::TQPlayQueuedMovies, "sessionId", "hands the session's queued files to its controls"},
    {Export::TQRegisterFile, "remoteUser fileName totalBytes silent local hostValue",
     "registers a transfer (event 1, control message)", Shows::Code},
    {Export::TQFileTransferProgress, "fileName progressValue byteCount", "reports bytes moved (event 2)"},
    {Export::TQUnregisterFile, "fileName", "ends a transfer (event 3, hand-over or queue)", Shows::Code},

    // Session archive
    {Export::TQSaveWholeSession, "sessionId transcript transcriptLength",
     "saves the conversation as an archive (save dialog, event 11 per clip link)"},

    // Configuration
    {Export::InitializeXmlConfigModule, "", "reads tqconfig.xml"},
    {Export::ReleaseXmlConfigResources, "", "frees the configuration; every cursor becomes invalid"},
    {Export::TQGetConfigParam, "blockName parameterName", "a parameter of the CONFIGURATION part"},
    {Export::TQGetBandwidthLevelIterator, "", "the cursor over the bandwidth levels"},
    {Export::TQGetBandwidthLevelName, "cursor", "the name of the cursor's entry"},
    {Export::TQGetBandwidthLevelBoundary, "cursor", "the bandwidth level's boundary"},
    {Export::TQGetCPULevelIterator, "cursor",
     "the cursor over the CPU levels of the current bandwidth level"},
    {Export::TQGetCPULevelName, "cursor", "the name of the cursor's entry"},
    {Export::TQGetCPULevelBoundary, "cursor", "the CPU level's boundary"},
    {Export::TQGetServiceLevelItemIterator, "cursor", "the cursor over the items of the current CPU level"},
    {Export::TQGetServiceLevelItemName, "cursor", "the name of the cursor's entry"},
    {Export::TQGetServiceLevelItemParam, "cursor blockName parameterName", "a parameter of the current item"},

    // The host extension
    {Export::TQHostSetOps, "control fileDialog messageBox debugOutput",
     "installs the host's operations: host or null for each", Shows::Code},
    {Export::TQHostGetOps, "", "which operations the host has installed"},
    {Export::TQHostGetVersion, "", "the version of the loaded library"},
    {Export::TQHostErrorText, "code", "the text of an error code"},
};
// Together with the check in bind that each export has exactly one row, an equal length leaves no
// room for a row that is missing, doubled or left over.
static_assert(std::size(kExportRows) == size_t(Export::count), "one row per export, no more");

// The exports called by hand, above; every other export is called from its C types.
struct ByHandRow {
    Export which;
    Result (*run)(Call &);
};
// An entry here takes precedence over the C type and also switches off the checks of the row
// against the C parameters. The words of such a row must then be kept in step with the function by
// hand.
constexpr ByHandRow kByHand[] = {
    {Export::TQDiag, &diagUntagged},
    {Export::TQDiagTag, &diagTagged},
    {Export::TQClearOutDirectory, &clearOutDirectory},
    {Export::TQIsTQsessionDir, &isSessionDir},
    {Export::TQImportFileToLiveDir, &importFileToLiveDir},
    {Export::ReleaseXmlConfigResources, &releaseConfig},
    {Export::TQHostSetOps, &setHostOps},
    {Export::TQHostGetOps, &getHostOps},
    {Export::TQHostGetVersion, &hostVersion},
};

// Evaluated at compile time by bind, so an export with no row or with two stops the build.
constexpr size_t rowCount(Export e) {
    size_t n = 0;
    for (const ExportRow &row : kExportRows)
        n += row.which == e ? 1 : 0;
    return n;
}

constexpr const ExportRow &rowOf(Export e) {
    for (const ExportRow &row : kExportRows)
        if (row.which == e) return row;
    // Keeps the function complete for the compiler. Bind asserts that a matching row exists before
    // it uses the answer.
    return kExportRows[0];
}

// Returns null for an export without an entry, and bind chooses between the two ways of calling by
// that at compile time.
constexpr Result (*byHand(Export e))(Call &) {
    for (const ByHandRow &row : kByHand)
        if (row.which == e) return row.run;
    return nullptr;
}

// How the shell passes each C parameter type: the argument types that a word gives, and the outputs the
// host provides (a character buffer, a number).
template <typename T>
constexpr bool kTakesWord =
    std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t> || std::is_same_v<T, const char *> ||
    std::is_same_v<T, TQListCursor *> || std::is_same_v<T, HostEventProc>;
// Outputs take no word from the command line; the host lends the memory, and the row marks the
// place with >.
template <typename T> constexpr bool kIsOutput = std::is_same_v<T, char *> || std::is_same_v<T, int32_t *>;
template <typename T>
constexpr bool kShowable = std::is_void_v<T> || std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t> ||
                           std::is_same_v<T, uint16_t> || std::is_same_v<T, double> ||
                           std::is_same_v<T, const char *> || std::is_same_v<T, TQListCursor *>;

// True when the words of `params` stand for the C parameters one by one, in their order.
template <typename... A> constexpr bool paramsMatch(std::string_view params) {
    // The extra false keeps the array from having no elements when a function takes no parameters.
    // It is never compared, because the count is tested before the array is read.
    constexpr bool output[] = {kIsOutput<A>..., false};
    size_t count = 0;
    for (size_t i = 0; i < params.size();) {
        if (params[i] == ' ') {
            ++i;
            continue;
        }
        size_t end = params.find(' ', i);
        if (end == std::string_view::npos) end = params.size();
        std::string_view word = params.substr(i, end - i);
        // Optional words and words that repeat are for calls written by hand.
        if (count == sizeof...(A) || word.find_first_of("[].") != std::string_view::npos) return false;
        // Checks only output against input. For (int32_t, char *, int32_t) the words "sessionId
        // >buffer bufferLength" match, while moving the > to another word fails the build. Two
        // inputs that are swapped are not noticed.
        if ((word[0] == '>') != output[count]) return false;
        ++count;
        i = end;
    }
    return count == sizeof...(A);
}

// Catches whatever is not a plain function pointer with a fixed parameter list. Functions with
// variable arguments, such as TQDiag, end up here and need an entry in kByHand.
template <typename F> struct Signature { static constexpr bool kCallable = false; };

template <typename R, typename... A> struct Signature<R (*)(A...)> {
    // Each parameter must be a word or an output, and the result must be one that resultOf can
    // show. A new C type therefore has to be added to these lists and to argument or resultOf
    // together.
    static constexpr bool kCallable = ((kTakesWord<A> || kIsOutput<A>)&&...) && kShowable<R>;
    using Return = R;
    static constexpr size_t kArity = sizeof...(A);
    static constexpr bool matches(std::string_view params) { return paramsMatch<A...>(params); }
};

// Where the next argument comes from: the next word of the command, the next output of the row.
struct Position {
    // Words and outputs advance separately, because an output uses up a name from the row but no
    // word of the command.
    size_t word = 0;
    size_t output = 0;
};

// The argument for the C parameter at `I`, converted by its type.
template <size_t I, typename... A>
std::tuple_element_t<I, std::tuple<A...>> argument(Call &c, Position &at,
                                                   const std::vector<std::string> &outputs) {
    using T = std::tuple_element_t<I, std::tuple<A...>>;
    // The branches must cover the types of kTakesWord and kIsOutput. Each takes its word or output
    // name and moves the matching counter by one, so the parameters have to be converted in order.
    if constexpr (std::is_same_v<T, int32_t>) {
        return c.i32(at.word++);
    } else if constexpr (std::is_same_v<T, uint32_t>) {
        return c.u32(at.word++);
    } else if constexpr (std::is_same_v<T, const char *>) {
        return c.str(at.word++);
    } else if constexpr (std::is_same_v<T, TQListCursor *>) {
        return static_cast<TQListCursor *>(c.cursor(at.word++));
    } else if constexpr (std::is_same_v<T, HostEventProc>) {
        return c.proc(at.word++) ? &Host::eventProc : nullptr;
    } else if constexpr (std::is_same_v<T, int32_t *>) {
        return c.intOut(outputs[at.output++]);
    } else {
        static_assert(std::is_same_v<T, char *>);
        // A buffer with a size right after it is as large as that word says (at least a path's).
        int64_t size = int64_t(kPathBuffer);
        // Peeks at the next word without advancing, since that word is still needed for the size
        // parameter itself. For "sessionId >buffer bufferLength" with an int32_t length, the words
        // 7 300 give 7 for the first, a buffer of 300 characters for the second and 300 for the
        // third. An integer right after a buffer is always taken as its size, so an export where
        // it means something else needs a call by hand.
        if constexpr (I + 1 < sizeof...(A)) {
            using Next = std::tuple_element_t<I + 1, std::tuple<A...>>;
            if constexpr (std::is_same_v<Next, int32_t>)
                size = c.i32(at.word);
            else if constexpr (std::is_same_v<Next, uint32_t>)
                size = c.u32(at.word);
        }
        return c.out(outputs[at.output++], size);
    }
}

// A cursor is the remaining case, as kShowable admits no further types. A new result type must get
// its own branch before the last one, or it would be shown as a pointer.
template <typename R> Result resultOf(R r, Shows shows) {
    if constexpr (std::is_same_v<R, int32_t>)
        return shows == Shows::Code ? code(r) : shows == Shows::Id ? id(r) : integer(r);
    else if constexpr (std::is_same_v<R, uint32_t>)
        return handle(r); // TQWindow, the one unsigned result
    else if constexpr (std::is_same_v<R, uint16_t>)
        return integer(r);
    else if constexpr (std::is_same_v<R, double>)
        return real(r);
    else if constexpr (std::is_same_v<R, const char *>)
        return textOf(r);
    else
        return cursorOf(r);
}

// Converts the words left to right, calls, and shows the result by its type.
template <typename R, typename... A, size_t... I>
Result callExport(Call &c, R (*f)(A...), Shows shows, const std::vector<std::string> &outputs,
                  std::index_sequence<I...>) {
    Position at;
    // Braces are essential: they evaluate the arguments from left to right, while a plain function
    // call may use any order and would mix up the counters in Position. All words are converted
    // before the library is called, so a bad argument throws without the call having been made.
    std::tuple<A...> args{argument<I, A...>(c, at, outputs)...};
    if constexpr (std::is_void_v<R>) {
        std::apply(f, args);
        return none();
    } else {
        return resultOf(std::apply(f, args), shows);
    }
}

// Drops the > from each output word. The rest labels the printed output and becomes the variable's
// name, so renaming an output in a row breaks scripts that use it.
std::vector<std::string> outputNames(const std::string &params) {
    std::vector<std::string> names;
    for (const std::string &w : words(params))
        if (w[0] == '>') names.push_back(w.substr(1));
    return names;
}

// The command of one export: its call by hand when it has one, else read from its C type.
template <Export E, typename F> std::function<Result(Call &)> bind(Library &library, F Library::*pointer) {
    static_assert(rowCount(E) == 1, "every export has one row in kExportRows");
    constexpr const ExportRow &row = rowOf(E);
    // The checks in the other branch are not instantiated for an export called by hand, which lets
    // such an export have a C type the templates cannot handle.
    if constexpr (byHand(E) != nullptr) {
        return byHand(E);
    } else {
        static_assert(Signature<F>::kCallable,
                      "the shell cannot call this export from its C types: give it a call in kByHand");
        static_assert(Signature<F>::matches(row.params),
                      "the row's words must stand for the export's C parameters one by one");
        static_assert(row.shows == Shows::Number || std::is_same_v<typename Signature<F>::Return, int32_t>,
                      "only an int32_t result is a code or an id");
        std::vector<std::string> outputs = outputNames(row.params);
        // Keeps a reference to the library and the member pointer, not the function's address, so
        // the address is read at each call. The library object must outlive the shell's commands.
        return [&library, pointer, outputs, shows = row.shows](Call &c) {
            return callExport(c, library.*pointer, shows, outputs,
                              std::make_index_sequence<Signature<F>::kArity>{});
        };
    }
}

} // namespace

void Shell::addExports() {
    // Filled in the order of the export lists and then read in the order of kExportRows, so the
    // help order can change without touching the lists.
    std::function<Result(Call &)> runs[size_t(Export::count)];
// Needs an Export value and a Library member of the same name. The cast-free member pointer gives
// bind the exact C type from which it builds the call.
#define TQHOST_BIND(name) runs[size_t(Export::name)] = bind<Export::name>(host_.tq, &Library::name);
    TQ_PLAIN_EXPORTS(TQHOST_BIND)
    TQ_HOST_EXPORTS(TQHOST_BIND)
    TQHOST_BIND(fsMakeMovieClipFullyQualified)
#undef TQHOST_BIND
    for (const ExportRow &row : kExportRows)
        add(true, kExportNames[size_t(row.which)], row.params, row.summary,
            std::move(runs[size_t(row.which)]));
}

void Shell::addHostCommands() {
    // The commands below capture this, so the shell must stay at its address once it is
    // constructed.
    add(false, "help", "[command]", "lists the commands, or explains one", [this](Call &c) {
        help(c.args.empty() ? std::string() : c.args[0].text);
        return none();
    });
    add(false, "exports", "", "which exports this library file defines", [this](Call &) {
        const Library &L = host_.tq;
        say(format("  %s defines all %zu exports", L.path.c_str(), L.exportCount()));
        return none();
    });
    // The value is stored as text. A variable set to null later reaches a text parameter as the
    // word "null" and not as a null pointer.
    add(false, "set", "name value", "sets a variable ($name)", [this](Call &c) {
        const std::string &name = c.at(0).text;
        for (char ch : name)
            if (!isNameChar(ch)) throw CommandError{"a variable name holds letters, digits and _ only"};
        if (name.empty()) throw CommandError{"a variable needs a name"};
        variables[name] = c.at(1).text;
        return none();
    });
    add(false, "calc", "name a op b", "sets $name to a + - * or / b (whole numbers)", [this](Call &c) {
        int64_t a = c.number(1, INT64_MIN, INT64_MAX);
        int64_t b = c.number(3, INT64_MIN, INT64_MAX);
        const std::string &op = c.at(2).text;
        int64_t v = 0;
        bool overflow = false;
        // The built-ins report an overflow that would be undefined in plain signed arithmetic.
        // Division needs no such check: number() caps the magnitude at INT64_MAX, so INT64_MIN,
        // the one value whose division by -1 overflows, does not come in. Division drops the
        // fraction: 7 / 2 gives 3 and -7 / 2 gives -3.
        if (op == "+")
            overflow = __builtin_add_overflow(a, b, &v);
        else if (op == "-")
            overflow = __builtin_sub_overflow(a, b, &v);
        else if (op == "*")
            overflow = __builtin_mul_overflow(a, b, &v);
        else if (op == "/" && b != 0)
            v = a / b;
        else
            throw CommandError{"calc takes + - * or / (and no division by 0), not " + quoted(op.c_str())};
        if (overflow) throw CommandError{"the result does not fit in 64 bits"};
        variables[c.at(0).text] = std::to_string(v);
        return none();
    });
    add(false, "echo", "text...", "prints its words", [](Call &c) {
        std::string line;
        for (const Token &t : c.args)
            line += (line.empty() ? "" : " ") + t.text;
        say("  " + line);
        return none();
    });
    add(false, "expect", "[actual] expected",
        "fails unless the last result (or actual) is expected; a code matches its number or its name",
        [this](Call &c) {
            // Has no result of its own, so several expect lines in a row can check the same call.
            if (c.args.empty() || c.args.size() > 2) throw CommandError{"expect takes one or two words"};
            std::string actual;
            if (c.args.size() == 2) {
                actual = c.args[0].text;
            } else {
                if (!haveResult_) throw CommandError{"there is no result to check yet"};
                actual = lastResult_;
            }
            const std::string &expected = c.args.back().text;
            bool match = actual == expected;
            // A code result reads "6 kTQErrorNullPointer": either word matches.
            if (!match && c.args.size() == 1) {
                std::vector<std::string> parts = words(actual);
                for (const std::string &p : parts)
                    match = match || p == expected;
            }
            if (!match)
                throw CommandError{"expected " + quoted(expected.c_str()) + ", got " +
                                   quoted(actual.c_str())};
            say("  ok");
            return none();
        });
    add(false, "answer", "dialog|box answer",
        "queues an answer: dialog PATH, dialog proposed, dialog cancel; box ok, box cancel, box N",
        [this](Call &c) {
            const std::string &what = c.at(0).text;
            const std::string &value = c.at(1).text;
            if (what == "dialog") {
                Host::DialogAnswer a;
                // Quotes turn the two keywords into plain paths, so a file that is really called
                // cancel can still be chosen with "cancel".
                if (value == "cancel" && !c.at(1).quoted)
                    a.cancel = true;
                else if (value == "proposed" && !c.at(1).quoted)
                    a.proposed = true;
                else
                    a.path = value;
                host_.dialogAnswers.push_back(a);
            } else if (what == "box") {
                // Besides the two names any 32-bit number is taken, which lets a script try
                // answers that a box would not normally give.
                int32_t n = value == "ok" ? TQ_IDOK : value == "cancel" ? TQ_IDCANCEL : c.i32(1);
                host_.boxAnswers.push_back(n);
            } else {
                throw CommandError{"answer dialog ... or answer box ..., not answer " + what};
            }
            return none();
        });
    add(false, "host", "what value...",
        "sets the host's answers: bandwidth N, cpu N, diag N, session USER ID (event 4), link LINK PATH SIDE "
        "(event 11)",
        [this](Call &c) {
            const std::string &what = c.at(0).text;
            // The count n includes the first word, so a message reports n - 1: host link with
            // LINK, PATH and SIDE checks for 4 and speaks of 3. The general count in execute
            // cannot do this, as the number depends on the first word.
            auto expectWords = [&](size_t n) {
                if (c.args.size() != n)
                    throw CommandError{format("host %s takes %zu words", what.c_str(), n - 1)};
            };
            if (what == "bandwidth") {
                expectWords(2);
                host_.bandwidth = c.i32(1);
            } else if (what == "cpu") {
                expectWords(2);
                host_.cpuSpeed = c.i32(1);
            } else if (what == "diag") {
                expectWords(2);
                host_.diagResult = c.i32(1);
            } else if (what == "session") {
                expectWords(3);
                // Answers are kept per user or link, and a second line with the same key replaces
                // the first.
                host_.sessionAnswers[c.at(1).text] = c.i32(2);
            } else if (what == "link") {
                expectWords(4);
                host_.links[c.at(1).text] = {c.at(2).text, c.i32(3)};
            } else {
                throw CommandError{"host takes bandwidth, cpu, diag, session or link, not " +
                                   quoted(what.c_str())};
            }
            return none();
        });
    add(false, "control", "name [answer N] [nocontext]",
        "makes a video control and sets $name to its handle; answer N makes it refuse starting transfers",
        [this](Call &c) {
            const std::string &name = c.at(0).text;
            if (name.empty() ||
                name.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_") !=
                    std::string::npos)
                throw CommandError{"a control's name holds letters, digits and _ only (it becomes $name)"};
            intptr_t answer = 0;
            bool giveContext = true;
            for (size_t i = 1; i < c.args.size(); ++i) {
                // The ++i takes N along with its keyword. An answer at the very end has no number,
                // fails the size test and ends in the error below.
                if (c.args[i].text == "answer" && i + 1 < c.args.size()) {
                    answer = c.i32(++i);
                } else if (c.args[i].text == "nocontext") {
                    giveContext = false;
                } else {
                    throw CommandError{"control NAME takes answer N and nocontext, not " +
                                       quoted(c.args[i].text.c_str())};
                }
            }
            // A known name keeps its control and handle, so handles already given to the library
            // stay good. The settings are still overwritten, which means that naming a control
            // again without options resets its answer to 0 and gives the context back.
            Host::Control *existing = host_.findControl(name);
            uint32_t h = existing ? existing->handle : 0;
            if (!existing) {
                std::string error;
                h = host_.createControl(name, &error);
                if (!h) throw CommandError{error};
                existing = host_.findControl(h);
            }
            existing->answer = answer;
            existing->giveContext = giveContext;
            variables[name] = std::to_string(h);
            say(format("  $%s = %u (%s)", name.c_str(), h,
                       existing->window ? "a window" : "an attached procedure"));
            return none();
        });
    add(false, "step", "cursor", "moves a cursor to its next entry through its layout, as the list does",
        [this](Call &c) {
            auto *cursor = static_cast<TQListCursor *>(c.cursor(0));
            if (!cursor) throw CommandError{"step needs a cursor, not null"};
            // Stepping at the end changes nothing and gives 0, so a loop in a script may step once
            // too often.
            if (!cursor->current) {
                say("  the cursor is at its end");
                return integer(0);
            }
            // The entry being left is saved before current moves on; in the other order it would
            // be lost. The result is 1 while the cursor stands on an entry. That number replaces
            // $result, so a script keeps the cursor in a variable of its own to step again.
            cursor->previous = cursor->current;
            cursor->current = cursor->current->next;
            say(cursor->current ? "  the cursor stands on its next entry" : "  the cursor is now at its end");
            return integer(cursor->current ? 1 : 0);
        });
    add(false, "write", "path text", "writes a file (inside the work folder)", [this](Call &c) {
        const std::string &path = c.at(0).text;
        if (!isInside(path, workspace_.folder))
            throw CommandError{"the host writes files inside its work folder " + workspace_.folder + " only"};
        // Replaces an existing file. Binary mode writes the text byte for byte, so its size equals
        // the length of the word on every platform.
        std::ofstream f(fs::path(path), std::ios::binary);
        f << c.at(1).text;
        if (!f) throw CommandError{"cannot write " + quoted(path.c_str())};
        return none();
    });
    add(false, "copy", "from to",
        "copies a file, as a recording or a download would (to inside the work folder)", [this](Call &c) {
            const std::string &to = c.at(1).text;
            if (!isInside(to, workspace_.folder))
                throw CommandError{"the host writes files inside its work folder " + workspace_.folder +
                                   " only"};
            std::error_code ec;
            // Only the target is tied to the work folder; the source may lie elsewhere, as the
            // sample files may. An existing target is overwritten, and the error code form turns a
            // failure into a message instead of a filesystem exception.
            fs::copy_file(fs::path(c.at(0).text), fs::path(to), fs::copy_options::overwrite_existing, ec);
            if (ec) throw CommandError{"cannot copy " + quoted(c.at(0).text.c_str()) + ": " + ec.message()};
            return none();
        });
    add(false, "size", "path", "the size of a file in bytes", [](Call &c) {
        std::error_code ec;
        auto n = fs::file_size(fs::path(c.at(0).text), ec);
        if (ec) throw CommandError{"no size for " + quoted(c.at(0).text.c_str()) + ": " + ec.message()};
        return integer(int64_t(n));
    });
    add(false, "read", "name path", "reads a file into a variable", [this](Call &c) {
        std::ifstream f(fs::path(c.at(1).text), std::ios::binary);
        if (!f) throw CommandError{"cannot read " + quoted(c.at(1).text.c_str())};
        std::stringstream s;
        // For an empty file this sets the fail bit of s, but s.str() is still the empty text, so
        // the variable becomes empty and the result is 0. Binary mode keeps ${#name} equal to the
        // file's size.
        s << f.rdbuf();
        variables[c.at(0).text] = s.str();
        return integer(int64_t(s.str().size()));
    });
    add(false, "tree", "folder", "prints a folder and everything in it", [](Call &c) {
        std::error_code ec;
        fs::path root = fs::path(c.at(0).text);
        if (!fs::is_directory(root, ec))
            throw CommandError{quoted(c.at(0).text.c_str()) + " is not a folder"};
        say("  " + root.string());
        for (const std::string &l : treeLines(root.string()))
            say("    " + l);
        return none();
    });
    add(false, "sleep", "milliseconds", "waits, so that transfer rates have time to show", [](Call &c) {
        // The range check rejects negative times and limits one wait to a minute.
        int32_t ms = int32_t(c.number(0, 0, 60000));
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return none();
    });
    add(false, "quit", "", "leaves the shell", [this](Call &) {
        // Only sets a flag. The running line ends normally, and the two loops below test the flag
        // before they take the next line.
        quit_ = true;
        return none();
    });
}

// ------------------------------------------------------------------------------------------------------
// Running a line
// ------------------------------------------------------------------------------------------------------

void Shell::help(const std::string &name) {
    if (!name.empty()) {
        const Command *c = find(name);
        if (!c) {
            say("  no command " + quoted(name.c_str()));
            return;
        }
        say("  " + c->name + (c->params.empty() ? "" : " " + c->params));
        say("    " + c->summary);
        if (c->isExport && c->params.find('>') != std::string::npos)
            say("    words with > are buffers the host provides; their contents become $name after the call");
        return;
    }
    say("  Host commands:");
    for (const Command &c : commands_)
        if (!c.isExport) say("    " + c.name + (c.params.empty() ? "" : " " + c.params) + "  - " + c.summary);
    say("  Exports (call them by name; null passes a null pointer, host the host's procedure):");
    for (const Command &c : commands_) {
        if (!c.isExport) continue;
        std::string params;
        // Outputs are left out here because the list shows what the user types; help with a
        // command's name shows the full row.
        for (const std::string &w : words(c.params))
            if (w[0] != '>') params += " " + w;
        say("    " + c.name + params);
    }
    say("  Variables: $work $app $documents $movie $picture $sep, $result after each call, and each output "
        "by its "
        "name; ${#name} is a length");
}

// Prints the outcome and also changes the shell: it records cursors, sets $result and turns the
// outputs into variables. It runs after the library call, so an error thrown here does not undo
// the call, and values stored before the throw remain.
void Shell::printResult(const Command &command, const Result &r, Call &call) {
    std::string shown;
    switch (r.kind) {
    case Result::Kind::None:
        shown.clear();
        break;
    case Result::Kind::Code:
        // Holds the number and the name in one text, which is why expect also compares the parts.
        shown = codeText(int32_t(r.number));
        break;
    case Result::Kind::Int:
        shown = std::to_string(r.number);
        break;
    case Result::Kind::Id:
        shown = std::to_string(r.number);
        break;
    case Result::Kind::Handle:
        shown = std::to_string(r.number);
        break;
    case Result::Kind::Text:
        shown = r.isNull ? "null" : r.text;
        break;
    case Result::Kind::Cursor:
        shown = r.isNull ? "null" : format("%p", r.pointer);
        // The one place where a cursor becomes known. A command that hands out a cursor in another
        // way would leave it unusable, as cursor() looks it up in this set.
        if (!r.isNull) cursors_.insert(r.pointer);
        break;
    case Result::Kind::Real:
        // Seventeen significant digits are enough to tell any two doubles apart, so expect can
        // check a value exactly.
        shown = format("%.17g", r.real);
        break;
    }
    // Commands without a result leave lastResult_ and $result alone, so lines such as echo or set
    // can stand between a call and its check.
    if (r.kind != Result::Kind::None) {
        std::string note;
        if (r.kind == Result::Kind::Id && r.number < 0) note = " (none)";
        // The notes are printed only and do not enter $result. The library's error text is fetched
        // only if that function pointer is set.
        if (r.kind == Result::Kind::Code && r.number != 0 && host_.tq.TQHostErrorText)
            note = std::string(" (") + host_.tq.TQHostErrorText(int32_t(r.number)) + ")";
        if (r.kind == Result::Kind::Handle) {
            const Host::Control *control = host_.findControl(uint32_t(r.number));
            note = !r.number ? " (no control)"
                   : control ? " (" + control->name + ")"
                             : " (not a control of this host)";
        }
        // A text is printed in quotes but stored without them, so on the screen a null pointer
        // reads null and the text reads "null", while $result is the same for both.
        say("  = " + (r.kind == Result::Kind::Text && !r.isNull ? quoted(r.text.c_str()) : shown) + note);
        lastResult_ = shown;
        haveResult_ = true;
        variables["result"] = shown;
    } else if (command.isExport) {
        say("  (no result)");
    }
    bool overflow = false;
    for (auto &o : call.outs) {
        // Reads at most o.size characters, so a buffer without a terminator gives its full length
        // and the guard bytes do not get into the value.
        std::string value(o.bytes.data(), strnlen(o.bytes.data(), o.size));
        say("  " + o.name + " = " + quoted(value.c_str()));
        variables[o.name] = value;
        // Runs after the value is printed and stored, so the content that came with the overrun
        // can be seen. The first damaged buffer ends the command, and the outputs after it are
        // neither shown nor stored.
        for (size_t k = 0; k < kGuard; ++k)
            if (static_cast<unsigned char>(o.bytes[o.size + k]) != kGuardByte) overflow = true;
        if (overflow) {
            throw CommandError{
                format("the library wrote beyond the %zu characters of %s", o.size, o.name.c_str())};
        }
    }
    for (auto &[name, value] : call.intOuts) {
        say(format("  %s = %d", name.c_str(), value));
        variables[name] = std::to_string(value);
    }
}

// Gives true for success and for a line without words, and false after printing an error. The
// loops count the false answers as failures.
bool Shell::execute(const std::string &line) {
    std::vector<Token> tokens;
    std::string error;
    if (!tokenize(line, variables, &tokens, &error)) {
        say("  error: " + error);
        return false;
    }
    if (tokens.empty()) return true;
    // The name went through tokenize as well, so it may come from a variable or be quoted.
    const std::string name = tokens[0].text;
    const Command *command = find(name);
    if (!command) {
        std::string hint;
        for (const Command &c : commands_)
            if (lower(c.name) == lower(name)) hint = "; did you mean " + c.name + "?";
        if (hint.empty()) {
            // Second attempt when the name differs by more than its case: commands that contain
            // the typed text. Fewer than three letters or more than six hits give no hint, as the
            // list would be too long to help.
            std::vector<std::string> like;
            for (const Command &c : commands_)
                if (name.size() >= 3 && lower(c.name).find(lower(name)) != std::string::npos)
                    like.push_back(c.name);
            if (!like.empty() && like.size() <= 6) {
                hint = "; commands like it:";
                for (const std::string &l : like)
                    hint += " " + l;
            }
        }
        say("  error: unknown command " + quoted(name.c_str()) + hint + " (help lists them)");
        return false;
    }
    Call call{*this, *command, std::vector<Token>(tokens.begin() + 1, tokens.end()), {}, {}, {}};
    size_t required = 0;
    size_t optional = 0;
    bool more = false;
    bool inGroup = false; // an optional group, "[answer N]", may hold several words
    // Counts the words a command accepts from its help text. For "name [answer N] [nocontext]" the
    // word name is required, "[answer" opens a group, "N]" closes it and "[nocontext]" does both,
    // so required is 1, optional 3, and one to four words pass. Outputs are skipped because the
    // user does not type them.
    for (std::string w : words(command->params)) {
        if (w[0] == '>') continue;
        if (w.size() > 3 && w.compare(w.size() - 3, 3, "...") == 0) {
            // A repeating word lifts the upper limit but is not counted as required, so echo may
            // stand alone and TQDiag needs at least two words.
            more = true;
            call.names.push_back(w.substr(0, w.size() - 3));
            continue;
        }
        bool opens = w[0] == '[';
        bool closes = w.back() == ']';
        if (opens) w.erase(0, 1);
        if (closes) w.pop_back();
        if (opens || inGroup)
            ++optional;
        else
            ++required;
        inGroup = (opens || inGroup) && !closes;
        call.names.push_back(w);
    }
    size_t given = call.args.size();
    if (given < required || (!more && given > required + optional)) {
        say(format("  error: %s takes %s%zu word%s, and %zu %s given: %s %s", name.c_str(),
                   more       ? "at least "
                   : optional ? "up to "
                              : "",
                   more ? required : required + optional,
                   (more ? required : required + optional) == 1 ? "" : "s", given, given == 1 ? "is" : "are",
                   name.c_str(), command->params.c_str()));
        return false;
    }
    try {
        // Both steps are in the same try block, so a bad argument and a damaged buffer are
        // reported alike and the shell can take the next line.
        Result r = command->run(call);
        printResult(*command, r, call);
    } catch (const CommandError &e) {
        say("  error: " + name + ": " + e.message);
        return false;
    }
    return true;
}

// ------------------------------------------------------------------------------------------------------
// Interactive and scripted
// ------------------------------------------------------------------------------------------------------

int runInteractive(Shell &shell, Host &host) {
    // Switched on for this loop only and off again at the end, so that the same host can go on
    // with queued answers.
    host.askAtTerminal = true;
    os::setCompletionWords(shell.commandNames());
    say("tqhost: type help for the commands, quit to leave; dialogs and boxes are answered here");
    int failures = 0;
    std::string line;
    while (!shell.quitRequested()) {
        terminal().beforeInput();
        // A false answer means that there is no more input. The empty line printed then moves the
        // cursor off the prompt before the loop ends as quit would end it.
        if (!os::readLine("tqhost> ", &line)) {
            say("");
            break;
        }
        // Blank lines are dropped before the history sees them. Other lines are added before they
        // run, so a failed one can be recalled and corrected.
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        os::addHistory(line);
        if (!shell.execute(line)) ++failures;
    }
    host.askAtTerminal = false;
    // One failed command is enough for 1, even when later ones succeed.
    return failures ? 1 : 0;
}

int runScript(Shell &shell, const std::string &name, std::istream &in) {
    int failures = 0;
    int commands = 0;
    std::vector<std::string> messages;
    std::string line;
    // The line number is raised in the loop header, so skipped blank lines and comments count too
    // and messages point to the right line. The quit test stands before getline, so nothing more
    // is read from the input after quit.
    for (int number = 1; !shell.quitRequested() && std::getline(in, line); ++number) {
        // A script with CR LF line ends leaves the CR in the line; without this it would show up
        // in the echo and in the messages.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        // The tokenizer would accept these lines as well, but they would then be echoed and
        // counted as commands.
        if (start == std::string::npos || line[start] == '#') continue;
        ++commands;
        // Echoes the line as written, with its variables not filled in, so the output can be
        // matched with the script.
        say("> " + line.substr(start));
        if (!shell.execute(line)) {
            ++failures;
            // A failure does not stop the script. The messages are gathered and repeated at the
            // end, where they are not lost among the output of the commands that followed.
            messages.push_back(
                format("%s:%d: the command failed: %s", name.c_str(), number, line.substr(start).c_str()));
        }
    }
    for (const std::string &m : messages)
        say("tqhost: " + m);
    say(format("tqhost: %d command%s run, %d failed", commands, commands == 1 ? "" : "s", failures));
    return failures ? 1 : 0;
}

} // namespace tqhost
