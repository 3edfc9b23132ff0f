// POSIX: dlopen, the XDG documents folder, no windows (controls are attached procedures), libedit.
#include "os.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <editline/readline.h>
#include <limits.h>
#include <string>
#include <unistd.h>

namespace tqhost::os {

void *findQuendaFunction(void *libraryHandle, int number) {
    // A handle from dlopen finds the symbols of the libraries it brought in as well.
    return dlsym(libraryHandle, ("quenda_" + std::to_string(number)).c_str());
}

std::string executableFolder() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return ".";
    path[n] = 0;
    std::string s(path);
    size_t cut = s.find_last_of('/');
    return cut == std::string::npos ? std::string(".") : s.substr(0, cut);
}

bool redirectDocuments(const std::string &folder) {
    // The library takes $XDG_DOCUMENTS_DIR before the user-dirs file and $HOME/Documents.
    return setenv("XDG_DOCUMENTS_DIR", folder.c_str(), 1) == 0;
}

bool createControlWindow(uint32_t *) { return false; }
void destroyControlWindow(uint32_t) {}

bool stdinIsTerminal() { return isatty(STDIN_FILENO) == 1; }
bool stdoutIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

namespace {

std::vector<std::string> completionWords;

char *nextCompletion(const char *text, int state) {
    static size_t index;
    static size_t length;
    if (state == 0) {
        index = 0;
        length = std::strlen(text);
    }
    while (index < completionWords.size()) {
        const std::string &word = completionWords[index++];
        if (word.compare(0, length, text) == 0) return strdup(word.c_str());
    }
    return nullptr;
}

char **complete(const char *text, int start, int) {
    // Only the command word is completed; arguments are the user's own (paths, names, numbers).
    if (start != 0) return nullptr;
    return rl_completion_matches(text, nextCompletion);
}

bool editorReady = false;

void setUpEditor() {
    if (editorReady) return;
    editorReady = true;
    rl_readline_name = const_cast<char *>("tqhost");
    rl_attempted_completion_function = complete;
    // The history lasts as long as the shell: a run leaves nothing outside its work folder.
    using_history();
}

} // namespace

bool readLine(const std::string &prompt, std::string *line) {
    setUpEditor();
    char *text = readline(prompt.c_str());
    if (!text) return false;
    *line = text;
    std::free(text);
    return true;
}

void addHistory(const std::string &line) {
    setUpEditor();
    add_history(line.c_str());
}

void setCompletionWords(std::vector<std::string> words) { completionWords = std::move(words); }

} // namespace tqhost::os
