/* SPDX-License-Identifier: MIT */
// The little that tqhost needs from the operating system beyond standard C++ and the shared loader: the
// documents folder the library will see, real control windows where there are windows, the terminal and
// line editing. One file per system implements it (os_posix.cpp, os_win32.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tqhost::os {

// Function `number` of the text library that the library loads beside itself (quenda), or null: by
// its numbered name where names are all there is, by ordinal where the system has ordinals.
void *findQuendaFunction(void *libraryHandle, int number);

// The folder that holds the running program.
std::string executableFolder();

// Points the library at `folder` as the user's documents folder, before it is loaded. False where the
// system gives no way to do that for one process (the library then uses the user's own folder).
bool redirectDocuments(const std::string &folder);

// A real window for a video control, whose messages go to deliverControlMessage (host.h). False where
// the system has no windows; the host then attaches a procedure to a handle of its own choosing.
bool createControlWindow(uint32_t *handle);
void destroyControlWindow(uint32_t handle);

// Removes `folder` when this process ends in any way that skips its own clean-up (a signal such as
// SIGINT, SIGTERM or SIGPIPE, or a kill): a watcher that outlives the process does it. Nothing where the
// system gives no such watcher (the console's own handling then ends the program).
void removeWhenGone(const std::string &folder);

bool stdinIsTerminal();
bool stdoutIsTerminal();

// Reads one line from the terminal with line editing and history where the system has them. False at
// the end of input.
bool readLine(const std::string &prompt, std::string *line);
void addHistory(const std::string &line);
// Words offered when the user presses Tab at the start of a line.
void setCompletionWords(std::vector<std::string> words);

} // namespace tqhost::os
