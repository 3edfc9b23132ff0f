/* SPDX-License-Identifier: MIT */
// The chat mode's XMPP connection over libstrophe: TLS required and checked against the account's CA,
// directed presence, chat messages with a link (jabber:x:oob) and file metadata (urn:xmpp:file:metadata:0),
// and upload slots from the server's HTTP upload service (urn:xmpp:http:upload:0), found through service
// discovery. It never waits: `serve` handles what the socket holds and returns.
#pragma once

#include "chat/account.h"

#include <strophe.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tqhost::chat {

struct IncomingMessage {
    std::string from; // the bare address, as the server stamped it
    std::string body;
    bool hasBody = false;
    std::string url;  // jabber:x:oob
    std::string name; // file metadata
    bool hasSize = false;
    int64_t size = 0;
    std::string mediaType;
    std::string delayedFrom; // urn:xmpp:delay: when the server kept it for us, the time it was sent
};

struct UploadSlot {
    bool ok = false;
    std::string put, get;
    std::vector<std::string> headers; // "Name: value" lines for the PUT
    std::string error;
};

// Why the connection ended, each kind with an exit status of its own (tqhost(1)).
enum class Ending {
    None,
    Connect,     // no connection came up: refused, unreachable, no address for the name
    Certificate, // the server's certificate did not verify
    Password,    // the server refused the account's password
    Stream,      // the server ended the stream with an error (system-shutdown, conflict, ...)
    Closed,      // the connection ended without a word from the server
};

class Xmpp {
  public:
    struct Listener {
        virtual ~Listener() = default;
        virtual void online() = 0;
        virtual void lost(const std::string &why) = 0;
        virtual void presence(const std::string &from, bool available) = 0;
        virtual void message(const IncomingMessage &m) = 0;
    };
    explicit Xmpp(Listener &listener);
    ~Xmpp();
    Xmpp(const Xmpp &) = delete;
    Xmpp &operator=(const Xmpp &) = delete;

    // Starts the connection to `host` and `port` (direct TLS when the account says so); `online` or
    // `lost` follow from `serve`. Once gone it may be called again, for the next server to try: a new
    // session, nothing carried over.
    bool connect(const Account &account, const std::string &host, unsigned port, const std::string &password,
                 std::string *error);
    // Once gone: connects again to the same server, resuming the stream where the server kept it (stream
    // management) and else starting a new session; `online` or `lost` follow as after `connect`. What was
    // sent meanwhile, and the questions that had no answer yet, go out once the connection is up.
    bool reconnect(const std::string &password, std::string *error);
    // Whether the last `online` resumed the stream that was cut (nothing sent or received was lost)
    // rather than starting a new session.
    bool resumed() const { return resumed_; }
    // No reconnection follows: what waits for the connection fails now (its slot requests are answered
    // with an error) or is dropped.
    void abandon();
    void serve();
    int socket() const { return socket_; }
    bool isOnline() const { return online_; }
    bool isGone() const { return gone_; }
    const std::string &uploadService() const { return uploadService_; }
    // Once gone: why, and the line that says it.
    Ending ending() const { return ending_; }
    // For Ending::Stream: the condition the server named (system-shutdown, conflict, ...).
    const std::string &streamCondition() const { return condition_; }
    // Whether the server keeps messages for an account that is not logged in (its "msgoffline").
    bool keepsOffline() const { return keepsOffline_; }
    bool discoveryDone() const { return discoveryPending_ == 0 && discoveryStarted_; }

    void sendPresence(const std::string &to);
    void sendText(const std::string &to, const std::string &body);
    void sendClip(const std::string &to, const std::string &url, const std::string &name, int64_t size,
                  const std::string &mediaType);
    void requestSlot(const std::string &name, int64_t size, const std::string &mediaType,
                     std::function<void(const UploadSlot &)> answer);
    void disconnect();
    // Drops a connection that is not up yet at once, as a connection that failed.
    void giveUp();

  private:
    static int onMessage(xmpp_conn_t *conn, xmpp_stanza_t *stanza, void *userData);
    static int onPresence(xmpp_conn_t *conn, xmpp_stanza_t *stanza, void *userData);
    static int onIq(xmpp_conn_t *conn, xmpp_stanza_t *stanza, void *userData);
    static int onAnswer(xmpp_conn_t *conn, xmpp_stanza_t *stanza, void *userData);
    static void onConnection(xmpp_conn_t *conn, xmpp_conn_event_t event, int error,
                             xmpp_stream_error_t *streamError, void *userData);
    static int onSocket(xmpp_conn_t *conn, void *socket);
    static void onLog(void *userData, xmpp_log_level_t level, const char *area, const char *message);
    static int onCertificateFailure(const xmpp_tlscert_t *cert, const char *error);

    std::string newId();
    bool startConnection(const std::string &password, std::string *error);
    // Sends `iq` and hands its answer to `answer` (null when the connection ended first). `again`, when
    // given, asks the question anew once a cut connection is back, in place of the null answer.
    void ask(xmpp_stanza_t *iq, std::function<void(xmpp_stanza_t *)> answer,
             std::function<void()> again = {});
    // What is to be sent once the connection is up; `abandoned` runs when it never will be.
    struct Deferred {
        std::function<void()> send;
        std::function<void()> abandoned;
    };
    // True (and `d` kept for later) when the connection is not up.
    bool deferred(Deferred d);
    void discover();
    std::string textOf(xmpp_stanza_t *stanza);

    Listener &listener_;
    xmpp_log_t log_{&Xmpp::onLog, this};
    Account account_;
    bool resumed_ = false, resumeSeen_ = false, givingUp_ = false;
    std::vector<Deferred> deferred_;
    std::map<std::string, std::function<void()>> again_; // by the id of the question
    std::string address_, where_;                        // ann@localhost, 127.0.0.1:5222
    bool tcpUp_ = false, authFailed_ = false, certFailed_ = false;
    bool heard_ = false;        // the server sent something
    bool reconnecting_ = false; // the server was reached before: this is a try to connect again
    std::string tlsError_;      // why the TLS handshake failed, when it did
    int connectErrno_ = 0;
    Ending ending_ = Ending::None;
    std::string condition_;
    xmpp_ctx_t *ctx_ = nullptr;
    xmpp_conn_t *conn_ = nullptr;
    std::string domain_;
    int socket_ = -1;
    bool online_ = false;
    bool gone_ = false;
    bool discoveryStarted_ = false;
    int discoveryPending_ = 0;
    std::string uploadService_;
    bool keepsOffline_ = false;
    uint64_t nextId_ = 1;
    std::map<std::string, std::function<void(xmpp_stanza_t *)>> answers_;
};

} // namespace tqhost::chat
