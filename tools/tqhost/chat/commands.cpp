// SPDX-License-Identifier: MIT
// The chat client's commands: one table (name, words, help, begin, poll), the reading of a command line
// with a shell's quoting, and what each command does. A command begins in one turn of the loop and,
// when it waits for something, is polled in every turn after until it is done or its time is up.
#include "chat/client.h"
#include "chat/names.h"

#include "common/text.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace tqhost::chat {

namespace {

// True when both files hold the same bytes. A missing file reports the largest size value and so
// differs from a real one. If both are missing the sizes agree, and it is ec that makes the result
// false.
bool sameBytes(const std::string &a, const std::string &b) {
    std::error_code ec;
    if (fs::file_size(fs::path(a), ec) != fs::file_size(fs::path(b), ec) || ec) return false;
    std::ifstream fa(fs::path(a), std::ios::binary), fb(fs::path(b), std::ios::binary);
    std::vector<char> ba(1 << 16), bb(1 << 16);
    while (fa && fb) {
        fa.read(ba.data(), std::streamsize(ba.size()));
        fb.read(bb.data(), std::streamsize(bb.size()));
        // A short read ends the loop through the stream state, yet its bytes are compared first. A
        // file of exactly 65536 bytes takes a second read of 0 bytes, which compares equal and
        // sets the end-of-file flags.
        if (fa.gcount() != fb.gcount() || std::memcmp(ba.data(), bb.data(), size_t(fa.gcount())) != 0)
            return false;
    }
    // The loop also ends when a file could not be opened or a read failed. Only end of file on
    // both sides means that the whole content was compared.
    return fa.eof() && fb.eof();
}

// Only space and tab part words. A carriage return would stay in the last word, so line endings
// must be off before a line is parsed.
bool isBlank(char c) { return c == ' ' || c == '\t'; }

// The next word of `line` from `at`, quoted as a shell quotes it: '...' keeps every character, "..."
// keeps every character but a backslash before " or \, and a backslash elsewhere keeps the next
// character. False at the end of the line; false with `error` set for a quote left open.
bool nextWord(const std::string &line, size_t *at, std::string *word, std::string *error) {
    // Work is done on a copy of the position: an error leaves *at where it was. The function does
    // not clear *error, so it must come in empty for the caller to tell the end of the line from a
    // failure.
    size_t k = *at;
    while (k < line.size() && isBlank(line[k]))
        ++k;
    if (k >= line.size()) {
        *at = k;
        return false;
    }
    word->clear();
    // Quoted and bare pieces that touch join into one word: a"b c"'d' gives ab cd. A pair of
    // quotes with nothing between gives an empty word and still returns true.
    while (k < line.size() && !isBlank(line[k])) {
        const char c = line[k++];
        if (c == '\'') {
            size_t end = line.find('\'', k);
            if (end == std::string::npos) {
                *error = "a quote (') is left open";
                return false;
            }
            *word += line.substr(k, end - k);
            k = end + 1;
        } else if (c == '"') {
            for (;;) {
                if (k >= line.size()) {
                    *error = "a quote (\") is left open";
                    return false;
                }
                char d = line[k++];
                if (d == '"') break;
                // Inside double quotes a backslash before any other character stays: "C:\dir"
                // keeps it, while a bare C:\dir becomes C:dir.
                if (d == '\\' && k < line.size() && (line[k] == '"' || line[k] == '\\')) d = line[k++];
                *word += d;
            }
        } else if (c == '\\') {
            if (k >= line.size()) {
                *error = "a backslash ends the line";
                return false;
            }
            *word += line[k++];
        } else {
            *word += c;
        }
    }
    *at = k;
    return true;
}

// The text of s from position from, without blanks at its ends. The last non-blank is sought in
// the whole string, but it cannot lie before a, which is itself non-blank, so the length is at
// least 1.
std::string trimmed(const std::string &s, size_t from) {
    size_t a = s.find_first_not_of(" \t", from);
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

} // namespace

// Columns: name, least words, most words, text flag, usage, help, begin, poll. A text counts as
// one word towards the least, which is why say has least 2 and most 1: the peer as a word, then
// the text. A row without a poll must be finished by its begin.
const std::vector<Command> &commands() {
    // most: the words a command takes at most after its name; with `text`, what follows them is one text.
    static const std::vector<Command> table = {
        {"say", 2, 1, true, "PEER TEXT", "sends the text to PEER", &Chat::beginSay, nullptr},
        {"send", 2, 2, false, "PEER FILE", "sends the movie or picture FILE to PEER", &Chat::beginSend,
         &Chat::pollSend},
        {"wait-online", 1, 2, false, "PEER [SECONDS]", "waits until PEER is online", &Chat::beginWaitOnline,
         &Chat::pollWaitOnline},
        {"wait-text", 1, 2, true, "PEER [SECONDS [TEXT]]", "waits for a text from PEER (holding TEXT)",
         &Chat::beginWait, &Chat::pollWaitText},
        {"wait-clip", 1, 2, false, "PEER [SECONDS]", "waits until a clip from PEER has arrived whole",
         &Chat::beginWait, &Chat::pollWaitClip},
        {"wait-offer", 1, 2, false, "PEER [SECONDS]", "waits until a clip from PEER arrived or was refused",
         &Chat::beginWait, &Chat::pollWaitOffer},
        {"open", 1, 1, false, "PEER", "opens the window of the conversation with PEER (its player)",
         &Chat::beginOpen, nullptr},
        {"close", 1, 1, false, "PEER", "closes that window", &Chat::beginClose, nullptr},
        {"save", 1, 1, false, "PEER", "saves the conversation with PEER as an archive", &Chat::beginSave,
         nullptr},
        {"expect-played", 1, 1, false, "PEER", "checks that the player showed every clip from PEER",
         &Chat::beginExpectPlayed, nullptr},
        {"expect-file", 2, 2, false, "PEER FILE", "checks that a clip from PEER holds the bytes of FILE",
         &Chat::beginExpectFile, nullptr},
        {"sleep", 1, 1, false, "SECONDS", "waits SECONDS", &Chat::beginSleep, &Chat::pollSleep},
        {"help", 0, 0, false, "", "lists the commands", &Chat::beginHelp, nullptr},
        {"quit", 0, 0, false, "", "ends the run: transfers under way end, the connection closes",
         &Chat::beginQuit, nullptr},
    };
    // The table is static, so the pointers that findCommand gives out stay valid for the whole
    // run.
    return table;
}

// The match is exact, with upper and lower case distinct; null for an unknown name.
const Command *findCommand(const std::string &name) {
    for (const Command &c : commands())
        if (name == c.name) return &c;
    return nullptr;
}

std::string commandHelp() {
    std::string out;
    for (const Command &c : commands()) {
        // Commands without words have an empty usage, and no space is added after their name.
        std::string head = std::string(c.name) + (c.usage[0] ? " " : "") + c.usage;
        out += format("  %-32s %s\n", head.c_str(), c.help);
    }
    return out;
}

// Splits a line into words (name first) and rest (the text). A blank or comment line succeeds with
// words left empty, so the caller must check for that before it looks up a command. *error must be
// empty on entry.
bool parseStep(const std::string &line, Step *step, std::string *error) {
    step->words.clear();
    step->rest.clear();
    step->text = trimmed(line, 0);
    size_t at = 0;
    std::string word;
    // No first word means either a blank line, which is fine, or a quoting error, which has filled
    // *error.
    if (!nextWord(line, &at, &word, error)) return error->empty();
    if (word[0] == '#') return true;
    // Typed live, a command may begin with a slash, as in other chat clients.
    if (word.size() > 1 && word[0] == '/') word.erase(0, 1);
    const Command *c = findCommand(word);
    if (!c) {
        *error = "unknown command " + quoted(word.c_str()) + " (help lists them)";
        step->words.clear();
        return false;
    }
    step->words.push_back(word);
    // words already holds the name, so this reads at most c->most more. For sleep (most 1) it
    // stops at size 2; for help (most 0) it reads nothing, and whatever follows lands in rest.
    while (step->words.size() <= c->most) {
        if (!nextWord(line, &at, &word, error)) {
            if (!error->empty()) return false;
            break;
        }
        step->words.push_back(word);
    }
    const size_t given = step->words.size() - 1;
    // The rest is taken raw from the line, without nextWord: say bob "hi" sends the quotes too,
    // and an apostrophe in a text does not open a quote.
    step->rest = trimmed(line, at);
    if (c->text && given == c->most && !step->rest.empty()) {
        // The text counts as one more word.
    } else if (!step->rest.empty()) {
        *error = format("%s takes %zu to %zu words", c->name, c->least, c->most);
        return false;
    }
    // For "say bob hi there" given is 1 and the text adds 1, which meets the least of 2. For "say
    // bob" the sum is 1 and the step is refused.
    const size_t words = given + (c->text && !step->rest.empty() ? 1 : 0);
    if (words < c->least) {
        *error = c->text && c->least > c->most
                     ? format("%s needs at least %zu words", c->name, c->least)
                     : format("%s takes %zu to %zu words", c->name, c->least, c->most + (c->text ? 1 : 0));
        return false;
    }
    return true;
}

// ------------------------------------------------------------------------------------------------------
// What the commands do
// ------------------------------------------------------------------------------------------------------

Peer *Chat::stepPeer(const Step &s) {
    // Reads words[1] unchecked: only commands whose least is 1 or more may call this, as parseStep
    // then guarantees the word. On null the reason is already in failure_, so callers just return
    // Failed.
    std::string error;
    Peer *p = peerOf(s.words[1], &error);
    if (!p) failure_ = error;
    return p;
}

State Chat::beginQuit(const Step &) { return State::Done; }

State Chat::beginHelp(const Step &) {
    // Prints one line per newline found. Text after the last newline would be lost, so commandHelp
    // must end its lines with one.
    std::string help = commandHelp();
    for (size_t at = 0, end; (end = help.find('\n', at)) != std::string::npos; at = end + 1)
        say(help.substr(at, end - at));
    return State::Done;
}

State Chat::beginSleep(const Step &s) {
    // A sleep ends by itself, never by the timeout.
    sleepUntil_ = Clock::now() + std::chrono::seconds(std::max(std::atoi(s.words[1].c_str()), 0));
    // The deadline is put well behind the end of the sleep: for "sleep 5" it is 3605 seconds from
    // now, so pollSleep reports Done long before it.
    deadline_ = sleepUntil_ + std::chrono::hours(1);
    return State::Running;
}

State Chat::pollSleep(const Step &) { return Clock::now() >= sleepUntil_ ? State::Done : State::Running; }

// A wait's bound: its own SECONDS word, else the run's --timeout.
static std::chrono::seconds secondsOf(const Step &s, int fallback) {
    // A word that is no number counts as 0, not as the fallback. In "wait-text bob hello" the word
    // hello is therefore taken as SECONDS and gives 0; a TEXT needs the seconds before it.
    int v = s.words.size() > 2 ? std::atoi(s.words[2].c_str()) : fallback;
    return std::chrono::seconds(std::max(v, 0));
}

State Chat::beginWaitOnline(const Step &s) {
    Peer *p = stepPeer(s);
    if (!p) return State::Failed;
    deadline_ = Clock::now() + secondsOf(s, options_.timeoutSeconds);
    xmpp_.sendPresence(p->address);
    return State::Running;
}

// The peer is looked up anew in each turn, and a peer who is online already ends the wait at the
// first poll. Like the other polls of the waits, this one does not look at deadline_.
State Chat::pollWaitOnline(const Step &s) {
    Peer *p = stepPeer(s);
    if (!p) return State::Failed;
    if (!p->online) return State::Running;
    say("  " + p->screen + " is online");
    return State::Done;
}

State Chat::beginSay(const Step &s) {
    Peer *p = stepPeer(s);
    if (!p) return State::Failed;
    // The session must exist before anything is sent or recorded; if it cannot be had, the step
    // fails with no text sent.
    if (!sessionFor(*p)) return failStep("no session for " + p->screen);
    sayIfOffline(*p);
    xmpp_.sendText(p->address, s.rest);
    say("  text to " + p->screen + ": " + quoted(s.rest.c_str()));
    // The peer gets the text as typed, while the transcript gets it escaped for HTML, so that a <
    // in it is not read as markup.
    addToTranscript(*p, true, htmlEscape(s.rest));
    return State::Done;
}

State Chat::beginSend(const Step &s) {
    Peer *p = stepPeer(s);
    if (!p) return State::Failed;
    if (!startSend(*p, scriptRelative(s.words[2]))) return State::Failed;
    sayIfOffline(*p);
    return State::Running;
}

// The outcome lies in two members of the Chat, not of the peer, so there is room for one send step
// at a time. sendFailure_ is read only once sendDone_ is set.
State Chat::pollSend(const Step &) {
    if (!sendDone_) return State::Running;
    return sendFailure_.empty() ? State::Done : failStep(sendFailure_);
}

// Shared by wait-text, wait-clip and wait-offer. It sets only the deadline and skips nothing that
// came earlier: a text or clip that arrived before the step and was not yet taken satisfies the
// wait.
State Chat::beginWait(const Step &s) {
    if (!stepPeer(s)) return State::Failed;
    deadline_ = Clock::now() + secondsOf(s, options_.timeoutSeconds);
    return State::Running;
}

State Chat::pollWaitText(const Step &s) {
    Peer *p = stepPeer(s);
    if (!p) return State::Failed;
    // Looks from the first text not yet taken. A match also uses up the texts before it: with "a",
    // "b", "go" waiting, a wait for "go" sets textsTaken to 3, and a later wait for "a" needs a
    // new text. Without a match the mark stays, and the same texts are searched again next turn.
    for (size_t k = p->textsTaken; k < p->texts.size(); ++k)
        if (s.rest.empty() || p->texts[k].find(s.rest) != std::string::npos) {
            p->textsTaken = k + 1;
            return State::Done;
        }
    return State::Running;
}

State Chat::pollWaitClip(const Step &s) {
    Peer *p = stepPeer(s);
    if (!p) return State::Failed;
    if (p->offersTaken >= p->offers.size()) return State::Running;
    // Takes one offer, in order, even when the step then fails. An offer that has not arrived
    // fails at once instead of being waited for, so an entry may join offers only when its outcome
    // is known.
    const Offer &o = p->offers[p->offersTaken++];
    return o.arrived ? State::Done : failStep("the clip " + quoted(o.name.c_str()) + " did not arrive");
}

State Chat::pollWaitOffer(const Step &s) {
    Peer *p = stepPeer(s);
    if (!p) return State::Failed;
    if (p->offersTaken >= p->offers.size()) return State::Running;
    // Uses the same mark as wait-clip, so the two commands draw from one queue: after a
    // wait-offer, a wait-clip looks at the next offer. Here a refused clip is as good as one that
    // arrived.
    ++p->offersTaken;
    return State::Done;
}

State Chat::beginOpen(const Step &s) {
    Peer *p = stepPeer(s);
    // With no peer the window is not touched, and failure_ keeps the message that stepPeer left.
    return p && openWindow(*p) ? State::Done : State::Failed;
}

State Chat::beginClose(const Step &s) {
    Peer *p = stepPeer(s);
    return p && closeWindow(*p) ? State::Done : State::Failed;
}

State Chat::beginSave(const Step &s) {
    Peer *p = stepPeer(s);
    return p && save(*p) ? State::Done : State::Failed;
}

State Chat::beginExpectPlayed(const Step &s) {
    Peer *p = stepPeer(s);
    if (!p) return State::Failed;
    // A clip counts as shown when some complete delivery of that very file went to a control in
    // p->players. That list keeps the players of windows closed since, so a clip shown before a
    // close still counts.
    for (const std::string &clip : p->arrived) {
        bool played = false;
        for (const Host::Delivery &d : host_.deliveries)
            played =
                played || (d.file == clip && d.complete == 1 &&
                           std::find(p->players.begin(), p->players.end(), d.control) != p->players.end());
        if (!played) return failStep("the player never showed " + lastComponent(clip));
        say("  the player showed " + lastComponent(clip));
    }
    // With no clips the loop checks nothing and would pass; an empty list is therefore a failure.
    return p->arrived.empty() ? failStep("no clip arrived from " + p->screen) : State::Done;
}

State Chat::beginExpectFile(const Step &s) {
    Peer *p = stepPeer(s);
    if (!p) return State::Failed;
    const std::string file = scriptRelative(s.words[2]);
    // One match among all arrived clips is enough, whichever came last; the file names play no
    // part.
    for (const std::string &clip : p->arrived)
        if (sameBytes(clip, file)) {
            say("  " + lastComponent(clip) + " holds the same bytes as " + file);
            return State::Done;
        }
    return failStep("no clip from " + p->screen + " holds the bytes of " + file);
}

// ------------------------------------------------------------------------------------------------------
// The window
// ------------------------------------------------------------------------------------------------------

bool Chat::openWindow(Peer &p) {
    // A player id other than 0 is the mark of an open window; closeWindow sets it back to 0.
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
    // Remembered beyond the life of the window, since beginExpectPlayed matches deliveries against
    // this list. The recorder is not added, so what goes to it does not count as shown.
    p.players.push_back(p.player);
    say(format("  the window makes its player (%u) and its recorder (%u)", p.player, p.recorder));
    // Without a session there is nothing to hand the controls to: TQSetSessionParams is skipped
    // and the result is that of sessionFor.
    if (!p.session) return sessionFor(p);
    // Counted before the call, because setting the player can bring deliveries at once. With 3
    // before and 5 after, the loop below looks at entries 3 and 4 only.
    const size_t before = host_.deliveries.size();
    int32_t r = L.TQSetSessionParams(p.session, p.player, p.recorder, nullptr, nullptr);
    say(format("  TQSetSessionParams(%d, player, recorder, null, null) = %s", p.session,
               codeText(r).c_str()));
    // A queued file whose download failed after it was registered is no file: the player shows nothing.
    for (size_t k = before; k < host_.deliveries.size(); ++k) {
        std::error_code ec;
        // The form with an error code returns false for a missing file instead of throwing.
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
    // The new session takes the same id, so p.session stays as it is.
    L.TQDestroySession(p.session);
    int32_t r = L.TQCreateSession(p.session, 0, 0, account_.localPart.c_str(), p.screen.c_str());
    say(format("  TQDestroySession(%d), TQCreateSession(%d, 0, 0, ...) = %s", p.session, p.session,
               codeText(r).c_str()));
    // Only now, after the old session has gone, may the controls be destroyed: until then the
    // library still holds them.
    host_.destroyControl(p.player);
    host_.destroyControl(p.recorder);
    // Zero lets openWindow make a new pair; the old player's id remains in p.players.
    p.player = p.recorder = 0;
    return r == kTQErrorSuccess;
}

} // namespace tqhost::chat

// Gives code outside the chat namespace the same help text that the help command prints.
std::string tqhost::chatCommandHelp() { return chat::commandHelp(); }
