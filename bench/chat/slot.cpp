// SPDX-License-Identifier: MIT
// Asks the chat server's upload service for one slot with the chat mode's own connection, and prints it,
// so that the benchmark can move a file through the same service with libcurl alone.
// Usage: bench_chat_slot ACCOUNT NAME SIZE   prints: PUT url, GET url, then the PUT's header lines
#include "chat/account.h"
#include "chat/xmpp.h"

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <string>

using namespace tqhost::chat;

namespace {

struct Quiet : Xmpp::Listener {
    std::string why;
    void online() override {}
    void lost(const std::string &w) override { why = w; }
    void presence(const std::string &, bool) override {}
    void message(const IncomingMessage &) override {}
};

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_chat_slot ACCOUNT NAME SIZE\n");
        return 2;
    }
    Account account;
    std::string password, error;
    if (!readAccount(argv[1], &account, &error) || !readPassword(account.passwordFile, &password, &error)) {
        std::fprintf(stderr, "bench_chat_slot: %s\n", error.c_str());
        return 2;
    }
    Quiet listener;
    Xmpp xmpp(listener);
    if (!xmpp.connect(account, password, &error)) {
        std::fprintf(stderr, "bench_chat_slot: %s\n", error.c_str());
        return 2;
    }
    bool asked = false, answered = false;
    UploadSlot slot;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!answered && !xmpp.isGone() && std::chrono::steady_clock::now() < end) {
        xmpp.serve();
        if (!asked && xmpp.isOnline() && xmpp.discoveryDone()) {
            asked = true;
            xmpp.requestSlot(argv[2], std::stoll(argv[3]), "video/quicktime", [&](const UploadSlot &s) {
                slot = s;
                answered = true;
            });
        }
        pollfd fd{xmpp.socket(), POLLIN, 0};
        if (fd.fd >= 0) poll(&fd, 1, 50);
    }
    xmpp.disconnect();
    if (!slot.ok) {
        std::fprintf(stderr, "bench_chat_slot: no slot: %s\n",
                     answered ? slot.error.c_str() : listener.why.c_str());
        return 1;
    }
    std::printf("%s\n%s\n", slot.put.c_str(), slot.get.c_str());
    for (const std::string &h : slot.headers)
        std::printf("%s\n", h.c_str());
    return 0;
}
