// SPDX-License-Identifier: MIT
// The chat client's conversation logic: sessions, transfers, transcripts and the script. Every call into
// the library is made here, on the one thread that runs the loop (loop() below); the network pieces
// (xmpp.cpp, http.cpp) only report what happened.
#include "chat/chat.h"

#include "chat/account.h"
#include "chat/chat_os.h"
#include "chat/http.h"
#include "chat/names.h"
#include "chat/xmpp.h"

#include "common/text.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace tqhost {

namespace {

using namespace chat;
using Clock = std::chrono::steady_clock;

// The library tracks 19 transfers at once; downloads beyond these few wait for no one and are refused.
constexpr size_t kMaxDownloads = 8;
constexpr int kMaxRedirects = 3;
constexpr size_t kScreenNameMax = TQ_SCREEN_NAME_MAX;
constexpr int kPerformsPerTurn = 4;

struct Step {
    int line = 0;
    std::string text; // as written
    std::vector<std::string> words;
    std::string rest; // the text after the second word (say, wait-text)
};

struct Offer {
    bool arrived = false;
    std::string name;
};

struct Peer {
    std::string address; // bare
    std::string screen;  // the library's remote screen name
    int32_t session = 0;
    bool online = false;
    bool presenceSent = false;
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
};

struct Transfer {
    bool upload = false;
    std::string peer; // bare address
    std::string path; // the registered, final name
    std::string temp; // downloads: where the bytes go until they are whole
    std::string url;
    std::string name;
    int64_t size = 0; // announced (download) or the file's (upload); -1 when not announced
    int64_t moved = 0;
    int redirects = 0;
    int32_t hostValue = 0;
    bool lostConnection = false;
    int percent = 0;
    int rate = 0;
    int shownQuarter = -1;
};

std::string mediaTypeOf(const std::string &name) {
    const std::string e = extensionOf(name);
    if (e == "mov") return "video/quicktime";
    if (e == "mp4" || e == "m4v") return "video/mp4";
    if (e == "avi") return "video/x-msvideo";
    if (e == "jpg" || e == "jpeg") return "image/jpeg";
    if (e == "png") return "image/png";
    if (e == "gif") return "image/gif";
    if (e == "bmp") return "image/bmp";
    return "application/octet-stream";
}

// The text after the first `skip` words of a line, as written.
std::string after(const std::string &line, size_t skip) {
    size_t at = 0;
    for (size_t k = 0; k < skip; ++k) {
        at = line.find_first_not_of(" \t", at);
        if (at == std::string::npos) return "";
        at = line.find_first_of(" \t", at);
        if (at == std::string::npos) return "";
    }
    at = line.find_first_not_of(" \t", at);
    return at == std::string::npos ? std::string() : line.substr(at);
}

bool sameBytes(const std::string &a, const std::string &b) {
    std::error_code ec;
    if (fs::file_size(fs::path(a), ec) != fs::file_size(fs::path(b), ec) || ec) return false;
    std::ifstream fa(fs::path(a), std::ios::binary), fb(fs::path(b), std::ios::binary);
    std::vector<char> ba(1 << 16), bb(1 << 16);
    while (fa && fb) {
        fa.read(ba.data(), std::streamsize(ba.size()));
        fb.read(bb.data(), std::streamsize(bb.size()));
        if (fa.gcount() != fb.gcount() || std::memcmp(ba.data(), bb.data(), size_t(fa.gcount())) != 0)
            return false;
    }
    return fa.eof() && fb.eof();
}

class Chat : public Xmpp::Listener {
  public:
    Chat(Host &host, const Workspace &ws, const ChatOptions &options)
        : host_(host), L(host.tq), ws_(ws), options_(options), xmpp_(*this), random_(std::random_device{}()) {
    }
    int run();

    // Xmpp::Listener: called from inside libstrophe's handlers, on the loop's thread.
    void online() override {}
    void lost(const std::string &why) override;
    void presence(const std::string &from, bool available) override;
    void message(const IncomingMessage &m) override;

  private:
    enum class State { Running, Done, Failed };
    bool readScript(std::string *error);
    bool startLibrary();
    void stopLibrary();
    bool login();
    void loop(const std::function<bool()> &until);
    void serveOnce(int waitMs);

    State begin(const Step &s);
    State poll(const Step &s);
    State failStep(const std::string &why) {
        failure_ = why;
        return State::Failed;
    }

    Peer *peerOf(const std::string &word, std::string *error);
    Peer *peerFor(const std::string &address, bool refuseLine);
    bool sessionFor(Peer &p);
    void refused(const Peer &p, const char *kind, const std::string &why);
    void refused(const std::string &address, const char *kind, const std::string &why);

    void addToTranscript(Peer &p, bool mine, const std::string &html);
    void writeTranscript(Peer &p);
    std::string transcriptOf(const Peer &p) const;
    void addClipToTranscript(Peer &p, bool mine, const std::string &path);

    void offer(Peer &p, const IncomingMessage &m);
    bool startSend(Peer &p, const std::string &file);
    void slotAnswered(const std::string &peer, const std::string &path, const UploadSlot &slot);
    void chunk(uint64_t id, int64_t bytes);
    void done(uint64_t id, const Http::Result &r);
    void downloadEnded(Transfer &t, const Http::Result &r);
    void uploadEnded(Transfer &t, const Http::Result &r);
    bool restartDownload(uint64_t id, Transfer t, const std::string &to);
    const char *failureKind(const Transfer &t, const Http::Result &r) const;
    std::string newTemp(const std::string &folder);
    void drawBars();

    bool openWindow(Peer &p);
    bool closeWindow(Peer &p);
    bool save(Peer &p);
    std::string shown(const std::string &path) const;

    Host &host_;
    Library &L;
    const Workspace &ws_;
    ChatOptions options_;
    Account account_;
    Xmpp xmpp_;
    std::unique_ptr<Http> http_;
    std::mt19937_64 random_;

    std::vector<Step> steps_;
    std::map<std::string, Peer> peers_;
    std::map<uint64_t, Transfer> transfers_;
    int32_t nextSession_ = 1;
    int32_t nextHostValue_ = 1;
    int registered_ = 0;
    bool lost_ = false;
    std::string lostWhy_;
    bool quitting_ = false;
    std::string failure_;
    Clock::time_point deadline_;
    Clock::time_point sleepUntil_;
    // The send under way in a `send` step: the slot, then the upload.
    bool sendDone_ = false;
    std::string sendFailure_;
    std::vector<std::string> archives_;
    Clock::time_point lastFlush_ = Clock::now();
    Clock::duration progressTime_{};
    long long progressCalls_ = 0;
};

std::string Chat::shown(const std::string &path) const {
    if (!path.empty() && path.compare(0, ws_.folder.size(), ws_.folder) == 0)
        return "$work" + path.substr(ws_.folder.size());
    return path;
}

// ------------------------------------------------------------------------------------------------------
// The run
// ------------------------------------------------------------------------------------------------------

bool Chat::readScript(std::string *error) {
    std::string text;
    if (options_.script == "-") {
        std::stringstream s;
        s << std::cin.rdbuf();
        text = s.str();
    } else {
        std::ifstream in{fs::path(options_.script)};
        if (!in) {
            *error = "cannot read the script " + options_.script;
            return false;
        }
        std::stringstream s;
        s << in.rdbuf();
        text = s.str();
    }
    std::istringstream lines(text);
    std::string line;
    static const std::map<std::string, std::pair<size_t, size_t>> kArity = {
        {"wait-online", {2, 3}},   {"say", {3, 0}},         {"send", {3, 3}}, {"wait-text", {2, 0}},
        {"wait-clip", {2, 3}},     {"wait-offer", {2, 3}},  {"open", {2, 2}}, {"close", {2, 2}},
        {"expect-played", {2, 2}}, {"expect-file", {3, 3}}, {"save", {2, 2}}, {"sleep", {2, 2}},
        {"quit", {1, 1}}};
    for (int n = 1; std::getline(lines, line); ++n) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Step s;
        s.line = n;
        s.words = words(line);
        if (s.words.empty() || s.words[0][0] == '#') continue;
        s.text = after(line, 0);
        auto it = kArity.find(s.words[0]);
        if (it == kArity.end()) {
            *error = format("script line %d: unknown step %s", n, quoted(s.words[0].c_str()).c_str());
            return false;
        }
        auto [least, most] = it->second;
        if (s.words.size() < least || (most && s.words.size() > most)) {
            *error = format("script line %d: %s takes %zu to %zu words", n, s.words[0].c_str(), least - 1,
                            (most ? most : least) - 1);
            if (!most)
                *error =
                    format("script line %d: %s needs at least %zu words", n, s.words[0].c_str(), least - 1);
            return false;
        }
        s.rest = after(line, 2);
        steps_.push_back(s);
    }
    return true;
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
    host_.eventSeen = [this](const HostEvent &e) {
        if (e.eventCode != kTQEventTransferProgress) return;
        for (auto &[id, t] : transfers_)
            if (t.hostValue == TQ_EVENT_HOST_VALUE(&e)) {
                t.percent = TQ_EVENT_PERCENT(&e);
                t.rate = TQ_EVENT_RATE(&e);
            }
    };
    return true;
}

void Chat::stopLibrary() {
    host_.eventSeen = nullptr;
    for (auto &[address, p] : peers_)
        if (p.session) L.TQDestroySession(p.session);
    L.CloseSessionManager();
    L.ReleaseXmlConfigResources();
    for (auto &[address, p] : peers_)
        for (uint32_t c : {p.player, p.recorder})
            if (c) host_.destroyControl(c);
}

bool Chat::login() {
    std::string password, error;
    if (!readPassword(account_.passwordFile, &password, &error)) {
        say("chat: " + error);
        return false;
    }
    say(format("chat: %s connects to %s port %u (TLS required, checked against %s)", account_.address.c_str(),
               account_.host.c_str(), account_.port, account_.caFile.c_str()));
    bool started = xmpp_.connect(account_, password, &error);
    std::fill(password.begin(), password.end(), '\0');
    if (!started) {
        say("chat: " + error);
        return false;
    }
    deadline_ = Clock::now() + std::chrono::seconds(options_.timeoutSeconds);
    loop([&] {
        return xmpp_.isGone() || (xmpp_.isOnline() && xmpp_.discoveryDone()) || Clock::now() > deadline_;
    });
    if (!xmpp_.isOnline()) {
        say("chat: not logged in: " + (lost_ ? lostWhy_ : std::string("no answer in time")));
        return false;
    }
    say("chat: logged in as " + account_.address + "; upload service: " +
        (xmpp_.uploadService().empty() ? std::string("none found") : xmpp_.uploadService()));
    return true;
}

void Chat::serveOnce(int waitMs) {
    xmpp_.serve();
    // libcurl moves about one buffer of an upload per call: a few calls a turn keep the socket fed
    // between two waits.
    http_->perform();
    for (int k = 1; k < kPerformsPerTurn && http_->active(); ++k)
        http_->perform();
    // The transcripts are written at most once a second, so a flood of texts is no flood of writes.
    if (Clock::now() - lastFlush_ > std::chrono::seconds(1)) {
        for (auto &[a, p] : peers_)
            if (p.transcriptDirty) writeTranscript(p);
        lastFlush_ = Clock::now();
    }
    curl_waitfd fd{};
    unsigned count = 0;
    if (xmpp_.socket() >= 0 && !xmpp_.isGone()) {
        fd.fd = xmpp_.socket();
        fd.events = CURL_WAIT_POLLIN;
        count = 1;
    }
    http_->wait(&fd, count, waitMs);
}

void Chat::loop(const std::function<bool()> &until) {
    while (!until())
        serveOnce(50);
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
    say("  work folder $work = " + ws_.folder);
    if (!startLibrary()) return 2;
    http_ = std::make_unique<Http>(
        account_.caFile, account_.stallSeconds, [this](uint64_t id, int64_t n) { chunk(id, n); },
        [this](uint64_t id, const Http::Result &r) { done(id, r); });
    std::vector<std::string> trusted{account_.uploadOrigin};
    trusted.insert(trusted.end(), account_.trustedOrigins.begin(), account_.trustedOrigins.end());
    if (!http_->ready() || !http_->trust(trusted, &error)) {
        say("chat: " + (http_->ready() ? "trusted-origin: " + error : std::string("libcurl cannot start")));
        stopLibrary();
        return 2;
    }
    if (!login()) {
        http_.reset();
        stopLibrary();
        return 2;
    }

    int number = 0, doneCount = 0, failedCount = 0;
    for (const Step &s : steps_) {
        ++number;
        say("");
        say(format("== %d. %s", number, s.text.c_str()));
        failure_.clear();
        State state = lost_ ? failStep("the connection was lost: " + lostWhy_) : begin(s);
        while (state == State::Running) {
            serveOnce(50);
            state = poll(s);
            if (state == State::Running && lost_ && !quitting_)
                state = failStep("the connection was lost: " + lostWhy_);
            if (state == State::Running && Clock::now() > deadline_)
                state = failStep(s.words[0] + ": the wait timed out");
        }
        terminal().endBar();
        if (state == State::Done)
            ++doneCount;
        else {
            ++failedCount;
            say("  FAILED: " + failure_);
        }
        if (s.words[0] == "quit") break;
    }

    // The end: what still runs is ended, and every transfer is unregistered before the library stops.
    quitting_ = true;
    for (auto &[id, t] : transfers_)
        http_->cancel(id, Http::Failure::Cancelled, "the run ends");
    deadline_ = Clock::now() + std::chrono::seconds(5);
    loop([&] { return transfers_.empty() || Clock::now() > deadline_; });
    xmpp_.disconnect();
    loop([&] { return xmpp_.isGone() || Clock::now() > deadline_; });
    for (auto &[a, p] : peers_) {
        writeTranscript(p);
        if (p.dropped)
            say(format("chat: %zu texts from %s were dropped: the transcript was full", p.dropped,
                       p.screen.c_str()));
    }
    http_.reset();
    say("");
    say(format("chat: %d transfers still registered", registered_));
    say(format("chat: progress path: %lld calls, %.6f s", progressCalls_,
               std::chrono::duration<double>(progressTime_).count()));
    for (auto &[a, p] : peers_)
        say("chat: transcript of " + p.screen + ": " +
            (fs::path(ws_.folder) / "transcripts" / (percentEncode(p.screen) + ".html")).string());
    for (const std::string &page : archives_)
        say("chat: archive: " + fileUrl(page));
    stopLibrary();
    say(format("chat: %d of %d steps done, %d failed", doneCount, number, failedCount));
    return failedCount == 0 && registered_ == 0 ? 0 : 1;
}

// ------------------------------------------------------------------------------------------------------
// Steps
// ------------------------------------------------------------------------------------------------------

Chat::State Chat::begin(const Step &s) {
    const std::string &verb = s.words[0];
    auto seconds = [&](size_t index) {
        int v = options_.timeoutSeconds;
        if (s.words.size() > index) v = std::atoi(s.words[index].c_str());
        return std::chrono::seconds(std::max(v, 0));
    };
    deadline_ = Clock::now() + std::chrono::seconds(options_.timeoutSeconds);
    if (verb == "quit") return State::Done;
    if (verb == "sleep") {
        // A sleep ends by itself, never by the timeout.
        sleepUntil_ = Clock::now() + seconds(1);
        deadline_ = sleepUntil_ + std::chrono::hours(1);
        return State::Running;
    }
    std::string error;
    Peer *p = peerOf(s.words[1], &error);
    if (!p) return failStep(error);
    if (verb == "wait-online") {
        deadline_ = Clock::now() + seconds(2);
        xmpp_.sendPresence(p->address);
        p->presenceSent = true;
        return State::Running;
    }
    if (verb == "say") {
        if (!sessionFor(*p)) return failStep("no session for " + p->screen);
        std::string text = after(s.text, 2);
        xmpp_.sendText(p->address, text);
        say("  text to " + p->screen + ": " + quoted(text.c_str()));
        addToTranscript(*p, true, htmlEscape(text));
        return State::Done;
    }
    if (verb == "send") {
        fs::path file(s.words[2]);
        if (file.is_relative() && options_.script != "-")
            file = fs::path(options_.script).parent_path() / file;
        if (!startSend(*p, file.string())) return State::Failed;
        return State::Running;
    }
    if (verb == "wait-text") {
        deadline_ = Clock::now() + seconds(2);
        return State::Running;
    }
    if (verb == "wait-clip" || verb == "wait-offer") {
        deadline_ = Clock::now() + seconds(2);
        return State::Running;
    }
    if (verb == "open") return openWindow(*p) ? State::Done : State::Failed;
    if (verb == "close") return closeWindow(*p) ? State::Done : State::Failed;
    if (verb == "save") return save(*p) ? State::Done : State::Failed;
    if (verb == "expect-played") {
        for (const std::string &clip : p->arrived) {
            bool played = false;
            for (const Host::Delivery &d : host_.deliveries)
                played = played ||
                         (d.file == clip && d.complete == 1 &&
                          std::find(p->players.begin(), p->players.end(), d.control) != p->players.end());
            if (!played) return failStep("the player never showed " + lastComponent(clip));
            say("  the player showed " + lastComponent(clip));
        }
        return p->arrived.empty() ? failStep("no clip arrived from " + p->screen) : State::Done;
    }
    if (verb == "expect-file") {
        fs::path file(s.words[2]);
        if (file.is_relative() && options_.script != "-")
            file = fs::path(options_.script).parent_path() / file;
        for (const std::string &clip : p->arrived)
            if (sameBytes(clip, file.string())) {
                say("  " + lastComponent(clip) + " holds the same bytes as " + file.string());
                return State::Done;
            }
        return failStep("no clip from " + p->screen + " holds the bytes of " + file.string());
    }
    return failStep("unknown step");
}

Chat::State Chat::poll(const Step &s) {
    const std::string &verb = s.words[0];
    if (verb == "sleep") return Clock::now() >= sleepUntil_ ? State::Done : State::Running;
    std::string error;
    Peer *p = peerOf(s.words[1], &error);
    if (!p) return failStep(error);
    if (verb == "wait-online") {
        if (!p->online) return State::Running;
        say("  " + p->screen + " is online");
        return State::Done;
    }
    if (verb == "send") {
        if (!sendDone_) return State::Running;
        return sendFailure_.empty() ? State::Done : failStep(sendFailure_);
    }
    if (verb == "wait-text") {
        const std::string wanted = s.words.size() > 3 ? after(s.text, 3) : "";
        for (size_t k = p->textsTaken; k < p->texts.size(); ++k)
            if (wanted.empty() || p->texts[k].find(wanted) != std::string::npos) {
                p->textsTaken = k + 1;
                return State::Done;
            }
        return State::Running;
    }
    if (verb == "wait-clip" || verb == "wait-offer") {
        if (p->offersTaken >= p->offers.size()) return State::Running;
        const Offer &o = p->offers[p->offersTaken++];
        if (verb == "wait-clip" && !o.arrived)
            return failStep("the clip " + quoted(o.name.c_str()) + " did not arrive");
        return State::Done;
    }
    return State::Done;
}

// ------------------------------------------------------------------------------------------------------
// Peers and sessions
// ------------------------------------------------------------------------------------------------------

Peer *Chat::peerOf(const std::string &word, std::string *error) {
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
    return &peers_.emplace(lower(address), std::move(p)).first->second;
}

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
    // A peer that comes online learns of us in turn; one that was online already knows of us, so two
    // clients answer each other once and stop.
    if (available && news) {
        xmpp_.sendPresence(p->address);
        p->presenceSent = true;
    }
}

void Chat::lost(const std::string &why) {
    if (lost_) return;
    lost_ = true;
    lostWhy_ = why;
    if (quitting_ || !http_) return;
    terminal().endBar();
    say("chat: the connection was lost: " + why);
    // Every transfer ends with the connection: the next perform reports each one, outside libstrophe.
    for (auto &[id, t] : transfers_) {
        t.lostConnection = true;
        http_->cancel(id, Http::Failure::Cancelled, "the connection was lost");
    }
}

// ------------------------------------------------------------------------------------------------------
// Transcripts
// ------------------------------------------------------------------------------------------------------

std::string Chat::transcriptOf(const Peer &p) const {
    std::string html = "<HTML><HEAD><META charset=\"utf-8\"></HEAD><BODY>\n";
    for (const std::string &line : p.transcript)
        html += line;
    return html + "</BODY></HTML>\n";
}

void Chat::addToTranscript(Peer &p, bool mine, const std::string &html) {
    std::string who = htmlEscape(mine ? account_.localPart : p.screen);
    std::string line = "<P><B>" + who + ":</B> " + html + "</P>\n";
    // Line breaks of a text show as such.
    for (size_t at = 0; (at = line.find('\n', at)) != std::string::npos && at + 1 < line.size();)
        line.replace(at, 1, "<BR>"), at += 4;
    p.transcript.push_back(line);
    p.transcriptBytes += line.size();
    p.transcriptDirty = true;
}

void Chat::addClipToTranscript(Peer &p, bool mine, const std::string &path) {
    const std::string name = lastComponent(path);
    // The link form the library rewrites on saving; the host answers which clip each link names.
    const std::string link = "clip.html?lumo=" + percentEncode(name);
    host_.links[link] = {path, mine ? 1 : 2};
    addToTranscript(p, mine, "<A HREF=\"" + link + "\">" + htmlEscape(name) + "</A>");
}

void Chat::writeTranscript(Peer &p) {
    p.transcriptDirty = false;
    const fs::path folder = fs::path(ws_.folder) / "transcripts";
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path file = folder / (percentEncode(p.screen) + ".html");
    const fs::path temp = folder / ("." + percentEncode(p.screen) + ".html.part");
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << transcriptOf(p);
        out.close();
        if (!out) {
            say("chat: the transcript of " + p.screen + " cannot be written to " + temp.string());
            fs::remove(temp, ec);
            return;
        }
    }
    fs::rename(temp, file, ec);
    if (ec) say("chat: the transcript of " + p.screen + " cannot be written: " + ec.message());
}

// ------------------------------------------------------------------------------------------------------
// Incoming texts and clips
// ------------------------------------------------------------------------------------------------------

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
    // What is shown of a text is cut to a line; the transcript keeps it whole.
    say("  text from " + p->screen + ": " + quoted(terminalSafe(cutUtf8(text, 200)).c_str()) +
        (text.size() > 200 ? "..." : ""));
    p->texts.push_back(text);
    addToTranscript(*p, false, htmlEscape(text));
}

std::string Chat::newTemp(const std::string &folder) {
    return (fs::path(folder) / format(".tqhost-%016llx.part", static_cast<unsigned long long>(random_())))
        .string();
}

void Chat::offer(Peer &p, const IncomingMessage &m) {
    auto refuse = [&](const char *kind, const std::string &why) {
        refused(p, kind, why);
        p.offers.push_back({false, m.name});
    };
    UrlParts url;
    if (!parseUrl(m.url, &url))
        return refuse("scheme", "the link " + quoted(cutUtf8(m.url, 200).c_str()) + " is no address");
    const char *linkKind = "";
    if (std::string why = http_->linkProblem(url, &linkKind); !why.empty()) return refuse(linkKind, why);
    std::string name = m.name;
    if (name.empty() && !percentDecode(url.lastSegment, &name)) name.clear();
    if (std::string problem = plainNameProblem(name); !problem.empty())
        return refuse("name", problem + ": " + quoted(terminalSafe(cutUtf8(name, 200)).c_str()));
    if (!L.TQIsMovieFile(name.c_str()) && !L.TQIsPictureFile(name.c_str()))
        return refuse("kind", quoted(name.c_str()) + " is neither a movie nor a picture");
    if (m.hasSize && (m.size < 0 || m.size > account_.maxDownload))
        return refuse("size",
                      format("the announced size %lld is over the limit of %lld bytes",
                             static_cast<long long>(m.size), static_cast<long long>(account_.maxDownload)));
    size_t downloads = 0;
    for (auto &[id, t] : transfers_)
        downloads += t.upload ? 0 : 1;
    if (downloads >= kMaxDownloads)
        return refuse("busy", format("%zu downloads are under way already", downloads));
    if (!sessionFor(p)) return refuse("busy", "no session");

    char path[TQ_MAX_PATH] = {0};
    L.TQMakeFilenameFullyQualified(p.screen.c_str(), name.c_str(), path, uint32_t(sizeof path));
    char remoteFolder[TQ_MAX_PATH] = {0};
    L.TQMakeFilenameFullyQualifiedBySessionID(p.session, 0, "x", remoteFolder);
    const std::string folder = fs::path(remoteFolder).parent_path().string();
    if (lastComponent(path) != name || fs::path(path).parent_path().string() != folder)
        return refuse("name",
                      "the name " + quoted(name.c_str()) + " does not fit a path of the session's folder");
    std::error_code ec;
    fs::create_directories(fs::path(folder), ec);
    if (fs::exists(fs::path(path), ec))
        return refuse("exists", quoted(name.c_str()) + " has arrived already; the file there is kept");

    Transfer t;
    t.peer = lower(p.address);
    t.path = path;
    t.temp = newTemp(folder);
    t.url = m.url;
    t.name = name;
    t.size = m.hasSize ? m.size : -1;
    t.hostValue = nextHostValue_++;
    terminal().endBar();
    say(format("  clip offered by %s: %s (%s) from %s", p.screen.c_str(), quoted(name.c_str()).c_str(),
               m.hasSize ? format("%lld bytes", static_cast<long long>(m.size)).c_str()
                         : "size not announced",
               quoted(terminalSafe(cutUtf8(m.url, 200)).c_str()).c_str()));
    // The player shows it (local 0); without a player yet the library keeps it for the window.
    int32_t r =
        L.TQRegisterFile(p.screen.c_str(), path, int32_t(std::max<int64_t>(t.size, 0)), 0, 0, t.hostValue);
    if (r != kTQErrorSuccess && r != kTQErrorFailure) {
        // Anything but the control's own answer leaves nothing registered.
        if (r == kTQErrorFileAlreadyRegistered)
            return refuse("exists", quoted(name.c_str()) + " is arriving already; that transfer goes on");
        if (r == kTQErrorResourceUnavailable || r == kTQErrorNoSessionForUser || r == kTQErrorNullPointer)
            return refuse("busy", "the library did not register the transfer: " + codeText(r));
    }
    if (r == kTQErrorFailure)
        return refuse("kind",
                      "the library takes " + quoted(name.c_str()) + " for neither a movie nor a picture");
    ++registered_;
    ++p.running;
    std::string error;
    const int64_t limit = t.size >= 0 ? t.size : account_.maxDownload;
    uint64_t id = http_->startDownload(m.url, t.temp, limit, &error);
    if (!id) {
        L.TQUnregisterFile(path);
        --registered_;
        --p.running;
        return refuse("cut", "the download cannot start: " + error);
    }
    transfers_[id] = t;
}

const char *Chat::failureKind(const Transfer &t, const Http::Result &r) const {
    if (t.lostConnection) return "disconnect";
    switch (r.failure) {
    case Http::Failure::Stalled:
        return "stall";
    case Http::Failure::TooLarge:
        return "size";
    case Http::Failure::Redirect:
        return "redirect";
    case Http::Failure::Address:
        return "host";
    case Http::Failure::Status:
    case Http::Failure::Cut:
        return "cut";
    case Http::Failure::Local:
        return "local";
    case Http::Failure::Cancelled:
        return "ended";
    default:
        return "cut";
    }
}

void Chat::chunk(uint64_t id, int64_t bytes) {
    // From inside libcurl: the library hears of the bytes now, and nothing here touches a transfer's
    // handle.
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    Transfer &t = it->second;
    t.moved += bytes;
    const auto start = Clock::now();
    L.TQFileTransferProgress(t.path.c_str(), 1, int32_t(bytes));
    drawBars();
    // What the library's progress path (its events, the control's callback, the bars) costs the loop.
    progressTime_ += Clock::now() - start;
    ++progressCalls_;
}

void Chat::drawBars() {
    std::string line;
    bool show = terminal().isTerminal();
    for (auto &[id, t] : transfers_) {
        const Peer &p = peers_[t.peer];
        int percent = std::clamp(t.percent, 0, 100);
        int quarter = percent / 25;
        if (quarter != t.shownQuarter) {
            t.shownQuarter = quarter;
            show = true;
        }
        int filled = percent / 5;
        line += format("  %s %s %s [%s%s] %3d%% %7.1f kB/s", t.upload ? "to" : "from", p.screen.c_str(),
                       t.name.c_str(), std::string(size_t(filled), '#').c_str(),
                       std::string(size_t(20 - filled), '.').c_str(), percent, std::max(t.rate, 0) / 1000.0);
    }
    if (show && !line.empty()) terminal().bar(line);
}

void Chat::done(uint64_t id, const Http::Result &r) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    Transfer t = std::move(it->second);
    transfers_.erase(it);
    terminal().endBar();
    if (t.upload)
        uploadEnded(t, r);
    else if (r.failure == Http::Failure::Redirect && !t.lostConnection && !quitting_)
        restartDownload(id, std::move(t), r.redirectTo);
    else
        downloadEnded(t, r);
}

bool Chat::restartDownload(uint64_t, Transfer t, const std::string &to) {
    Peer &p = peers_[t.peer];
    std::error_code ec;
    fs::remove(fs::path(t.temp), ec);
    Http::Result failed;
    failed.failure = Http::Failure::Redirect;
    UrlParts url;
    std::string why;
    if (++t.redirects > kMaxRedirects)
        why = format("more than %d redirects", kMaxRedirects);
    else if (!parseUrl(to, &url) || (url.scheme != "https" && url.scheme != "http"))
        why = "a redirect to " + quoted(cutUtf8(to, 200).c_str()) + ", not http or https";
    else if (const char *kind = ""; !(why = http_->linkProblem(url, &kind)).empty())
        why = "a redirect: " + why;
    std::string error;
    uint64_t id = 0;
    if (why.empty()) {
        t.temp = newTemp(fs::path(t.path).parent_path().string());
        id = http_->startDownload(to, t.temp, t.size >= 0 ? t.size : account_.maxDownload, &error);
        if (!id) why = "the download cannot start again: " + error;
    }
    if (!why.empty()) {
        failed.message = why;
        const char *kind = t.redirects > kMaxRedirects ? "redirect" : "host";
        if (url.scheme != "https" && url.scheme != "http" && t.redirects <= kMaxRedirects) kind = "scheme";
        L.TQUnregisterFile(t.path.c_str());
        --registered_;
        --p.running;
        refused(p, kind, why);
        p.offers.push_back({false, t.name});
        return false;
    }
    say("  " + p.screen + "'s link is redirected to " + originOf(url));
    transfers_[id] = std::move(t);
    return true;
}

void Chat::downloadEnded(Transfer &t, const Http::Result &r) {
    Peer &p = peers_[t.peer];
    std::error_code ec;
    std::string why = r.message;
    const char *kind = failureKind(t, r);
    bool ok = r.failure == Http::Failure::None;
    if (ok && t.size >= 0 && r.bytes != t.size) {
        ok = false;
        kind = "cut";
        why = format("%lld of the %lld bytes announced came", static_cast<long long>(r.bytes),
                     static_cast<long long>(t.size));
    }
    if (ok) {
        const char *step = "";
        if (int e = os::publishDurably(t.temp, t.path, &step); e != 0) {
            ok = false;
            kind = e == EEXIST ? "exists" : "local";
            why = e == EEXIST ? quoted(t.name.c_str()) + " appeared meanwhile; the file there is kept"
                              : std::string("the clip ") + step + ": " + std::strerror(e);
        }
    }
    fs::remove(fs::path(t.temp), ec);
    L.TQUnregisterFile(t.path.c_str());
    --registered_;
    --p.running;
    if (!ok) {
        refused(p, kind,
                "the download of " + quoted(t.name.c_str()) + " failed: " + why + "; nothing is kept of it");
        p.offers.push_back({false, t.name});
        return;
    }
    say(format("  clip from %s arrived: %s (%lld bytes) at %s", p.screen.c_str(), t.name.c_str(),
               static_cast<long long>(r.bytes), shown(t.path).c_str()));
    p.arrived.push_back(t.path);
    p.offers.push_back({true, t.name});
    addClipToTranscript(p, false, t.path);
}

bool Chat::startSend(Peer &p, const std::string &file) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(file), ec)) {
        failure_ = "no file " + file;
        return false;
    }
    if (!sessionFor(p)) {
        failure_ = "no session for " + p.screen;
        return false;
    }
    char destination[TQ_MAX_PATH] = {0};
    const std::string ext = extensionOf(file);
    int32_t r = L.TQCopyFileToLiveDir(p.session, file.c_str(), destination, ext.c_str());
    say(format("  TQCopyFileToLiveDir(%d, %s, destination, \"%s\") = %d, destination %s", p.session,
               quoted(lastComponent(file).c_str()).c_str(), ext.c_str(), r,
               quoted(shown(destination).c_str()).c_str()));
    if (r != 1) {
        failure_ = "the clip was not copied into the live folder";
        return false;
    }
    const std::string path = destination;
    const auto size = int64_t(fs::file_size(fs::path(path), ec));
    if (ec || size > INT32_MAX) {
        failure_ = "the clip is larger than a transfer can count";
        return false;
    }
    sendDone_ = false;
    sendFailure_.clear();
    const std::string peer = lower(p.address);
    say(format("  asks the upload service for a slot of %lld bytes", static_cast<long long>(size)));
    xmpp_.requestSlot(lastComponent(path), size, mediaTypeOf(path),
                      [this, peer, path](const UploadSlot &slot) { slotAnswered(peer, path, slot); });
    return true;
}

void Chat::slotAnswered(const std::string &peer, const std::string &path, const UploadSlot &slot) {
    Peer &p = peers_[peer];
    auto fail = [&](const std::string &why) {
        sendFailure_ = why;
        sendDone_ = true;
    };
    if (!slot.ok) return fail(slot.error);
    UrlParts put, get;
    if (!parseUrl(slot.put, &put) || !parseUrl(slot.get, &get) ||
        (put.scheme != "https" && put.scheme != "http"))
        return fail("the slot's addresses are not http or https");
    std::error_code ec;
    Transfer t;
    t.upload = true;
    t.peer = peer;
    t.path = path;
    t.url = slot.get;
    t.name = lastComponent(path);
    t.size = int64_t(fs::file_size(fs::path(path), ec));
    t.hostValue = nextHostValue_++;
    // The recorder shows what we send (local 1).
    int32_t r = L.TQRegisterFile(p.screen.c_str(), path.c_str(), int32_t(t.size), 0, 1, t.hostValue);
    if (r == kTQErrorFileAlreadyRegistered || r == kTQErrorResourceUnavailable ||
        r == kTQErrorNoSessionForUser || r == kTQErrorNullPointer || r == kTQErrorFailure)
        return fail("the library did not register the transfer: " + codeText(r));
    ++registered_;
    ++p.running;
    std::vector<std::string> headers = slot.headers;
    headers.push_back("Content-Type: " + mediaTypeOf(path));
    std::string error;
    uint64_t id = http_->startUpload(slot.put, headers, path, t.size, &error);
    if (!id) {
        L.TQUnregisterFile(path.c_str());
        --registered_;
        --p.running;
        return fail("the upload cannot start: " + error);
    }
    say(format("  uploads %s to %s", t.name.c_str(), originOf(put).c_str()));
    // The slot came within the step's time; a large clip through a slow server takes longer, and the
    // upload's stall timeout bounds it instead.
    deadline_ = Clock::now() + std::chrono::hours(24);
    transfers_[id] = t;
}

void Chat::uploadEnded(Transfer &t, const Http::Result &r) {
    Peer &p = peers_[t.peer];
    L.TQUnregisterFile(t.path.c_str());
    --registered_;
    --p.running;
    sendDone_ = true;
    if (r.failure != Http::Failure::None) {
        sendFailure_ = "the upload of " + t.name + " failed (" + failureKind(t, r) + "): " + r.message;
        return;
    }
    xmpp_.sendClip(p.address, t.url, t.name, t.size, mediaTypeOf(t.name));
    say(format("  clip to %s sent: %s (%lld bytes)", p.screen.c_str(), t.name.c_str(),
               static_cast<long long>(t.size)));
    addClipToTranscript(p, true, t.path);
}

// ------------------------------------------------------------------------------------------------------
// The window and the archive
// ------------------------------------------------------------------------------------------------------

bool Chat::openWindow(Peer &p) {
    if (p.player) {
        failure_ = "the window is open already";
        return false;
    }
    std::string error;
    p.player = host_.createControl("the player for " + p.screen, &error);
    if (p.player) p.recorder = host_.createControl("the recorder for " + p.screen, &error);
    if (!p.player || !p.recorder) {
        failure_ = "the controls cannot be made: " + error;
        return false;
    }
    p.players.push_back(p.player);
    say(format("  the window makes its player (%u) and its recorder (%u)", p.player, p.recorder));
    if (!p.session) return sessionFor(p);
    const size_t before = host_.deliveries.size();
    int32_t r = L.TQSetSessionParams(p.session, p.player, p.recorder, nullptr, nullptr);
    say(format("  TQSetSessionParams(%d, player, recorder, null, null) = %s", p.session,
               codeText(r).c_str()));
    // A queued file whose download failed after it was registered is no file: the player shows nothing.
    for (size_t k = before; k < host_.deliveries.size(); ++k) {
        std::error_code ec;
        if (!fs::is_regular_file(fs::path(host_.deliveries[k].file), ec))
            say("  the player finds no file " + lastComponent(host_.deliveries[k].file) +
                " and shows nothing");
    }
    if (r != kTQErrorSuccess) failure_ = "the controls were not given to the session";
    return r == kTQErrorSuccess;
}

bool Chat::closeWindow(Peer &p) {
    if (!p.player) {
        failure_ = "the window is not open";
        return false;
    }
    // The library keeps a control until the session goes, so the window's session is made again without
    // controls; a transfer under way belongs to the session and keeps it.
    if (p.running) {
        failure_ = format("%d transfers with %s are under way", p.running, p.screen.c_str());
        return false;
    }
    L.TQDestroySession(p.session);
    int32_t r = L.TQCreateSession(p.session, 0, 0, account_.localPart.c_str(), p.screen.c_str());
    say(format("  TQDestroySession(%d), TQCreateSession(%d, 0, 0, ...) = %s", p.session, p.session,
               codeText(r).c_str()));
    host_.destroyControl(p.player);
    host_.destroyControl(p.recorder);
    p.player = p.recorder = 0;
    return r == kTQErrorSuccess;
}

bool Chat::save(Peer &p) {
    if (!p.session) {
        failure_ = "there is no conversation with " + p.screen;
        return false;
    }
    const std::string transcript = transcriptOf(p);
    bool found = false;
    int32_t length = transcriptLength(L.handle, transcript, &found);
    if (length <= 0) {
        failure_ = "the transcript cannot be converted";
        return false;
    }
    host_.dialogAnswers.push_back({false, true, ""});
    int32_t r = L.TQSaveWholeSession(p.session, transcript.c_str(), length);
    say(format("  TQSaveWholeSession(%d, transcript, %d) = %d", p.session, length, r));
    const std::string archive = host_.lastChosen;
    host_.lastChosen.clear();
    host_.dialogAnswers.clear();
    char page[TQ_MAX_PATH] = {0};
    if (r == 0 || archive.empty() || L.TQIsTQsessionDir(archive.c_str(), page) != 1) {
        failure_ = "the conversation was not saved";
        return false;
    }
    say("  the archive: " + fileUrl(page));
    archives_.push_back(page);
    return true;
}

} // namespace

int runChat(Host &host, const Workspace &workspace, const ChatOptions &options) {
    Chat chat(host, workspace, options);
    return chat.run();
}

} // namespace tqhost
