// SPDX-License-Identifier: MIT
// Saves a conversation as a host would, for the browser test: a private install of the library, a
// session between ann and bob, clips that the host resolves (one of them with a name beyond ASCII), and
// a transcript with clip links, ordinary links and Windows-1252 text. Prints what the page must show as JSON.
//
// With TQ_HOSTILE_TRANSCRIPT naming a file, it saves a second session whose transcript is that file's
// text (UTF-8) followed by a link to each clip, and names its page as "hostile" in the JSON. It saves that
// session once more in My Clips and renames it there with the library's own TQRenameFileInMyClips, as a
// user renames a saved session, and names the renamed page as "renamed" beside it.
//
// Usage: make_archive <stage folder> <work folder>
#include "quenda.h"
#include "support/host_ops.h"
#include "support/library.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Clip {
    std::string link, name, body;
    int32_t side;
    std::string path; // where the host keeps it
};

std::vector<Clip> clips = {
    {"lumo://clip/1?lumo=hello", "hello.mov", "a short movie", 1, ""},
    {"lumo://clip/2?lumo=sunset", "sunset.jpg", "a picture of the sunset", 2, ""},
    {"clip-3?lumo", "take \"2\" <final> #1 50%.mov", "a movie with an awkward name", 1, ""},
    // A name beyond ASCII: the link must still lead to the copy.
    {"clip-4?lumo", "caf\xc3\xa9 na\xc3\xafve.jpg", "a picture with an accented name", 2, ""},
};

int32_t resolve(HostEvent *e) {
    if (e->eventCode != kTQEventResolveLink) return 0;
    const char *link = static_cast<const char *>(TQ_EVENT_LINK_TEXT(e));
    for (const Clip &c : clips) {
        if (c.link != link) continue;
        TQ_EVENT_RESOLVED_PATH(e) = const_cast<char *>(c.path.c_str());
        e->word12 = c.side;
        TQ_EVENT_WORD(e, 16) = 1;
    }
    return 0;
}

std::string archivePath;
int32_t chooseArchive(void *, TQFileDialog *d) {
    if (archivePath.size() >= d->fileSize) return 0;
    std::memcpy(d->file, archivePath.c_str(), archivePath.size() + 1);
    return 1;
}

std::string json(const std::string &s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else if (static_cast<unsigned char>(c) < 0x20) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04x", c);
            out += hex;
        } else
            out += c;
    }
    return out + "\"";
}

// Saves session 1 under `path`: 1 for a whole page, 2 for one whose links to scripts lost their target,
// 0 when nothing was saved.
int32_t save(tqtest::Library &tq, const fs::path &path, const std::string &transcript) {
    archivePath = path.string();
    char *converted = nullptr;
    int32_t length = quenda_1609(transcript.c_str(), &converted, 0);
    quenda_1611(converted);
    return length < 0 ? 0 : tq.TQSaveWholeSession(1, transcript.c_str(), length);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_archive <stage folder> <work folder>\n");
        return 2;
    }
    fs::path stage = argv[1], work = argv[2];
    std::error_code ec;
    fs::remove_all(work, ec);
    fs::create_directories(work / "app");
    fs::create_directories(work / "home");
    fs::create_directories(work / "clips");
    fs::copy(stage, work / "app", fs::copy_options::recursive, ec);
    if (ec) {
        std::fprintf(stderr, "make_archive: cannot stage the library: %s\n", ec.message().c_str());
        return 1;
    }
    tqtest::prepareDocuments((work / "home").string());
    for (Clip &c : clips) {
        c.path = (work / "clips" / c.name).string();
        std::ofstream(c.path, std::ios::binary) << c.body;
    }

    tqtest::Library tq;
    std::string error;
    if (!tq.load((work / "app" / TQ_LIBRARY_FILE).string(), &error)) {
        std::fprintf(stderr, "make_archive: cannot load the library: %s\n", error.c_str());
        return 1;
    }
    if (tq.InitSessionManager() != kTQErrorSuccess) return 1;
    tq.TQInstallEventProc(&resolve);
    tqtest::setDialogProcs(tq, &chooseArchive, nullptr);
    tq.TQCreateSession(1, 0, 0, "ann", "bob");
    const fs::path evening = work / "Evening call.tqsession", hostile = work / "Hostile call.tqsession";

    // The transcript as the host keeps it: HTML in Windows-1252.
    std::string transcript = "<HTML><BODY>\n"
                             "<P><B>ann:</B> Hi Bob! Here is the clip from the caf\xe9 <A HREF=\"" +
                             clips[0].link +
                             "\">hello.mov</A></P>\n"
                             "<P><B>bob:</B> Lovely. And the view from the terrace: <A HREF=\"" +
                             clips[1].link +
                             "\">sunset.jpg</A></P>\n"
                             "<P><B>ann:</B> Second take, with its silly name: <A HREF=\"" +
                             clips[2].link +
                             "\">take 2</A></P>\n"
                             "<P><B>bob:</B> And the one from the caf\xe9: <A HREF=\"" +
                             clips[3].link +
                             "\">caf\xe9</A></P>\n"
                             "<P><B>bob:</B> The recipe is on <A HREF=\"www.example.org/recipe\">the usual "
                             "site</A> \x96 see you!</P>\n"
                             "</BODY></HTML>\n";
    if (save(tq, evening, transcript) != 1) {
        std::fprintf(stderr, "make_archive: the session was not saved\n");
        return 1;
    }
    const char *hostileFile = std::getenv("TQ_HOSTILE_TRANSCRIPT");
    fs::path renamed;
    if (hostileFile) {
        std::ifstream in(hostileFile, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (const Clip &c : clips)
            text += "<P><A HREF=\"" + c.link + "\">" + c.name + "</A></P>\n";
        // Saved with its clips shown as well: what the page adds of its own must load nothing else.
        tq.TQHostSetPageOptions(TQ_PAGE_INLINE_CLIPS);
        if (!in || !save(tq, hostile, text)) {
            std::fprintf(stderr, "make_archive: the hostile session was not saved\n");
            return 1;
        }
        char myClips[260];
        if (!tq.TQGetMyClipsFolderName(1, myClips) ||
            !save(tq, fs::path(myClips) / "Hostile call.TQsession", text) ||
            !tq.TQRenameFileInMyClips(0, 1, "Renamed call.TQsession", "Hostile call.TQsession")) {
            std::fprintf(stderr, "make_archive: the hostile session was not saved and renamed in My Clips\n");
            return 1;
        }
        renamed = fs::path(myClips) / "Renamed call.TQsession";
    }
    tq.CloseSessionManager();

    std::printf("{\"page\": %s, \"title\": %s, \"local\": %s, \"remote\": %s, \"clips\": [",
                json((evening / "readme.html").string()).c_str(), json("Evening call").c_str(),
                json("ann").c_str(), json("bob").c_str());
    for (size_t i = 0; i < clips.size(); ++i) {
        const Clip &c = clips[i];
        fs::path copy = evening / (c.side == 1 ? "ann" : "bob") / c.name;
        std::printf("%s{\"label\": %s, \"copy\": %s, \"original\": %s, \"movie\": %s}", i ? ", " : "",
                    json(c.name).c_str(), json(copy.string()).c_str(), json(c.path).c_str(),
                    c.name.size() > 4 && c.name.compare(c.name.size() - 4, 4, ".mov") == 0 ? "true"
                                                                                           : "false");
    }
    std::printf("]");
    if (hostileFile)
        std::printf(", \"hostile\": {\"page\": %s, \"title\": %s, \"renamed\": %s}",
                    json((hostile / "readme.html").string()).c_str(), json("Hostile call").c_str(),
                    json((renamed / "readme.html").string()).c_str());
    std::printf("}\n");
    return 0;
}
