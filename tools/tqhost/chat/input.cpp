// SPDX-License-Identifier: MIT
#include "chat/input.h"

#include "chat/names.h"

#include "common/text.h"

#include <editline/readline.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tqhost::chat {

namespace {

// libedit's callback gives a line to a plain function: the one input of the process.
Input *theInput = nullptr;

bool readableNow(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP)) != 0;
}

std::string trimmedBar(const std::string &bar) {
    size_t a = bar.find_first_not_of(' ');
    std::string s = a == std::string::npos ? "" : bar.substr(a);
    return s.size() > 100 ? cutUtf8(s, 97) + "..." : s;
}

} // namespace

Input::~Input() { stop(); }

int Input::fd() const { return started_ && !ended_ ? 0 : -1; }

void Input::start(Kind kind, const std::string &prompt) {
    kind_ = kind;
    started_ = true;
    if (kind != Kind::Terminal) return;
    theInput = this;
    prompt_ = shownPrompt_ = prompt;
    rl_readline_name = const_cast<char *>("tqhost");
    // Ctrl-C and the end signals are the client's own: it ends cleanly on them.
    rl_catch_signals = 0;
    using_history();
    rl_callback_handler_install(prompt_.c_str(), &Input::onLine);
    // A line printed while the prompt shows goes above it, and the line being typed is drawn again.
    terminal().setAround(
        [] {
            std::fputs("\r\033[K", stdout);
            std::fflush(stdout);
        },
        [] { rl_forced_update_display(); },
        // The bar of the transfers under way shows before the prompt, in place.
        [this](const std::string &bar) {
            shownPrompt_ = bar.empty() ? prompt_ : "[" + trimmedBar(bar) + "] " + prompt_;
            rl_set_prompt(shownPrompt_.c_str());
            // libedit draws the line again where the cursor stands: from the start of an empty line.
            std::fputs("\r\033[K", stdout);
            std::fflush(stdout);
            rl_forced_update_display();
        });
}

void Input::onLine(char *line) {
    Input *self = theInput;
    if (!self) return;
    if (!line) {
        self->ended_ = true;
        std::fputc('\n', stdout);
        return;
    }
    // The line that was typed stays on the screen above the prompt, as the client's lines do.
    if (*line) add_history(line);
    self->lines_.emplace_back(line);
    std::free(line);
    self->lineDone_ = true;
}

void Input::readable() {
    if (ended_) return;
    if (kind_ != Kind::Terminal) return readStream();
    // libedit reads one character a call; what was typed or pasted is read to its end.
    for (int k = 0; k < 4096 && !ended_ && readableNow(STDIN_FILENO); ++k) {
        rl_callback_read_char();
        // libedit keeps a finished line in its buffer until it reads again, and a line printed meanwhile
        // would draw it once more: a fresh handler starts the next line empty.
        if (lineDone_ && !ended_) {
            lineDone_ = false;
            rl_callback_handler_remove();
            rl_callback_handler_install(shownPrompt_.c_str(), &Input::onLine);
        }
    }
}

void Input::readStream() {
    char buffer[65536];
    ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
        ended_ = true;
        if (!partial_.empty()) lines_.push_back(std::move(partial_));
        partial_.clear();
        return;
    }
    partial_.append(buffer, size_t(n));
    for (size_t at; (at = partial_.find('\n')) != std::string::npos;) {
        lines_.push_back(partial_.substr(0, at));
        partial_.erase(0, at + 1);
    }
}

void Input::stop() {
    if (kind_ == Kind::Terminal && started_) {
        terminal().setAround(nullptr, nullptr);
        rl_callback_handler_remove();
        theInput = nullptr;
    }
    started_ = false;
}

} // namespace tqhost::chat
