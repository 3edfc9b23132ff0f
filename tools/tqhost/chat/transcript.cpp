// SPDX-License-Identifier: MIT
// The chat client's transcripts: each conversation's lines as HTML, written beside the work folder at most
// once every kTranscriptFlush, and saved as an archive by the library (TQSaveWholeSession).
#include "chat/client.h"
#include "chat/names.h"

#include "common/text.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace tqhost::chat {

std::string Chat::transcriptOf(const Peer &p) const {
    std::string html = "<HTML><HEAD><META charset=\"utf-8\"></HEAD><BODY>\n";
    for (const std::string &line : p.transcript)
        html += line;
    return html + "</BODY></HTML>\n";
}

std::string Chat::transcriptFile(const Peer &p) const {
    fs::path folder = fs::path(ws_.folder) / "transcripts";
    // The user's own folder outlives the run and may serve several accounts: each has its own.
    if (!ws_.documentsOwn && ws_.app == ws_.install) folder /= percentEncode(lower(account_.address));
    return (folder / (percentEncode(p.screen) + ".html")).string();
}

// A conversation held before goes on where it stopped: the lines of its transcript, as this client
// wrote them, come first.
void Chat::loadTranscript(Peer &p) {
    std::ifstream in{fs::path(transcriptFile(p)), std::ios::binary};
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 3, "<P>") != 0) continue;
        line += '\n';
        if (p.transcriptBytes + line.size() > account_.maxTranscript) break;
        p.transcriptBytes += line.size();
        p.transcript.push_back(std::move(line));
    }
}

namespace {

// The local time of a line, as the saved page shows it before the speaker's name.
std::string clockNow() {
    // The loop is the client's one thread: localtime's shared result is safe here.
    const std::time_t now = std::time(nullptr);
    char text[16] = "";
    if (const std::tm *local = std::localtime(&now)) std::strftime(text, sizeof text, "[%H:%M] ", local);
    return text;
}

} // namespace

void Chat::addToTranscript(Peer &p, bool mine, const std::string &html) {
    std::string who = htmlEscape(mine ? account_.localPart : p.screen);
    std::string line = "<P>" + clockNow() + "<B>" + who + ":</B> " + html + "</P>\n";
    // Line breaks of a text show as such.
    for (size_t at = 0; (at = line.find('\n', at)) != std::string::npos && at + 1 < line.size();)
        line.replace(at, 1, "<BR>"), at += 4;
    p.transcript.push_back(line);
    p.transcriptBytes += line.size();
    p.transcriptDirty = true;
}

void Chat::addClipToTranscript(Peer &p, bool mine, const std::string &path, const std::string &original) {
    const std::string name = lastComponent(path);
    // The link form the library rewrites on saving; the host answers which clip each link names.
    const std::string link = "clip.html?lumo=" + percentEncode(name);
    host_.links[link] = {path, mine ? 1 : 2};
    std::string html = "<A HREF=\"" + link + "\">" + htmlEscape(name) + "</A>";
    if (!original.empty() && original != name) html = htmlEscape(original) + " (" + html + ")";
    addToTranscript(p, mine, html);
}

void Chat::writeTranscript(Peer &p) {
    p.transcriptDirty = false;
    const fs::path file = transcriptFile(p);
    const fs::path folder = file.parent_path();
    std::error_code ec;
    fs::create_directories(folder, ec);
    const fs::path temp = folder / ("." + file.filename().string() + ".part");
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

void Chat::flushTranscripts(bool now) {
    if (!now && Clock::now() - lastFlush_ < kTranscriptFlush) return;
    for (auto &[a, p] : peers_)
        if (p.transcriptDirty || now) writeTranscript(p);
    lastFlush_ = Clock::now();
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
    std::vector<char> page(kMaxPath, '\0');
    if (r == 0 || archive.empty() || L.TQIsTQsessionDir(archive.c_str(), page.data()) != 1) {
        failure_ = "the conversation was not saved";
        return false;
    }
    page.back() = '\0';
    say("  the archive: " + fileUrl(page.data()));
    archives_.push_back(page.data());
    return true;
}

} // namespace tqhost::chat
