/* SPDX-License-Identifier: MIT */
// What the chat client needs of the file system beyond standard C++, one file per system
// (chat_os_posix.cpp, chat_os_win32.cpp): a download made under a fresh name, put under its final name
// so that a power cut leaves all of it or nothing, the check that the password file is its user's
// alone, and the look-up of a domain's service records.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace tqhost::chat::os {

// Opens `file` for writing, refusing a name that exists. Null on failure, with errno set.
std::FILE *createNewFile(const std::string &file);

// Opens the part of a download that a cut connection left, to go on writing at its end: `file` must be a
// plain file of exactly `size` bytes. Null on failure, with errno set (ESPIPE for another size).
std::FILE *openToContinue(const std::string &file, int64_t size);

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

// Starts the write-back of `length` bytes of `file` from `offset`, without waiting, so that the flush of
// publishDurably finds little left to write; nothing where the system has no such call.
void startWriteBack(std::FILE *file, int64_t offset, int64_t length);

// SIGINT and SIGTERM (on Windows Ctrl-C, Ctrl-Break and the console's close) end the run as quit does:
// catchEndSignals installs the handlers, endSignal gives the signal caught (0 for none), and the handler
// wakes the loop through wakeFd, which the loop's wait watches (-1 where there is none; the wait's own
// timeout then sees the signal), drained by drainWake.
void catchEndSignals();
int endSignal();
int wakeFd();
void drainWake();

// A socket for libcurl that no child process inherits: the socket, or -1 (INVALID_SOCKET on Windows)
// when it cannot be made.
intptr_t openSocket(int family, int type, int protocol);

// One SRV record as the resolver answered it; the target is the server's answer, unchecked.
struct ServiceRecord {
    unsigned priority = 0, weight = 0, port = 0;
    std::string target;
};

enum class LookUp { Found, None, Failed };

// The SRV records of `name` (such as _xmpps-client._tcp.example.org) from the system's resolver, at most
// `limit` of them. None when the name or its records do not exist; Failed with the reason in `error`
// when no answer came or it could not be read. It waits for the resolver.
LookUp lookUpService(const std::string &name, size_t limit, std::vector<ServiceRecord> *records,
                     std::string *error);

} // namespace tqhost::chat::os
