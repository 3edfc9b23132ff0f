/* SPDX-License-Identifier: MIT */
// Where the chat client's commands come from, read without ever waiting: a script file (read whole at the
// start), standard input that is no terminal (its lines as they arrive), or a person at a terminal
// (libedit's callback interface, one character at a time, with line editing and history). On Windows,
// which has no libedit and whose console is no socket for the loop's wait, standard input is read whole
// at the start (input_win32.cpp); a script file is the way to drive the client there. The loop
// watches `fd` and calls `readable` when it has something; the lines wait in `lines`.
#pragma once

#include <deque>
#include <string>

namespace tqhost::chat {

class Input {
  public:
    enum class Kind { Stream, Terminal };
    ~Input();
    // Starts reading standard input as the kind says. A terminal's prompt shows at once.
    void start(Kind kind, const std::string &prompt);
    // The descriptor to watch, or -1 before the start and once the input has ended (always on Windows,
    // whose standard input is read whole at the start).
    int fd() const;
    // Reads what standard input holds now, without waiting.
    void readable();
    bool ended() const { return ended_; }
    bool live() const { return kind_ == Kind::Terminal && started_; }
    std::deque<std::string> &lines() { return lines_; }
    // Gives the terminal back as it was (the prompt goes).
    void stop();

  private:
    static void onLine(char *line);
    void readStream();

    Kind kind_ = Kind::Stream;
    bool started_ = false;
    bool ended_ = false;
    bool lineDone_ = false;
    std::string prompt_, shownPrompt_;
    std::string partial_;
    std::deque<std::string> lines_;
};

} // namespace tqhost::chat
