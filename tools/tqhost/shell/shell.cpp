// SPDX-License-Identifier: MIT
#include "shell.h"

#include "commands.h"
#include "common/os.h"
#include "common/text.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace tqhost {

namespace {

// Turns a line of text into a host or library call and shows what came back. Shell::execute splits
// the line with tokenize, which also fills in variables, finds the command, checks the word count
// in takeParams and runs the command on a Call. The Call converts words on demand and owns the
// output buffers. printResult then prints the result and outputs and stores them as variables, so
// a later line can pass them on. An unusable argument throws CommandError, which execute turns
// into a message and false. runInteractive and runScript supply the lines and count the failures.
constexpr size_t kLargestBuffer = size_t(1) << 20;
// Extra bytes behind each output buffer. Call::out fills them with kGuardByte, and printResult
// compares them after the call, so both must use the same length and value.
constexpr size_t kGuard = 16;
constexpr unsigned char kGuardByte = 0xA5;

} // namespace

// Plain ASCII ranges keep the answer independent of the locale. The first character that fails
// ends a variable name: $app.txt is the value of app followed by .txt, while $work2 asks for a
// variable work2 and needs ${work}2 to mean work.
bool isNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// ------------------------------------------------------------------------------------------------------
// Words of a line
// ------------------------------------------------------------------------------------------------------

bool tokenize(const std::string &line, const std::map<std::string, std::string> &variables,
              std::vector<Token> *tokens, std::string *error) {
    tokens->clear();
    size_t i = 0;
    const size_t n = line.size();
    // Shared by quoted and bare words. It is called with i on the '$' and, on success, leaves i on
    // the first character after the reference, so the caller's loop goes on without a step of its
    // own.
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
            // The '#' has this meaning only directly after the opening brace. With work set to
            // /tmp, ${#work} appends 4, the number of bytes and not of characters.
            if (i < n && line[i] == '#') {
                length = true;
                ++i;
            }
        }
        size_t start = i;
        while (i < n && isNameChar(line[i]))
            ++i;
        std::string name = line.substr(start, i - start);
        if (braces) {
            // The name loop stops at the first character that no name may hold, so ${a-b} ends up
            // here as well: it finds '-' where the brace should be.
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
        // A variable that was never set is an error, while one set to an empty value expands to
        // nothing. $result is therefore unknown until a command has returned a value.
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
        // A comment is recognized only where a word would begin. In a#b the bare-word loop takes
        // the '#' as an ordinary character.
        if (c == '#') break;
        Token t;
        // Quotes group only when they start a word. A closing quote ends the word at once, so "a"b
        // gives the two words a and b, and a quote inside a bare word is kept as text.
        if (c == '"') {
            // Marks the word as literal text, so that Call::str passes "null" in quotes as four
            // letters instead of a null pointer.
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
            if (!closed) {
                *error = "a quoted word without its closing quote";
                return false;
            }
        } else {
            while (i < n && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '\n') {
                if (line[i] == '$') {
                    // The value goes into the current word and is not split again, so a path with
                    // blanks remains one argument.
                    if (!expand(&t.text)) return false;
                    t.quoted = true; // a value from a variable is text, even when it reads "null"
                } else {
                    t.text += line[i++];
                }
            }
        }
        // Pushed even when the text is empty: "" or a variable with an empty value still counts as
        // an argument and keeps those after it in place.
        tokens->push_back(std::move(t));
    }
    return true;
}

// ------------------------------------------------------------------------------------------------------
// Results and calls
// ------------------------------------------------------------------------------------------------------

namespace {

Result numbered(Result::Kind kind, int64_t v) {
    Result r;
    r.kind = kind;
    r.number = v;
    return r;
}

} // namespace

Result none() { return {}; }
Result code(int32_t v) { return numbered(Result::Kind::Code, v); }
Result integer(int64_t v) { return numbered(Result::Kind::Int, v); }
Result outcome(int32_t v) { return numbered(Result::Kind::Outcome, v); }
Result id(int32_t v) { return numbered(Result::Kind::Id, v); }
Result handle(uint32_t v) { return numbered(Result::Kind::Handle, v); }
// A null pointer and an empty string stay distinct through isNull. The characters are copied, so
// the result does not depend on the library's buffer afterwards.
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

// The converters fetch their word through here, so an index past the end becomes a message that
// names the parameter instead of a read outside the vector.
const Token &Call::at(size_t i) const {
    if (i >= args.size()) throw CommandError{"missing argument " + paramName(i)};
    return args[i];
}

// Counts from 1 for the reader: index 0 of a parameter called file gives "1 (file)". Further words
// taken by a "..." parameter have no name of their own and show just the number.
std::string Call::paramName(size_t i) const {
    return format("%zu", i + 1) + (i < names.size() ? " (" + names[i] + ")" : std::string());
}

// Takes decimal or 0x numbers with an optional minus and accepts the word only if it is used up to
// its end. The bounds are inclusive.
int64_t Call::number(size_t i, int64_t lowest, int64_t highest) const {
    const std::string &s = at(i).text;
    const char *begin = s.data();
    const char *end = s.data() + s.size();
    // The sign is taken off by hand because the digits are parsed as unsigned, which lets it stand
    // before a hex prefix too: -0x10 becomes -16. A second minus is then refused by from_chars.
    bool negative = begin != end && *begin == '-';
    if (negative) ++begin;
    int base = 10;
    // Needs at least one character after the prefix. A bare 0x is read as decimal, stops at the x
    // and fails the test for leftover characters.
    if (end - begin > 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
        base = 16;
        begin += 2;
    }
    uint64_t magnitude = 0;
    auto [p, ec] = std::from_chars(begin, end, magnitude, base);
    if (s.empty() || begin == end || ec != std::errc() || p != end)
        throw CommandError{"argument " + paramName(i) + " must be a number, not " + quoted(s.c_str())};
    // Limits the magnitude before the cast, so that neither the conversion to int64_t nor the
    // negation can overflow. The range check below works on the limited value.
    if (magnitude > uint64_t(INT64_MAX)) magnitude = uint64_t(INT64_MAX);
    int64_t v = negative ? -int64_t(magnitude) : int64_t(magnitude);
    if (v < lowest || v > highest)
        throw CommandError{format("argument %s must lie between %lld and %lld, not %s", paramName(i).c_str(),
                                  static_cast<long long>(lowest), static_cast<long long>(highest),
                                  s.c_str())};
    return v;
}

// Only a bare null gives a null pointer; "null" in quotes or from a variable is passed as text.
// The pointer refers to the token's own string and is good as long as the Call's arguments are
// left alone.
const char *Call::str(size_t i) const {
    const Token &t = at(i);
    return !t.quoted && t.text == "null" ? nullptr : t.text.c_str();
}

bool Call::proc(size_t i) const {
    const Token &t = at(i);
    if (t.text == "host") return true;
    if (t.text == "null") return false;
    throw CommandError{"argument " + paramName(i) + " must be host (the host's procedure) or null, not " +
                       quoted(t.text.c_str())};
}

// Accepts the hex form that shownResult prints with %p, with or without a leading 0x.
TQListCursor *Call::cursor(size_t i) const {
    const Token &t = at(i);
    // The quoted mark is not looked at here, unlike in str. A null cursor is kept in $result as
    // "null", and passing $result back must give a null pointer again.
    if (t.text == "null") return nullptr;
    char *end = nullptr;
    unsigned long long v = std::strtoull(t.text.c_str(), &end, 16);
    void *p = reinterpret_cast<void *>(uintptr_t(v));
    // The lookup in shell.cursors has to come before the pointer is used: it limits the cast to
    // addresses that printResult recorded. 0 is refused as well, since null cursors are not
    // recorded there.
    if (t.text.empty() || *end || !shell.cursors.count(p))
        throw CommandError{"argument " + paramName(i) + " must be a cursor that the library handed out (" +
                           quoted(t.text.c_str()) + " is none); an iterator call leaves it in $result"};
    return static_cast<TQListCursor *>(p);
}

// Provides a zero-filled buffer for the library to write to and registers it under the name that
// printResult prints and sets.
char *Call::out(const std::string &name, int64_t size, const char *initial) {
    // A size below kPathBuffer, zero or negative included, still gets kPathBuffer characters. The
    // comparison is done in int64_t, so a negative size is never turned into a huge size_t.
    size_t n = size > int64_t(kPathBuffer) ? size_t(size) : kPathBuffer;
    // The initial text must fit with its terminator, or the memcpy below would run into the guard:
    // a text of 10 characters needs 11.
    if (initial && std::strlen(initial) + 1 > n) n = std::strlen(initial) + 1;
    if (n > kLargestBuffer)
        throw CommandError{format("a buffer of %lld characters is more than the host gives (%zu)",
                                  static_cast<long long>(size), kLargestBuffer)};
    Out o{name, std::vector<char>(n + kGuard, 0), n};
    std::memset(o.bytes.data() + n, kGuardByte, kGuard);
    if (initial) std::memcpy(o.bytes.data(), initial, std::strlen(initial) + 1);
    // Moving the Out moves ownership of the vector's storage and not its bytes, so the address
    // returned here is that of the buffer printResult reads later.
    outs.push_back(std::move(o));
    return outs.back().bytes.data();
}

// The caller gets a pointer into the container's own element, so adding another output must not
// relocate the earlier ones before the call is done.
int32_t *Call::intOut(const std::string &name) {
    intOuts.push_back({name, 0});
    return &intOuts.back().second;
}

// ------------------------------------------------------------------------------------------------------
// The commands
// ------------------------------------------------------------------------------------------------------

Shell::Shell(Host &host, const Workspace &workspace) : host(host), workspace(workspace) {
    // Ordinary variables: an output of the same name in printResult replaces the value for the
    // lines that follow.
    variables["work"] = workspace.folder;
    variables["app"] = workspace.app;
    variables["documents"] = workspace.documents;
    variables["movie"] = (fs::path(workspace.media) / "sample.mov").string();
    variables["picture"] = (fs::path(workspace.media) / "sample.jpg").string();
    variables["sep"] = std::string(1, char(fs::path::preferred_separator));
    for (size_t k = 0; k < kHostCommandCount; ++k)
        commands_.push_back(&kHostCommands[k]);
    for (size_t k = 0; k < kExportCommandCount; ++k)
        commands_.push_back(&kExportCommands[k]);
    // Runs after both tables are in. If a name occurred twice, the later entry would win, so an
    // export would take precedence over a host command.
    for (const Command *c : commands_)
        byName_[c->name] = c;
}

const Command *Shell::find(const std::string &name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
}

std::vector<std::string> Shell::commandNames() const {
    std::vector<std::string> out;
    for (const Command *c : commands_)
        out.push_back(c->name);
    return out;
}

// ------------------------------------------------------------------------------------------------------
// Running a line
// ------------------------------------------------------------------------------------------------------

void printHelp(const Shell &shell, const std::string &name) {
    if (!name.empty()) {
        const Command *c = shell.find(name);
        if (!c) {
            say("  no command " + quoted(name.c_str()));
            return;
        }
        const std::string params = c->params;
        say("  " + std::string(c->name) + (params.empty() ? "" : " " + params));
        say("    " + std::string(c->summary));
        // Words starting with '>' describe buffers that the call creates itself. They are not
        // typed, which is why the list below leaves them out and takeParams does not count them.
        if (isExport(c) && params.find('>') != std::string::npos)
            say("    words with > are buffers the host provides; their contents become $name after the call");
        return;
    }
    say("  Host commands:");
    for (const Command *c : shell.commands())
        if (!isExport(c))
            say("    " + std::string(c->name) + (*c->params ? " " + std::string(c->params) : "") + "  - " +
                c->summary);
    say("  Exports (call them by name; null passes a null pointer, host the host's procedure):");
    for (const Command *c : shell.commands()) {
        if (!isExport(c)) continue;
        std::string params;
        for (const std::string &w : words(c->params))
            if (w[0] != '>') params += " " + w;
        say("    " + std::string(c->name) + params);
    }
    say("  Variables: $work $app $documents $movie $picture $sep, $result after each call, and each output "
        "by its "
        "name; ${#name} is a length");
}

namespace {

// A result as $result holds it.
std::string shownResult(const Result &r) {
    switch (r.kind) {
    case Result::Kind::None:
        return std::string();
    case Result::Kind::Code:
        return codeText(int32_t(r.number));
    case Result::Kind::Outcome:
    case Result::Kind::Int:
    case Result::Kind::Id:
    case Result::Kind::Handle:
        return std::to_string(r.number);
    case Result::Kind::Text:
        return r.isNull ? "null" : r.text;
    case Result::Kind::Cursor:
        return r.isNull ? "null" : format("%p", r.pointer);
    case Result::Kind::Real:
        return format("%.17g", r.real);
    }
    return std::string();
}

// What a result means, after it: a code's text, a handle's control, "none" for an id of -1.
std::string resultNote(const Shell &shell, const Result &r) {
    if (r.kind == Result::Kind::Id && r.number < 0) return " (none)";
    const Library &tq = shell.host.tq;
    if (r.kind == Result::Kind::Code && r.number != 0)
        return std::string(" (") + tq.TQHostErrorText(int32_t(r.number)) + ")";
    // A call that failed says why through the last error.
    if (r.kind == Result::Kind::Outcome && r.number == 0) {
        int32_t last = tq.TQHostGetLastError();
        return " (failed: last error " + std::to_string(last) + " " + tq.TQHostErrorName(last) + ", " +
               tq.TQHostErrorText(last) + ")";
    }
    if (r.kind == Result::Kind::Handle) {
        const Host::Control *control = shell.host.findControl(uint32_t(r.number));
        return !r.number ? " (no control)"
               : control ? " (" + control->name + ")"
                         : " (not a control of this host)";
    }
    return std::string();
}

// Prints the result and every output of the call and keeps them in variables; a buffer that the library
// wrote beyond fails the command.
void printResult(Shell &shell, const Command &command, const Result &r, Call &call) {
    if (r.kind != Result::Kind::None) {
        const std::string shown = shownResult(r);
        // Recording the cursor is what lets a later line pass it to Call::cursor.
        if (r.kind == Result::Kind::Cursor && !r.isNull) shell.cursors.insert(r.pointer);
        say("  = " + (r.kind == Result::Kind::Text && !r.isNull ? quoted(r.text.c_str()) : shown) +
            resultNote(shell, r));
        shell.lastResult = shown;
        shell.haveResult = true;
        shell.variables["result"] = shown;
    } else if (isExport(&command)) {
        say("  (no result)");
    }
    for (auto &o : call.outs) {
        // Stops at the terminator or at the buffer's size, whichever comes first, so a buffer
        // filled without a terminator is not read into the guard.
        std::string value(o.bytes.data(), strnlen(o.bytes.data(), o.size));
        say("  " + o.name + " = " + quoted(value.c_str()));
        shell.variables[o.name] = value;
        // Checked after the value is printed and stored, so the output is visible even when the
        // command fails. The throw is caught in execute, and the outputs that follow are then not
        // shown.
        for (size_t k = 0; k < kGuard; ++k)
            if (static_cast<unsigned char>(o.bytes[o.size + k]) != kGuardByte)
                throw CommandError{
                    format("the library wrote beyond the %zu characters of %s", o.size, o.name.c_str())};
    }
    for (auto &[name, value] : call.intOuts) {
        say(format("  %s = %d", name.c_str(), value));
        shell.variables[name] = std::to_string(value);
    }
}

// The hint after an unknown command: the command that differs only in case, else the few whose names
// hold the word.
std::string unknownCommandHint(const Shell &shell, const std::string &name) {
    std::string hint;
    for (const Command *c : shell.commands())
        if (lower(c->name) == lower(name)) hint = "; did you mean " + std::string(c->name) + "?";
    if (!hint.empty()) return hint;
    std::vector<std::string> like;
    for (const Command *c : shell.commands())
        if (name.size() >= 3 && lower(c->name).find(lower(name)) != std::string::npos)
            like.push_back(c->name);
    // More than six matches are dropped altogether instead of cut short.
    if (like.empty() || like.size() > 6) return hint;
    hint = "; commands like it:";
    for (const std::string &l : like)
        hint += " " + l;
    return hint;
}

// Reads a command's words into the names of its parameters; false, after the message, when the line
// gives too few or too many.
bool takeParams(const Command &command, Call *call) {
    size_t required = 0;
    size_t optional = 0;
    bool more = false;
    bool inGroup = false; // an optional group, "[answer N]", may hold several words
    for (std::string w : words(command.params)) {
        if (w[0] == '>') continue;
        // A "..." parameter adds nothing to the required count, so it may be left out, and it
        // removes the upper limit.
        if (w.size() > 3 && w.compare(w.size() - 3, 3, "...") == 0) {
            more = true;
            call->names.push_back(w.substr(0, w.size() - 3));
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
        // Updated after the word is counted, so the word with the closing bracket still belongs to
        // the group. For [x] the group opens and closes at once.
        inGroup = (opens || inGroup) && !closes;
        call->names.push_back(w);
    }
    size_t given = call->args.size();
    if (given >= required && (more || given <= required + optional)) return true;
    size_t takes = more ? required : required + optional;
    say(format("  error: %s takes %s%zu word%s, and %zu %s given: %s %s", command.name,
               more       ? "at least "
               : optional ? "up to "
                          : "",
               takes, takes == 1 ? "" : "s", given, given == 1 ? "is" : "are", command.name, command.params));
    return false;
}

} // namespace

bool Shell::execute(const std::string &line) {
    std::vector<Token> tokens;
    std::string error;
    if (!tokenize(line, variables, &tokens, &error)) {
        say("  error: " + error);
        return false;
    }
    // Blank lines and lines with just a comment leave no words and count as success.
    if (tokens.empty()) return true;
    const std::string name = tokens[0].text;
    const Command *command = find(name);
    if (!command) {
        say("  error: unknown command " + quoted(name.c_str()) + unknownCommandHint(*this, name) +
            " (help lists them)");
        return false;
    }
    Call call{*this, std::vector<Token>(tokens.begin() + 1, tokens.end()), {}, {}, {}};
    if (!takeParams(*command, &call)) return false;
    // Covers printResult too, since it reports an overwritten guard with the same exception.
    try {
        Result r = command->run(call);
        printResult(*this, *command, r, call);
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
    host.askAtTerminal = true;
    os::setCompletionWords(shell.commandNames());
    say("tqhost: type help for the commands, quit to leave; dialogs and boxes are answered here");
    int failures = 0;
    std::string line;
    while (!shell.quitRequested()) {
        terminal().beforeInput();
        // False ends the session like quit. The empty line moves the terminal off the prompt.
        if (!os::readLine("tqhost> ", &line)) {
            say("");
            break;
        }
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        os::addHistory(line);
        if (!shell.execute(line)) ++failures;
    }
    host.askAtTerminal = false;
    return failures ? 1 : 0;
}

// Goes on after a failed command and repeats the failures at the end, where they are not lost
// among the output.
int runScript(Shell &shell, const std::string &name, std::istream &in) {
    int failures = 0;
    int commands = 0;
    std::vector<std::string> messages;
    std::string line;
    // The number counts blank and comment lines as well, so that messages give the line's place in
    // the file. Quit is tested before the read, so nothing after it is consumed.
    for (int number = 1; !shell.quitRequested() && std::getline(in, line); ++number) {
        // getline leaves the carriage return of a CRLF file on the line; without this, an empty
        // line of such a file would not be seen as blank.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        ++commands;
        say("> " + line.substr(start));
        if (!shell.execute(line)) {
            ++failures;
            messages.push_back(
                format("%s:%d: the command failed: %s", name.c_str(), number, line.substr(start).c_str()));
        }
    }
    for (const std::string &m : messages)
        say("tqhost: " + m);
    say(format("tqhost: %d command%s run, %d failed", commands, commands == 1 ? "" : "s", failures));
    return failures ? 1 : 0;
}

int runShellMode(Host &host, const Workspace &workspace, const ShellInput &input) {
    // Relative paths in commands then name places inside the work folder.
    std::error_code ec;
    fs::current_path(fs::path(workspace.folder), ec);
    host.installAll();
    const char *mode = input.path.empty() ? "shell" : "run";
    say("tqhost: " + std::string(mode) + " with " + workspace.library);
    say(format("  all %zu exports defined", host.tq.exportCount()));
    say("  work folder " + workspace.folder +
        (workspace.documents.empty() ? "" : ", documents " + workspace.documents));
    say("  the host's event procedure, dialog and box procedures and debug output are installed");
    Shell shell(host, workspace);
    // Input from a pipe or file is run as a script even without a path, so it gets echoed commands
    // and a summary instead of prompts.
    if (input.path == "-" || (input.path.empty() && !os::stdinIsTerminal()))
        return runScript(shell, "standard input", std::cin);
    if (input.path.empty()) return runInteractive(shell, host);
    // The current folder has already changed to the work folder, so a relative path would be
    // looked up there; input.path has to be absolute.
    std::ifstream in{fs::path(input.path)};
    if (!in) {
        terminal().endBar();
        std::fprintf(stderr, "tqhost: cannot read the script %s\n", input.path.c_str());
        return 2;
    }
    return runScript(shell, input.name, in);
}

} // namespace tqhost
