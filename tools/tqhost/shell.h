// The command language of `tqhost shell` and `tqhost run`: every export by its name with its arguments,
// and a few commands of the host's own (variables, scripted answers, controls, files, checks).
#pragma once

#include "host.h"
#include "workspace.h"

#include <functional>
#include <map>
#include <memory>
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

class Shell {
  public:
    Shell(Host &host, const Workspace &workspace);

    // Runs one line; false when the command failed, after its message was printed.
    bool execute(const std::string &line);
    bool quitRequested() const { return quit_; }
    std::vector<std::string> commandNames() const;

    std::map<std::string, std::string> variables;

    struct Result;
    struct Call;
    struct Command {
        std::string name;
        std::string
            params; // words; ">name" is an output the host provides, "[name]" optional, "name..." more
        std::string summary;
        bool isExport;
        std::function<Result(Call &)> run;
    };

  private:
    void addExports();
    void addHostCommands();
    void add(bool isExport, const char *name, const char *params, const char *summary,
             std::function<Result(Call &)> run);
    const Command *find(const std::string &name) const;
    void printResult(const Command &command, const Result &result, Call &call);
    void help(const std::string &name);

    Host &host_;
    const Workspace &workspace_;
    std::vector<Command> commands_;
    std::map<std::string, size_t> byName_;
    std::set<const void *> cursors_; // cursors the library handed out; only these may be passed back
    std::string lastResult_;
    bool haveResult_ = false;
    bool quit_ = false;
};

// The interactive shell (prompts, line editing, answers at the terminal) and the script runner. Both
// return the process's exit status: 0 when every command succeeded.
int runInteractive(Shell &shell, Host &host);
int runScript(Shell &shell, const std::string &name, std::istream &in);

} // namespace tqhost
