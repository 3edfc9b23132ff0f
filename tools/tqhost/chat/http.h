/* SPDX-License-Identifier: MIT */
// The file traffic of the chat mode: uploads (PUT) and downloads (GET) on libcurl's multi interface,
// driven by the chat loop on its one thread. Two kinds of calls come back out of it:
// - `Chunk`, from inside libcurl's own callbacks, for the bytes of each chunk as they leave or arrive.
//   It may call into the library, but must not start, end or remove a transfer: ask with `cancel`, which
//   takes effect in `perform`, outside every libcurl callback.
// - `Done`, from `perform`, once per transfer, after libcurl has let go of the handle.
#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tqhost::chat {

// The parts of an address that the chat mode checks. False for no address libcurl can read.
struct UrlParts {
    std::string scheme; // lower case
    std::string host;   // lower case
    unsigned port = 0;  // the scheme's own when not written
    bool hasUser = false;
    std::string lastSegment; // of the path, still percent-encoded
};
bool parseUrl(const std::string &url, UrlParts *parts);
// "https://localhost:5281", from an address or from a written origin.
std::string originOf(const UrlParts &parts);

class Http {
  public:
    // Address: a download's connection would have gone to an address that a peer's link may not reach
    // (address_guard.h); nothing was sent there.
    // Range: a download that was to go on from where it stopped got no answer that does (the server
    // sends the whole file again, or another part); nothing was written.
    enum class Failure {
        None,
        Stalled,
        TooLarge,
        Status,
        Redirect,
        Cut,
        Local,
        Cancelled,
        Network,
        Address,
        Range
    };
    struct Result {
        Failure failure = Failure::None;
        long status = 0;
        int64_t bytes = 0;      // bytes moved
        std::string redirectTo; // for Failure::Redirect: where the server pointed
        std::string message;    // what went wrong, for the line the user reads
        std::string reply;      // uploads: the start of the server's answer, never to be shown raw
        bool transient = false; // for Failure::Network: the server could not be reached or went away
    };
    using Chunk = std::function<void(uint64_t id, int64_t bytes)>;
    using Done = std::function<void(uint64_t id, const Result &result)>;

    Http(std::string caFile, long stallSeconds, Chunk chunk, Done done);
    ~Http();
    Http(const Http &) = delete;
    Http &operator=(const Http &) = delete;
    bool ready() const { return multi_ != nullptr; }

    // A PUT of `file`'s `size` bytes with the given header lines; 0 when it cannot start (`error` says why).
    uint64_t startUpload(const std::string &url, const std::vector<std::string> &headers,
                         const std::string &file, int64_t size, std::string *error);
    // The origins (scheme://host:port) whose links go wherever their names lead: the account's own
    // upload service and those it trusts. False, naming it, for one that is no http or https origin.
    bool trust(const std::vector<std::string> &origins, std::string *error);
    bool trusts(const UrlParts &url) const;
    // Why a peer's link is refused before anything is fetched ("" when it may be): `kind` is "scheme"
    // for a link that is not https (plain http only from a trusted origin), "host" for one with a user
    // or password in it. Where the connection of any other link goes is checked as it is made.
    std::string linkProblem(const UrlParts &url, const char **kind) const;

    // A GET into `file`, which is made new (never replacing) and written only from a 2xx answer; at most
    // `limit` bytes. A redirect is not followed: it ends the transfer with Failure::Redirect, so that the
    // caller checks where it points before it asks again.
    // With `from` > 0, `file` holds the first `from` bytes already, from a try that was cut: the rest is
    // asked for (a range request) and written after them; `limit` counts them too.
    uint64_t startDownload(const std::string &url, const std::string &file, int64_t limit, std::string *error,
                           int64_t from = 0);
    // At most `bytesPerSecond` for each transfer from now on; 0 for no bound.
    void limitRate(int64_t bytesPerSecond) { maxRate_ = bytesPerSecond; }
    // Ends a transfer at the next `perform` with Failure::Cancelled (or `failure` when given); safe from
    // anywhere, also from inside a Chunk.
    void cancel(uint64_t id, Failure failure = Failure::Cancelled, const std::string &message = "");

    // Moves every transfer on without waiting, then reports the ended ones through Done.
    void perform();
    // Waits at most `timeoutMs` for a transfer's socket or one of `extra`.
    void wait(curl_waitfd *extra, unsigned extraCount, int timeoutMs);
    // How soon libcurl wants `perform` again, in milliseconds (curl_multi_timeout); -1 when it sets no
    // bound.
    long timeoutMs() const;
    size_t active() const { return transfers_.size(); }

  private:
    struct Transfer;
    static size_t onWrite(char *data, size_t size, size_t count, void *userData);
    static size_t onReply(char *data, size_t size, size_t count, void *userData);
    static size_t onRead(char *data, size_t size, size_t count, void *userData);
    static curl_socket_t onOpenSocket(void *userData, curlsocktype purpose, curl_sockaddr *address);
    static int onProgress(void *userData, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                          curl_off_t ulNow);
    Transfer *add(std::unique_ptr<Transfer> t, std::string *error);
    void finish(Transfer &t, CURLcode code);

    std::vector<std::string> trusted_;
    std::string caFile_;
    long stallSeconds_;
    int64_t maxRate_ = 0;
    Chunk chunk_;
    Done done_;
    CURLM *multi_ = nullptr;
    uint64_t nextId_ = 1;
    std::map<uint64_t, std::unique_ptr<Transfer>> transfers_;
};

} // namespace tqhost::chat
