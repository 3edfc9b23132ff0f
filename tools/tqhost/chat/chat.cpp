// SPDX-License-Identifier: MIT
// The chat client's run: the library, the login, the one loop and its turn, peers and sessions, and the
// texts that arrive. The commands, the transfers and the transcripts are in files of their own.
#include "chat/chat.h"

#include "chat/chat_os.h"
#include "chat/client.h"
#include "chat/names.h"

#include "common/os.h"
#include "common/text.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace tqhost::chat {

Chat::Chat(Host &host, const Workspace &ws, const ChatOptions &options)
    : host_(host), L(host.tq), ws_(ws), options_(options), xmpp_(*this), random_(std::random_device{}()) {}

// Shortens paths for display: with the work folder /tmp/w, /tmp/w/live/a.mov is shown as
// $work/live/a.mov. Paths elsewhere are returned unchanged.
std::string Chat::shown(const std::string &path) const {
    if (!path.empty() && path.compare(0, ws_.folder.size(), ws_.folder) == 0)
        return "$work" + path.substr(ws_.folder.size());
    return path;
}

std::string Chat::scriptRelative(const std::string &file) const {
    fs::path p(file);
    if (p.is_relative() && options_.script != "-") p = fs::path(options_.script).parent_path() / p;
    return p.string();
}

// ------------------------------------------------------------------------------------------------------
// The run
// ------------------------------------------------------------------------------------------------------

bool Chat::readScript(std::string *error) {
    if (options_.script == "-") {
        // Standard input is read as it arrives, never to its end first.
        streamed_ = true;
        return true;
    }
    std::ifstream in{fs::path(options_.script)};
    if (!in) {
        *error = "cannot read the script " + options_.script;
        return false;
    }
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Step s;
        std::string why;
        if (!parseStep(line, &s, &why)) {
            *error = format("script line %d: %s", n, why.c_str());
            return false;
        }
        if (s.words.empty()) continue;
        s.line = n;
        steps_.push_back(s);
    }
    inputEnded_ = true;
    return true;
}

// The lines that standard input gave since the last turn, as commands. A wrong one is answered and
// counted as failed; typed live, it is only answered, and the person types it again.
void Chat::takeInput() {
    auto &lines = input_.lines();
    while (!lines.empty()) {
        std::string line = std::move(lines.front());
        lines.pop_front();
        ++inputLine_;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Step s;
        std::string why;
        if (!parseStep(line, &s, &why)) {
            say(input_.live() ? "chat: " + why : format("chat: line %d: %s", inputLine_, why.c_str()));
            if (!input_.live()) ++failedCount_;
            continue;
        }
        if (s.words.empty()) continue;
        s.line = inputLine_;
        steps_.push_back(std::move(s));
    }
    if (input_.ended()) inputEnded_ = true;
}

bool Chat::startLibrary() {
    host_.verbosity = Verbosity::Brief;
    host_.indent = "  ";
    host_.installAll();
    host_.widenClipKinds();
    host_.showClipsInline();
    int32_t r = L.InitSessionManager();
    if (r != kTQErrorSuccess) {
        say("chat: the library did not start: " + codeText(r));
        return false;
    }
    if (L.InitializeXmlConfigModule() != 1) say("chat: the library's configuration did not load; going on");
    return true;
}

void Chat::stopLibrary() {
    for (auto &[address, p] : peers_)
        if (p.session) L.TQDestroySession(p.session);
    L.CloseSessionManager();
    L.ReleaseXmlConfigResources();
    for (auto &[address, p] : peers_)
        for (uint32_t c : {p.player, p.recorder})
            if (c) host_.destroyControl(c);
}

// The servers to try: the account's own host, else (direct TLS) those that the domain's service records
// name, else the domain itself. False, with the line said and the status set, when none is left to try.
bool Chat::startLogin() {
    servers_.clear();
    nextServer_ = 0;
    if (!account_.host.empty()) {
        servers_.push_back({account_.host, account_.port});
        return connectNext();
    }
    const std::string name = "_xmpps-client._tcp." + account_.domain;
    std::vector<os::ServiceRecord> records;
    std::string error = "the domain is no host name";
    const os::LookUp found = isHostName(account_.domain)
                                 ? os::lookUpService(name, kMostServiceRecords, &records, &error)
                                 : os::LookUp::Failed;
    if (found != os::LookUp::Found) {
        say("chat: " + printableLine(name) +
            (found == os::LookUp::Failed ? " cannot be looked up (" + error + ")"
                                         : " has no service record") +
            format("; the domain itself is tried on port %u", account_.port));
        servers_.push_back({account_.domain, account_.port});
        return connectNext();
    }
    ServerOrder order = orderServers(std::move(records), [this](uint64_t n) {
        return std::uniform_int_distribution<uint64_t>(0, n)(random_);
    });
    for (const std::string &why : order.skipped)
        say("chat: a service record of " + printableLine(name) + " is left out: " + why);
    if (order.servers.empty()) {
        say("chat: not logged in: " + printableLine(name) +
            (order.refused ? " says that the domain offers no direct TLS (its target is \".\")"
                           : " names no server that can be used"));
        status_ = int(Exit::Connect);
        return false;
    }
    servers_ = std::move(order.servers);
    std::string list;
    for (const Server &s : servers_)
        list += format("%s%s port %u", list.empty() ? "" : ", ", s.host.c_str(), s.port);
    say("chat: " + printableLine(name) + " names " + list);
    return connectNext();
}

// Connects to the next server of the list; a server whose name has no address gives way to the next.
bool Chat::connectNext() {
    while (nextServer_ < servers_.size()) {
        const Server &server = servers_[nextServer_++];
        std::string password, error;
        if (!readPassword(account_.passwordFile, &password, &error)) {
            say("chat: " + error);
            status_ = int(Exit::Start);
            return false;
        }
        say(format("chat: %s connects to %s port %u (%s, checked against %s)", account_.address.c_str(),
                   server.host.c_str(), server.port,
                   account_.tls == TlsMode::Direct ? "direct TLS" : "STARTTLS, TLS required",
                   account_.caFile.c_str()));
        lost_ = false;
        lostWhy_.clear();
        bool started = xmpp_.connect(account_, server.host, server.port, password, &error);
        std::fill(password.begin(), password.end(), '\0');
        if (started) {
            deadline_ = Clock::now() + std::chrono::seconds(options_.timeoutSeconds);
            return true;
        }
        say("chat: " + error);
        status_ = int(xmpp_.ending() == Ending::Connect ? Exit::Connect : Exit::Start);
    }
    return false;
}

int exitStatusOf(Ending e) {
    switch (e) {
    case Ending::Connect:
        return int(Exit::Connect);
    case Ending::Certificate:
        return int(Exit::Certificate);
    case Ending::Password:
        return int(Exit::Password);
    case Ending::Stream:
        return int(Exit::Stream);
    default:
        return int(Exit::Closed);
    }
}

// How long a turn may wait: libcurl's own timeout, the nearest deadline of the client, and no longer
// than kLongestWaitMs.
int Chat::waitMs() const {
    long curlMs = http_->timeoutMs();
    long ms = curlMs < 0 ? kLongestWaitMs : std::min<long>(curlMs, kLongestWaitMs);
    auto until = [&](Clock::time_point t) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now()).count();
        ms = std::clamp<long>(left, 0, ms);
    };
    if (phase_ != Phase::Commands || command_) until(deadline_);
    if (command_ && command_->poll == &Chat::pollSleep) until(sleepUntil_);
    if (away_ && xmpp_.isGone()) until(reconnectAt_);
    for (const auto &[key, t] : waiting_)
        if (!t.asking) until(t.retryAt);
    return int(ms);
}

// One turn of the loop: the connection, the transfers, the transcripts, the bars, then the run's own
// progress (login, the command under way, the end), then a wait for the next thing to do.
void Chat::turn() {
    if (const int number = os::endSignal(); number != 0 && status_ < 128) {
        say(format("chat: %s: the run ends (transfers under way end and leave nothing behind)",
                   number == SIGINT ? "interrupted (SIGINT)" : "told to end (SIGTERM)"));
        status_ = 128 + number;
        if (phase_ == Phase::LoggingIn || phase_ == Phase::Commands) beginEnd();
    }
    xmpp_.serve();
    http_->perform();
    for (int k = 1; k < kPerformsPerTurn && http_->active(); ++k)
        http_->perform();
    flushTranscripts(false);
    drawBars();
    advance();
    if (phase_ == Phase::Over) return;
    curl_waitfd fds[3]{};
    unsigned count = 0;
    if (os::wakeFd() >= 0) fds[count++] = {curl_socket_t(os::wakeFd()), CURL_WAIT_POLLIN, 0};
    if (xmpp_.socket() >= 0 && !xmpp_.isGone())
        fds[count++] = {curl_socket_t(xmpp_.socket()), CURL_WAIT_POLLIN, 0};
    const bool reading = streamed_ && phase_ != Phase::Closing && input_.fd() >= 0;
    if (reading) fds[count++] = {curl_socket_t(input_.fd()), CURL_WAIT_POLLIN, 0};
    http_->wait(fds, count, waitMs());
    os::drainWake();
    if (reading && fds[count - 1].revents) {
        input_.readable();
        takeInput();
    }
}

void Chat::advance() {
    switch (phase_) {
    case Phase::LoggingIn:
        if (xmpp_.isOnline() && xmpp_.discoveryDone()) {
            say("chat: logged in as " + account_.address + "; upload service: " +
                (xmpp_.uploadService().empty() ? std::string("none found")
                                               : printableLine(xmpp_.uploadService())));
            phase_ = Phase::Commands;
            if (streamed_ && tqhost::os::stdinIsTerminal() && tqhost::os::stdoutIsTerminal()) {
                say("chat: type a command, help for the list of them, quit or Ctrl-D to end");
                input_.start(Input::Kind::Terminal, account_.localPart + "> ");
            }
        } else if (xmpp_.isGone() && xmpp_.ending() == Ending::Connect && nextServer_ < servers_.size()) {
            // A server that cannot be reached gives way to the next of the domain's.
            say("chat: " + printableLine(lostWhy_) + "; the next server is tried");
            if (!connectNext()) beginEnd();
        } else if (xmpp_.isGone() || Clock::now() > deadline_) {
            // One line that says what went wrong, and an exit status of its kind.
            if (!lost_)
                lostWhy_ =
                    format("no answer from %s:%u within %d seconds", servers_[nextServer_ - 1].host.c_str(),
                           servers_[nextServer_ - 1].port, options_.timeoutSeconds);
            say("chat: not logged in: " + printableLine(lostWhy_));
            status_ = exitStatusOf(lost_ ? xmpp_.ending() : Ending::Connect);
            beginEnd();
        }
        return;
    case Phase::Commands:
        if (away_ && xmpp_.isGone() && Clock::now() >= reconnectAt_) tryReconnect();
        // A server that takes the connection and never answers holds no try for long.
        if (away_ && !xmpp_.isGone() && !xmpp_.isOnline() && Clock::now() > tryDeadline_) xmpp_.giveUp();
        startWaiting();
        advanceCommands();
        return;
    case Phase::Ending:
        if (transfers_.empty() || Clock::now() > deadline_) {
            xmpp_.disconnect();
            phase_ = Phase::Closing;
        }
        return;
    case Phase::Closing:
        if (xmpp_.isGone() || Clock::now() > deadline_) phase_ = Phase::Over;
        return;
    case Phase::Over:
        return;
    }
}

void Chat::advanceCommands() {
    if (!command_) {
        if (steps_.empty()) {
            if (inputEnded_) beginEnd();
            return;
        }
        step_ = std::move(steps_.front());
        steps_.pop_front();
        command_ = findCommand(step_.words[0]);
        ++stepNumber_;
        // Typed live, the command stands on the screen already.
        if (!input_.live()) {
            say("");
            say(format("== %d. %s", stepNumber_, step_.text.c_str()));
        }
        failure_.clear();
        deadline_ = Clock::now() + std::chrono::seconds(options_.timeoutSeconds);
        State state =
            lost_ ? failStep("the connection was lost: " + lostWhy_) : (this->*command_->begin)(step_);
        if (state == State::Running && !command_->poll) state = State::Done;
        if (state != State::Running) endCommand(state);
        return;
    }
    State state = (this->*command_->poll)(step_);
    if (state == State::Running && lost_ && !quitting_)
        state = failStep("the connection was lost: " + lostWhy_);
    if (state == State::Running && Clock::now() > deadline_)
        state = failStep(step_.words[0] + ": the wait timed out");
    if (state != State::Running) endCommand(state);
}

void Chat::endCommand(State state) {
    terminal().endBar();
    if (state == State::Done)
        ++doneCount_;
    else {
        ++failedCount_;
        // A failure may quote what the server or a peer said.
        say("  FAILED: " + printableLine(failure_));
    }
    const bool quit = command_->begin == &Chat::beginQuit;
    command_ = nullptr;
    if (quit) beginEnd();
}

// The end: what still runs is ended, and every transfer is unregistered before the library stops.
void Chat::beginEnd() {
    quitting_ = true;
    endWaiting();
    xmpp_.abandon();
    for (auto &[id, t] : transfers_)
        http_->cancel(id, Http::Failure::Cancelled, "the run ends");
    deadline_ = Clock::now() + kEndGrace;
    phase_ = Phase::Ending;
}

int Chat::finish() {
    input_.stop();
    flushTranscripts(true);
    for (auto &[a, p] : peers_)
        if (p.dropped)
            say(format("chat: %zu texts from %s were dropped: the transcript was full", p.dropped,
                       p.screen.c_str()));
    http_.reset();
    say("");
    say(format("chat: %d transfers still registered", registered_));
    say(format("chat: progress path: %lld calls, %.6f s", progressCalls_,
               std::chrono::duration<double>(progressTime_).count()));
    for (auto &[a, p] : peers_)
        say("chat: transcript of " + p.screen + ": " + transcriptFile(p));
    for (const std::string &page : archives_)
        say("chat: archive: " + fileUrl(page));
    stopLibrary();
    if (stepNumber_ || failedCount_)
        say(format("chat: %d of %d steps done, %d failed", doneCount_, stepNumber_, failedCount_));
    if (status_ != 0) return status_;
    return failedCount_ == 0 && registered_ == 0 ? 0 : int(Exit::Failed);
}

int Chat::run() {
    std::string error;
    if (!readAccount(options_.account, &account_, &error)) {
        say("chat: " + error);
        return 2;
    }
    if (!readScript(&error)) {
        say("chat: " + error);
        return 2;
    }
    UrlParts origin;
    if (!parseUrl(account_.uploadOrigin, &origin) || (origin.scheme != "https" && origin.scheme != "http")) {
        say("chat: upload-origin " + quoted(account_.uploadOrigin.c_str()) + " is no http or https address");
        return 2;
    }
    account_.uploadOrigin = originOf(origin);
    say("tqhost: chat, " + account_.address + " driven by " +
        (options_.script == "-" ? "standard input" : options_.script));
    if (ws_.documentsOwn || ws_.app != ws_.install)
        say("  work folder $work = " + ws_.folder);
    else
        say("  the user's own documents hold the clips and archives; $work = " + ws_.folder +
            " holds the transcripts");
    os::catchEndSignals();
    if (!startLibrary()) return 2;
    http_ = std::make_unique<Http>(
        account_.caFile, account_.stallSeconds, [this](uint64_t id, int64_t n) { chunk(id, n); },
        [this](uint64_t id, const Http::Result &r) { done(id, r); });
    std::vector<std::string> trusted{account_.uploadOrigin};
    trusted.insert(trusted.end(), account_.trustedOrigins.begin(), account_.trustedOrigins.end());
    http_->limitRate(account_.maxRate);
    if (!http_->ready() || !http_->trust(trusted, &error)) {
        say("chat: " + (http_->ready() ? "trusted-origin: " + error : std::string("libcurl cannot start")));
        stopLibrary();
        return 2;
    }
    // Lines that come before the login is done wait for it.
    if (streamed_ && !(tqhost::os::stdinIsTerminal() && tqhost::os::stdoutIsTerminal()))
        input_.start(Input::Kind::Stream, "");
    if (!startLogin()) {
        http_.reset();
        stopLibrary();
        return status_ ? status_ : int(Exit::Start);
    }
    while (phase_ != Phase::Over)
        turn();
    return finish();
}

// ------------------------------------------------------------------------------------------------------
// Peers and sessions
// ------------------------------------------------------------------------------------------------------

Peer *Chat::peerOf(const std::string &word, std::string *error) {
    // A bare name gets the account's own domain: with ann@localhost logged in, bob becomes
    // bob@localhost. The account's own address gives no peer, so a script cannot open a
    // conversation with itself.
    std::string address = word.find('@') == std::string::npos ? word + "@" + account_.domain : word;
    Peer *p = lower(address) == lower(account_.address) ? nullptr : peerFor(address, false);
    if (!p) *error = "no peer can be named " + quoted(word.c_str());
    return p;
}

Peer *Chat::peerFor(const std::string &address, bool refuseLine) {
    auto it = peers_.find(lower(address));
    if (it != peers_.end()) return &it->second;
    // Our own domain's users go by their names, others by their whole address.
    const std::string suffix = "@" + lower(account_.domain);
    std::string screen = address;
    if (lower(address).size() > suffix.size() &&
        lower(address).compare(address.size() - suffix.size(), suffix.size(), suffix) == 0)
        screen = address.substr(0, address.size() - suffix.size());
    // The library cuts a longer screen name, and two peers would then share one conversation.
    std::string problem =
        screen.size() > kScreenNameMax
            ? format("the address is longer than the %zu characters of a screen name", kScreenNameMax)
            : "";
    // The library names the session's folders after the screen name, so it must be a plain name too:
    // "..", "." or a separator would put the peer's clips beside or above the session's folder.
    if (problem.empty()) {
        if (std::string why = plainNameProblem(screen); !why.empty())
            problem = "the sender's name " + quoted(screen.c_str()) +
                      " cannot name the conversation's folder (as " + why + ")";
    }
    if (!problem.empty()) {
        if (refuseLine) refused(address, "peer", problem);
        return nullptr;
    }
    Peer p;
    p.address = address;
    p.screen = screen;
    Peer &added = peers_.emplace(lower(address), std::move(p)).first->second;
    loadTranscript(added);
    return &added;
}

// Makes the session when it is first needed, with whatever controls the peer has then; both are 0
// while no window is open. The number is used up even when the library refuses, so a later attempt
// takes a fresh one.
bool Chat::sessionFor(Peer &p) {
    if (p.session) return true;
    int32_t id = nextSession_++;
    int32_t r = L.TQCreateSession(id, p.player, p.recorder, account_.localPart.c_str(), p.screen.c_str());
    say(format("  TQCreateSession(%d, %u, %u, \"%s\", %s) = %s", id, p.player, p.recorder,
               account_.localPart.c_str(), quoted(p.screen.c_str()).c_str(), codeText(r).c_str()));
    if (r != kTQErrorSuccess) return false;
    p.session = id;
    return true;
}

void Chat::refused(const std::string &address, const char *kind, const std::string &why) {
    terminal().endBar();
    // The reason may quote what the peer sent.
    say(format("  refused from %s [%s]: %s", terminalSafe(address).c_str(), kind, terminalSafe(why).c_str()));
}

void Chat::refused(const Peer &p, const char *kind, const std::string &why) { refused(p.screen, kind, why); }

void Chat::presence(const std::string &from, bool available) {
    if (lower(from) == lower(account_.address)) return; // our own resources
    Peer *p = peerFor(from, false);
    if (!p) return;
    const bool news = p->online != available;
    if (news) say(format("  presence: %s is %s", p->screen.c_str(), available ? "online" : "offline"));
    p->online = available;
    p->presenceKnown = true;
    // A peer that comes online learns of us in turn; one that was online already knows of us, so two
    // clients answer each other once and stop.
    if (available && news) xmpp_.sendPresence(p->address);
}

namespace {

// Stream errors after which the same login may well work again: the server went down or let the
// connection go. Any other (conflict: another login took the resource; not-authorized, policy-violation,
// ...) ends the run, as trying again would only meet it again.
bool passing(const std::string &condition) {
    for (const char *c : {"system-shutdown", "connection-timeout", "reset", "internal-server-error",
                          "resource-constraint", "remote-connection-failed"})
        if (condition == c) return true;
    return false;
}

} // namespace

bool Chat::mayReconnect() const {
    if (account_.reconnectTries <= 0 || quitting_) return false;
    switch (xmpp_.ending()) {
    case Ending::Closed:
        return true;
    case Ending::Connect: // the server is not back yet
        return away_;
    case Ending::Stream:
        return passing(xmpp_.streamCondition());
    default: // a refused certificate or password stays refused
        return false;
    }
}

Clock::duration Chat::pauseBefore(int tries) {
    Clock::duration pause = kReconnectFirst * (1 << std::min(tries, 5));
    pause = std::min<Clock::duration>(pause, kReconnectLongest);
    // From three quarters to five quarters of it.
    std::uniform_int_distribution<int> quarter(75, 125);
    return pause * quarter(random_) / 100;
}

void Chat::lost(const std::string &why) {
    if (lost_) return;
    // A login that fails is told once, by the login.
    if (quitting_ || !http_ || phase_ == Phase::LoggingIn) {
        lost_ = true;
        lostWhy_ = why;
        return;
    }
    terminal().endBar();
    if (mayReconnect() && reconnectTries_ < account_.reconnectTries) {
        const auto pause = pauseBefore(reconnectTries_);
        reconnectAt_ = Clock::now() + pause;
        const double seconds = std::chrono::duration<double>(pause).count();
        if (!away_)
            say(format("chat: the connection was lost: %s; connects again in %.1f s (try 1 of %d)",
                       printableLine(why).c_str(), seconds, account_.reconnectTries));
        else
            say(format("chat: try %d of %d failed: %s; the next in %.1f s", reconnectTries_,
                       account_.reconnectTries, printableLine(why).c_str(), seconds));
        if (!away_) awayEnding_ = xmpp_.ending();
        away_ = true;
        return;
    }
    lost_ = true;
    lostWhy_ = why;
    // The run ends as the connection was cut, not as the last try to make it again failed.
    status_ = exitStatusOf(away_ ? awayEnding_ : xmpp_.ending());
    say("chat: the connection was lost: " + printableLine(why) +
        (reconnectTries_ ? format(" (after %d tries to connect again)", reconnectTries_) : std::string()));
    away_ = false;
    // What waited for the connection fails now.
    xmpp_.abandon();
    endWaiting();
    // Every transfer ends with the connection: the next perform reports each one, outside libstrophe.
    for (auto &[id, t] : transfers_) {
        t.lostConnection = true;
        http_->cancel(id, Http::Failure::Cancelled, "the connection was lost");
    }
    // Typed live, nothing more can be done: the run ends rather than fail each command that follows.
    if (input_.live()) beginEnd();
}

void Chat::tryReconnect() {
    ++reconnectTries_;
    // The server that the login reached (the account's own, or one that the domain's records name).
    const Server &server = servers_[nextServer_ - 1];
    say(format("chat: connects again to %s port %u (try %d of %d)", server.host.c_str(), server.port,
               reconnectTries_, account_.reconnectTries));
    // The password is read anew for each try, never kept between them.
    std::string password, error;
    if (!readPassword(account_.passwordFile, &password, &error)) {
        reconnectTries_ = account_.reconnectTries; // no try can succeed without it
        lost(error);
        return;
    }
    tryDeadline_ =
        Clock::now() + std::min<Clock::duration>(kTryLogin, std::chrono::seconds(options_.timeoutSeconds));
    const bool started = xmpp_.reconnect(password, &error);
    std::fill(password.begin(), password.end(), '\0');
    if (!started) lost(error);
}

void Chat::online() {
    if (!away_) return; // the first login: advance() says so
    away_ = false;
    const int tries = reconnectTries_;
    reconnectTries_ = 0;
    terminal().endBar();
    say(format("chat: back online as %s after %d %s: %s", account_.address.c_str(), tries,
               tries == 1 ? "try" : "tries",
               xmpp_.resumed() ? "the stream was resumed, nothing sent or received is lost"
                               : "a new session; what the server kept meanwhile follows"));
    // A new session is a new presence: the peers learn that we are back.
    if (!xmpp_.resumed())
        for (auto &[a, p] : peers_)
            xmpp_.sendPresence(p.address);
}

// ", sent while away at <time>" for what the server kept for us, else "".
std::string awayNote(const IncomingMessage &m) {
    if (m.delayedFrom.empty()) return "";
    std::string when = m.delayedFrom.substr(0, 40);
    for (char &c : when)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != ':' && c != '-' && c != '.' && c != '+' &&
            c != ' ')
            c = '?';
    return ", sent while away at " + when;
}

// Before a text or a clip goes to a peer who is not online: where it goes meanwhile.
void Chat::sayIfOffline(const Peer &p) {
    if (away_) {
        say("  not connected: it goes when the connection is back");
        return;
    }
    if (p.online) return;
    const std::string who = p.screen + (p.presenceKnown ? " is offline" : " has not been seen online");
    say("  " + who +
        (xmpp_.keepsOffline() ? ": the server keeps it until " + p.screen + " logs in"
                              : ": the server keeps nothing for the offline, so it may be lost"));
}

void Chat::message(const IncomingMessage &m) {
    if (lower(m.from) == lower(account_.address)) return;
    Peer *p = peerFor(m.from, true);
    if (!p) return;
    if (!m.url.empty()) {
        offer(*p, m);
        return;
    }
    std::string text = m.body;
    if (text.size() > account_.maxText) {
        refused(*p, "text", format("a text of %zu bytes is cut to %zu", text.size(), account_.maxText));
        text = cutUtf8(text, account_.maxText);
    }
    if (p->transcriptBytes + text.size() > account_.maxTranscript) {
        if (p->dropped++ == 0)
            refused(*p, "flood",
                    format("the transcript holds %zu bytes, the most it keeps; further texts are dropped",
                           p->transcriptBytes));
        return;
    }
    if (!sessionFor(*p)) return;
    terminal().endBar();
    // What is shown of a text is cut to a line; the transcript keeps it whole. One that the server kept
    // while we were away says so, and when it was sent.
    const std::string away = awayNote(m);
    say("  text from " + p->screen + away + ": " + quoted(terminalSafe(cutUtf8(text, 200)).c_str()) +
        (text.size() > 200 ? "..." : ""));
    p->texts.push_back(text);
    addToTranscript(*p, false,
                    htmlEscape(text) + (away.empty() ? "" : " <I>(" + htmlEscape(away.substr(2)) + ")</I>"));
}

} // namespace tqhost::chat

namespace tqhost {

int runChat(Host &host, const Workspace &workspace, const ChatOptions &options) {
    chat::Chat chat(host, workspace, options);
    return chat.run();
}

} // namespace tqhost
