/* SPDX-License-Identifier: MIT */
// `tqhost chat`: a real chat client. One account on an XMPP server, clips sent and received over the
// server's HTTP upload service, every text and clip kept in the conversation's transcript, driven by a
// script of steps so that two of them can hold a conversation.
#pragma once

#include "common/host.h"
#include "common/workspace.h"

#include <string>

namespace tqhost {

struct ChatOptions {
    std::string account;     // the account file
    std::string script;      // the steps: a file, or "-" for standard input
    int timeoutSeconds = 30; // the bound of a wait step that names none
    bool temporary = false;  // a work folder of its own under the temporary folder, not the user's own
};

// The commands, one line each, as `help` lists them.
std::string chatCommandHelp();

// What a run of the chat client ends with (tqhost(1) lists them).
enum class Exit {
    Done = 0,          // every command was done
    Failed = 1,        // a command failed, or a transfer was left registered
    Start = 2,         // the client could not start: an option, the account, the password file, the script
    Connect = 3,       // no connection to the server came up (refused, unreachable, no address, no answer)
    Certificate = 4,   // the server's certificate did not verify against the account's CA
    Password = 5,      // the server refused the password
    Stream = 6,        // the server ended the stream with an error (system-shutdown, conflict, ...)
    Closed = 7,        // the connection closed without a word from the server
    Interrupted = 130, // SIGINT; SIGTERM gives 143
};

// Runs the commands; the run's Exit.
int runChat(Host &host, const Workspace &workspace, const ChatOptions &options);

} // namespace tqhost
