// SPDX-License-Identifier: MIT
#include "sweep/sweep.h"

#include "api/module_state.h"
#include "platform/platform.h"
#include "support/host_ops.h"
#include "support/library.h"
#include "tqsessionmanager.h"
#include "tqsessionmanager_host.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace tqsweep {

namespace fs = std::filesystem;

namespace {

constexpr char kSep = tq::kSeparator;

// Joins the parts with the platform's separator, which is put in only once something stands before
// it: an empty first part adds no leading separator, while an empty later part leaves a trailing
// one.
std::string join(std::initializer_list<std::string> parts) {
    std::string out;
    for (const auto &p : parts)
        out += (out.empty() ? "" : std::string(1, kSep)) + p;
    return out;
}

// Replaces what the file held. Binary mode keeps the bytes on disk equal to the string, which the
// comparison of contents in judgeFiles() relies on. The folder must exist already, and a write
// that fails is not reported here.
void writeFile(const std::string &path, const std::string &content) {
    std::ofstream(fs::u8path(path), std::ios::binary) << content;
}

// A file that cannot be opened reads as an empty string, so in a snapshot it looks the same as an
// empty file.
std::string readFile(const fs::path &path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A clip large enough that a copy takes several writes.
std::string clipBody(char seed) {
    std::string body(48 * 1024, 0);
    // The factor 7 alone would repeat every 256 bytes; i / 251 shifts the pattern as it goes on,
    // so a block that is lost, repeated or misplaced changes the content. With seed 'm' (109),
    // byte 0 is 109, byte 1 is 116 and byte 251 is 109 + 1757 + 1 = 1867, which is 75 modulo 256.
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = char(seed + i * 7 + i / 251);
    return body;
}

// ---- What the host answers, without allocating ----

char g_moduleFile[tq::kMaxPath], g_documents[tq::kMaxPath];
// An open dialog picks g_pick; a save dialog takes the proposed name in its folder, with the default
// extension, as a user who presses Save does.
char g_pick[tq::kMaxPath];
// A save dialog that proposes a name in use: the user agrees to replace that file.
bool g_agreeToReplace = false;

// A link that events() can resolve. The arrays are part of the struct so that answering hands out
// a pointer to path and allocates nothing while calls are being counted or failed.
struct Link {
    char text[64];
    char path[tq::kMaxPath];
    int32_t side;
};
// Room for four links in one run. attachEnv() sets the count back to zero, so a scenario adds its
// links in prepare, after that.
Link g_links[4];
int g_linkCount = 0;

// Gives the length without the closing zero, or 0 with the buffer untouched when the text does not
// fit. With size 4, "mov" needs 4 bytes and gives 3; "jpeg" needs 5 and gives 0. An empty text
// also gives 0, though its zero is written, so callers read 0 as "no answer".
int copyOut(const char *text, char *out, int size) {
    size_t n = std::strlen(text);
    if (n + 1 > size_t(size)) return 0;
    std::memcpy(out, text, n + 1);
    return int(n);
}

// How many of the host's callbacks are running now, read through inHost(). A count rather than a
// flag, so that a callback entered from within another does not clear the mark when it returns.
int g_hostDepth = 0;
struct InHost {
    InHost() { ++g_hostDepth; }
    ~InHost() { --g_hostDepth; }
};

int32_t dialog(void *, TQFileDialog *d) {
    InHost host;
    // A pick that is set answers both kinds of dialog, which is how SaveOverAClip has the user
    // type a name. Without one, an open dialog counts as cancelled (0), and so does a pick too
    // long for the caller's buffer.
    if (!d->save || g_pick[0]) return g_pick[0] && copyOut(g_pick, d->file, int(d->fileSize)) ? 1 : 0;
    char chosen[tq::kMaxPath];
    // Builds folder, separator, proposed name and extension in a stack buffer: "ann 1" with the
    // default extension "mov" becomes "ann 1.mov" in initialDir. A name that would be cut short is
    // answered as a cancel below, never handed back in part.
    int n = std::snprintf(chosen, sizeof chosen, "%s%c%s%s%s", d->initialDir ? d->initialDir : "", kSep,
                          d->file, d->defaultExt ? "." : "", d->defaultExt ? d->defaultExt : "");
    if (n < 0 || size_t(n) >= sizeof chosen) return 0;
    // Asked before an existing file is replaced, this user says no and cancels, unless told to agree.
    std::error_code ec;
    if (!g_agreeToReplace && (d->flags & TQ_OFN_OVERWRITEPROMPT) && fs::exists(fs::u8path(chosen), ec))
        return 0;
    return copyOut(chosen, d->file, int(d->fileSize)) ? 1 : 0;
}

int32_t box(void *, TQWindow, const char *, const char *, uint32_t) { return TQ_IDOK; }

// Resolves a link by its text and leaves every other event as it is. The answer travels in the
// event's own fields and the return value stays 0; for an unknown link no field is written.
int32_t events(HostEvent *e) {
    InHost host;
    if (e->eventCode != kTQEventResolveLink) return 0;
    const char *text = static_cast<const char *>(TQ_EVENT_LINK_TEXT(e));
    // The loop goes on after a match, so of two links with the same text the one added last wins.
    // The path handed out points into g_links and stays valid until addLink() fills that slot
    // again.
    for (int i = 0; i < g_linkCount; ++i) {
        if (std::strcmp(text, g_links[i].text) != 0) continue;
        TQ_EVENT_RESOLVED_PATH(e) = g_links[i].path;
        e->word12 = g_links[i].side;
        TQ_EVENT_WORD(e, 16) = 1;
    }
    return 0;
}

void addLink(const char *text, const std::string &path, int32_t side) {
    Link &l = g_links[g_linkCount++];
    copyOut(text, l.text, sizeof l.text);
    copyOut(path.c_str(), l.path, sizeof l.path);
    l.side = side;
}

// The library's folders placed in the run's own folder, and a clock that stands still, so that every run
// names its files alike.
void placeLibrary(const Env &env) {
    // Defaults first, so that replacements left by an earlier run are gone, then the five
    // functions below. They are lambdas without captures, as function pointers need, and therefore
    // find their folders in globals that must be filled before the library asks.
    tq::restoreDefaultPlatform();
    copyOut(join({env.app, "client.dll"}).c_str(), g_moduleFile, sizeof g_moduleFile);
    copyOut(env.docs.c_str(), g_documents, sizeof g_documents);
    tq::Platform &p = tq::platform();
    p.moduleFilePath = [](void *, char *out, int size) { return copyOut(g_moduleFile, out, size); };
    p.documentsFolder = [](char *out) { return copyOut(g_documents, out, tq::kMaxPath) ? 1 : 0; };
    // The three clock answers name the same moment: 14:07:09 on March 5, 2004 is the "2:07:09 PM"
    // and "3/5/2004" of the texts below. Change them together.
    p.localTime = [](tq::LocalTime *out) { *out = {2004, 3, 5, 14, 7, 9}; };
    p.localeDate = [](char *out, int size) { return copyOut("3/5/2004", out, size); };
    p.localeTime = [](char *out, int size) { return copyOut("2:07:09 PM", out, size); };
}

// The order matters: the old session is closed while its folders still stand, since closing it
// after makeEnv() would let the shut-down work on the new tree. The host is attached last, once
// its folders exist.
void freshEnv(Env &env, const char *name) {
    resetLibrary();
    makeEnv(env, scratchFolder(name));
    // A failed assertion in makeEnv() leaves makeEnv() alone, so it has to be looked for here.
    if (::testing::Test::HasFatalFailure()) return;
    attachEnv(env);
}

} // namespace

// Back to a library that has just been loaded: nothing started, no configuration, no procedures.
void resetLibrary() {
    CloseSessionManager();
    ReleaseXmlConfigResources();
    tq::state().config.loaded = false;
    tqtest::setDialogProcs(TQHostGetOps, TQHostSetOps, nullptr, nullptr);
    TQInstallEventProc(nullptr);
    // Cleared last, because the calls above may leave an error of their own behind.
    tq::setLastError(kTQErrorSuccess);
}

// The process id keeps test programs that run side by side apart. Within one process a name gives
// the same folder each time, so every run of a scenario works under the same paths.
std::string scratchFolder(const char *name) {
    return (fs::temp_directory_path() /
            ("tq-sweep-" + std::string(name) + "-" + std::to_string(tqtest::processId())))
        .string();
}

// Wipes the base folder and builds it anew: app with the staged lumo tree, an empty docs and the
// host's two files. It returns nothing because a fatal assertion can only be used in a void
// function; callers check HasFatalFailure().
void makeEnv(Env &env, const std::string &base) {
    env.base = base;
    env.app = join({env.base, "app"});
    env.docs = join({env.base, "docs"});
    env.host = join({env.base, "host"});
    std::error_code ec;
    fs::remove_all(fs::u8path(env.base), ec);
    fs::create_directories(fs::u8path(env.app));
    fs::create_directories(fs::u8path(env.docs));
    fs::create_directories(fs::u8path(env.host));
    fs::copy(fs::u8path(std::string(TQ_STAGE_DIR) + kSep + "lumo"), fs::u8path(join({env.app, "lumo"})),
             fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << "cannot stage the library's lumo tree: " << ec.message();
    makeHostFiles(env.host, 0);
}

// The variant shifts both seeds, so two hosts can offer files with the same names and other
// contents. The seeds 'm' and 'p' lie three apart: hello.mov of variant 3 would equal cat.jpg of
// variant 0, so keep variants that are compared with each other closer than that.
void makeHostFiles(const std::string &folder, int variant) {
    std::error_code ec;
    fs::create_directories(fs::u8path(folder), ec);
    writeFile(join({folder, "hello.mov"}), clipBody(char('m' + variant)));
    writeFile(join({folder, "cat.jpg"}), clipBody(char('p' + variant)));
}

// Points the library at folders that exist already and clears the host's answers: no pick, no
// consent to replace, no links. A scenario therefore sets these in prepare, which runs after this.
void attachEnv(const Env &env) {
    g_pick[0] = 0;
    g_agreeToReplace = false;
    g_linkCount = 0;
    placeLibrary(env);
    tqtest::setDialogProcs(TQHostGetOps, TQHostSetOps, dialog, box);
    TQInstallEventProc(events);
}

// Only names the folders of an environment and creates nothing. The host folder is chosen apart
// from the base, so several environments can share one app and docs.
Env envAt(const std::string &base, const std::string &host) {
    return {base, join({base, "app"}), join({base, "docs"}), join({base, host})};
}

namespace {

// A result counts as partial when the scenario lists it or when its partialIf accepts it;
// partialIf may be unset, hence the check before the call.
bool documentedPartial(const Scenario &s, int64_t clean, int64_t result) {
    for (int64_t p : s.partial)
        if (p == result) return true;
    return s.partialIf && s.partialIf(clean, result);
}

// ---- The scenarios ----

constexpr int32_t kSession = 1;
constexpr TQWindow kRecorder = 77;

// A failed assertion here ends this function alone and the prepare that called it carries on;
// sweep() looks for the failure once prepare has returned.
void started(Env &) {
    ASSERT_EQ(InitSessionManager(), kTQErrorSuccess);
    ASSERT_EQ(TQCreateSession(kSession, 0, kRecorder, "ann", "bob"), kTQErrorSuccess);
}

// Buffers of the runs, outside them so that a run allocates nothing of its own.
char g_source[tq::kMaxPath], g_folderArg[tq::kMaxPath], g_out[tq::kMaxPath], g_out2[tq::kMaxPath];
std::string g_transcript;

void useSource(const Env &env, const char *name) {
    copyOut(join({env.host, name}).c_str(), g_source, sizeof g_source);
}

// A started library whose open dialog will pick the host's picture.
void startedPickingCat(Env &env) {
    started(env);
    copyOut(join({env.host, "cat.jpg"}).c_str(), g_pick, sizeof g_pick);
}

int64_t importTo(int32_t toMyClips) {
    // g_folderArg is shared with Listings and ClearOut, so it is emptied for the import to start
    // without a folder.
    g_folderArg[0] = 0;
    return TQImportFileToLiveDir(kSession, 0, g_out, sizeof g_out, g_folderArg, sizeof g_folderArg,
                                 toMyClips);
}

// A listing run walked to its end: how many entries it gave.
template <typename First, typename Next> int64_t walk(First first, Next next) {
    int64_t n = 0;
    for (int32_t more = first(); more; more = next())
        ++n;
    return n;
}

// Weighs the loaded configuration as one number: one for each bandwidth level, CPU level and item,
// one for each item with an audio bit_rate, and one if movie_format is "mov". One bandwidth level
// with one CPU level and two items that both have a bit_rate, plus the format, gives 1 + 1 + 2 + 2
// + 1 = 7. A node or value that is lost lowers the sum, and a null cursor adds nothing.
int64_t configCount() {
    int64_t n = 0;
    for (TQListCursor *b = TQGetBandwidthLevelIterator(); b && b->current; b->current = b->current->next) {
        ++n;
        for (TQListCursor *c = TQGetCPULevelIterator(b); c && c->current; c->current = c->current->next) {
            ++n;
            for (TQListCursor *i = TQGetServiceLevelItemIterator(c); i && i->current;
                 i->current = i->current->next) {
                ++n;
                if (TQGetServiceLevelItemParam(i, "audio", "bit_rate")) ++n;
            }
        }
    }
    if (const char *p = TQGetConfigParam("general", "movie_format")) n += std::strcmp(p, "mov") == 0 ? 1 : 0;
    return n;
}

// Each entry gives a name, a prepare that runs before calls are failed, a run that makes the call
// under test and turns its outcome into a number, and the numbers documented as failures. Prepare
// may allocate freely; run uses the global buffers filled beforehand.
std::vector<Scenario> makeScenarios() {
    const std::vector<int64_t> errorCodes = {kTQErrorFailure, kTQErrorNullPointer, kTQErrorOutOfMemory,
                                             kTQErrorResourceAllocationError, kTQErrorResourceUnavailable};
    std::vector<Scenario> list;
    list.push_back({"StartUp", [](Env &) {}, [] { return int64_t(InitSessionManager()); }, errorCodes});
    {
        Scenario s{"ShutDown",
                   [](Env &env) {
                       started(env);
                       const char *clip = TQCreateNewFileName(kSession, "mov");
                       ASSERT_NE(clip, nullptr);
                       writeFile(clip, "recorded");
                       char name[tq::kMaxPath];
                       // The listing is begun and not walked to its end, so that shut-down meets
                       // one that is still open.
                       ASSERT_EQ(fsGetFirstFileNameInSession(kSession, 1, name), 1);
                   },
                   [] {
                       CloseSessionManager();
                       return int64_t(0);
                   },
                   {}};
        // Shut-down reports nothing: what it could not remove stays for the next one.
        s.wholeOnSuccess = false;
        list.push_back(s);
    }
    {
        Scenario s{"CreateSession", [](Env &) { ASSERT_EQ(InitSessionManager(), kTQErrorSuccess); },
                   [] { return int64_t(TQCreateSession(kSession, 0, kRecorder, "ann", "bob")); }, errorCodes};
        // The session stands whether or not the default picture could be copied; the result is the
        // error itself.
        s.wholeOnSuccess = false;
        s.lastErrorOnFailure = false;
        list.push_back(s);
        // A picture of the user's own is never replaced, whatever fails.
        s.name = "CreateSessionBesideAPicture";
        // push_back has stored a copy, so changing s leaves CreateSession alone. This second
        // scenario keeps the run, the failures and both flags of the first, and differs in its
        // name and in the picture that is there beforehand.
        s.prepare = [](Env &env) {
            ASSERT_EQ(InitSessionManager(), kTQErrorSuccess);
            fs::create_directories(fs::u8path(env.myClips()));
            writeFile(join({env.myClips(), "KAVOPicture.jpg"}), "the user's own picture");
        };
        list.push_back(s);
    }
    list.push_back({"NewClipName",
                    started,
                    [] { return int64_t(TQCreateNewFileName(kSession, "mov") != nullptr); },
                    {0}});
    list.push_back({"CopyToLiveFolder",
                    [](Env &env) {
                        started(env);
                        useSource(env, "hello.mov");
                    },
                    [] { return int64_t(TQCopyFileToLiveDir(kSession, g_source, g_out, "mov")); },
                    {0}});
    list.push_back({"ImportToLiveFolder", startedPickingCat, [] { return importTo(0); }, {0}});
    list.push_back({"ImportToMyClips", startedPickingCat, [] { return importTo(1); }, {0}});
    list.push_back({"SaveToMyClips",
                    [](Env &env) {
                        started(env);
                        useSource(env, "hello.mov");
                        writeFile(join({env.myClips(), "ann 1.mov"}), "an older clip");
                    },
                    [] {
                        // The call gives no result, so the last error stands in for one: 1 for
                        // none, 0 for a failure. An error left over from prepare would be counted
                        // too, which is why sweep() clears it before a fault is armed.
                        TQSaveFileToMyClips(kSession, g_source, 0);
                        return int64_t(tq::lastError() == kTQErrorSuccess);
                    },
                    {0}});
    // Another instance may publish under the proposed name first.
    list.back().mayLoseARace = true;
    // The user types the name of a clip that is there and agrees to replace it: a copy that fails leaves
    // that clip as it was.
    list.push_back({"SaveOverAClip",
                    [](Env &env) {
                        started(env);
                        useSource(env, "hello.mov");
                        // The pick is the very file written next. Its seed 't' differs from the
                        // 'm' of hello.mov, so the old clip, the new one and a half-written one
                        // can be told apart by content.
                        copyOut(join({env.myClips(), "trip.mov"}).c_str(), g_pick, sizeof g_pick);
                        writeFile(g_pick, clipBody('t'));
                        g_agreeToReplace = true;
                    },
                    [] {
                        TQSaveFileToMyClips(kSession, g_source, 0);
                        return int64_t(tq::lastError() == kTQErrorSuccess);
                    },
                    {0}});
    // What the user agreed to replace may be replaced by another instance first.
    list.back().mayLoseARace = true;
    auto withClip = [](Env &env) {
        started(env);
        writeFile(join({env.myClips(), "ann 1.mov"}), clipBody('a'));
    };
    // The clip prepared is "ann 1.mov", so the new name comes before the old one in the call. A
    // fault may leave the clip under either name, but not under neither.
    list.push_back({"RenameInMyClips",
                    withClip,
                    [] { return int64_t(TQRenameFileInMyClips(0, kSession, "trip.mov", "ann 1.mov")); },
                    {0}});
    list.push_back({"DeleteInMyClips",
                    withClip,
                    [] { return int64_t(TQDeleteFileInMyClips(0, kSession, "ann 1.mov")); },
                    {0, -1}});
    auto withTheme = [](Env &env) {
        started(env);
        ASSERT_EQ(TQCreateDefaultMovieTheme(kSession, "blue", "waves"), 1);
    };
    list.push_back({"CreateTheme",
                    started,
                    [] { return int64_t(TQCreateDefaultMovieTheme(kSession, "red", "sky")); },
                    {0}});
    // Starts with blue and waves in place, where CreateTheme starts with no theme, so a fault must
    // leave either the old theme or the new one whole.
    list.push_back({"ReplaceTheme",
                    withTheme,
                    [] { return int64_t(TQCreateDefaultMovieTheme(kSession, "red", "sky")); },
                    {0}});
    list.push_back(
        {"SetTheme", withTheme, [] { return int64_t(TQSetDefaultMovieTheme(kSession, "red", "sky")); }, {0}});
    list.push_back({"GetTheme",
                    withTheme,
                    [] {
                        int32_t r = TQGetDefaultMovieTheme(kSession, g_out, g_out2);
                        // Read back whole or failed: never a success with other values.
                        if (r == 1 && (std::strcmp(g_out, "blue") != 0 || std::strcmp(g_out2, "waves") != 0))
                            return int64_t(2);
                        return int64_t(r);
                    },
                    {0}});
    list.push_back({"SaveArchive",
                    [](Env &env) {
                        started(env);
                        // Two of the transcript's three links are known to the host, one on each
                        // side; the third is an ordinary web address that is not added.
                        addLink("c?lumo=1", join({env.host, "hello.mov"}), 1);
                        addLink("c?lumo=2", join({env.host, "cat.jpg"}), 0);
                        g_transcript = "ann: <A HREF=\"c?lumo=1\">look</A> bob: <A HREF=\"c?lumo=2\">cat</A> "
                                       "<A HREF=\"http://example.com/\">site</A> bye";
                    },
                    [] {
                        return int64_t(
                            TQSaveWholeSession(kSession, g_transcript.c_str(), int32_t(g_transcript.size())));
                    },
                    {0},
                    // Saved with a clip's link left out.
                    {2}});
    list.back().foldersWhole = true;
    list.back().mayLoseARace = true;
    {
        // A loaded configuration is the whole document: counted by its levels and a few of its values.
        Scenario s{"LoadConfiguration",
                   [](Env &) {},
                   [] {
                       int32_t r = InitializeXmlConfigModule();
                       // The 1000 keeps a loaded tree apart from the module's own return codes. If
                       // a clean load counts 7 it gives 1007; then 1004 is a smaller tree and
                       // passes as partial, while 1008 is undocumented.
                       return r == 1 ? 1000 + configCount() : int64_t(r);
                   },
                   {0}};
        // A node whose memory cannot be had is skipped and the rest loads: a smaller tree.
        s.partialIf = [](int64_t clean, int64_t result) { return result >= 1000 && result < clean; };
        list.push_back(s);
    }
    {
        Scenario s{"Listings",
                   [](Env &env) {
                       started(env);
                       for (const char *n : {"a.mov", "b.jpg", "c.txt"})
                           writeFile(join({env.myClips(), n}), n);
                       fs::create_directories(fs::u8path(join({env.myClips(), "talk.tqsession"})));
                       copyOut(env.myClips().c_str(), g_folderArg, sizeof g_folderArg);
                   },
                   [] {
                       int64_t files = walk([] { return TQGetFirstFileName(g_folderArg, g_out); },
                                            [] { return TQGetNextFileName(g_out); });
                       int64_t folders = walk([] { return TQGetFirstFolder(g_folderArg, g_out); },
                                              [] { return TQGetNextFolder(g_out); });
                       // Both counts in one number: four files, three of them written in prepare,
                       // and one folder give 4 * 10 + 1 = 41.
                       return files * 10 + folders;
                   },
                   {}};
        // A search that fails ends the listing as its end does: a shorter listing, no error of its own.
        for (int64_t files = 0; files <= 4; ++files)
            for (int64_t folders = 0; folders <= 1; ++folders)
                if (files * 10 + folders != 41) s.failures.push_back(files * 10 + folders);
        s.lastErrorOnFailure = false;
        list.push_back(s);
    }
    {
        Scenario s{"SessionListing",
                   [](Env &env) {
                       started(env);
                       for (const char *ext : {"mov", "jpg"}) {
                           const char *clip = TQCreateNewFileName(kSession, ext);
                           ASSERT_NE(clip, nullptr);
                           writeFile(clip, ext);
                       }
                   },
                   [] {
                       return walk([] { return fsGetFirstFileNameInSession(kSession, 1, g_out); },
                                   [] { return fsGetNextFileNameInSession(g_out); });
                   },
                   {0, 1}};
        // Two clips are written, so a clean run gives 2, and 0 or 1 is a listing cut short by a
        // failed search. Such an end sets no error that could be asked for.
        s.lastErrorOnFailure = false;
        list.push_back(s);
    }
    {
        Scenario s{"ClearOut",
                   [](Env &env) {
                       started(env);
                       std::string folder = join({env.docs, "lumo", "live", "old"});
                       fs::create_directories(fs::u8path(join({folder, "inner"})));
                       writeFile(join({folder, "a.mov"}), "a");
                       writeFile(join({folder, "inner", "b.jpg"}), "b");
                       copyOut(folder.c_str(), g_folderArg, sizeof g_folderArg);
                   },
                   [] { return int64_t(TQClearOutDirectory(g_folderArg)); },
                   {0}};
        // Clearing goes on past what it cannot remove and still gives 1.
        s.wholeOnSuccess = false;
        list.push_back(s);
    }
    return list;
}

} // namespace

// True while dialog() or events() runs, so that calls made by the test's host can be told from the
// library's own. box() makes none and is not marked.
bool inHost() { return g_hostDepth > 0; }

// Stands in a Tree for the content of a folder, so files and folders share one map and one
// comparison. The bracket after \x01 matters: a hex escape takes in every hex digit that follows,
// and a bracket ends it.
const std::string kFolder = "\x01(folder)";

namespace {
bool isTemporaryName(const std::string &name) {
    auto hex = [&](size_t from, size_t count) {
        if (name.size() < from + count) return false;
        for (size_t i = from; i < from + count; ++i)
            if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
        return true;
    };
    // ".tq" and eight hex digits and ".tmp" (a file, or the hold of a folder being built); ".tq" and eight
    // hex digits alone (the folder of an archive being built); beside a name at the length limit, "~"
    // and eight hex digits cut to the final name's length (never shorter than "~" and one digit).
    if (name.size() == 15 && name.compare(0, 3, ".tq") == 0 && hex(3, 8) && name.compare(11, 4, ".tmp") == 0)
        return true;
    if (name.size() == 11 && name.compare(0, 3, ".tq") == 0 && hex(3, 8)) return true;
    // Two to nine characters, "~" and then hex digits alone: "~1f" counts, "~" and "~draft" do
    // not. A file of a scenario named like "~bed" would be taken for a temporary as well.
    return name.size() >= 2 && name.size() <= 9 && name[0] == '~' && hex(1, name.size() - 1);
}
} // namespace

// A temporary itself, or anything inside a temporary folder (an archive being built).
bool isTemporary(const std::string &path) {
    // Checks each component, so "docs/.tq0a1b2c3d/page" counts because of its folder, even though
    // its last name is an ordinary one.
    for (const fs::path &part : fs::path(path))
        if (isTemporaryName(part.string())) return true;
    return false;
}

// Maps each path below the base, written with forward slashes and relative to it, to its content.
// Taken with error codes instead of exceptions: a missing base gives an empty tree, and an error
// in the walk ends it with what was found so far.
Tree snapshot(const Env &env) {
    Tree tree;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(fs::u8path(env.base), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::string key = fs::relative(it->path(), fs::u8path(env.base)).generic_string();
        tree[key] = it->is_directory() ? kFolder : readFile(it->path());
    }
    return tree;
}

static std::string shown(const std::string &content) {
    if (content == kFolder) return "a folder";
    return std::to_string(content.size()) + " bytes";
}

// Returns one line per complaint, empty when the files are in order. Every entry in after must
// hold what it held before or what a clean run leaves, so a forgotten temporary is named too. A
// file that a clean run would have created and that is missing is not named here, since a failed
// call may well leave it out.
std::string judgeFiles(const Tree &before, const Tree &clean, const Tree &after, bool partial) {
    std::ostringstream out;
    std::multiset<std::string> afterContents, cleanContents;
    for (const auto &[k, v] : after)
        afterContents.insert(v);
    for (const auto &[k, v] : clean)
        cleanContents.insert(v);
    for (const auto &[path, content] : after) {
        auto b = before.find(path);
        if (b != before.end() && b->second == content) continue;
        auto c = clean.find(path);
        // A partial result may fill a file with other content than the clean run does, but only at
        // a path that the clean run creates as well; a file that was there before gets no such
        // leave.
        if (c != clean.end() && (c->second == content || (partial && b == before.end()))) continue;
        out << "  " << path << " holds " << shown(content)
            << (b != before.end() ? ", neither what it held before nor" : ", not")
            << " what a clean run leaves\n";
    }
    for (const auto &[path, content] : before) {
        if (after.count(path)) continue;
        if (clean.count(path))
            out << "  " << path << " is gone, though a clean run keeps it\n";
        else if (cleanContents.count(content) && !afterContents.count(content))
            out << "  " << path << " is gone and its content stands nowhere, though a clean run keeps it\n";
    }
    return out.str();
}

bool documentedFailure(const Scenario &s, int64_t result) {
    for (int64_t f : s.failures)
        if (f == result) return true;
    return false;
}

std::string Env::myClips(const std::string &user) const { return join({docs, "lumo", "myclips", user}); }
std::string Env::live() const { return join({docs, "lumo", "live"}); }
std::string Env::resources() const { return join({app, "lumo", "resources"}); }

// Built on first use and kept until the program ends, so references from here and from
// scenarioNamed() stay valid.
const std::vector<Scenario> &scenarios() {
    static const std::vector<Scenario> list = makeScenarios();
    return list;
}

const Scenario &scenarioNamed(const std::string &name) {
    for (const Scenario &s : scenarios())
        if (name == s.name) return s;
    throw std::logic_error("no scenario " + name);
}

std::vector<std::string> scenarioNames() {
    std::vector<std::string> names;
    for (const Scenario &s : scenarios())
        names.push_back(s.name);
    return names;
}

namespace {

// The calls to fail: every one, up to kMostFaults. A longer run repeats itself (a page written a byte at
// a time), so it is thinned out: the first and the last call of each stretch of calls to one service,
// its first and last kEdge calls, and evenly spaced calls between them.
constexpr size_t kMostFaults = 400, kEdge = 100;

// Takes the description of each call in order and gives the numbers of the calls to fail,
// ascending and counted from 1, as Injector::arm() is given them; hence the + 1 on each index at
// the end.
std::vector<int> chooseFaults(const std::vector<std::string> &what) {
    const size_t n = what.size();
    std::vector<int> chosen;
    if (n <= kMostFaults) {
        for (size_t k = 1; k <= n; ++k)
            chosen.push_back(int(k));
        return chosen;
    }
    std::set<size_t> pick;
    // The edge tests come first and stop the evaluation there, which keeps what[i - 1] and what[i
    // + 1] inside the vector.
    for (size_t i = 0; i < n; ++i)
        if (i < kEdge || i + kEdge >= n || what[i] != what[i - 1] || what[i] != what[i + 1]) pick.insert(i);
    // Rounded up so that the evenly spaced calls stay within the 200 left beside the two edges.
    // For n = 1000 the stride is 1000 / 200 + 1 = 6, which picks 100, 106 and so on to 898, 134
    // calls. Changes from one service to another come on top, so the total can pass kMostFaults.
    const size_t stride = n / (kMostFaults - 2 * kEdge) + 1;
    for (size_t i = kEdge; i + kEdge < n; i += stride)
        pick.insert(i);
    for (size_t i : pick)
        chosen.push_back(int(i + 1));
    return chosen;
}

} // namespace

// Keeps an exception from ending the sweep: it is reported with the fault that caused it, and
// INT64_MIN is returned, which no scenario documents as a result.
int64_t guarded(const Scenario &s, const std::string &fault) {
    try {
        return s.run();
    } catch (const std::exception &e) {
        ADD_FAILURE() << fault << "an exception left an export: " << e.what();
    } catch (...) {
        ADD_FAILURE() << fault << "an exception left an export";
    }
    return INT64_MIN;
}

// Runs the scenario once without a fault to learn its result, its files and its calls, then once
// more from a fresh start for each chosen call, with that call failing. Each outcome is judged by
// its result, its last error and its files. Returns how many faults were tried when it gets
// through.
int sweep(const Scenario &s, Injector &injector) {
    Env env;
    freshEnv(env, s.name);
    if (::testing::Test::HasFatalFailure()) return 0;
    s.prepare(env);
    if (::testing::Test::HasFatalFailure()) return 0;
    const Tree before = snapshot(env);
    // Calls are numbered from 1, so 0 fails none and the run is merely counted. Arming comes after
    // prepare and the snapshot, which keeps their calls out of the numbering.
    injector.arm(0);
    const int64_t cleanResult = guarded(s, std::string(s.name) + ", clean run: ");
    const int calls = injector.disarm();
    const Tree clean = snapshot(env);
    EXPECT_FALSE(documentedFailure(s, cleanResult))
        << s.name << ": the clean run fails (" << cleanResult << ")";
    std::vector<std::string> what;
    for (int k = 1; k <= calls; ++k)
        what.push_back(injector.describe(k));

    const std::vector<int> faults = chooseFaults(what);
    for (int k : faults) {
        freshEnv(env, s.name);
        s.prepare(env);
        if (::testing::Test::HasFatalFailure()) return k;
        const Tree start = snapshot(env);
        // Call k can only be the same call as in the clean run if both start from the same files.
        EXPECT_EQ(start, before) << s.name << ": the scenario does not start alike twice";
        tq::setLastError(kTQErrorSuccess);
        const std::string fault = std::string(s.name) + ", fault " + std::to_string(k) + " of " +
                                  std::to_string(calls) + " (" + what[k - 1] + "): ";
        injector.arm(k);
        const int64_t result = guarded(s, fault);
        injector.disarm();
        // Read before anything else is done with the library, so that it is still the error of the
        // run just judged.
        const int32_t lastError = tq::lastError();
        const Tree after = snapshot(env);
        const bool success = result == cleanResult;
        // Equality with the clean result is asked first, so a value that is both clean and listed
        // counts as success, and the checks for failures are skipped.
        const bool failure = !success && documentedFailure(s, result);
        const bool partial = !success && documentedPartial(s, cleanResult, result);
        EXPECT_TRUE(success || failure || partial) << fault << "undocumented result " << result;
        if (failure && s.lastErrorOnFailure) {
            EXPECT_NE(lastError, kTQErrorSuccess) << fault << "failed with LastError 0";
        }
        if (success && s.wholeOnSuccess) {
            // With the clean tree as the state before as well, old content is no longer excused:
            // after must match a clean run path by path. The call further down is the looser one,
            // made for every outcome, which accepts old or new.
            EXPECT_EQ(judgeFiles(clean, clean, after), "")
                << fault << "reports success with files unlike a clean run";
        }
        std::string files = judgeFiles(before, clean, after, partial);
        EXPECT_EQ(files, "") << fault << "the files are not whole";
        if (success && s.wholeOnSuccess) {
            for (const auto &[path, content] : clean)
                EXPECT_TRUE(after.count(path)) << fault << "reports success without " << path;
        }
    }
    // The library is closed while its folders and the replaced platform functions are still in
    // place; only then do the defaults return and the folder go.
    resetLibrary();
    tq::restoreDefaultPlatform();
    std::error_code ec;
    fs::remove_all(fs::u8path(env.base), ec);
    return int(faults.size());
}

} // namespace tqsweep
