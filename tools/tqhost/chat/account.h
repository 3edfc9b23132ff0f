/* SPDX-License-Identifier: MIT */
// The chat account: read from a small file of `key = value` lines. The password lives in a file of its
// own that only its owner may read; it is held in memory for the login and is never printed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tqhost::chat {

// How the connection becomes private: STARTTLS on the usual port, or TLS from the first byte on a port of
// its own ("direct TLS"). Either way TLS is required and the certificate is checked against the CA.
enum class TlsMode { StartTls, Direct };

struct Account {
    std::string address;   // ann@localhost
    std::string domain;    // localhost
    std::string localPart; // ann
    TlsMode tls = TlsMode::StartTls;
    // Where to connect. Not given: the domain, but for direct TLS without a port empty, and the servers
    // are looked up in the domain's _xmpps-client._tcp service records.
    std::string host;
    unsigned port = 5222; // not given: 5222 for STARTTLS, 5223 for direct TLS
    std::string passwordFile;
    std::string caFile;
    std::string uploadOrigin; // scheme://host:port of the account's own upload service
    // Further origins whose links are fetched wherever their names lead, loopback and the private
    // network included (servers the user runs there); any other link is https only and guarded.
    std::vector<std::string> trustedOrigins;
    int64_t maxDownload = 1LL << 30;
    long stallSeconds = 10;
    size_t maxText = 65536;
    size_t maxTranscript = 4u << 20;
    int reconnectTries = 8; // after a cut connection; 0: the run ends with it
    int64_t maxRate = 0;    // bytes a second, each transfer; 0: as fast as the network goes
};

// Reads the account file; relative paths are taken from its folder. False with a message naming the line.
bool readAccount(const std::string &path, Account *account, std::string *error);

// The first line of the password file. False when it cannot be read, is empty, or its group or others
// may read or write it (a password that others can read is no secret).
bool readPassword(const std::string &path, std::string *password, std::string *error);

} // namespace tqhost::chat
