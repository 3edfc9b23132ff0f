// SPDX-License-Identifier: MIT
// Commands from standard input on Windows: read whole at the start, line by line, as a script is. The
// loop watches no descriptor for them (a console is no socket for its wait), and there is no line editing.
#include "chat/input.h"

#include <iostream>

namespace tqhost::chat {

Input::~Input() { stop(); }

int Input::fd() const { return -1; }

void Input::start(Kind kind, const std::string &prompt) {
    kind_ = Kind::Stream;
    prompt_ = prompt;
    (void)kind;
    started_ = true;
    for (std::string line; std::getline(std::cin, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines_.push_back(line);
    }
    ended_ = true;
}

void Input::readable() {}

void Input::onLine(char *) {}

void Input::readStream() {}

void Input::stop() { started_ = false; }

} // namespace tqhost::chat
