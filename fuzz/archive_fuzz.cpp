// SPDX-License-Identifier: MIT
// Any bytes as a saved conversation: the transcript, the length the host gives, the page template, the
// session's screen names and the clips the host resolves, all as the input says. The clips are real
// files, copied for real into a real archive folder. After every save:
// - nothing outside the archive folder was written, changed or removed;
// - a failed save left nothing behind, and a saved archive holds its page whole (never the partial one),
//   its three images, and in its side folders only copies of the host's clips;
// - the page holds no markup that the input did not have outside its links, and no link a browser
//   would run as script;
// - the transcript keeps nothing that can fetch: read as a browser reads the page, every element of it
//   is one that only formats text (or the icon of a clip link), with no attribute that names something
//   to fetch or runs script;
// - the result says what was written: 1 only when no link lost its target, 2 only when one did.
//
// Input: byte 0 picks the session (its screen names) and whether the chosen name has a dot; byte 1 the
// length given; then the template, a NUL, and the transcript (no NUL: the transcript alone, with a
// template that is the transcript alone). A link "...?lumo<i><s>" is resolved to path i % 16 on side
// s % 3 (13 to 15: not resolved).
#include "archive/markup.h"
#include "archive/page_markup.h"
#include "platform/platform.h"
#include "quenda.h"
#include "tqsessionmanager.h"
#include "tqsessionmanager_host.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string g_page;
void check(bool ok, const char *what) {
    if (ok) return;
    if (std::getenv("TQ_FUZZ_SHOW")) std::fprintf(stderr, "page: [%s]\n", g_page.c_str());
    std::fprintf(stderr, "archive_fuzz: %s\n", what);
    std::abort();
}

std::string readAll(const fs::path &p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}
void writeAll(const fs::path &p, const std::string &text) { std::ofstream(p, std::ios::binary) << text; }

struct Session {
    int32_t id;
    const char *local, *remote;
};
const Session kSessions[] = {
    {1, "ann", "bob"},       {2, "ann", "images"}, {3, "ann", "README.html"}, {4, "ann", "Ann"},
    {5, "ann", "ann_local"}, {6, "ann", "x/../y"}, {7, "images", "Images"},   {8, "ann", ".."},
};

fs::path g_work, g_out, g_template;
std::string g_documents;
std::vector<std::string> g_clips;  // the paths the host resolves to, some of them no clip at all
std::vector<std::string> g_bodies; // what a copy may hold
std::string g_archive, g_module;
int g_count = 0;

int moduleFilePath(void *, char *out, int size) {
    if (int(g_module.size()) >= size) return 0;
    std::memcpy(out, g_module.c_str(), g_module.size() + 1);
    return int(g_module.size());
}

int documentsFolder(char *out) {
    if (g_documents.size() >= 260) return 0;
    std::memcpy(out, g_documents.c_str(), g_documents.size() + 1);
    return 1;
}

int32_t hostEvent(HostEvent *e) {
    if (e->eventCode != kTQEventResolveLink) return 0;
    const char *link = static_cast<const char *>(TQ_EVENT_LINK_TEXT(e));
    const char *mark = std::strstr(link, "?lumo");
    check(mark != nullptr, "a link without ?lumo reached the host");
    unsigned char which = static_cast<unsigned char>(mark[5]),
                  side = which ? static_cast<unsigned char>(mark[6]) : 0;
    if (which % 16 >= g_clips.size()) return 0;
    TQ_EVENT_RESOLVED_PATH(e) = const_cast<char *>(g_clips[which % 16].c_str());
    e->word12 = side % 3;
    TQ_EVENT_WORD(e, 16) = 1;
    return 0;
}

int32_t dialog(void *, TQFileDialog *d) {
    if (g_archive.size() >= d->fileSize) return 0;
    std::memcpy(d->file, g_archive.c_str(), g_archive.size() + 1);
    return 1;
}

void setUp() {
    // TQ_FUZZ_DIR puts the work folder elsewhere, such as a memory file system.
    const char *base = std::getenv("TQ_FUZZ_DIR");
    g_work = (base ? fs::path(base) : fs::temp_directory_path()) /
             ("tq-archive-fuzz-" + std::to_string(std::random_device{}()));
    fs::remove_all(g_work);
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(g_work, ec);
    });
    fs::create_directories(g_work / "app" / "lumo" / "resources");
    // The resources of the source tree this file lies in.
    const fs::path source = fs::path(__FILE__).parent_path().parent_path();
    fs::copy(source / "resources" / "lumo-resources", g_work / "app" / "lumo" / "resources",
             fs::copy_options::recursive);
    g_template = g_work / "app" / "lumo" / "resources" / "readme.html";
    g_module = (g_work / "app" / "library").string();
    fs::create_directories(g_work / "Documents");
    g_documents = (g_work / "Documents").string();
    fs::path clips = g_work / "clips";
    fs::create_directories(clips / "a");
    fs::create_directories(clips / "b");
    fs::create_directories(clips / "c");
    // Names as awkward as the platform holds them (Windows names hold no quote and no angle bracket).
    const bool windows = fs::path::preferred_separator == '\\';
    const std::pair<std::string, std::string> files[] = {
        {"a/take.mov", "movie a"},   {"b/take.mov", "movie b"},
        {"c/TAKE.MOV", "movie B"},   {"pic.jpg", "picture"},
        {"noext", "no extension"},   {windows ? "we ird &#1%.mov" : "we\"ird <b>&#1%.mov", "weird"},
        {"caf\xc3\xa9.avi", "cafe"},
    };
    for (const auto &[name, body] : files) {
        writeAll(clips / name, body);
        g_clips.push_back((clips / name).string());
        g_bodies.push_back(body);
    }
    for (const char *other : {"missing.avi", "..", "a", "a/../pic.jpg", ""})
        g_clips.push_back((clips / other).string());
    g_clips.push_back((clips / (std::string(300, 'n') + ".mov")).string());
    g_out = g_work / "out";
    fs::create_directories(g_out);

    tq::platform().moduleFilePath = &moduleFilePath;
    tq::platform().documentsFolder = &documentsFolder;
    check(InitSessionManager() == kTQErrorSuccess, "start-up");
    for (const Session &s : kSessions) {
        TQCreateSession(s.id, 0, 0, s.local, s.remote);
        // My Clips is made on first need; made here, it is part of what no save may change.
        char folder[260];
        TQGetMyClipsFolderName(s.id, folder);
    }
    TQInstallEventProc(&hostEvent);
    TQHostOps ops{};
    ops.size = sizeof ops;
    ops.fileDialog = &dialog;
    TQHostSetOps(&ops);
}

// Every entry under the work folder but the output, with its contents.
std::map<std::string, std::string> snapshot() {
    std::map<std::string, std::string> all;
    for (auto it = fs::recursive_directory_iterator(g_work); it != fs::recursive_directory_iterator(); ++it) {
        if (it->path() == g_out) {
            it.disable_recursion_pending();
            continue;
        }
        all[it->path().string()] = it->is_regular_file() ? readAll(it->path()) : "<dir>";
    }
    return all;
}

size_t count(const std::string &text, const std::string &what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// '<' that open markup: those outside the targets of the link markers.
size_t markupOutsideLinks(const std::string &text) {
    size_t n = 0;
    const std::string marker = "<A HREF=\"";
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, marker.size(), marker) == 0) {
            ++n;
            size_t quote = text.find('"', i + marker.size());
            if (quote == std::string::npos) return n;
            i = quote;
        } else if (text[i] == '<') {
            ++n;
        }
    }
    return n;
}

// A target as a browser reads its scheme: entities decoded, blanks and controls dropped, lower case.
bool runsScript(const std::string &target) {
    std::string plain;
    for (size_t i = 0; i < target.size() && plain.size() < 16; ++i) {
        unsigned c = static_cast<unsigned char>(target[i]);
        if (c == '&' && i + 1 < target.size() && target[i + 1] == '#') {
            size_t end = target.find(';', i);
            bool hex = i + 2 < target.size() && (target[i + 2] == 'x' || target[i + 2] == 'X');
            c = unsigned(std::strtoul(target.c_str() + i + (hex ? 3 : 2), nullptr, hex ? 16 : 10));
            i = end == std::string::npos ? target.size() : end;
        }
        if (c <= 0x20) continue;
        plain += char(std::tolower(int(c)));
    }
    for (const char *scheme : {"javascript:", "vbscript:", "data:"})
        if (plain.rfind(scheme, 0) == 0) return true;
    return false;
}

// Every tag of the expansion, read as a browser reads it, is one the page keeps, with nothing that fetches.
void checkKeepsNothingThatFetches(const std::string &page) {
    tq::MarkupReader reader(page);
    for (size_t at = 0; at < page.size();) {
        tq::MarkupToken t = reader.read(at);
        at = t.end;
        if (t.kind == tq::MarkupToken::kIgnored) continue;
        check(t.kind != tq::MarkupToken::kOpenTag, "the page leaves a tag open");
        if (t.kind != tq::MarkupToken::kStartTag) continue;
        bool icon = tq::sameNameFolded(t.name, "img");
        check(icon || tq::keptElement(t.name) == tq::Kept::kElement,
              "the page keeps an element that fetches");
        size_t p = t.attributes;
        for (tq::MarkupAttribute a; reader.nextAttribute(t, p, a);) {
            std::string name(a.name);
            std::transform(name.begin(), name.end(), name.begin(),
                           [](char c) { return char(std::tolower(c)); });
            if (icon && name == "src") {
                check(a.value == "images/pictureMenuMovie.gif" || a.value == "images/pictureMenuPict.gif",
                      "an image of the page is no icon of its own");
                continue;
            }
            for (const char *fetching : {"src", "srcset", "style", "background", "poster", "data", "action",
                                         "formaction", "ping", "srcdoc", "xlink:href"})
                check(name != fetching, "the page keeps an attribute that fetches");
            check(name.compare(0, 2, "on") != 0, "the page keeps an event handler");
            check(name != "href" || tq::sameNameFolded(t.name, "a"),
                  "the page keeps a target that is no link's");
            check(name != "href" || !tq::targetRunsScript(a.value), "a link runs script");
        }
    }
}

void checkArchive(int32_t result, std::string page, const std::string &templateText,
                  const std::string &written, bool templateIsText) {
    g_page = page;
    // The page's content policy is the library's one element of its own: it stands once, and is taken
    // out before the page is compared with what it was written from.
    const std::string policy = "<meta http-equiv=\"Content-Security-Policy\"";
    size_t at = page.find(policy);
    check(at != std::string::npos, "the page has no content policy");
    if (at != std::string::npos) page.erase(at, page.find('>', at) + 1 - at);
    // A template may bring a policy of its own; a transcript may not.
    check(!templateIsText || page.find(policy) == std::string::npos, "the transcript added a content policy");
    fs::path archive = g_archive;
    std::vector<std::string> sides;
    for (const auto &e : fs::directory_iterator(archive)) {
        std::string name = e.path().filename().string();
        if (name == "readme.html") continue;
        check(e.is_directory(), "a stray file in the archive");
        if (name == "images") {
            size_t images = 0;
            for (const auto &i : fs::directory_iterator(e.path()))
                images += i.is_regular_file();
            check(images == 3, "the images folder does not hold the three images");
            continue;
        }
        sides.push_back(name);
        for (const auto &copy : fs::directory_iterator(e.path())) {
            check(copy.is_regular_file(), "a side folder holds a folder");
            std::string body = readAll(copy.path());
            check(std::find(g_bodies.begin(), g_bodies.end(), body) != g_bodies.end(),
                  "a side folder holds something that is no clip's copy");
        }
    }
    check(sides.size() == 2, "the archive does not hold two side folders");

    // Each link adds at most its icon, and each expansion at most the closing "</A>" of a link left open.
    const size_t links = count(written, "<A HREF=\"");
    if (!templateIsText) {
        auto lt = [](const std::string &t) { return size_t(std::count(t.begin(), t.end(), '<')); };
        size_t allowed =
            lt(templateText) + count(templateText, "TQ_SESSION_TEXT") * (lt(written) + links + 1);
        check(lt(page) <= allowed, "the page holds new markup");
        return;
    }
    check(markupOutsideLinks(page) <= markupOutsideLinks(written) + links + 1, "the page holds new markup");
    checkKeepsNothingThatFetches(page);
    // The template is the transcript alone: the page is the expansion itself. Its links are read as the
    // expansion reads the transcript's, each from its marker to the next quote.
    const std::string marker = "<A HREF=\"";
    // A link that lost its target leads to "#", where no link of the transcript leads once written.
    // A link left open in the transcript is written as text: a marker where a browser reads a tag, with
    // no quote after it.
    bool open = false;
    tq::TranscriptReader tokens(written);
    for (tq::MarkupToken t; !open && tokens.next(t);)
        open = (t.kind == tq::MarkupToken::kStartTag || t.kind == tq::MarkupToken::kOpenTag) &&
               written.compare(t.begin, marker.size(), marker) == 0 &&
               written.find('"', t.begin + marker.size()) == std::string::npos;
    bool dead = false;
    for (size_t at = page.find(marker), quote = 0; at != std::string::npos;
         at = page.find(marker, quote + 1)) {
        quote = page.find('"', at + marker.size());
        check(quote != std::string::npos, "a link of the page is left open");
        std::string target = page.substr(at + marker.size(), quote - at - marker.size());
        check(!runsScript(target), "a link runs script");
        dead = dead || target == "#";
    }
    // A link of the transcript's own markup whose target would run script leads to "#" as well, and is
    // written anew, perhaps in the marker's spelling; but an anchor of the transcript may lead to "#" by
    // itself. A page that holds such a target may say either.
    std::string folded = page;
    std::transform(folded.begin(), folded.end(), folded.begin(),
                   [](char c) { return char(std::tolower(c)); });
    const bool anyDead = dead || folded.find(" href=\"#\"") != std::string::npos;
    const bool ownHash = written.find("#") != std::string::npos;
    const bool lost = open || (dead && !ownHash), mayBeLost = open || anyDead;
    check(result == 1 ? !lost : mayBeLost, "the result does not say whether a link was lost");
}

void runOne(const uint8_t *data, size_t size) {
    if (size < 2) return;
    const Session &session = kSessions[data[0] % (sizeof kSessions / sizeof kSessions[0])];
    bool dot = (data[0] & 0x80) == 0;
    std::string rest(reinterpret_cast<const char *>(data + 2), size - 2);
    size_t nul = rest.find('\0');
    std::string templateText, transcript;
    bool templateIsText = nul == std::string::npos;
    if (templateIsText) {
        templateText = "TQ_SESSION_TEXT";
        transcript = rest;
    } else {
        templateText = rest.substr(0, nul);
        transcript = rest.substr(nul + 1);
        transcript = transcript.substr(0, transcript.find('\0'));
    }
    writeAll(g_template, templateText);

    char *converted = nullptr;
    int32_t convertedLength = quenda_1609(transcript.c_str(), &converted, 0);
    std::string text = convertedLength >= 0 ? std::string(converted) : "";
    quenda_1611(converted);
    int32_t length = data[1] < 200 ? int32_t(text.size()) : int32_t(text.size()) * (data[1] - 200) / 50 - 1;
    std::string written = text.substr(0, size_t(std::max(length, 0)));

    g_archive = (g_out / ("s" + std::to_string(g_count++) + (dot ? ".TQsession" : ""))).string();
    auto before = snapshot();
    int32_t result = TQSaveWholeSession(session.id, transcript.c_str(), length);
    check(snapshot() == before, "something outside the archive changed");
    std::vector<fs::path> made;
    for (const auto &e : fs::directory_iterator(g_out))
        made.push_back(e.path());
    check(result >= 0 && result <= 2, "a result that is no documented one");
    if (result == 0) {
        check(made.empty(), "a failed save left something behind");
    } else {
        check(made.size() == 1 && made[0] == fs::path(g_archive), "the save made something else");
        checkArchive(result, readAll(fs::path(g_archive) / "readme.html"), templateText, written,
                     templateIsText);
    }
    for (const fs::path &p : made)
        fs::remove_all(p);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready = (setUp(), true);
    (void)ready;
    runOne(data, size);
    return 0;
}
