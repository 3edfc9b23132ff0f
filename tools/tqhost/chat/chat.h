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
};

// Runs the script; 0 when every step was done, 1 when one failed, 2 when the client could not start.
int runChat(Host &host, const Workspace &workspace, const ChatOptions &options);

} // namespace tqhost
