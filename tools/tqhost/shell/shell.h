/* SPDX-License-Identifier: MIT */
// The command language of `tqhost shell` and `tqhost run`: every export by its name with its arguments,
// and a few commands of the host's own (variables, scripted answers, controls, files, checks).
#pragma once

#include "common/host.h"
#include "common/workspace.h"

#include <istream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tqhost {

struct Token {
    std::string text;
    bool quoted = false;
};

// Splits a line into words: blanks separate them, double quotes group them (\" and \\ inside quotes),
// # starts a comment, $name, ${name} and ${#name} (the length) take variables, $$ is a dollar sign.
// False with a message for an unclosed quote or an unknown variable.
bool tokenize(const std::string &line, const std::map<std::string, std::string> &variables,
              std::vector<Token> *tokens, std::string *error);

struct Command;

// What a line of the shell works on: the host, the work folder, the variables, and what the commands
// before it left (the last result, the cursors the library handed out).
class Shell {
  public:
    Shell(Host &host, const Workspace &workspace);

    // Runs one line; false when the command failed, after its message was printed.
    bool execute(const std::string &line);
    bool quitRequested() const { return quit; }
    std::vector<std::string> commandNames() const;
    // The command of that name, or null.
    const Command *find(const std::string &name) const;
    // Every command: the host's own first, then the exports, in the order `help` lists them.
    const std::vector<const Command *> &commands() const { return commands_; }

    Host &host;
    const Workspace &workspace;
    std::map<std::string, std::string> variables;
    std::set<const void *> cursors; // cursors the library handed out; only these may be passed back
    std::string lastResult;
    bool haveResult = false;
    bool quit = false;

  private:
    std::vector<const Command *> commands_;
    std::map<std::string, const Command *> byName_;
};

// Where the commands come from: a script file (`tqhost run FILE`, - for standard input), else the
// terminal, or standard input when that is no terminal (`tqhost shell`).
struct ShellInput {
    std::string path; // absolute, or -
    std::string name; // as the user named it, for messages
};

// `tqhost shell` and `tqhost run`: works in the work folder with every procedure of the host installed.
// The exit status: 0 when every command succeeded, 1 when one failed, 2 when the script cannot be read.
int runShellMode(Host &host, const Workspace &workspace, const ShellInput &input);

// The interactive shell (prompts, line editing, answers at the terminal) and the script runner. Both
// return the process's exit status: 0 when every command succeeded.
int runInteractive(Shell &shell, Host &host);
int runScript(Shell &shell, const std::string &name, std::istream &in);

} // namespace tqhost
