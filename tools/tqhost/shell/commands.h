/* SPDX-License-Identifier: MIT */
// What a shell command is made of: its words, converted one by one as the command asks for them, and its
// result. Every command is a plain function of a few lines, listed in one of two tables: the exports
// (export_commands.cpp) and the host's own commands (host_commands.cpp).
#pragma once

#include "shell.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace tqhost {

// A command that cannot go on: the shell prints the message under the command's name.
struct CommandError {
    std::string message;
};

// What a call gave back, shown by its kind after the call (a code with its name, a handle with the
// control it is, a text quoted).
struct Result {
    enum class Kind { None, Code, Outcome, Int, Id, Handle, Text, Cursor, Real } kind = Kind::None;
    int64_t number = 0;
    std::string text;
    bool isNull = false;
    const void *pointer = nullptr;
    double real = 0;
};

Result none();
Result code(int32_t v);    // an error code
Result integer(int64_t v); // a plain number
Result outcome(int32_t v); // 1 success, 0 failure with a last error
Result id(int32_t v);      // a session id; -1 is none
Result handle(uint32_t v); // a video control
Result textOf(const char *p);
Result cursorOf(const void *p);
Result real(double v);

constexpr size_t kPathBuffer = TQ_MAX_PATH;

// One command line being run: its words, and the buffers the host lends the library for it.
struct Call {
    Shell &shell;
    std::vector<Token> args;
    std::vector<std::string> names; // the parameters that take words, in order

    struct Out {
        std::string name;
        std::vector<char> bytes; // size + guard
        size_t size;
    };
    std::deque<Out> outs;
    std::deque<std::pair<std::string, int32_t>> intOuts;

    const Token &at(size_t i) const;
    std::string paramName(size_t i) const;
    int64_t number(size_t i, int64_t lowest, int64_t highest) const;
    int32_t i32(size_t i) const { return int32_t(number(i, INT32_MIN, INT32_MAX)); }
    uint32_t u32(size_t i) const { return uint32_t(number(i, 0, UINT32_MAX)); }
    // A text argument; the bare word null passes a null pointer.
    const char *str(size_t i) const;
    // The host's own procedure (host), or none (null).
    bool proc(size_t i) const;
    // A cursor that the library handed out, or null.
    TQListCursor *cursor(size_t i) const;
    // An output buffer of `size` characters (at least a path's), watched for writes beyond its end;
    // after the call its contents become $name.
    char *out(const std::string &name, int64_t size = int64_t(kPathBuffer), const char *initial = nullptr);
    // A number the library writes; after the call it becomes $name.
    int32_t *intOut(const std::string &name);

    Library &tq() const { return shell.host.tq; }
    Host &host() const { return shell.host; }
};

// A command: its words (">name" is a buffer or a number that the host provides, "[name]" an optional
// word, "name..." any number of words), a line of help, and its function.
struct Command {
    const char *name;
    const char *params;
    const char *summary;
    Result (*run)(Call &);
};

// The two tables, each in the order `help` lists it.
extern const Command kHostCommands[];
extern const size_t kHostCommandCount;
extern const Command kExportCommands[];
extern const size_t kExportCommandCount;
bool isExport(const Command *command);

bool isNameChar(char c);
// The command list of `help`, or the help of one command.
void printHelp(const Shell &shell, const std::string &name);

} // namespace tqhost
