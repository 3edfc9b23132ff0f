// SPDX-License-Identifier: MIT
// The chat client's transfers: clips offered by peers (checked, registered with the library, downloaded
// into a temporary and published whole), clips sent (copied into the live folder, a slot asked of the
// upload service, uploaded, announced), and the progress of each, drawn once a turn.
#include "chat/chat_os.h"
#include "chat/client.h"
#include "chat/names.h"

#include "common/text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

namespace tqhost::chat {

namespace {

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

// A path that the library writes into a buffer of its own bound.
template <typename Call> std::string libraryPath(Call call) {
    std::vector<char> buffer(kMaxPath, '\0');
    call(buffer.data());
    buffer.back() = '\0';
    return buffer.data();
}

// A name that a peer gave, as it may be shown and kept: cut to a line, every control character a '?'.
std::string printable(const std::string &name) {
    std::string s = terminalSafe(cutUtf8(name, 200));
    for (char &c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return s;
}

} // namespace

std::string Chat::newTemp(const std::string &folder) {
    return (fs::path(folder) / format(".tqhost-%016llx.part", static_cast<unsigned long long>(random_())))
        .string();
}

void Chat::unregister(Peer &p, const Transfer &t) {
    L.TQUnregisterFile(t.path.c_str());
    --registered_;
    --p.running;
}

// ------------------------------------------------------------------------------------------------------
// Clips that arrive
// ------------------------------------------------------------------------------------------------------

void Chat::offer(Peer &p, const IncomingMessage &m) {
    auto refuse = [&](const char *kind, const std::string &why) {
        offerRefused(p, m.url, m.name, kind, why);
    };
    UrlParts url;
    if (!parseUrl(m.url, &url))
        return refuse("scheme", "the link " + quoted(cutUtf8(m.url, 200).c_str()) + " is no address");
    const char *linkKind = "";
    if (std::string why = http_->linkProblem(url, &linkKind); !why.empty()) return refuse(linkKind, why);
    // The name the clip is stored under is the one the upload service keeps it under (the link's last
    // part), where that is a plain name of a clip; else the name that the sender gave. The sender's name
    // is what the person is shown: the file's own name, where the stored one is made to be unique.
    std::string name;
    if (!percentDecode(url.lastSegment, &name) || !plainNameProblem(name).empty() ||
        (!L.TQIsMovieFile(name.c_str()) && !L.TQIsPictureFile(name.c_str())))
        name = m.name;
    if (name.empty() && !percentDecode(url.lastSegment, &name)) name.clear();
    if (std::string problem = plainNameProblem(name); !problem.empty())
        return refuse("name", problem + ": " + quoted(terminalSafe(cutUtf8(name, 200)).c_str()));
    if (!L.TQIsMovieFile(name.c_str()) && !L.TQIsPictureFile(name.c_str()))
        return refuse("kind", quoted(name.c_str()) + " is neither a movie nor a picture");
    const std::string original = m.name.empty() ? name : printable(m.name);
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

    const std::string path = libraryPath([&](char *out) {
        L.TQMakeFilenameFullyQualified(p.screen.c_str(), name.c_str(), out, uint32_t(kMaxPath));
    });
    const std::string bySession = libraryPath(
        [&](char *out) { L.TQMakeFilenameFullyQualifiedBySessionID(p.session, 0, name.c_str(), out); });
    // Where the whole path does not fit, the library gives the folder alone.
    if (lastComponent(path) != name || path != bySession)
        return refuse("name",
                      "the name " + quoted(name.c_str()) + " does not fit a path of the session's folder");
    const std::string folder = fs::path(path).parent_path().string();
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
    t.shown = original;
    t.size = m.hasSize ? m.size : -1;
    t.hostValue = nextHostValue_++;
    terminal().endBar();
    say(format(
        "  clip offered by %s%s: %s%s (%s) from %s", p.screen.c_str(), awayNote(m).c_str(),
        quoted(original.c_str()).c_str(), original == name ? "" : (" as " + quoted(name.c_str())).c_str(),
        m.hasSize ? format("%lld bytes", static_cast<long long>(m.size)).c_str() : "size not announced",
        quoted(terminalSafe(cutUtf8(m.url, 200)).c_str()).c_str()));
    // The player shows it (local 0); without a player yet the library keeps it for the window.
    int32_t r = L.TQRegisterFile(p.screen.c_str(), path.c_str(), int32_t(std::max<int64_t>(t.size, 0)), 0, 0,
                                 t.hostValue);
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
        unregister(p, t);
        return refuse("cut", "the download cannot start: " + error);
    }
    transfers_[id] = t;
}

namespace {

// What the sender of a clip that was not taken is told, by the kind of refusal: the reason in general
// words, without what the receiver's own lines say (its folders, its network, its limits).
const char *reasonForSender(const std::string &kind) {
    static const std::map<std::string, const char *> reasons{
        {"scheme", "its link is not one this client fetches (https only)"},
        {"host", "its link leads to an address this client does not fetch from"},
        {"redirect", "its link redirects too often or elsewhere"},
        {"name", "its name cannot be stored here"},
        {"kind", "it is neither a movie nor a picture"},
        {"size", "it is larger than this client takes, or its size was wrong"},
        {"busy", "too many clips are arriving at once; send it again later"},
        {"exists", "a clip of that name has arrived already"},
        {"stall", "its download stalled"},
        {"cut", "its download was cut short"},
        {"local", "it could not be stored here"},
        {"ended", "the receiver ended before it arrived"},
        {"disconnect", "the receiver's connection was lost"},
    };
    auto it = reasons.find(kind);
    return it == reasons.end() ? "it could not be taken" : it->second;
}

} // namespace

// A clip offered and not kept stays in the conversation as what the peer sent, its link as plain text
// with why it was not kept, and the peer is told in a reply, so that neither side thinks it arrived.
void Chat::offerRefused(Peer &p, const std::string &url, const std::string &name, const char *kind,
                        const std::string &why) {
    refused(p, kind, why);
    p.offers.push_back({false, name});
    const std::string link = printable(cutUtf8(url, 400));
    const std::string shownName = printable(name.empty() ? lastComponent(link) : name);
    std::string line = htmlEscape(link) + " <I>(a clip, not kept: " + htmlEscape(kind) + ", " +
                       htmlEscape(terminalSafe(cutUtf8(why, 400))) + ")</I>";
    // The transcript's bound holds for these lines as for texts.
    if (p.transcriptBytes + line.size() <= account_.maxTranscript) addToTranscript(p, false, line);
    const auto now = Clock::now();
    if (now - p.repliesSince > std::chrono::minutes(1)) {
        p.repliesSince = now;
        p.replies = 0;
    }
    if (p.replies++ >= kRefusalRepliesPerMinute) return;
    xmpp_.sendText(p.address, "The clip " + quoted(shownName.c_str()) +
                                  " was not taken: " + reasonForSender(kind) + ".");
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
    // handle. The bars are drawn later, once a turn.
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    Transfer &t = it->second;
    // A try that starts again from the start moves bytes that the library has counted already.
    t.position += bytes;
    if (t.position <= t.moved) return;
    const int64_t fresh = t.position - t.moved;
    t.moved = t.position;
    barsChanged_ = true;
    const auto start = Clock::now();
    L.TQFileTransferProgress(t.path.c_str(), 1, int32_t(fresh));
    // What the library's progress path (its events, the control's callback) costs the loop.
    progressTime_ += Clock::now() - start;
    ++progressCalls_;
}

void Chat::done(uint64_t id, const Http::Result &r) {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    Transfer t = std::move(it->second);
    transfers_.erase(it);
    lastBar(t);
    terminal().endBar();
    if (t.upload)
        uploadEnded(t, r);
    else if (r.failure == Http::Failure::Redirect && !t.lostConnection && !quitting_)
        restartDownload(std::move(t), r.redirectTo);
    else
        downloadEnded(t, r);
}

bool Chat::restartDownload(Transfer t, const std::string &to) {
    Peer &p = peers_[t.peer];
    std::error_code ec;
    fs::remove(fs::path(t.temp), ec);
    UrlParts url;
    std::string why;
    const char *kind = "host";
    if (++t.redirects > kMaxRedirects) {
        why = format("more than %d redirects", kMaxRedirects);
        kind = "redirect";
    } else if (!parseUrl(to, &url) || (url.scheme != "https" && url.scheme != "http")) {
        why = "a redirect to " + quoted(cutUtf8(to, 200).c_str()) + ", not http or https";
        kind = "scheme";
    } else if (std::string problem = http_->linkProblem(url, &kind); !problem.empty()) {
        why = "a redirect: " + problem;
    }
    uint64_t id = 0;
    if (why.empty()) {
        std::string error;
        t.temp = newTemp(fs::path(t.path).parent_path().string());
        id = http_->startDownload(to, t.temp, t.size >= 0 ? t.size : account_.maxDownload, &error);
        if (!id) why = "the download cannot start again: " + error;
    }
    if (!why.empty()) {
        unregister(p, t);
        offerRefused(p, t.url, t.shown, kind, why);
        return false;
    }
    say("  " + p.screen + "'s link is redirected to " + originOf(url));
    transfers_[id] = std::move(t);
    return true;
}

void Chat::downloadEnded(Transfer &t, const Http::Result &r) {
    if (mayGoOn(t, r) && goOnLater(t, r)) return;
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
    unregister(p, t);
    if (!ok) {
        offerRefused(p, t.url, t.shown, kind,
                     "the download of " + quoted(t.name.c_str()) + " failed: " + why +
                         "; nothing is kept of it");
        return;
    }
    say(format("  clip from %s arrived: %s%s (%lld bytes) at %s", p.screen.c_str(), t.shown.c_str(),
               t.shown == t.name ? "" : (" as " + t.name).c_str(), static_cast<long long>(r.bytes),
               shown(t.path).c_str()));
    p.arrived.push_back(t.path);
    p.offers.push_back({true, t.name});
    addClipToTranscript(p, false, t.path, t.shown);
}

// ------------------------------------------------------------------------------------------------------
// Clips that we send
// ------------------------------------------------------------------------------------------------------

bool Chat::startSend(Peer &p, const std::string &file) {
    // What cannot arrive is refused before anything is copied or sent.
    std::error_code ec;
    const std::string original = lastComponent(file);
    if (!fs::exists(fs::path(file), ec)) {
        failure_ = "there is no file " + quoted(file.c_str()) + "; nothing was sent";
        return false;
    }
    if (!fs::is_regular_file(fs::path(file), ec)) {
        failure_ = quoted(file.c_str()) + " is no file (a folder or a device); nothing was sent";
        return false;
    }
    if (fs::file_size(fs::path(file), ec) == 0 && !ec) {
        failure_ = quoted(file.c_str()) + " is empty (0 bytes); nothing was sent";
        return false;
    }
    if (std::FILE *readable = std::fopen(file.c_str(), "rb")) {
        std::fclose(readable);
    } else {
        failure_ = quoted(file.c_str()) + " cannot be read: " + std::strerror(errno) + "; nothing was sent";
        return false;
    }
    if (!L.TQIsMovieFile(original.c_str()) && !L.TQIsPictureFile(original.c_str())) {
        failure_ = quoted(original.c_str()) + " is neither a movie nor a picture; nothing was sent";
        return false;
    }
    if (!sessionFor(p)) {
        failure_ = "no session for " + p.screen;
        return false;
    }
    const std::string ext = extensionOf(file);
    int32_t r = 0;
    const std::string path =
        libraryPath([&](char *out) { r = L.TQCopyFileToLiveDir(p.session, file.c_str(), out, ext.c_str()); });
    say(format("  TQCopyFileToLiveDir(%d, %s, destination, \"%s\") = %d, destination %s", p.session,
               quoted(lastComponent(file).c_str()).c_str(), ext.c_str(), r,
               quoted(shown(path).c_str()).c_str()));
    if (r != 1) {
        failure_ = "the clip was not copied into the live folder";
        return false;
    }
    const auto size = int64_t(fs::file_size(fs::path(path), ec));
    if (ec || size > INT32_MAX) {
        failure_ = "the clip is larger than a transfer can count";
        return false;
    }
    sendDone_ = false;
    sendFailure_.clear();
    const std::string peer = lower(p.address);
    say(format("  asks the upload service for a slot of %lld bytes", static_cast<long long>(size)));
    xmpp_.requestSlot(
        lastComponent(path), size, mediaTypeOf(path),
        [this, peer, path, original](const UploadSlot &slot) { slotAnswered(peer, path, original, slot); });
    return true;
}

void Chat::slotAnswered(const std::string &peer, const std::string &path, const std::string &original,
                        const UploadSlot &slot) {
    Peer &p = peers_[peer];
    auto fail = [&](const std::string &why) {
        sendFailure_ = why;
        sendDone_ = true;
    };
    if (!slot.ok) return fail(slot.error);
    std::error_code ec;
    Transfer t;
    t.upload = true;
    t.peer = peer;
    t.path = path;
    t.name = lastComponent(path);
    t.shown = original;
    t.size = int64_t(fs::file_size(fs::path(path), ec));
    t.hostValue = nextHostValue_++;
    // The recorder shows what we send (local 1).
    int32_t r = L.TQRegisterFile(p.screen.c_str(), path.c_str(), int32_t(t.size), 0, 1, t.hostValue);
    if (r == kTQErrorFileAlreadyRegistered || r == kTQErrorResourceUnavailable ||
        r == kTQErrorNoSessionForUser || r == kTQErrorNullPointer || r == kTQErrorFailure)
        return fail("the library did not register the transfer: " + codeText(r));
    ++registered_;
    ++p.running;
    std::string why;
    if (!startUpload(t, slot, &why)) {
        unregister(p, t);
        return fail(why);
    }
    // The slot came within the command's time; a large clip through a slow server takes longer, and the
    // upload's stall timeout bounds it instead.
    deadline_ = Clock::now() + std::chrono::hours(24);
}

// The upload of a registered clip through `slot`, from its first byte.
bool Chat::startUpload(Transfer &t, const UploadSlot &slot, std::string *why) {
    UrlParts put, get;
    if (!parseUrl(slot.put, &put) || !parseUrl(slot.get, &get) ||
        (put.scheme != "https" && put.scheme != "http")) {
        *why = "the slot's addresses are not http or https";
        return false;
    }
    std::vector<std::string> headers = slot.headers;
    headers.push_back("Content-Type: " + mediaTypeOf(t.path));
    std::string error;
    uint64_t id = http_->startUpload(slot.put, headers, t.path, t.size, &error);
    if (!id) {
        *why = "the upload cannot start: " + error;
        return false;
    }
    say(format("  uploads %s to %s", t.name.c_str(), originOf(put).c_str()));
    t.url = slot.get;
    t.position = 0;
    t.movedAtTry = t.moved;
    t.asking = false;
    transfers_[id] = t;
    return true;
}

void Chat::uploadEnded(Transfer &t, const Http::Result &r) {
    if (mayGoOn(t, r) && goOnLater(t, r)) return;
    Peer &p = peers_[t.peer];
    unregister(p, t);
    sendDone_ = true;
    if (r.failure != Http::Failure::None) {
        sendFailure_ = "the upload of " + t.name + " failed (" + failureKind(t, r) + "): " + r.message;
        // The server's own words, as text that cannot act on the terminal.
        if (!r.reply.empty())
            sendFailure_ += "; the server says " + quoted(terminalSafe(cutUtf8(r.reply, 160)).c_str());
        return;
    }
    // The link names the stored copy; the file's own name goes with it for the peer to show.
    xmpp_.sendClip(p.address, t.url, t.shown, t.size, mediaTypeOf(t.name));
    say(format("  clip to %s sent: %s%s (%lld bytes)", p.screen.c_str(), t.shown.c_str(),
               t.shown == t.name ? "" : (" as " + t.name).c_str(), static_cast<long long>(t.size)));
    addClipToTranscript(p, true, t.path, t.shown);
}

// ------------------------------------------------------------------------------------------------------
// Transfers that were cut
// ------------------------------------------------------------------------------------------------------

// Whether a transfer that ended so may be tried again: a connection cut or refused (the server went
// down), a server error, or a server that would not go on from the middle. Not what a peer or the
// user decided: a stall, too many bytes, an address or an answer that refuses it.
bool Chat::mayGoOn(const Transfer &t, const Http::Result &r) const {
    if (quitting_ || lost_ || t.lostConnection) return false;
    switch (r.failure) {
    case Http::Failure::Cut:
    case Http::Failure::Range:
        return true;
    case Http::Failure::Network:
        return r.transient;
    case Http::Failure::Status:
        return r.status >= 500 && r.status <= 599;
    default:
        return false;
    }
}

// Keeps a cut transfer for its next try; false when it has had its tries.
bool Chat::goOnLater(Transfer &t, const Http::Result &r) {
    t.idleTries = t.moved > t.movedAtTry ? 0 : t.idleTries + 1;
    if (++t.tries > kContinueTries || t.idleTries >= kContinueIdleTries) return false;
    const auto pause = pauseBefore(t.idleTries);
    t.retryAt = Clock::now() + pause;
    const Peer &p = peers_[t.peer];
    const double seconds = std::chrono::duration<double>(pause).count();
    std::error_code ec;
    if (t.upload) {
        say(format("  the upload of %s to %s was cut (%s); a new slot in %.1f s, and the clip again from "
                   "its start (try %d)",
                   t.name.c_str(), p.screen.c_str(), printableLine(r.message).c_str(), seconds, t.tries));
    } else {
        // A server that does not go on from the middle sends the whole clip again, into a new file.
        t.from = r.failure == Http::Failure::Range ? 0 : r.bytes;
        if (t.from == 0) {
            fs::remove(fs::path(t.temp), ec);
            t.temp = newTemp(fs::path(t.path).parent_path().string());
        }
        say(format("  the download of %s from %s was cut at %lld bytes (%s); it goes on from byte %lld in "
                   "%.1f s (try %d)",
                   t.name.c_str(), p.screen.c_str(), static_cast<long long>(r.bytes),
                   printableLine(r.message).c_str(), static_cast<long long>(t.from), seconds, t.tries));
    }
    waiting_[nextWaiting_++] = std::move(t);
    return true;
}

// The tries that are due: a download asks for the rest, an upload for a new slot (which waits for the
// connection, when that is cut too).
void Chat::startWaiting() {
    const auto now = Clock::now();
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        Transfer &t = it->second;
        if (t.asking || now < t.retryAt) {
            ++it;
            continue;
        }
        if (t.upload) {
            t.asking = true;
            const uint64_t key = it->first;
            say("  asks the upload service for a new slot for " + t.name);
            xmpp_.requestSlot(t.name, t.size, mediaTypeOf(t.name),
                              [this, key](const UploadSlot &slot) { slotAgain(key, slot); });
            ++it;
            continue;
        }
        Transfer d = std::move(t);
        it = waiting_.erase(it);
        std::string error;
        const uint64_t id =
            http_->startDownload(d.url, d.temp, d.size >= 0 ? d.size : account_.maxDownload, &error, d.from);
        if (!id) {
            Http::Result r;
            r.failure = Http::Failure::Local;
            r.message = "the download cannot go on: " + error;
            d.tries = kContinueTries;
            downloadEnded(d, r);
            continue;
        }
        d.position = d.from;
        d.movedAtTry = d.moved;
        transfers_[id] = std::move(d);
    }
}

void Chat::slotAgain(uint64_t key, const UploadSlot &slot) {
    auto it = waiting_.find(key);
    if (it == waiting_.end()) return; // ended meanwhile
    Transfer t = std::move(it->second);
    waiting_.erase(it);
    std::string why = slot.ok ? "" : slot.error;
    if (slot.ok && startUpload(t, slot, &why)) return;
    Peer &p = peers_[t.peer];
    unregister(p, t);
    sendDone_ = true;
    sendFailure_ = "the upload of " + t.name + " could not go on: " + why;
}

// The run ends, or the connection is lost for good: what waits for a try ends as a transfer that was
// ended.
void Chat::endWaiting() {
    auto waiting = std::move(waiting_);
    waiting_.clear();
    for (auto &[key, t] : waiting) {
        Http::Result r;
        r.failure = Http::Failure::Cancelled;
        r.message = quitting_ ? "the run ends" : "the connection was lost";
        r.bytes = t.moved;
        t.lostConnection = !quitting_;
        if (t.upload)
            uploadEnded(t, r);
        else
            downloadEnded(t, r);
    }
}

// ------------------------------------------------------------------------------------------------------
// Progress
// ------------------------------------------------------------------------------------------------------

namespace {

std::string bytesText(int64_t n) {
    if (n < 1000) return format("%lld B", static_cast<long long>(n));
    if (n < 1000 * 1000) return format("%.1f kB", double(n) / 1e3);
    if (n < 1000LL * 1000 * 1000) return format("%.1f MB", double(n) / 1e6);
    return format("%.2f GB", double(n) / 1e9);
}

std::string durationText(double seconds) {
    const long s = long(seconds + 0.5);
    if (s >= 3600) return format("%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    return format("%ld:%02ld", s / 60, s % 60);
}

} // namespace

// A transfer's bytes done of its total, its rate and the time left, as curl's meter shows them.
std::string Chat::barOf(const Transfer &t, Clock::time_point now) {
    const Peer &p = peers_[t.peer];
    const double seconds = std::chrono::duration<double>(now - t.started).count();
    const double rate = seconds > 0 ? double(t.moved) / seconds : 0;
    std::string part = format("  %s %s %s  %s", t.upload ? "to" : "from", p.screen.c_str(),
                              terminalSafe(cutUtf8(t.shown, 60)).c_str(), bytesText(t.moved).c_str());
    if (t.size > 0)
        part += format(" of %s %3d%%", bytesText(t.size).c_str(),
                       int(std::clamp<int64_t>(t.moved * 100 / t.size, 0, 100)));
    part += "  " + bytesText(int64_t(rate)) + "/s";
    if (t.size > 0 && rate > 0 && t.moved < t.size)
        part += "  " + durationText(double(t.size - t.moved) / rate) + " left";
    return part;
}

// The transfers under way as one line: redrawn in place on a terminal (at most every kBarRedraw), and
// elsewhere a line of its own whenever one of them reaches the next quarter of its way.
void Chat::drawBars() {
    if (!barsChanged_ || transfers_.empty()) return;
    const auto now = Clock::now();
    const bool tty = terminal().isTerminal();
    if (tty && now - lastBar_ < kBarRedraw) return;
    barsChanged_ = false;
    bool show = tty;
    std::string line;
    for (auto &[id, t] : transfers_) {
        line += barOf(t, now);
        if (const int quarter = t.size > 0 ? int(std::clamp<int64_t>(t.moved * 4 / t.size, 0, 4)) : 0;
            quarter != t.shownQuarter) {
            t.shownQuarter = quarter;
            show = true;
        }
    }
    if (!show) return;
    lastBar_ = now;
    terminal().bar(line);
}

// Elsewhere than on a terminal, a transfer that moved bytes ends with the line of where it got to, also
// when it went faster than a turn.
void Chat::lastBar(Transfer &t) {
    if (terminal().isTerminal() || t.moved == 0) return;
    const int quarter = t.size > 0 ? int(std::clamp<int64_t>(t.moved * 4 / t.size, 0, 4)) : 0;
    if (quarter != t.shownQuarter) terminal().bar(barOf(t, Clock::now()));
}

} // namespace tqhost::chat
