/* SPDX-License-Identifier: MIT */
// The chat client inside: one object that holds the conversations, the transfers and the commands, and
// one turn of the loop (Chat::turn) that serves the connection, the transfers, the input and the library
// on the one thread. Its parts live in files by concern: chat.cpp (the run, the loop, peers and
// sessions), commands.cpp (the table of commands), transfers.cpp (offers, downloads, uploads, progress)
// and transcript.cpp (transcripts and saved conversations). Every call into the library is made from
// them; xmpp.cpp and http.cpp only report what happened.
#pragma once

#include "chat/account.h"
#include "chat/chat.h"
#include "chat/http.h"
#include "chat/input.h"
#include "chat/servers.h"
#include "chat/xmpp.h"

#include "tqsessionmanager.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace tqhost::chat {

using Clock = std::chrono::steady_clock;

// The knobs of the client, in one place.
// - Downloads at once: the library tracks 19 transfers; a download beyond these waits for no one and is
//   refused, so that the uploads of our own always find room.
constexpr size_t kMaxDownloads = 8;
// - Redirects that a download may follow within the upload service before it is refused.
constexpr int kMaxRedirects = 3;
// - Calls of libcurl's perform a turn: libcurl moves about one buffer of an upload per call, and a few
//   calls keep the socket fed between two waits.
constexpr int kPerformsPerTurn = 4;
// - The longest wait of a turn. libcurl's own timeout (curl_multi_timeout) and the client's deadlines
//   shorten it; libstrophe's timers (its keepalive) and the bars need a turn at least this often.
constexpr int kLongestWaitMs = 100;
// - How often the transcripts are written at most, so that a flood of texts is no flood of writes.
constexpr auto kTranscriptFlush = std::chrono::seconds(1);
// - How often a bar is redrawn in place on a terminal at most.
constexpr auto kBarRedraw = std::chrono::milliseconds(200);
// - How long the end of a run waits for the transfers to end and the stream to close.
constexpr auto kEndGrace = std::chrono::seconds(5);
// - Replies that tell a sender a clip was not taken, per peer and minute: a peer that sends a flood of
//   bad offers gets a few answers, not one message for each of its own.
constexpr int kRefusalRepliesPerMinute = 5;
// - A connection that was cut is made again after a pause that doubles from the first to the longest,
//   each a little shorter or longer at random, so that many clients cut at once by one server's restart
//   do not all come back at the same moment; the account's reconnect-tries bounds the tries.
constexpr auto kReconnectFirst = std::chrono::seconds(1);
constexpr auto kReconnectLongest = std::chrono::seconds(30);
// - A try that has not logged in after this long is given up, as a server may take the connection and
//   never answer it.
constexpr auto kTryLogin = std::chrono::seconds(15);
// - A transfer that was cut goes on after the same kind of pause: a download from where it stopped (a
//   range request), an upload from the start through a new slot. It ends for good after kContinueTries
//   tries, or after kContinueIdleTries tries in a row that moved it no further.
constexpr int kContinueTries = 12;
constexpr int kContinueIdleTries = 4;

// The library's bound of a path buffer and of a screen name, as its header names them.
constexpr size_t kMaxPath = TQ_MAX_PATH;
constexpr size_t kScreenNameMax = TQ_SCREEN_NAME_MAX;

struct Offer {
    bool arrived = false;
    std::string name;
};

struct Peer {
    std::string address; // bare
    std::string screen;  // the library's remote screen name
    int32_t session = 0;
    bool online = false;
    bool presenceKnown = false; // a presence of the peer's came, online or not
    uint32_t player = 0, recorder = 0;
    std::vector<uint32_t> players; // every player this window ever had
    std::vector<std::string> transcript;
    size_t transcriptBytes = 0;
    bool transcriptDirty = false;
    size_t dropped = 0;
    std::vector<std::string> texts;
    size_t textsTaken = 0;
    std::vector<Offer> offers;
    size_t offersTaken = 0;
    std::vector<std::string> arrived; // paths of the clips that arrived whole
    int running = 0;                  // transfers under way with this peer
    Clock::time_point repliesSince{}; // the minute of kRefusalRepliesPerMinute
    int replies = 0;
};

struct Transfer {
    bool upload = false;
    std::string peer; // bare address
    std::string path; // the registered, final name
    std::string temp; // downloads: where the bytes go until they are whole
    std::string url;
    std::string name;     // the stored name
    std::string shown;    // the name that the sender's file had, as it may be printed
    int64_t size = 0;     // announced (download) or the file's (upload); -1 when not announced
    int64_t moved = 0;    // bytes the library has heard of: the most that any try has moved
    int64_t position = 0; // where this try is: a try that starts again from the start counts up anew
    int redirects = 0;
    // Tries after a cut: how many, how many in a row moved nothing further, the bytes moved when this
    // try began, when the next is due, and where a download goes on from (0: from the start).
    int tries = 0, idleTries = 0;
    int64_t movedAtTry = 0;
    Clock::time_point retryAt{};
    int64_t from = 0;
    bool asking = false; // an upload's new slot has been asked for
    int32_t hostValue = 0;
    bool lostConnection = false;
    Clock::time_point started = Clock::now();
    int shownQuarter = -1; // the last quarter that a plain progress line showed
};

// A command as the user wrote it: its words (quotes taken away) and, for a command that ends in a text,
// that text as written.
struct Step {
    int line = 0;
    std::string text; // the whole line, as written
    std::vector<std::string> words;
    std::string rest;
};

class Chat;
enum class State { Running, Done, Failed };

// One command: its name, how many words follow it (most 0: the rest of the line is a text), what its
// words are for the help, and what it does when it begins and while it runs (poll null: done at once).
struct Command {
    const char *name;
    size_t least, most;
    bool text; // the words after the `most`th are one text, taken as written
    const char *usage;
    const char *help;
    State (Chat::*begin)(const Step &);
    State (Chat::*poll)(const Step &);
};
const std::vector<Command> &commands();
const Command *findCommand(const std::string &name);
// Splits a line into the command's words, quoted as a shell quotes ('...', "...", backslash), and the
// text that follows them. False with a message for an unknown command, a quote left open or the wrong
// number of words.
bool parseStep(const std::string &line, Step *step, std::string *error);
// The help: one line for each command.
std::string commandHelp();

std::string awayNote(const IncomingMessage &m);

// The exit status of a connection that ended so.
int exitStatusOf(Ending e);

class Chat : public Xmpp::Listener {
  public:
    Chat(Host &host, const Workspace &ws, const ChatOptions &options);
    int run();

    // Xmpp::Listener: called from inside libstrophe's handlers, on the loop's thread.
    void lost(const std::string &why) override;
    void presence(const std::string &from, bool available) override;
    void message(const IncomingMessage &m) override;

    // The commands (commands.cpp).
    State beginQuit(const Step &s);
    State beginSleep(const Step &s);
    State pollSleep(const Step &s);
    State beginWaitOnline(const Step &s);
    State pollWaitOnline(const Step &s);
    State beginSay(const Step &s);
    State beginSend(const Step &s);
    State pollSend(const Step &s);
    State beginWait(const Step &s);
    State pollWaitText(const Step &s);
    State pollWaitClip(const Step &s);
    State pollWaitOffer(const Step &s);
    State beginOpen(const Step &s);
    State beginClose(const Step &s);
    State beginSave(const Step &s);
    State beginExpectPlayed(const Step &s);
    State beginExpectFile(const Step &s);
    State beginHelp(const Step &s);

  private:
    enum class Phase { LoggingIn, Commands, Ending, Closing, Over };

    // The run and the loop (chat.cpp).
    bool readScript(std::string *error);
    void takeInput();
    bool startLibrary();
    void stopLibrary();
    bool startLogin();
    bool connectNext();
    void turn();
    void advance();
    void advanceCommands();
    void endCommand(State state);
    void beginEnd();
    int finish();
    int waitMs() const;

    State failStep(const std::string &why) {
        failure_ = why;
        return State::Failed;
    }
    Peer *stepPeer(const Step &s);
    std::string scriptRelative(const std::string &file) const;
    Peer *peerOf(const std::string &word, std::string *error);
    Peer *peerFor(const std::string &address, bool refuseLine);
    bool sessionFor(Peer &p);
    void refused(const Peer &p, const char *kind, const std::string &why);
    void sayIfOffline(const Peer &p);
    void refused(const std::string &address, const char *kind, const std::string &why);
    std::string shown(const std::string &path) const;

    // Transcripts and saved conversations (transcript.cpp).
    void addToTranscript(Peer &p, bool mine, const std::string &html);
    void writeTranscript(Peer &p);
    void loadTranscript(Peer &p);
    void flushTranscripts(bool now);
    std::string transcriptOf(const Peer &p) const;
    std::string transcriptFile(const Peer &p) const;
    void addClipToTranscript(Peer &p, bool mine, const std::string &path, const std::string &original);
    bool save(Peer &p);

    // Transfers (transfers.cpp).
    void offer(Peer &p, const IncomingMessage &m);
    void offerRefused(Peer &p, const std::string &url, const std::string &name, const char *kind,
                      const std::string &why);
    bool startSend(Peer &p, const std::string &file);
    void slotAnswered(const std::string &peer, const std::string &path, const std::string &original,
                      const UploadSlot &slot);
    void chunk(uint64_t id, int64_t bytes);
    bool mayGoOn(const Transfer &t, const Http::Result &r) const;
    bool goOnLater(Transfer &t, const Http::Result &r);
    void startWaiting();
    void slotAgain(uint64_t key, const UploadSlot &slot);
    bool startUpload(Transfer &t, const UploadSlot &slot, std::string *why);
    void endWaiting();
    void done(uint64_t id, const Http::Result &r);
    void downloadEnded(Transfer &t, const Http::Result &r);
    void uploadEnded(Transfer &t, const Http::Result &r);
    bool restartDownload(Transfer t, const std::string &to);
    void unregister(Peer &p, const Transfer &t);
    const char *failureKind(const Transfer &t, const Http::Result &r) const;
    std::string newTemp(const std::string &folder);
    void drawBars();
    void lastBar(Transfer &t);
    std::string barOf(const Transfer &t, Clock::time_point now);

    // The window (commands.cpp).
    bool openWindow(Peer &p);
    bool closeWindow(Peer &p);

    Host &host_;
    Library &L;
    const Workspace &ws_;
    ChatOptions options_;
    Account account_;
    Xmpp xmpp_;
    // Where the login goes, in the order to try; the one under way is servers_[nextServer_ - 1].
    std::vector<Server> servers_;
    size_t nextServer_ = 0;
    std::unique_ptr<Http> http_;
    std::mt19937_64 random_;

    Phase phase_ = Phase::LoggingIn;
    int status_ = 0;
    std::deque<Step> steps_;
    Input input_;
    bool streamed_ = false; // the commands come from standard input as they arrive
    int inputLine_ = 0;
    bool inputEnded_ = false;
    const Command *command_ = nullptr; // the command under way
    Step step_;
    int stepNumber_ = 0, doneCount_ = 0, failedCount_ = 0;

    std::map<std::string, Peer> peers_;
    std::map<uint64_t, Transfer> transfers_;
    // Transfers that were cut, until their next try (keyed by a number of their own).
    std::map<uint64_t, Transfer> waiting_;
    uint64_t nextWaiting_ = 1;
    // The connection was cut and is being made again: when the next try is due and how many were made.
    bool away_ = false;
    Ending awayEnding_ = Ending::None; // how the connection was cut, which the run's status says
    int reconnectTries_ = 0;
    Clock::time_point reconnectAt_{};
    Clock::time_point tryDeadline_{}; // a try that has not logged in by then is given up
    Clock::duration pauseBefore(int tries);
    bool mayReconnect() const;
    void tryReconnect();
    void online() override;
    int32_t nextSession_ = 1;
    int32_t nextHostValue_ = 1;
    int registered_ = 0;
    bool lost_ = false;
    std::string lostWhy_;
    bool quitting_ = false;
    std::string failure_;
    Clock::time_point deadline_;
    Clock::time_point sleepUntil_;
    // The send under way in a `send` command: the slot, then the upload.
    bool sendDone_ = false;
    std::string sendFailure_;
    std::vector<std::string> archives_;
    Clock::time_point lastFlush_ = Clock::now();
    Clock::time_point lastBar_{};
    bool barsChanged_ = false;
    Clock::duration progressTime_{};
    long long progressCalls_ = 0;
};

} // namespace tqhost::chat
