/* SPDX-License-Identifier: MIT */
// Where the client connects: the account's own host and port, or the servers that the domain's service
// records name, checked and put in the order in which they are tried.
#pragma once

#include "chat/chat_os.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tqhost::chat {

struct Server {
    std::string host;
    unsigned port = 0;
};

// At most this many records of one answer are read; a domain needs a few.
constexpr size_t kMostServiceRecords = 16;

// Whether `name` is a host name: dot-separated labels of 1 to 63 letters, digits and hyphens, no label
// beginning or ending with a hyphen, 253 characters at most (one final dot aside).
bool isHostName(const std::string &name);

struct ServerOrder {
    std::vector<Server> servers;      // in the order to try
    bool refused = false;             // the domain says it offers no such service (a target of ".")
    std::vector<std::string> skipped; // why each record left out was left out, shown safely
};

// The records in the order to try them: lowest priority first, and within one priority a weighted
// random order, each record drawn with odds in proportion to its weight (records of weight 0 come first
// among equals and are drawn only when the draw is 0). `below(n)` is a random number from 0 to n
// inclusive. A record whose target is no host name, or whose port is 0, is left out; records of "."
// alone mean that the service is not offered. No more than kMostServiceRecords are kept.
ServerOrder orderServers(std::vector<os::ServiceRecord> records,
                         const std::function<uint64_t(uint64_t)> &below);

} // namespace tqhost::chat
