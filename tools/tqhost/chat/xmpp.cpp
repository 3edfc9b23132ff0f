// SPDX-License-Identifier: MIT
#include "chat/xmpp.h"

#include "chat/names.h"

#include "common/text.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace tqhost::chat {

namespace {

// Runs one XMPP client session that never blocks: connect builds the context, the connection and
// its handlers, and after that repeated calls of serve make libstrophe run the callbacks.
// Questions leave through ask, which files an answer function under a fresh id in answers_;
// onAnswer takes it out and runs it, and onConnection runs those still open with a null reply when
// the connection ends. A login sets online_, without which the send methods drop their message,
// and starts the discovery that gives requestSlot its upload service. The end sets gone_, which
// stops serve and further connection events.
constexpr const char *kUploadNs = "urn:xmpp:http:upload:0";
constexpr const char *kOobNs = "jabber:x:oob";
constexpr const char *kFileNs = "urn:xmpp:file:metadata:0";
constexpr const char *kItemsNs = "http://jabber.org/protocol/disco#items";
constexpr const char *kInfoNs = "http://jabber.org/protocol/disco#info";

// libstrophe reads at most one buffer of the socket per call, and TLS may hold a whole record of up to
// 16 KB decrypted behind a socket that no longer shows as readable: so many calls empty such a record.
constexpr int kReadsPerServe = 8;

// The one connection of the process; libstrophe's socket callback knows only the connection.
Xmpp *theConnection = nullptr;

// The caller owns the new stanza until it adds it to a parent. A null ns leaves the element
// without a namespace of its own.
xmpp_stanza_t *element(xmpp_ctx_t *ctx, const char *name, const char *ns) {
    xmpp_stanza_t *s = xmpp_stanza_new(ctx);
    xmpp_stanza_set_name(s, name);
    if (ns) xmpp_stanza_set_ns(s, ns);
    return s;
}

// In libstrophe text is a child node of its own, so two stanzas are made. The 0 passed with each
// add hands the reference over instead of cloning, which is why nothing is released here: the
// parent frees the whole branch.
void addText(xmpp_ctx_t *ctx, xmpp_stanza_t *parent, const char *name, const std::string &text) {
    xmpp_stanza_t *child = element(ctx, name, nullptr);
    xmpp_stanza_t *t = xmpp_stanza_new(ctx);
    xmpp_stanza_set_text(t, text.c_str());
    xmpp_stanza_add_child_ex(child, t, 0);
    xmpp_stanza_add_child_ex(parent, child, 0);
}

// Cuts the resource: "anna@host/phone" becomes "anna@host", and an address without a slash stays
// whole. A null address gives "", which the handlers take as having no sender.
std::string bareOf(const char *jid) {
    if (!jid) return "";
    std::string s(jid);
    return s.substr(0, s.find('/'));
}

} // namespace

Xmpp::Xmpp(Listener &listener) : listener_(listener) { theConnection = this; }

Xmpp::~Xmpp() {
    // Whoever listened may be half gone: the end of the connection is no news to anyone now.
    gone_ = true;
    // The connection goes before the context it was made from. With gone_ already set,
    // onConnection returns at once if the disconnect reports an event, so questions still open are
    // dropped without a call of their answer functions.
    if (conn_) {
        if (xmpp_conn_is_connected(conn_)) xmpp_disconnect(conn_);
        xmpp_conn_release(conn_);
    }
    if (ctx_) xmpp_ctx_free(ctx_);
    // Cleared only while it still points here, so that destroying an older object leaves the
    // registration of a newer one alone.
    if (theConnection == this) theConnection = nullptr;
}

void Xmpp::onLog(void *userData, xmpp_log_level_t level, const char *area, const char *message) {
    auto *self = static_cast<Xmpp *>(userData);
    if (!message) return;
    // libstrophe says how the login went only in its log: the connection's errno, a refused password,
    // whether the server said anything at all, and why a TLS handshake failed. These few lines are looked
    // at and never kept; no stanza is (the login's hold the password).
    if (level == XMPP_LEVEL_DEBUG && area && std::strcmp(area, "tls") == 0 && self) {
        // OpenSSL's reason, such as "error:0A00010B:SSL routines::wrong version number".
        if (std::strncmp(message, "error:", 6) == 0) {
            const char *reason = std::strrchr(message, ':');
            self->tlsError_ = printableLine(cutUtf8(reason[1] ? reason + 1 : message, 120));
        }
        return;
    }
    if (level == XMPP_LEVEL_DEBUG && area && std::strcmp(area, "xmpp") == 0 && self) {
        if (std::strcmp(message, "connection successful") == 0) self->tcpUp_ = true;
        if (std::strncmp(message, "RECV: ", 6) == 0) self->heard_ = true;
        if (std::strcmp(message, "Session resumed successfully.") == 0) self->resumeSeen_ = true;
        if (std::sscanf(message, "connection failed, error %d", &self->connectErrno_) != 1 &&
            std::strncmp(message, "SASL ", 5) == 0 && std::strstr(message, " auth failed"))
            self->authFailed_ = true;
        return;
    }
    // Warnings and errors, which carry no stanza, go to standard error, beside the client's own lines
    // rather than among them; a refused password is the client's own line.
    if (level < XMPP_LEVEL_WARN || (self && self->authFailed_ && area && std::strcmp(area, "auth") == 0))
        return;
    // A stream that the server no longer has is answered with a new session, which the client's own
    // line reports.
    if (std::strncmp(message, "SM error: Stanza received was: <failed", 38) == 0) return;
    // What libstrophe says may quote what the server sent.
    std::fprintf(stderr, "tqhost: xmpp %s: %s\n", printableLine(area ? area : "").c_str(),
                 printableLine(message).c_str());
}

int Xmpp::onCertificateFailure(const xmpp_tlscert_t *, const char *error) {
    if (theConnection) theConnection->certFailed_ = true;
    say(format("chat: the server's certificate is refused: %s", error ? error : "it does not verify"));
    return 0;
}

int Xmpp::onSocket(xmpp_conn_t *conn, void *socket) {
    // The callback gets a pointer to the descriptor. Keeping its value lets socket() hand it to a
    // caller that waits for input; until then socket() answers -1.
    if (theConnection) theConnection->socket_ = *static_cast<int *>(socket);
    // The keepalive that libstrophe's own callback would set, so that a dead peer shows.
    return xmpp_sockopt_cb_keepalive(conn, socket);
}

bool Xmpp::connect(const Account &account, const std::string &host, unsigned port,
                   const std::string &password, std::string *error) {
    // The server to connect to, and to connect to again after a cut.
    account_ = account;
    account_.host = host;
    account_.port = port;
    domain_ = account.domain;
    address_ = account.address;
    where_ = format("%s:%u", host.c_str(), port);
    // A server tried before that could not be reached: a new session for the next, nothing carried over.
    if (conn_) xmpp_conn_release(conn_);
    conn_ = nullptr;
    reconnecting_ = false;
    if (!ctx_) ctx_ = xmpp_ctx_new(nullptr, &log_);
    if (!ctx_) {
        *error = "libstrophe cannot make a connection";
        return false;
    }
    return startConnection(password, error);
}

// A connection object of its own for each try: libstrophe hands the stream's state (what the server
// acknowledged, what it did not) from the one that was cut to the next.
bool Xmpp::startConnection(const std::string &password, std::string *error) {
    // What the last try learnt goes with it.
    gone_ = online_ = false;
    tcpUp_ = authFailed_ = certFailed_ = resumeSeen_ = givingUp_ = heard_ = false;
    tlsError_.clear();
    connectErrno_ = 0;
    ending_ = Ending::None;
    condition_.clear();
    socket_ = -1;
    xmpp_sm_state_t *kept = conn_ ? xmpp_conn_get_sm_state(conn_) : nullptr;
    if (conn_) xmpp_conn_release(conn_);
    conn_ = xmpp_conn_new(ctx_);
    if (!conn_) {
        if (kept) xmpp_free_sm_state(kept);
        *error = "libstrophe cannot make a connection";
        ending_ = Ending::Connect;
        gone_ = true;
        return false;
    }
    if (kept && xmpp_conn_set_sm_state(conn_, kept) != XMPP_EOK) xmpp_free_sm_state(kept);
    // Direct TLS: the handshake comes first, on a port of its own, checked as STARTTLS's is.
    xmpp_conn_set_flags(conn_, XMPP_CONN_FLAG_MANDATORY_TLS |
                                   (account_.tls == TlsMode::Direct ? XMPP_CONN_FLAG_LEGACY_SSL : 0));
    xmpp_conn_set_cafile(conn_, account_.caFile.c_str());
    xmpp_conn_set_certfail_handler(conn_, &Xmpp::onCertificateFailure);
    xmpp_conn_set_sockopt_callback(conn_, &Xmpp::onSocket);
    xmpp_conn_set_jid(conn_, (account_.address + "/tqhost").c_str());
    xmpp_conn_set_pass(conn_, password.c_str());
    xmpp_handler_add(conn_, &Xmpp::onMessage, nullptr, "message", nullptr, this);
    xmpp_handler_add(conn_, &Xmpp::onPresence, nullptr, "presence", nullptr, this);
    xmpp_handler_add(conn_, &Xmpp::onIq, nullptr, "iq", nullptr, this);
    if (xmpp_connect_client(conn_, account_.host.c_str(), static_cast<unsigned short>(account_.port),
                            &Xmpp::onConnection, this) != XMPP_EOK) {
        // libstrophe looks the name up before it connects.
        *error = "cannot connect to " + where_ + ": the name " + quoted(account_.host.c_str()) +
                 " has no address that can be reached";
        ending_ = Ending::Connect;
        gone_ = true;
        return false;
    }
    return true;
}

bool Xmpp::reconnect(const std::string &password, std::string *error) {
    if (!ctx_ || !gone_) return false;
    reconnecting_ = true;
    return startConnection(password, error);
}

bool Xmpp::deferred(Deferred d) {
    if (online_) return false;
    deferred_.push_back(std::move(d));
    return true;
}

void Xmpp::abandon() {
    auto waiting = std::move(deferred_);
    deferred_.clear();
    for (Deferred &d : waiting)
        if (d.abandoned) d.abandoned();
}

void Xmpp::serve() {
    // The timeout of 0 makes each round return at once. gone_ is tested before every round because
    // a callback in the round before may have ended the connection. Listener calls happen inside
    // this loop, so a listener must not destroy the object from one of them.
    for (int i = 0; i < kReadsPerServe && ctx_ && !gone_; ++i)
        xmpp_run_once(ctx_, 0);
}

void Xmpp::onConnection(xmpp_conn_t *, xmpp_conn_event_t event, int error, xmpp_stream_error_t *streamError,
                        void *userData) {
    auto *self = static_cast<Xmpp *>(userData);
    if (self->gone_) return;
    if (event == XMPP_CONN_CONNECT) {
        self->online_ = true;
        self->resumed_ = self->resumeSeen_;
        // Available, so that the server hands us messages to our bare address.
        xmpp_stanza_t *p = xmpp_presence_new(self->ctx_);
        xmpp_send(self->conn_, p);
        xmpp_stanza_release(p);
        self->discover();
        // What waited for the connection goes now, in the order it was sent, after what the resumed
        // stream sent again of its own.
        auto waiting = std::move(self->deferred_);
        self->deferred_.clear();
        for (Deferred &d : waiting)
            d.send();
        self->listener_.online();
        return;
    }
    if (event == XMPP_CONN_RAW_CONNECT) return;
    const bool wasOnline = self->online_;
    self->online_ = false;
    self->gone_ = true;
    self->socket_ = -1;
    std::string why;
    if (streamError) {
        // The condition is the name of the error's first child other than its text.
        std::string condition = "undefined-condition";
        for (xmpp_stanza_t *c = streamError->stanza ? xmpp_stanza_get_children(streamError->stanza) : nullptr;
             c; c = xmpp_stanza_get_next(c))
            if (const char *n = xmpp_stanza_get_name(c); n && std::strcmp(n, "text") != 0) {
                condition = n;
                break;
            }
        self->ending_ = Ending::Stream;
        self->condition_ = condition;
        why = "the server ended the stream: " + terminalSafe(cutUtf8(condition, 64));
        if (streamError->text)
            why += " (" + quoted(terminalSafe(cutUtf8(streamError->text, 200)).c_str()) + ")";
    } else if (self->certFailed_) {
        self->ending_ = Ending::Certificate;
        why = "the server's certificate is refused";
    } else if (self->authFailed_) {
        self->ending_ = Ending::Password;
        why = "the server refused the password for " + self->address_;
    } else if (!self->tlsError_.empty() && !wasOnline) {
        // A direct TLS handshake sent to a port that speaks XMPP in plain text first ends so, with what
        // OpenSSL calls a wrong version number (the server's first bytes are no TLS record).
        self->ending_ = Ending::Connect;
        why = "cannot connect to " + self->where_ + ": the TLS handshake failed (" + self->tlsError_ + ")" +
              (self->account_.tls == TlsMode::Direct && self->tlsError_ == "wrong version number"
                   ? ": is it a port for STARTTLS (tls = starttls) rather than direct TLS?"
                   : "");
    } else if (self->tcpUp_ && !self->heard_ && !wasOnline && !self->reconnecting_) {
        // As a port for direct TLS ends a stream that opens in plain text (at the first login: a server
        // that the client connects to again was the right kind before).
        self->ending_ = Ending::Closed;
        why = "the server closed the connection before it said a word";
        if (error) {
            std::string reason = std::strerror(error);
            reason[0] = char(std::tolower(static_cast<unsigned char>(reason[0])));
            why += " (" + reason + ")";
        }
        if (self->account_.tls != TlsMode::Direct) why += ": is it a port for direct TLS (tls = direct)?";
    } else if (!self->tcpUp_ && !wasOnline) {
        self->ending_ = Ending::Connect;
        const int e = self->connectErrno_ ? self->connectErrno_ : error;
        std::string reason = e ? std::strerror(e) : "no answer";
        if (!reason.empty()) reason[0] = char(std::tolower(static_cast<unsigned char>(reason[0])));
        why = "cannot connect to " + self->where_ + ": " + reason;
    } else {
        self->ending_ = Ending::Closed;
        why = wasOnline ? "the server closed the connection"
                        : "the server closed the connection during the login";
        // Once TLS is up, libstrophe's error is TLS's own code rather than an errno value.
        if (error && !wasOnline) why += std::string(": ") + std::strerror(error);
    }
    // Every question still open has its answer: none; or, where it can be asked again, it waits for the
    // connection to come back (and has its null answer only if it never does).
    auto pending = std::move(self->answers_);
    auto again = std::move(self->again_);
    self->answers_.clear();
    self->again_.clear();
    for (auto &[id, answer] : pending) {
        auto it = again.find(id);
        if (it != again.end())
            self->deferred_.push_back({std::move(it->second), [answer] { answer(nullptr); }});
        else
            answer(nullptr);
    }
    self->listener_.lost(why);
}

// Gives tq1, tq2 and so on. Questions and messages share the counter, so no id is used twice on
// one connection.
std::string Xmpp::newId() { return format("tq%llu", static_cast<unsigned long long>(nextId_++)); }

// libstrophe allocates the text, so it is copied and then freed through the same context. A null
// stanza gives "", which lets callers pass in the result of a child lookup unchecked.
std::string Xmpp::textOf(xmpp_stanza_t *stanza) {
    if (!stanza) return "";
    char *t = xmpp_stanza_get_text(stanza);
    std::string s = t ? t : "";
    if (t) xmpp_free(ctx_, t);
    return s;
}

void Xmpp::ask(xmpp_stanza_t *iq, std::function<void(xmpp_stanza_t *)> answer, std::function<void()> again) {
    std::string id = newId();
    xmpp_stanza_set_id(iq, id.c_str());
    answers_[id] = std::move(answer);
    if (again) again_[id] = std::move(again);
    xmpp_id_handler_add(conn_, &Xmpp::onAnswer, id.c_str(), this);
    xmpp_send(conn_, iq);
    xmpp_stanza_release(iq);
}

int Xmpp::onAnswer(xmpp_conn_t *, xmpp_stanza_t *stanza, void *userData) {
    auto *self = static_cast<Xmpp *>(userData);
    const char *id = xmpp_stanza_get_id(stanza);
    auto it = id ? self->answers_.find(id) : self->answers_.end();
    if (it == self->answers_.end()) return 0;
    // An answer must come from where the question went, which the server checks for us: only the
    // server's own components and our account are asked anything.
    auto answer = std::move(it->second);
    self->answers_.erase(it);
    self->again_.erase(id);
    answer(stanza);
    return 0; // one answer per question
}

void Xmpp::discover() {
    discoveryStarted_ = true;
    ++discoveryPending_;
    xmpp_stanza_t *iq = xmpp_iq_new(ctx_, "get", nullptr);
    xmpp_stanza_set_to(iq, domain_.c_str());
    xmpp_stanza_add_child_ex(iq, element(ctx_, "query", kItemsNs), 0);
    ask(iq, [this](xmpp_stanza_t *answer) {
        --discoveryPending_;
        xmpp_stanza_t *query =
            answer ? xmpp_stanza_get_child_by_name_and_ns(answer, "query", kItemsNs) : nullptr;
        std::vector<std::string> jids{domain_};
        for (xmpp_stanza_t *item = query ? xmpp_stanza_get_children(query) : nullptr; item;
             item = xmpp_stanza_get_next(item)) {
            const char *jid = xmpp_stanza_get_attribute(item, "jid");
            if (jid && xmpp_stanza_get_name(item) && std::strcmp(xmpp_stanza_get_name(item), "item") == 0 &&
                jids.size() < 32)
                jids.push_back(jid);
        }
        for (const std::string &jid : jids) {
            ++discoveryPending_;
            xmpp_stanza_t *info = xmpp_iq_new(ctx_, "get", nullptr);
            xmpp_stanza_set_to(info, jid.c_str());
            xmpp_stanza_add_child_ex(info, element(ctx_, "query", kInfoNs), 0);
            ask(info, [this, jid](xmpp_stanza_t *reply) {
                --discoveryPending_;
                xmpp_stanza_t *q =
                    reply ? xmpp_stanza_get_child_by_name_and_ns(reply, "query", kInfoNs) : nullptr;
                for (xmpp_stanza_t *f = q ? xmpp_stanza_get_children(q) : nullptr; f;
                     f = xmpp_stanza_get_next(f)) {
                    const char *var = xmpp_stanza_get_attribute(f, "var");
                    if (var && std::strcmp(var, kUploadNs) == 0 && uploadService_.empty())
                        uploadService_ = jid;
                    if (var && std::strcmp(var, "msgoffline") == 0 && jid == domain_) keepsOffline_ = true;
                }
            });
        }
    });
}

void Xmpp::sendPresence(const std::string &to) {
    if (!online_) return;
    xmpp_stanza_t *p = xmpp_presence_new(ctx_);
    xmpp_stanza_set_to(p, to.c_str());
    xmpp_send(conn_, p);
    xmpp_stanza_release(p);
}

void Xmpp::sendText(const std::string &to, const std::string &body) {
    if (deferred({[this, to, body] { sendText(to, body); }, {}})) return;
    xmpp_stanza_t *m = xmpp_message_new(ctx_, "chat", to.c_str(), newId().c_str());
    xmpp_message_set_body(m, body.c_str());
    xmpp_send(conn_, m);
    xmpp_stanza_release(m);
}

void Xmpp::sendClip(const std::string &to, const std::string &url, const std::string &name, int64_t size,
                    const std::string &mediaType) {
    if (deferred({[this, to, url, name, size, mediaType] { sendClip(to, url, name, size, mediaType); }, {}}))
        return;
    xmpp_stanza_t *m = xmpp_message_new(ctx_, "chat", to.c_str(), newId().c_str());
    // Clients that know no link element show the address as the text.
    xmpp_message_set_body(m, url.c_str());
    xmpp_stanza_t *x = element(ctx_, "x", kOobNs);
    addText(ctx_, x, "url", url);
    addText(ctx_, x, "desc", name);
    xmpp_stanza_add_child_ex(m, x, 0);
    xmpp_stanza_t *file = element(ctx_, "file", kFileNs);
    addText(ctx_, file, "name", name);
    addText(ctx_, file, "size", std::to_string(size));
    addText(ctx_, file, "media-type", mediaType);
    xmpp_stanza_add_child_ex(m, file, 0);
    xmpp_send(conn_, m);
    xmpp_stanza_release(m);
}

void Xmpp::requestSlot(const std::string &name, int64_t size, const std::string &mediaType,
                       std::function<void(const UploadSlot &)> answer) {
    UploadSlot failed;
    failed.error = "not connected";
    if (deferred({[this, name, size, mediaType, answer] { requestSlot(name, size, mediaType, answer); },
                  [answer, failed] { answer(failed); }}))
        return;
    if (uploadService_.empty()) {
        failed.error = "the server offers no HTTP upload service";
        answer(failed);
        return;
    }
    xmpp_stanza_t *iq = xmpp_iq_new(ctx_, "get", nullptr);
    xmpp_stanza_set_to(iq, uploadService_.c_str());
    xmpp_stanza_t *request = element(ctx_, "request", kUploadNs);
    xmpp_stanza_set_attribute(request, "filename", name.c_str());
    xmpp_stanza_set_attribute(request, "size", std::to_string(size).c_str());
    xmpp_stanza_set_attribute(request, "content-type", mediaType.c_str());
    xmpp_stanza_add_child_ex(iq, request, 0);
    ask(
        iq,
        [this, answer](xmpp_stanza_t *reply) {
            UploadSlot slot;
            const char *type = reply ? xmpp_stanza_get_type(reply) : nullptr;
            xmpp_stanza_t *s =
                reply ? xmpp_stanza_get_child_by_name_and_ns(reply, "slot", kUploadNs) : nullptr;
            xmpp_stanza_t *put = s ? xmpp_stanza_get_child_by_name(s, "put") : nullptr;
            xmpp_stanza_t *get = s ? xmpp_stanza_get_child_by_name(s, "get") : nullptr;
            if (!reply || !type || std::strcmp(type, "result") != 0 || !put || !get) {
                xmpp_stanza_t *e = reply ? xmpp_stanza_get_child_by_name(reply, "error") : nullptr;
                xmpp_stanza_t *why = e ? xmpp_stanza_get_child_by_name(e, "text") : nullptr;
                slot.error = !reply ? "no answer (the connection ended)"
                                    : "the upload service refused the slot" +
                                          (why ? ": " + textOf(why) : std::string());
                answer(slot);
                return;
            }
            slot.put = xmpp_stanza_get_attribute(put, "url") ? xmpp_stanza_get_attribute(put, "url") : "";
            slot.get = xmpp_stanza_get_attribute(get, "url") ? xmpp_stanza_get_attribute(get, "url") : "";
            for (xmpp_stanza_t *h = xmpp_stanza_get_children(put); h; h = xmpp_stanza_get_next(h)) {
                const char *hname = xmpp_stanza_get_attribute(h, "name");
                if (!hname) continue;
                std::string value = textOf(h);
                // Only the headers that an upload slot may carry, and no line break that would start another.
                const std::string n = lower(hname);
                if ((n == "authorization" || n == "cookie" || n == "expires") &&
                    value.find_first_of("\r\n") == std::string::npos)
                    slot.headers.push_back(std::string(hname) + ": " + value);
            }
            slot.ok = !slot.put.empty() && !slot.get.empty();
            if (!slot.ok) slot.error = "the slot names no address";
            answer(slot);
        },
        [this, name, size, mediaType, answer] { requestSlot(name, size, mediaType, answer); });
}

int Xmpp::onMessage(xmpp_conn_t *, xmpp_stanza_t *stanza, void *userData) {
    auto *self = static_cast<Xmpp *>(userData);
    const char *type = xmpp_stanza_get_type(stanza);
    if (type && std::strcmp(type, "error") == 0) return 1;
    IncomingMessage m;
    m.from = bareOf(xmpp_stanza_get_from(stanza));
    if (m.from.empty()) return 1;
    if (xmpp_stanza_t *body = xmpp_stanza_get_child_by_name(stanza, "body")) {
        m.hasBody = true;
        m.body = self->textOf(body);
    }
    if (xmpp_stanza_t *x = xmpp_stanza_get_child_by_name_and_ns(stanza, "x", kOobNs))
        m.url = self->textOf(xmpp_stanza_get_child_by_name(x, "url"));
    if (xmpp_stanza_t *file = xmpp_stanza_get_child_by_name_and_ns(stanza, "file", kFileNs)) {
        m.name = self->textOf(xmpp_stanza_get_child_by_name(file, "name"));
        m.mediaType = self->textOf(xmpp_stanza_get_child_by_name(file, "media-type"));
        if (xmpp_stanza_t *size = xmpp_stanza_get_child_by_name(file, "size")) {
            std::string s = self->textOf(size);
            m.hasSize =
                !s.empty() && s.size() <= 18 && s.find_first_not_of("0123456789") == std::string::npos;
            m.size = m.hasSize ? std::stoll(s) : -1;
            if (!m.hasSize) m.hasSize = true; // announced but unreadable: refused below as a bad size
        }
    }
    if (xmpp_stanza_t *delay = xmpp_stanza_get_child_by_name_and_ns(stanza, "delay", "urn:xmpp:delay")) {
        const char *stamp = xmpp_stanza_get_attribute(delay, "stamp");
        m.delayedFrom = stamp && *stamp ? stamp : "an earlier time";
    }
    if (!m.hasBody && m.url.empty()) return 1;
    self->listener_.message(m);
    return 1;
}

int Xmpp::onPresence(xmpp_conn_t *, xmpp_stanza_t *stanza, void *userData) {
    auto *self = static_cast<Xmpp *>(userData);
    const char *type = xmpp_stanza_get_type(stanza);
    std::string from = bareOf(xmpp_stanza_get_from(stanza));
    if (from.empty()) return 1;
    // In XMPP a presence without a type means available. Subscription requests and errors have
    // other types and are passed over.
    if (!type)
        self->listener_.presence(from, true);
    else if (std::strcmp(type, "unavailable") == 0)
        self->listener_.presence(from, false);
    return 1;
}

int Xmpp::onIq(xmpp_conn_t *, xmpp_stanza_t *stanza, void *userData) {
    auto *self = static_cast<Xmpp *>(userData);
    const char *type = xmpp_stanza_get_type(stanza);
    // Results and errors need no reply and reach onAnswer by their id; answering them could set
    // off an endless exchange.
    if (!type || (std::strcmp(type, "get") != 0 && std::strcmp(type, "set") != 0)) return 1;
    // A question this client has no answer to gets the error the protocol asks for, not silence.
    xmpp_stanza_t *reply = xmpp_iq_new(self->ctx_, "error", xmpp_stanza_get_id(stanza));
    if (const char *from = xmpp_stanza_get_from(stanza)) xmpp_stanza_set_to(reply, from);
    xmpp_stanza_t *error = element(self->ctx_, "error", nullptr);
    xmpp_stanza_set_type(error, "cancel");
    xmpp_stanza_add_child_ex(
        error, element(self->ctx_, "service-unavailable", "urn:ietf:params:xml:ns:xmpp-stanzas"), 0);
    xmpp_stanza_add_child_ex(reply, error, 0);
    xmpp_send(self->conn_, reply);
    xmpp_stanza_release(reply);
    return 1;
}

void Xmpp::giveUp() {
    // libstrophe closes the stream and, when the server does not answer, the socket within a few
    // seconds; the end is then reported as any other.
    if (conn_ && !gone_ && !online_ && !givingUp_) {
        givingUp_ = true;
        xmpp_disconnect(conn_);
    }
}

// Only asks for the close. The listener hears of it through onConnection while serve keeps
// running, so go on calling serve until isGone().
void Xmpp::disconnect() {
    if (conn_ && !gone_ && xmpp_conn_is_connected(conn_)) xmpp_disconnect(conn_);
}

} // namespace tqhost::chat
