// SPDX-License-Identifier: MIT
// POSIX: dlopen, the XDG documents folder, no windows (controls are attached procedures), libedit.
#include "os.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <editline/readline.h>
#include <fcntl.h>
#include <filesystem>
#include <limits.h>
#include <signal.h>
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

// A child that waits on a pipe whose only writer is this process: the pipe reads its end when the process
// is gone, however it went, and the child then removes the folder. It keeps no terminal, output or folder
// of the process, so a reader of the process's output sees its end when the process ends.
void removeWhenGone(const std::string &folder) {
    int ends[2];
    if (pipe(ends) != 0) return;
    pid_t child = fork();
    if (child < 0) {
        close(ends[0]);
        close(ends[1]);
        return;
    }
    if (child > 0) {
        close(ends[0]);
        fcntl(ends[1], F_SETFD, FD_CLOEXEC);
        return;
    }
    close(ends[1]);
    setsid(); // an interrupt from the terminal is the process's, not the watcher's
    signal(SIGINT, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    int null = open("/dev/null", O_RDWR);
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
        dup2(null, fd);
    if (chdir("/") != 0) _exit(0);
    char byte;
    for (;;) {
        ssize_t n = read(ends[0], &byte, 1);
        if (n == 0 || (n < 0 && errno != EINTR)) break;
    }
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(folder), ec);
    _exit(0);
}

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
