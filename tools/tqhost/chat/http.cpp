// SPDX-License-Identifier: MIT
#include "chat/http.h"

#include "chat/address_guard.h"
#include "chat/chat_os.h"
#include "common/text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tqhost::chat {

namespace {
constexpr size_t kReplyKept = 200;
// How many bytes of a download are written before their writing to the disk is begun.
constexpr int64_t kWriteBehind = 8 << 20;
} // namespace

// Splits addresses into checked parts, and runs PUT and GET transfers on one libcurl multi handle.
// The start methods build a Transfer with its own handle and file, and `add` gives it the shared
// settings and enters it in `transfers_`. From then on the caller must keep calling `perform`,
// with `wait` between the rounds. The callbacks move and count the bytes but only record a failure
// as `pending`; `perform` then hands each ended transfer to `finish`, which turns its state into a
// Result, drops it from the map and calls `done_`.
bool parseUrl(const std::string &url, UrlParts *parts) {
    CURLU *u = curl_url();
    if (!u) return false;
    bool ok = curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    auto part = [&](CURLUPart which, unsigned flags, std::string *out) {
        char *text = nullptr;
        if (curl_url_get(u, which, &text, flags) != CURLUE_OK) return false;
        *out = text;
        curl_free(text);
        return true;
    };
    std::string port, path, user;
    ok = ok && part(CURLUPART_SCHEME, 0, &parts->scheme) && part(CURLUPART_HOST, 0, &parts->host) &&
         part(CURLUPART_PORT, CURLU_DEFAULT_PORT, &port) && part(CURLUPART_PATH, 0, &path);
    // Only the presence of a name or a password counts, so both lookups may write into the same
    // string. A false return can leave `parts` partly filled.
    parts->hasUser = part(CURLUPART_USER, 0, &user) || part(CURLUPART_PASSWORD, 0, &user);
    curl_url_cleanup(u);
    if (!ok) return false;
    parts->scheme = lower(parts->scheme);
    parts->host = lower(parts->host);
    parts->port = unsigned(std::atoi(port.c_str()));
    // For "/a/b.ogg" this gives "b.ogg"; a path that ends in a slash gives an empty segment.
    parts->lastSegment = path.substr(path.rfind('/') + 1);
    return true;
}

std::string originOf(const UrlParts &p) { return p.scheme + "://" + p.host + ":" + std::to_string(p.port); }

struct Http::Transfer {
    Http *http = nullptr;
    uint64_t id = 0;
    CURL *easy = nullptr;
    FILE *file = nullptr;
    bool upload = false;
    bool guarded = false; // a link from a peer, to an origin that is not trusted
    std::string host;     // the link's host, for the line that says where it led
    int64_t limit = 0;
    int64_t bytes = 0;         // written (download) or reported as sent (upload)
    std::string reply;         // uploads: the start of the server's answer
    int64_t startedToDisk = 0; // downloads: the bytes whose writing to the disk has begun
    curl_slist *headers = nullptr;
    Failure pending = Failure::None; // set by a callback or by cancel
    std::string pendingMessage;
    bool ended = false;
    char errorText[CURL_ERROR_SIZE] = {0};

    ~Transfer() {
        // The handle goes first, because it still refers to the header list and the file. It must
        // already be out of the multi handle by now.
        if (easy) curl_easy_cleanup(easy);
        if (headers) curl_slist_free_all(headers);
        if (file) std::fclose(file);
    }
    // The first failure wins: when a callback reports TooLarge and a cancel follows, the Result
    // still says TooLarge.
    void fail(Failure f, const std::string &message) {
        if (pending != Failure::None) return;
        pending = f;
        pendingMessage = message;
    }
};

Http::Http(std::string caFile, long stallSeconds, Chunk chunk, Done done)
    : caFile_(std::move(caFile)), stallSeconds_(stallSeconds), chunk_(std::move(chunk)),
      done_(std::move(done)) {
    multi_ = curl_multi_init();
}

bool Http::trust(const std::vector<std::string> &origins, std::string *error) {
    for (const std::string &o : origins) {
        UrlParts parts;
        if (!parseUrl(o, &parts) || (parts.scheme != "https" && parts.scheme != "http") || parts.hasUser) {
            *error = "the origin " + quoted(o.c_str()) + " is no http or https origin";
            return false;
        }
        trusted_.push_back(originOf(parts));
    }
    return true;
}

bool Http::trusts(const UrlParts &url) const {
    return !url.hasUser && std::find(trusted_.begin(), trusted_.end(), originOf(url)) != trusted_.end();
}

std::string Http::linkProblem(const UrlParts &url, const char **kind) const {
    *kind = "scheme";
    if (url.scheme != "https" && url.scheme != "http")
        return "the link's scheme " + quoted(url.scheme.c_str()) + " is not https";
    *kind = "host";
    // A name and password in a link hide where it goes from the person who reads it.
    if (url.hasUser) return "the link to " + url.host + " carries a user name or password";
    if (trusts(url)) return "";
    *kind = "scheme";
    if (url.scheme != "https") return "the link to " + originOf(url) + " is plain http, not https";
    return "";
}

curl_socket_t Http::onOpenSocket(void *userData, curlsocktype, curl_sockaddr *address) {
    auto *t = static_cast<Transfer *>(userData);
    if (t->guarded) {
        const std::string kind = forbiddenAddress(&address->addr, address->addrlen);
        if (!kind.empty()) {
            t->fail(Failure::Address, "the link's host " + t->host + " is at " +
                                          addressText(&address->addr, address->addrlen) + ", " + kind +
                                          ", which a peer's link may not reach; nothing was fetched");
            return CURL_SOCKET_BAD;
        }
    }
    return curl_socket_t(os::openSocket(address->family, address->socktype, address->protocol));
}

// Transfers still running are dropped without a call to `done_`. Each handle leaves the multi
// handle before `clear` destroys it, and the multi handle goes last.
Http::~Http() {
    for (auto &[id, t] : transfers_)
        curl_multi_remove_handle(multi_, t->easy);
    transfers_.clear();
    if (multi_) curl_multi_cleanup(multi_);
}

size_t Http::onWrite(char *data, size_t size, size_t count, void *userData) {
    auto *t = static_cast<Transfer *>(userData);
    const size_t n = size * count;
    if (t->pending != Failure::None) return 0;
    long status = 0;
    curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299) {
        // The body of a redirect or an error is no part of the file.
        if (status >= 300 && status <= 399) return n;
        t->fail(Failure::Status, format("the server answered %ld", status));
        return 0;
    }
    if (t->bytes + int64_t(n) > t->limit) {
        t->fail(Failure::TooLarge, format("more than %lld bytes came", static_cast<long long>(t->limit)));
        return 0;
    }
    if (std::fwrite(data, 1, n, t->file) != n) {
        t->fail(Failure::Local, std::string("the file cannot be written: ") + std::strerror(errno));
        return 0;
    }
    t->bytes += int64_t(n);
    // The bytes start for the disk as they come, so that the flush before the clip takes its name
    // (publishDurably) finds little left to write.
    if (t->bytes - t->startedToDisk >= kWriteBehind && std::fflush(t->file) == 0) {
        os::startWriteBack(t->file, t->startedToDisk, t->bytes - t->startedToDisk);
        t->startedToDisk = t->bytes;
    }
    t->http->chunk_(t->id, int64_t(n));
    return t->pending == Failure::None ? n : 0;
}

// An upload's answer is the server's text, not ours to print: its first bytes are kept for a failure's
// message (which shows it escaped), the rest is dropped.
size_t Http::onReply(char *data, size_t size, size_t count, void *userData) {
    auto *t = static_cast<Transfer *>(userData);
    const size_t n = size * count;
    if (t->reply.size() < kReplyKept) t->reply.append(data, std::min(n, kReplyKept - t->reply.size()));
    return n;
}

size_t Http::onRead(char *data, size_t size, size_t count, void *userData) {
    auto *t = static_cast<Transfer *>(userData);
    if (t->pending != Failure::None) return CURL_READFUNC_ABORT;
    size_t n = std::fread(data, 1, size * count, t->file);
    if (n == 0 && std::ferror(t->file)) {
        t->fail(Failure::Local, std::string("the file cannot be read: ") + std::strerror(errno));
        return CURL_READFUNC_ABORT;
    }
    return n;
}

// libcurl reports a running total, while `chunk_` wants the difference: a total of 500 after 300
// reports 200. A nonzero return aborts the transfer, which is how a cancel takes hold while no
// data is moving.
int Http::onProgress(void *userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulNow) {
    auto *t = static_cast<Transfer *>(userData);
    // An upload's bytes count when libcurl has sent them, not when it has read them from the file.
    if (t->upload && ulNow > t->bytes) {
        int64_t sent = int64_t(ulNow) - t->bytes;
        t->bytes = int64_t(ulNow);
        t->http->chunk_(t->id, sent);
    }
    return t->pending == Failure::None ? 0 : 1;
}

Http::Transfer *Http::add(std::unique_ptr<Transfer> t, std::string *error) {
    CURL *e = t->easy;
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // Every connection goes straight to the link's host, where the guard sees its real address: no proxy
    // from the environment stands between.
    curl_easy_setopt(e, CURLOPT_PROXY, "");
    curl_easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &Http::onOpenSocket);
    curl_easy_setopt(e, CURLOPT_OPENSOCKETDATA, t.get());
    curl_easy_setopt(e, CURLOPT_CAINFO, caFile_.c_str());
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    // Schannel also asks whether the certificate was revoked, and refuses one whose CA names no place to
    // ask, as a private CA's certificates do; where a certificate names one, it is still asked. The
    // other TLS backends take no notice.
    curl_easy_setopt(e, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, stallSeconds_);
    // A transfer that moves no byte for the stall time ends.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, stallSeconds_);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Http::onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
    if (maxRate_ > 0) {
        curl_easy_setopt(e, CURLOPT_MAX_SEND_SPEED_LARGE, curl_off_t(maxRate_));
        curl_easy_setopt(e, CURLOPT_MAX_RECV_SPEED_LARGE, curl_off_t(maxRate_));
    }
    if (curl_multi_add_handle(multi_, e) != CURLM_OK) {
        *error = "libcurl cannot take another transfer";
        return nullptr;
    }
    Transfer *raw = t.get();
    transfers_[raw->id] = std::move(t);
    return raw;
}

uint64_t Http::startUpload(const std::string &url, const std::vector<std::string> &headers,
                           const std::string &file, int64_t size, std::string *error) {
    auto t = std::make_unique<Transfer>();
    t->http = this;
    t->id = nextId_++;
    t->upload = true;
    t->easy = curl_easy_init();
    t->file = std::fopen(file.c_str(), "rb");
    if (!t->easy || !t->file) {
        *error = "cannot open " + file + ": " + std::strerror(errno);
        return 0;
    }
    for (const std::string &h : headers)
        t->headers = curl_slist_append(t->headers, h.c_str());
    // No "Expect: 100-continue" pause before the body.
    t->headers = curl_slist_append(t->headers, "Expect:");
    CURL *e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
    curl_easy_setopt(e, CURLOPT_READFUNCTION, &Http::onRead);
    curl_easy_setopt(e, CURLOPT_READDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
    curl_easy_setopt(e, CURLOPT_UPLOAD_BUFFERSIZE, 512L * 1024);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Http::onReply);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    Transfer *added = add(std::move(t), error);
    return added ? added->id : 0;
}

uint64_t Http::startDownload(const std::string &url, const std::string &file, int64_t limit,
                             std::string *error, int64_t from) {
    auto t = std::make_unique<Transfer>();
    t->http = this;
    t->id = nextId_++;
    t->limit = limit;
    UrlParts parts;
    if (!parseUrl(url, &parts)) {
        *error = "the link is no address";
        return 0;
    }
    t->guarded = !trusts(parts);
    t->host = parts.host;
    t->easy = curl_easy_init();
    t->file = from > 0 ? os::openToContinue(file, from) : os::createNewFile(file);
    if (!t->easy || !t->file || from < 0 || from > limit) {
        *error = (from > 0 ? "cannot go on writing " : "cannot make ") + file + ": " + std::strerror(errno);
        return 0;
    }
    t->bytes = t->startedToDisk = from;
    CURL *e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Http::onWrite);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    // libcurl refuses an answer that does not start where this one goes on (CURLE_RANGE_ERROR). It
    // bounds the length that a first answer announces; that of one which goes on may be the whole
    // file's, sent again, which is refused as a range, not as too large: onWrite holds the bound.
    if (from > 0)
        curl_easy_setopt(e, CURLOPT_RESUME_FROM_LARGE, curl_off_t(from));
    else
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(limit));
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 256L * 1024);
    Transfer *added = add(std::move(t), error);
    return added ? added->id : 0;
}

// Only marks the transfer, so no handle is touched inside a callback. An unknown or ended id is
// ignored.
void Http::cancel(uint64_t id, Failure failure, const std::string &message) {
    auto it = transfers_.find(id);
    if (it == transfers_.end() || it->second->ended) return;
    it->second->fail(failure, message.empty() ? "the transfer was ended" : message);
}

void Http::finish(Transfer &t, CURLcode code) {
    Result r;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.status);
    r.bytes = t.bytes;
    r.reply = t.reply;
    if (t.file) {
        bool closed = std::fclose(t.file) == 0;
        t.file = nullptr;
        if (!closed && !t.upload)
            t.fail(Failure::Local, std::string("the file cannot be written: ") + std::strerror(errno));
    }
    if (t.pending != Failure::None) {
        r.failure = t.pending;
        r.message = t.pendingMessage;
    } else if (code == CURLE_OK) {
        if (!t.upload && r.status >= 300 && r.status <= 399) {
            char *to = nullptr;
            curl_easy_getinfo(t.easy, CURLINFO_REDIRECT_URL, &to);
            r.failure = Failure::Redirect;
            r.redirectTo = to ? to : "";
            r.message = format("the server answered %ld", r.status);
        } else if (r.status < 200 || r.status > 299) {
            r.failure = Failure::Status;
            r.message = format("the server answered %ld", r.status);
        }
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        r.failure = Failure::Stalled;
        r.message = format("no byte moved for %ld seconds", stallSeconds_);
    } else if (code == CURLE_FILESIZE_EXCEEDED) {
        r.failure = Failure::TooLarge;
        r.message = format("the server announced more than %lld bytes", static_cast<long long>(t.limit));
    } else if (code == CURLE_RANGE_ERROR) {
        r.failure = Failure::Range;
        r.message = format("the server does not go on from byte %lld", static_cast<long long>(t.bytes));
    } else if (code == CURLE_PARTIAL_FILE || code == CURLE_RECV_ERROR || code == CURLE_GOT_NOTHING) {
        r.failure = Failure::Cut;
        r.message = std::string("the connection ended early: ") +
                    (t.errorText[0] ? t.errorText : curl_easy_strerror(code));
    } else {
        r.failure = Failure::Network;
        r.message = t.errorText[0] ? t.errorText : curl_easy_strerror(code);
        // What a server that restarts or a network that drops causes; not a refused certificate, a
        // name that does not resolve or an answer that is no HTTP.
        r.transient = code == CURLE_COULDNT_CONNECT || code == CURLE_SEND_ERROR;
    }
    t.ended = true;
    // The handle leaves libcurl before anyone hears of the end, so that Done may start new transfers.
    curl_multi_remove_handle(multi_, t.easy);
    std::unique_ptr<Transfer> owned = std::move(transfers_[t.id]);
    transfers_.erase(t.id);
    done_(owned->id, r);
}

void Http::perform() {
    int running = 0;
    curl_multi_perform(multi_, &running);
    // The ends are collected first, because removing a handle invalidates the messages libcurl has
    // queued for it. Ids are kept instead of pointers, as `done_` may change the map.
    std::vector<std::pair<uint64_t, CURLcode>> ended;
    int queued = 0;
    while (CURLMsg *m = curl_multi_info_read(multi_, &queued)) {
        if (m->msg != CURLMSG_DONE) continue;
        Transfer *t = nullptr;
        curl_easy_getinfo(m->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char **>(&t));
        if (t) ended.emplace_back(t->id, m->data.result);
    }
    // A cancel that no callback of libcurl has seen yet (a transfer that is waiting on its peer).
    for (auto &[id, t] : transfers_)
        if (t->pending != Failure::None) {
            // A transfer can have both a message from libcurl and a pending failure; it is listed
            // once, so that it ends once.
            bool listed = false;
            for (auto &e : ended)
                listed = listed || e.first == id;
            if (!listed) ended.emplace_back(id, CURLE_ABORTED_BY_CALLBACK);
        }
    // Done may start or cancel transfers: each end is looked up again.
    for (auto &[id, code] : ended) {
        auto it = transfers_.find(id);
        if (it != transfers_.end()) finish(*it->second, code);
    }
}

long Http::timeoutMs() const {
    long ms = -1;
    curl_multi_timeout(multi_, &ms);
    return ms;
}

// Returns early when a socket is ready and moves no data itself; the next `perform` does that.
void Http::wait(curl_waitfd *extra, unsigned extraCount, int timeoutMs) {
    curl_multi_poll(multi_, extra, extraCount, timeoutMs, nullptr);
}

} // namespace tqhost::chat
