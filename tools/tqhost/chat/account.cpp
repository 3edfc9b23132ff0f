// SPDX-License-Identifier: MIT
#include "chat/account.h"

#include "chat/chat_os.h"
#include "common/text.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace tqhost::chat {

namespace {

// Spaces, tabs and carriage returns go from both ends; the "\r" matters because getline leaves it
// on every line of a file with CRLF endings. Text made up of nothing else gives "".
std::string trimmed(const std::string &s) {
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Accepts plain decimal digits only, so a sign, a blank or a unit suffix fails, and the bounds are
// inclusive. *out is written only on success.
bool number(const std::string &text, int64_t low, int64_t high, int64_t *out) {
    // Eighteen digits at most reach 999999999999999999, which fits in int64_t, so the stoll below
    // cannot throw for range or for format.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    int64_t v = std::stoll(text);
    if (v < low || v > high) return false;
    *out = v;
    return true;
}

} // namespace

// Works in two stages: the loop stores each key as it comes, then the checks and defaults that
// depend on several keys run once the whole file is read, so key order does not matter. A repeated
// key overwrites the earlier value, except trusted-origin, which adds to the list. After a failure
// *a may already hold values from earlier lines.
bool readAccount(const std::string &path, Account *a, std::string *error) {
    std::ifstream in{fs::path(path)};
    if (!in) {
        *error = "cannot read the account file " + path;
        return false;
    }
    // Made absolute first, because a bare file name has an empty parent path; this way it yields
    // the current folder.
    const fs::path folder = fs::absolute(fs::path(path)).parent_path();
    // Joining with an absolute path drops the folder, so absolute values stand as written. With
    // the account in /home/ann/chat, "../ca.pem" becomes /home/ann/ca.pem; the ".." is resolved on
    // the text alone, without looking at the disk.
    auto pathValue = [&](const std::string &v) { return (folder / fs::path(v)).lexically_normal().string(); };
    std::string line;
    bool portGiven = false;
    for (int n = 1; std::getline(in, line); ++n) {
        std::string text = trimmed(line);
        // A "#" starts a comment only as the first character after trimming; later in a line it
        // belongs to the value.
        if (text.empty() || text[0] == '#') continue;
        size_t eq = text.find('=');
        // Always returns false, so a caller can set the message and leave with one return
        // statement.
        auto bad = [&](const std::string &why) {
            *error = format("%s line %d: %s", path.c_str(), n, why.c_str());
            return false;
        };
        if (eq == std::string::npos) return bad("expected key = value");
        std::string key = trimmed(text.substr(0, eq));
        // The split is at the first "=", so a value may contain further ones.
        std::string value = trimmed(text.substr(eq + 1));
        int64_t v = 0;
        if (key == "address") {
            // ann@localhost has its "@" at 3, giving "ann" and "localhost". A slash is refused,
            // which keeps out an address with a resource such as ann@localhost/home.
            size_t at = value.find('@');
            if (at == 0 || at == std::string::npos || value.find_first_of("/ ") != std::string::npos)
                return bad("the address is no bare address (name@domain)");
            a->address = value;
            a->localPart = value.substr(0, at);
            a->domain = value.substr(at + 1);
        } else if (key == "host") {
            a->host = value;
        } else if (key == "port") {
            if (!number(value, 1, 65535, &v)) return bad("the port is no number from 1 to 65535");
            a->port = unsigned(v);
            portGiven = true;
        } else if (key == "tls") {
            if (value == "starttls")
                a->tls = TlsMode::StartTls;
            else if (value == "direct")
                a->tls = TlsMode::Direct;
            else
                return bad("tls is starttls or direct");
        } else if (key == "password-file") {
            a->passwordFile = pathValue(value);
        } else if (key == "ca-file") {
            a->caFile = pathValue(value);
        } else if (key == "upload-origin") {
            a->uploadOrigin = value;
        } else if (key == "trusted-origin") {
            a->trustedOrigins.push_back(value);
        } else if (key == "max-download") {
            // The library counts a transfer's bytes in 32 bits.
            if (!number(value, 1, INT32_MAX, &v))
                return bad("max-download is no number from 1 to 2147483647");
            a->maxDownload = v;
        } else if (key == "stall-timeout") {
            if (!number(value, 1, 3600, &v))
                return bad("stall-timeout is no number of seconds from 1 to 3600");
            a->stallSeconds = long(v);
        } else if (key == "max-text") {
            if (!number(value, 16, 8 << 20, &v)) return bad("max-text is no number from 16 to 8388608");
            a->maxText = size_t(v);
        } else if (key == "max-transcript") {
            if (!number(value, 1024, 64 << 20, &v))
                return bad("max-transcript is no number from 1024 to 67108864");
            a->maxTranscript = size_t(v);
        } else if (key == "reconnect-tries") {
            if (!number(value, 0, 100, &v)) return bad("reconnect-tries is no number from 0 to 100");
            a->reconnectTries = int(v);
        } else if (key == "max-rate") {
            // The range check lets 0 through as "no bound"; the second condition then refuses 1 to
            // 1023.
            if (!number(value, 0, INT32_MAX, &v) || (v != 0 && v < 1024))
                return bad("max-rate is no number of bytes a second from 1024 to 2147483647 (0: no bound)");
            a->maxRate = v;
        } else if (key == "password") {
            return bad("a password is never written in the account file: name a password-file");
        } else {
            return bad("unknown key " + quoted(key.c_str()));
        }
    }
    if (a->address.empty()) {
        *error = path + ": no address";
        return false;
    }
    if (a->passwordFile.empty() || a->caFile.empty()) {
        *error = path + ": password-file and ca-file are both needed (TLS is checked against the CA)";
        return false;
    }
    // Needs the final tls value, which may stand below or above the port line; portGiven tells a
    // written 5222 from the field's initial 5222.
    if (!portGiven) a->port = a->tls == TlsMode::Direct ? 5223 : 5222;
    // A port given without a host pins the domain's own address: no service records are looked up.
    if (a->host.empty() && (a->tls == TlsMode::StartTls || portGiven)) a->host = a->domain;
    // Uses the domain, so it has to wait until the address is known to be present.
    if (a->uploadOrigin.empty()) a->uploadOrigin = "https://" + a->domain;
    return true;
}

// The permission check comes before the file is opened, and its own message is passed on through
// error. *password changes only on success.
bool readPassword(const std::string &path, std::string *password, std::string *error) {
    if (!os::passwordFileIsPrivate(path, error)) return false;
    std::ifstream in{fs::path(path)};
    std::string line;
    if (!in || !std::getline(in, line)) {
        *error = "cannot read the password file " + path;
        return false;
    }
    // Only a CRLF remnant is removed. Blanks at either end stay, since they may be part of the
    // password, so trimmed() is not used here.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Tested after the "\r" is gone, so a first line holding only a CRLF ending counts as empty
    // too.
    if (line.empty()) {
        *error = "the password file " + path + " is empty";
        return false;
    }
    *password = std::move(line);
    return true;
}

} // namespace tqhost::chat
