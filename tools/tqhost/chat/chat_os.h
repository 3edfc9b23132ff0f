/* SPDX-License-Identifier: MIT */
// What the chat client needs of the file system beyond standard C++, one file per system
// (chat_os_posix.cpp, chat_os_win32.cpp): a download made under a fresh name, put under its final name
// so that a power cut leaves all of it or nothing, and the check that the password file is its user's
// alone.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace tqhost::chat::os {

// Opens `file` for writing, refusing a name that exists. Null on failure, with errno set.
std::FILE *createNewFile(const std::string &file);

// Puts a whole download under its final name, never replacing, so that a power cut leaves the whole clip
// under that name or none: the bytes reach the disk before the name appears, a name that appeared
// meanwhile is refused (the file there is kept), and the name is on the disk before this returns, so
// that the name which the client then reports as arrived is there after a power cut too. The temporary
// goes. 0 when all of it holds; else an errno value for the step that failed, which `step` names (EEXIST
// when the name appeared meanwhile), and nothing stands under the final name.
int publishDurably(const std::string &temp, const std::string &path, const char **step);

// True when `path` is a plain file that no one but its user (and the system itself) may read; else
// false with the reason in `error`.
bool passwordFileIsPrivate(const std::string &path, std::string *error);

// A socket for libcurl that no child process inherits: the socket, or -1 (INVALID_SOCKET on Windows)
// when it cannot be made.
intptr_t openSocket(int family, int type, int protocol);

} // namespace tqhost::chat::os
