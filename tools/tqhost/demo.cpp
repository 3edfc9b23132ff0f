/*
 * Plays a scripted conversation between two users through the library's exports and checks what
 * each call leaves behind. One object runs numbered steps in a fixed order: a step is skipped when
 * an export it needs is absent, and otherwise ends as done, not there yet or failed. Steps pass
 * their results on through members such as the clip paths and control numbers, where an empty
 * string or a zero tells a later step that an earlier one did not get that far. The host supplies
 * the other half of the exchange, with dialog and box answers queued before a call and events,
 * deliveries and chosen paths read during or after it. A failed step does not stop the run, except
 * that nothing follows when the library did not start.
 */
#include "demo.h"

#include "text.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace tqhost {

namespace {

// NotYet covers both a missing export and a missing result of an earlier step. It is reported in
// the summary but does not make the run fail; only Failed does.
enum class Outcome { Done, NotYet, Failed };

// One export that a step cannot do without: whether the loaded library has it, and its name for
// the message.
struct Need {
    bool present;
    const char *name;
};

// Builds a Need from one identifier, so the pointer tested and the name printed cannot drift
// apart. It reads host_ and therefore works only inside Demo's methods.
#define TQHOST_NEED(X)                                                                                       \
    Need {                                                                                                   \
        host_.tq.X != nullptr, #X                                                                            \
    }

constexpr int32_t kAnnSession = 1; // ann's client: local ann, remote bob
constexpr int32_t kBobSession = 2; // bob's client: local bob, remote ann
// The most pieces a transfer is cut into; a file with fewer bytes than this goes in fewer pieces.
constexpr int kChunks = 20;

// Within this unnamed namespace it hides the function of the same name that text.h declares. Both
// separators count, so "a/b\c" gives "c"; a path without one comes back whole, and one that ends
// in a separator gives an empty string.
std::string lastComponent(const std::string &path) {
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// Reads in binary mode, so transfers compare byte for byte. An empty file is a success with empty
// text; when the file cannot be opened, *out is left alone.
bool readAll(const std::string &path, std::string *out) {
    std::ifstream f(fs::path(path), std::ios::binary);
    if (!f) return false;
    std::stringstream s;
    s << f.rdbuf();
    *out = s.str();
    return true;
}

bool isFile(const std::string &path) {
    std::error_code ec;
    return fs::is_regular_file(fs::path(path), ec);
}

// A missing folder gives an empty list, and so does a path that is a plain file. The archive
// listing and the check of the live folder at shut-down both rely on this. Names are sorted
// because directory order is not fixed.
std::vector<std::string> entriesOf(const std::string &folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(fs::path(folder), ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Keeps references to the host and the workspace, which must outlive it, and a copy of the
// options. L is the host's own library table under a shorter name, so both see the same function
// pointers.
class Demo {
  public:
    Demo(Host &host, const Workspace &workspace, const DemoOptions &options)
        : host_(host), L(host.tq), ws_(workspace), options_(options) {}

    int run();

  private:
    void step(const char *title, std::initializer_list<Need> needs, Outcome (Demo::*body)());

    // The bodies of the steps, in the order run() calls them. Each one first checks the members it
    // needs from earlier steps, since those may have been skipped or may have failed.
    Outcome startUp();
    Outcome annOpensSession();
    Outcome serviceLevel();
    Outcome annRecords();
    Outcome annSendsMovie();
    Outcome bobOpensWindow();
    Outcome bobSendsPicture();
    Outcome browse();
    Outcome bobKeepsMovie();
    Outcome annImportsAndDeletes();
    Outcome annTheme();
    Outcome annSavesConversation();
    Outcome shutDown();

    // One side of a transfer: who registers it, under which remote user, for which control.
    struct Side {
        // The other party as seen by the client that registers: ann's client names bob here, and
        // bob's names ann.
        std::string remoteUser;
        std::string file;
        // 1 on the sending side and 0 on the receiving side, in both transfers of the demo.
        int32_t local;
        // Handed to TQRegisterFile as its last argument and otherwise only printed. The four sides
        // use four different numbers.
        int32_t hostValue;
        // The key under which drawBars finds this side's progress, so the two sides of a transfer
        // need different sessions.
        int32_t session;
        std::string label;
    };
    bool registerSide(const Side &side, int32_t size);
    bool transfer(const Side &sender, const Side &receiver);
    void drawBars(const Side &sender, const Side &receiver);

    std::string shown(const std::string &path) const;
    void said(const std::string &call, const std::string &result) { say("  " + call + " = " + result); }
    // Prints the reason and returns the outcome, so that a step can report and leave in one
    // statement. Callers whose helper has already printed a FAILED line return Outcome::Failed
    // directly instead.
    Outcome fail(const std::string &why) {
        say("  FAILED: " + why);
        return Outcome::Failed;
    }
    Outcome notYet(const std::string &why) {
        say("  not there yet: " + why);
        return Outcome::NotYet;
    }
    std::string myClips(int32_t session);

    Host &host_;
    Library &L;
    const Workspace &ws_;
    DemoOptions options_;

    // Counts skipped steps as well, so a step keeps its number whatever the library exports.
    int number_ = 0;
    std::vector<std::string> done_, notYet_, failed_;
    // Set as soon as InitSessionManager succeeds, even if the configuration then fails to load.
    bool started_ = false;

    // Zero means that the control was not made; shutDown destroys just the others.
    uint32_t annPlayer_ = 0, annRecorder_ = 0, bobPlayer_ = 0, bobRecorder_ = 0;
    // Set by the host's answer during annSendsMovie. Bob's later steps and the destruction of his
    // session depend on it.
    bool bobSessionMade_ = false;
    std::string annClip_;     // ann's recorded movie, in her local subfolder
    std::string bobMovie_;    // the movie as bob received it, in his remote subfolder
    std::string bobPicture_;  // bob's picture, in his local subfolder
    std::string annPicture_;  // the picture as ann received it, in her remote subfolder
    std::string archivePage_; // the saved conversation's page
    std::map<int32_t, std::pair<int32_t, int32_t>> progress_; // session: percent, rate
};

// Shortens paths for printing only: with the work folder /tmp/w, /tmp/w/app becomes $work/app. The
// result is not a path that can be opened.
std::string Demo::shown(const std::string &path) const {
    if (!path.empty() && path.compare(0, ws_.folder.size(), ws_.folder) == 0)
        return "$work" + path.substr(ws_.folder.size());
    return path;
}

// Gives an empty string both when the export is absent and when the call answers 0, so callers
// have one case to test.
std::string Demo::myClips(int32_t session) {
    char folder[260] = {0};
    if (!L.TQGetMyClipsFolderName || !L.TQGetMyClipsFolderName(session, folder)) return std::string();
    return folder;
}

// Runs one step and files its label under exactly one of the three outcomes. The body is not
// entered when an export is missing, which is why bodies call the exports in their list without
// testing the pointers.
void Demo::step(const char *title, std::initializer_list<Need> needs, Outcome (Demo::*body)()) {
    ++number_;
    say("");
    say(format("== %d. %s", number_, title));
    std::string missing;
    for (const Need &n : needs)
        if (!n.present) missing += std::string(missing.empty() ? "" : ", ") + n.name;
    Outcome outcome;
    if (!missing.empty())
        outcome = notYet("this library does not export " + missing + " yet; the step is skipped");
    else
        outcome = (this->*body)();
    // Closes a progress bar the body may have left open, so that the next heading starts on a line
    // of its own.
    terminal().endBar();
    std::string label = format("%d. %s", number_, title);
    if (outcome == Outcome::Done) done_.push_back(label);
    if (outcome == Outcome::NotYet) notYet_.push_back(label);
    if (outcome == Outcome::Failed) failed_.push_back(label);
}

// Returns 0 when no step failed and 1 otherwise; steps that are not there yet leave the result at
// 0. Every list of needs must name the exports its body calls unconditionally, while optional ones
// are tested inside the body.
int Demo::run() {
    host_.verbosity = Verbosity::Brief;
    say("tqhost demo: a conversation between ann and bob, driven through " + L.path);
    say("  work folder $work = " + ws_.folder);
    say("  documents folder: " + (ws_.documents.empty()
                                      ? std::string("the user's own (this system gives no way to "
                                                    "move it for one program)")
                                      : shown(ws_.documents)));
    say(format("  the library defines %zu of %zu exports", L.exportCount() - L.missing.size(),
               L.exportCount()));
    say("  One program plays both clients: ann's (session 1: local ann, remote bob) and bob's (session 2: "
        "local "
        "bob, remote ann). The bytes of each transfer go from the sender's live folder to the receiver's.");

    step("Start-up and configuration", {TQHOST_NEED(InitSessionManager), TQHOST_NEED(TQInstallEventProc)},
         &Demo::startUp);
    // This also catches a start-up step that was skipped for a missing export. Shut-down is left
    // out here because there is no running library to close.
    if (!started_) {
        say("");
        say("tqhost: the library did not start, so the conversation cannot go on");
        return 1;
    }
    step(
        "ann opens a conversation with bob",
        {TQHOST_NEED(TQCreateSession), TQHOST_NEED(TQHostAttachControl), TQHOST_NEED(TQGetMyClipsFolderName)},
        &Demo::annOpensSession);
    step("The video controls ask for the service level",
         {TQHOST_NEED(TQGetMostRecentBandwidthMeasurement), TQHOST_NEED(TQGetCPUSpeed),
          TQHOST_NEED(TQGetBandwidthLevelIterator), TQHOST_NEED(TQGetBandwidthLevelName),
          TQHOST_NEED(TQGetBandwidthLevelBoundary), TQHOST_NEED(TQGetCPULevelIterator),
          TQHOST_NEED(TQGetCPULevelName), TQHOST_NEED(TQGetCPULevelBoundary),
          TQHOST_NEED(TQGetServiceLevelItemIterator), TQHOST_NEED(TQGetServiceLevelItemName),
          TQHOST_NEED(TQGetServiceLevelItemParam)},
         &Demo::serviceLevel);
    step("ann records a clip under a time-stamped name",
         {TQHOST_NEED(TQCreateNewFileName), TQHOST_NEED(smGetLiveDirExists), TQHOST_NEED(TQDiag),
          TQHOST_NEED(TQUpdateRecordPosition)},
         &Demo::annRecords);
    step("ann sends the movie to bob, whose conversation window is not open yet",
         {TQHOST_NEED(TQRegisterFile), TQHOST_NEED(TQFileTransferProgress), TQHOST_NEED(TQUnregisterFile),
          TQHOST_NEED(TQGetSessionForRemoteUser), TQHOST_NEED(TQMakeFilenameFullyQualified)},
         &Demo::annSendsMovie);
    step(
        "bob's window opens: the queued movie reaches his player",
        {TQHOST_NEED(TQSetSessionParams), TQHOST_NEED(TQPlayQueuedMovies), TQHOST_NEED(TQUpdatePlayPosition)},
        &Demo::bobOpensWindow);
    step("bob sends a picture back",
         {TQHOST_NEED(TQCopyFileToLiveDir), TQHOST_NEED(TQMakeFilenameFullyQualifiedBySessionID),
          TQHOST_NEED(TQRegisterFile), TQHOST_NEED(TQFileTransferProgress), TQHOST_NEED(TQUnregisterFile)},
         &Demo::bobSendsPicture);
    step("ann's clip browser lists the conversation",
         {TQHOST_NEED(fsGetFirstFileNameInSession), TQHOST_NEED(fsGetNextFileNameInSession),
          TQHOST_NEED(TQIsMovieFile), TQHOST_NEED(TQIsPictureFile)},
         &Demo::browse);
    step("bob keeps ann's movie in My Clips and renames it",
         {TQHOST_NEED(TQSaveFileToMyClips), TQHOST_NEED(TQRenameFileInMyClips),
          TQHOST_NEED(TQGetMyClipsFolderName), TQHOST_NEED(TQGetFirstFileName),
          TQHOST_NEED(TQGetNextFileName)},
         &Demo::bobKeepsMovie);
    step("ann imports a picture into My Clips and deletes it again",
         {TQHOST_NEED(TQImportFileToLiveDir), TQHOST_NEED(TQDeleteFileInMyClips),
          TQHOST_NEED(TQGetMyClipsFolderName)},
         &Demo::annImportsAndDeletes);
    step("ann's default movie theme",
         {TQHOST_NEED(TQCreateDefaultMovieTheme), TQHOST_NEED(TQGetDefaultMovieTheme),
          TQHOST_NEED(TQGetMyMovieClipsFolderName)},
         &Demo::annTheme);
    step("ann saves the conversation as an archive",
         {TQHOST_NEED(TQSaveWholeSession), TQHOST_NEED(TQIsTQsessionDir)}, &Demo::annSavesConversation);
    // Reached even when steps before it failed, so that sessions and controls made so far are
    // still released.
    step("Shut-down", {TQHOST_NEED(CloseSessionManager), TQHOST_NEED(TQDestroySession)}, &Demo::shutDown);

    say("");
    say(format("tqhost demo: %zu of %d steps done, %zu not there yet, %zu failed", done_.size(), number_,
               notYet_.size(), failed_.size()));
    for (const std::string &s : notYet_)
        say("  not there yet: " + s);
    for (const std::string &s : failed_)
        say("  FAILED: " + s);
    if (!archivePage_.empty()) say("The saved conversation: " + fileUrl(archivePage_));
    return failed_.empty() ? 0 : 1;
}

// ------------------------------------------------------------------------------------------------------

Outcome Demo::startUp() {
    // The procedures go in before InitSessionManager, so they are in place for whatever the
    // library calls back while it starts.
    host_.installAll();
    say("  the host installs its event procedure, its dialog and box procedures and its debug output");
    int32_t r = L.InitSessionManager();
    said("InitSessionManager()", codeText(r));
    if (r != kTQErrorSuccess) return fail("the library did not start");
    // Set before the configuration is tried: a failure there fails this step, yet the conversation
    // goes on and shutDown still closes the library.
    started_ = true;
    if (!L.InitializeXmlConfigModule || !L.TQGetConfigParam)
        return notYet("the library does not read its configuration yet (InitializeXmlConfigModule)");
    int32_t loaded = L.InitializeXmlConfigModule();
    said("InitializeXmlConfigModule()", std::to_string(loaded));
    // Success is 1 here, unlike InitSessionManager, whose result is an error code compared with
    // kTQErrorSuccess.
    if (loaded != 1) return fail("the configuration did not load");
    return Outcome::Done;
}

Outcome Demo::annOpensSession() {
    std::string error;
    annPlayer_ = host_.createControl("ann's player", &error);
    // The recorder is tried only once the player exists, so the error text belongs to the first
    // control that failed. A player left without a recorder is still destroyed in shutDown.
    if (annPlayer_) annRecorder_ = host_.createControl("ann's recorder", &error);
    if (!annPlayer_ || !annRecorder_) return fail("ann's video controls cannot be made: " + error);
    say(format("  ann's window makes its player (%u) and its recorder (%u)", annPlayer_, annRecorder_));
    int32_t r = L.TQCreateSession(kAnnSession, annPlayer_, annRecorder_, "ann", "bob");
    said(format("TQCreateSession(%d, %u, %u, \"ann\", \"bob\")", kAnnSession, annPlayer_, annRecorder_),
         codeText(r));
    if (r != kTQErrorSuccess) return fail("the session was not registered");
    std::string clips = myClips(kAnnSession);
    if (clips.empty()) return fail("TQGetMyClipsFolderName found no My Clips folder for ann");
    say("  ann's My Clips folder: " + shown(clips));
    // The presence of this export stands for the whole group of My Clips operations. Without it
    // the missing default picture counts as not there yet instead of as a failure.
    if (!L.TQSaveFileToMyClips)
        return notYet(
            "the default picture in My Clips comes with the My Clips operations (TQSaveFileToMyClips)");
    std::string picture = (fs::path(clips) / "KAVOPicture.jpg").string();
    if (!isFile(picture)) return fail("the new session did not put KAVOPicture.jpg into ann's My Clips");
    say("  it holds the default picture KAVOPicture.jpg");
    return Outcome::Done;
}

// Walks three nested cursors (bandwidth levels, their CPU levels, their items), flattens them into
// rows and prints these as an aligned table. The codes of the two measurements are printed but not
// tested; a call that writes nothing leaves its value at 0.
Outcome Demo::serviceLevel() {
    int32_t bandwidth = 0;
    int32_t r = L.TQGetMostRecentBandwidthMeasurement(kAnnSession, &bandwidth);
    said(format("TQGetMostRecentBandwidthMeasurement(%d)", kAnnSession),
         codeText(r) + format(", measurement %d", bandwidth));
    int32_t cpu = 0;
    r = L.TQGetCPUSpeed(kAnnSession, &cpu);
    said(format("TQGetCPUSpeed(%d)", kAnnSession), codeText(r) + format(", speed %d", cpu));

    TQListCursor *levels = L.TQGetBandwidthLevelIterator();
    if (!levels)
        return fail("TQGetBandwidthLevelIterator() gave no table: the configuration has no service levels");
    // The parameters each item is asked for: those a video control reads to set itself up.
    static const std::pair<const char *, const char *> kParams[] = {
        {"Video", "FrameRate"}, {"Video", "Width"},      {"Video", "Height"},
        {"Video", "Quality"},   {"Audio", "SampleRate"}, {"Audio", "Codec"},
    };
    struct Row {
        std::string bandwidth, bandwidthUpTo, cpu, cpuUpTo, item, params;
        bool chosen;
    };
    std::vector<Row> rows;
    // Moves a cursor the way a list walk needs it: previous takes the old current before current
    // moves on. It must not be called once current is null, which the loop conditions ensure.
    auto advance = [](TQListCursor *c) {
        c->previous = c->current;
        c->current = c->current->next;
    };
    bool bandwidthChosen = false;
    for (; levels->current; advance(levels)) {
        double upTo = L.TQGetBandwidthLevelBoundary(levels);
        // The first level whose upper bound reaches the measurement wins, so the levels must come
        // in rising order. With bounds 100, 500 and any, a measurement of 300 fails the first,
        // takes the second, and bandwidthChosen keeps the third from matching as well.
        bool thisBandwidth = !bandwidthChosen && double(bandwidth) <= upTo;
        bandwidthChosen = bandwidthChosen || thisBandwidth;
        std::string bwName = L.TQGetBandwidthLevelName(levels) ? L.TQGetBandwidthLevelName(levels) : "?";
        std::string bwUpTo = upTo >= DBL_MAX ? "any" : format("%.0f", upTo);
        TQListCursor *cpus = L.TQGetCPULevelIterator(levels);
        bool cpuChosen = false;
        bool anyCpu = false;
        // A null cursor is treated like an empty list, here and for the items below.
        for (; cpus && cpus->current; advance(cpus)) {
            anyCpu = true;
            unsigned cpuUpTo = L.TQGetCPULevelBoundary(cpus);
            // The CPU level is picked by the same first-fit rule, but only inside the chosen
            // bandwidth level. The mark goes to every item of that CPU level, so several rows can
            // carry a star.
            bool thisCpu = thisBandwidth && !cpuChosen && unsigned(cpu) <= cpuUpTo;
            cpuChosen = cpuChosen || thisCpu;
            std::string cpuName = L.TQGetCPULevelName(cpus) ? L.TQGetCPULevelName(cpus) : "?";
            TQListCursor *items = L.TQGetServiceLevelItemIterator(cpus);
            bool anyItem = false;
            for (; items && items->current; advance(items)) {
                anyItem = true;
                std::string params;
                for (const auto &[block, name] : kParams) {
                    const char *v = L.TQGetServiceLevelItemParam(items, block, name);
                    // A parameter the item does not have is left out of the list, not shown as
                    // empty.
                    if (v) params += std::string(params.empty() ? "" : ", ") + name + " " + v;
                }
                const char *itemName = L.TQGetServiceLevelItemName(items);
                rows.push_back({bwName, bwUpTo, cpuName, cpuUpTo == 0xFFFF ? "any" : std::to_string(cpuUpTo),
                                itemName ? itemName : "?", params, thisCpu});
            }
            // A CPU level without items still gets a row, so that it shows in the table and can
            // carry the mark.
            if (!anyItem)
                rows.push_back({bwName, bwUpTo, cpuName, cpuUpTo == 0xFFFF ? "any" : std::to_string(cpuUpTo),
                                "", "", thisCpu});
        }
        // Such a bandwidth level is listed but cannot be marked. If it was the one that matched,
        // no later level is tried, and the table ends with the note that no level was reached.
        if (!anyCpu) rows.push_back({bwName, bwUpTo, "", "", "", "", false});
    }
    if (rows.empty()) return fail("the service-level table has no bandwidth levels");
    std::vector<std::string> headers = {"bandwidth level", "up to", "CPU level",
                                        "up to",           "item",  "parameters"};
    std::vector<size_t> width(headers.size());
    for (size_t k = 0; k < headers.size(); ++k)
        width[k] = headers[k].size();
    for (const Row &row : rows) {
        // The order must follow the headers, because width is indexed by column.
        const std::string *cells[] = {&row.bandwidth, &row.bandwidthUpTo, &row.cpu,
                                      &row.cpuUpTo,   &row.item,          &row.params};
        for (size_t k = 0; k < headers.size(); ++k)
            width[k] = std::max(width[k], cells[k]->size());
    }
    // Pads each cell but the last to its column's width plus two blanks. In a column 15 wide a
    // cell of 4 characters gets 15 - 4 + 2 = 13 blanks. The widths were taken over the same cells,
    // so the subtraction cannot go below zero.
    auto line = [&](const std::vector<const std::string *> &cells, const char *mark) {
        std::string out = std::string("  ") + mark + " ";
        for (size_t k = 0; k < cells.size(); ++k) {
            std::string cell = *cells[k];
            out += cell + (k + 1 < cells.size() ? std::string(width[k] - cell.size() + 2, ' ') : "");
        }
        say(out);
    };
    std::vector<const std::string *> head;
    for (const std::string &h : headers)
        head.push_back(&h);
    say("  The service-level table (the measured bandwidth and speed pick the row marked *):");
    line(head, " ");
    std::vector<std::string> rules;
    for (size_t w : width)
        rules.push_back(std::string(w, '-'));
    // The pointers are taken only after the rules vector is complete, since its growth could move
    // the strings they point to.
    std::vector<const std::string *> rule;
    for (const std::string &r2 : rules)
        rule.push_back(&r2);
    line(rule, " ");
    bool anyChosen = false;
    for (const Row &row : rows) {
        line({&row.bandwidth, &row.bandwidthUpTo, &row.cpu, &row.cpuUpTo, &row.item, &row.params},
             row.chosen ? "*" : " ");
        anyChosen = anyChosen || row.chosen;
    }
    if (!anyChosen) say("  (no level reaches the measurement)");
    return Outcome::Done;
}

// Copies the sample movie to the name the library gave, in place of a real recording. annClip_ is
// the result that the later steps look for.
Outcome Demo::annRecords() {
    const char *path = L.TQCreateNewFileName(kAnnSession, "mov");
    said(format("TQCreateNewFileName(%d, \"mov\")", kAnnSession),
         path ? quoted(shown(path).c_str()) : "null");
    if (!path) return fail("no name for the new clip");
    annClip_ = path; // the library's buffer changes with the next call
    said(format("smGetLiveDirExists(%d)", kAnnSession), std::to_string(L.smGetLiveDirExists(kAnnSession)));
    std::error_code ec;
    fs::copy_file(fs::path(ws_.media) / "sample.mov", fs::path(annClip_),
                  fs::copy_options::overwrite_existing, ec);
    if (ec) {
        std::string why = "the recorder cannot write the clip: " + ec.message();
        // Forgets the name, so that later steps see that there is no clip and do not try to send a
        // file that was not written.
        annClip_.clear();
        return fail(why);
    }
    auto size = fs::file_size(fs::path(annClip_), ec);
    say(format("  ann's recorder records %s (%llu bytes)", lastComponent(annClip_).c_str(),
               static_cast<unsigned long long>(size)));
    L.TQUpdateRecordPosition(kAnnSession, 0, 2000);
    // The size is cast to int because the format asks for %d and a variadic call converts nothing
    // to fit.
    L.TQDiag(kAnnSession, "recorder: %s recorded, %d bytes", lastComponent(annClip_).c_str(), int(size));
    return Outcome::Done;
}

// Prints the call with its result, and on failure the FAILED line too. transfer() expects both of
// its sides to have been through here.
bool Demo::registerSide(const Side &side, int32_t size) {
    int32_t r =
        L.TQRegisterFile(side.remoteUser.c_str(), side.file.c_str(), size, 0, side.local, side.hostValue);
    said(format("TQRegisterFile(\"%s\", %s, %d, 0, %d, %d)", side.remoteUser.c_str(),
                quoted(lastComponent(side.file).c_str()).c_str(), size, side.local, side.hostValue),
         codeText(r));
    if (r != kTQErrorSuccess) {
        say("  FAILED: the transfer was not registered");
        return false;
    }
    return true;
}

// Draws both sides on one line from the latest progress events. A side without an event yet shows
// 0% and no rate.
void Demo::drawBars(const Side &sender, const Side &receiver) {
    auto one = [&](const Side &s) {
        auto it = progress_.find(s.session);
        int32_t percent = it == progress_.end() ? 0 : it->second.first;
        int32_t rate = it == progress_.end() ? 0 : it->second.second;
        // Each of the 20 cells stands for 5 percent, so 47 gives 9 filled and 11 open. The clamp
        // keeps 20 - filled from going negative, which would turn into a huge string length; the
        // number printed beside the bar is not clamped.
        int filled = std::clamp(percent, 0, 100) / 5;
        // Both forms are 11 characters wide for rates below 10,000 kB/s, so the line does not jump
        // when the first rate arrives: 28800 prints as "  28.8 kB/s".
        std::string rateText = rate > 0 ? format("%6.1f kB/s", rate / 1000.0) : std::string("     - kB/s");
        return format("%s [%s%s] %3d%% %s", s.label.c_str(), std::string(size_t(filled), '#').c_str(),
                      std::string(size_t(20 - filled), '.').c_str(), percent, rateText.c_str());
    };
    terminal().bar("  " + one(sender) + "   " + one(receiver));
}

// Plays the network: copies the sender's file to the receiver's path in pieces and reports each
// piece to the library for both sides. It then unregisters both files and compares what arrived
// with what was sent.
bool Demo::transfer(const Side &sender, const Side &receiver) {
    std::string bytes;
    if (!readAll(sender.file, &bytes)) {
        say("  FAILED: cannot read " + shown(sender.file));
        return false;
    }
    std::ofstream out(fs::path(receiver.file), std::ios::binary | std::ios::trunc);
    if (!out) {
        say("  FAILED: cannot write " + shown(receiver.file));
        return false;
    }
    // The previous transfer used the same sessions, so its final figures would otherwise show in
    // the new bars.
    progress_.clear();
    // The callback refers to this call's arguments, so it has to be taken away again before the
    // function returns. There is no return between here and the line that clears it.
    host_.eventSeen = [&](const HostEvent &e) {
        if (e.eventCode != kTQEventTransferProgress) return;
        // Keyed by the session in the event: word8 is shown as the percentage and word12 as the
        // rate in bytes per second.
        progress_[e.sessionWord.i] = {e.word8.i, e.word12};
        drawBars(sender, receiver);
    };
    // Rounds up, so at most kChunks pieces are needed: 1050 bytes give pieces of 53, 19 full ones
    // and a last one of 43. Five bytes give five pieces of one. An empty file gives a size of 0,
    // but then the loop does not run.
    const size_t chunk = (bytes.size() + kChunks - 1) / kChunks;
    for (size_t at = 0, k = 1; at < bytes.size(); at += chunk, ++k) {
        size_t n = std::min(chunk, bytes.size() - at);
        out.write(bytes.data() + at, std::streamsize(n));
        // Hands the bytes to the system before the library is told of them, so a look at the file
        // finds what was reported.
        out.flush();
        // The piece number counts from 1, and the length is that of this piece, not the running
        // total.
        L.TQFileTransferProgress(sender.file.c_str(), int32_t(k), int32_t(n));
        L.TQFileTransferProgress(receiver.file.c_str(), int32_t(k), int32_t(n));
        if (options_.paceMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(options_.paceMs));
    }
    // Closed before the files are unregistered, so the received file is complete when the library
    // finishes the transfer.
    out.close();
    host_.eventSeen = nullptr;
    terminal().endBar();
    int32_t r = L.TQUnregisterFile(sender.file.c_str());
    said("TQUnregisterFile(" + quoted(lastComponent(sender.file).c_str()) + ")", codeText(r));
    r = L.TQUnregisterFile(receiver.file.c_str());
    said("TQUnregisterFile(" + quoted(lastComponent(receiver.file).c_str()) + ")", codeText(r));
    std::string arrived;
    // The codes from unregistering are only printed; this comparison decides. It also catches a
    // write that failed during the loop, which is not tested there.
    if (!readAll(receiver.file, &arrived) || arrived != bytes) {
        say("  FAILED: the file that arrived differs from the one sent");
        return false;
    }
    say(format("  %zu bytes arrived whole at %s", arrived.size(), shown(receiver.file).c_str()));
    return true;
}

// The order matters: ann registers her side, bob's client gets a session without controls, and
// only then is his side registered and the movie sent. This leaves a finished movie that has no
// player, which bobOpensWindow needs.
Outcome Demo::annSendsMovie() {
    if (annClip_.empty()) return notYet("there is no recorded clip to send");
    std::error_code ec;
    const auto size = int32_t(fs::file_size(fs::path(annClip_), ec));
    Side sender{"bob", annClip_, 1, 101, kAnnSession, "ann -> bob"};
    if (!registerSide(sender, size)) return Outcome::Failed;

    // bob's client learns of ann's movie before it has a session for her: the library asks the host,
    // which opens the session with no controls yet (bob's window is not open).
    host_.sessionNeeded = [this](const std::string &user) -> int32_t {
        if (user != "ann") return -1;
        int32_t r = L.TQCreateSession(kBobSession, 0, 0, "bob", "ann");
        said(format("    the host opens bob's session: TQCreateSession(%d, 0, 0, \"bob\", \"ann\")",
                    kBobSession),
             codeText(r));
        bobSessionMade_ = r == kTQErrorSuccess;
        return bobSessionMade_ ? kBobSession : -1;
    };
    int32_t session = L.TQGetSessionForRemoteUser("ann", 1);
    host_.sessionNeeded = nullptr;
    said("TQGetSessionForRemoteUser(\"ann\", 1)", std::to_string(session));
    if (session != kBobSession) return fail("bob's client has no session for ann");

    char path[260] = {0};
    L.TQMakeFilenameFullyQualified("ann", lastComponent(annClip_).c_str(), path, sizeof path);
    said("TQMakeFilenameFullyQualified(\"ann\", " + quoted(lastComponent(annClip_).c_str()) + ")",
         quoted(shown(path).c_str()));
    // Comparing the last components also catches a buffer that was left empty.
    if (lastComponent(path) != lastComponent(annClip_)) return fail("no path for the incoming movie");
    // Kept from here on, even if the transfer then fails, so bob's later steps may still find a
    // path here.
    bobMovie_ = path;
    // The first bytes make the file before bob's side registers it, as a download does.
    std::ofstream(fs::path(bobMovie_), std::ios::binary).close();
    // The receiver registers with the size that the offer announced.
    Side receiver{"ann", bobMovie_, 0, 201, kBobSession, "bob <- ann"};
    if (!registerSide(receiver, size)) return Outcome::Failed;
    say("  bob's player does not exist yet, so the library keeps the movie for the end of the transfer");
    if (!transfer(sender, receiver)) return Outcome::Failed;
    // Looks through all deliveries so far. None may name this movie, since the queue is meant to
    // hold it until a player exists.
    for (const Host::Delivery &d : host_.deliveries)
        if (d.file == bobMovie_) return fail("a control got the movie although bob's window is not open");
    say("  the movie is finished while bob's player still does not exist: it waits in the movie queue");
    return Outcome::Done;
}

Outcome Demo::bobOpensWindow() {
    if (!bobSessionMade_) return notYet("bob's session was not opened");
    std::string error;
    bobPlayer_ = host_.createControl("bob's player", &error);
    if (bobPlayer_) bobRecorder_ = host_.createControl("bob's recorder", &error);
    if (!bobPlayer_ || !bobRecorder_) return fail("bob's video controls cannot be made: " + error);
    say(format("  bob's window makes its player (%u) and its recorder (%u)", bobPlayer_, bobRecorder_));
    // Remembers the count so that only deliveries made from here on are judged; giving the session
    // its controls is what should release the queued movie.
    size_t before = host_.deliveries.size();
    int32_t r = L.TQSetSessionParams(kBobSession, bobPlayer_, bobRecorder_, nullptr, nullptr);
    said(format("TQSetSessionParams(%d, %u, %u, null, null)", kBobSession, bobPlayer_, bobRecorder_),
         codeText(r));
    if (r != kTQErrorSuccess) return fail("the controls were not given to the session");
    // Tested only after the controls were set, because bob's later steps need his recorder even
    // when no movie came.
    if (bobMovie_.empty()) return notYet("no movie was sent to bob, so none waits for his player");
    bool delivered = false;
    for (size_t k = before; k < host_.deliveries.size(); ++k) {
        const Host::Delivery &d = host_.deliveries[k];
        // The right file alone is not enough: it must have gone to bob's player, as complete and
        // with kind 1.
        delivered =
            delivered || (d.control == bobPlayer_ && d.file == bobMovie_ && d.complete == 1 && d.kind == 1);
    }
    if (!delivered) return fail("the queued movie did not reach bob's player");
    L.TQUpdatePlayPosition(kBobSession, 0, 1000);
    return Outcome::Done;
}

// The same exchange in the other direction, but both sessions exist already, so no session
// callback is needed. The picture is first copied into bob's live folder, and that copy is what
// gets sent.
Outcome Demo::bobSendsPicture() {
    if (!bobSessionMade_ || !bobRecorder_) return notYet("bob's session and window are not there");
    char destination[260] = {0};
    std::string picture = (fs::path(ws_.media) / "sample.jpg").string();
    int32_t r = L.TQCopyFileToLiveDir(kBobSession, picture.c_str(), destination, "jpg");
    said(format("TQCopyFileToLiveDir(%d, \"sample.jpg\", \"jpg\")", kBobSession),
         std::to_string(r) + ", destination " + quoted(shown(destination).c_str()));
    // This call reports success as 1, not as an error code.
    if (r != 1) return fail("the picture was not copied into bob's live folder");
    bobPicture_ = destination;
    std::error_code ec;
    const auto size = int32_t(fs::file_size(fs::path(bobPicture_), ec));
    Side sender{"ann", bobPicture_, 1, 202, kBobSession, "bob -> ann"};
    if (!registerSide(sender, size)) return Outcome::Failed;

    char path[260] = {0};
    // Asks by session number where annSendsMovie asked by user name, so the run exercises both
    // ways to get an incoming path.
    L.TQMakeFilenameFullyQualifiedBySessionID(kAnnSession, 0, lastComponent(bobPicture_).c_str(), path);
    said(format("TQMakeFilenameFullyQualifiedBySessionID(%d, 0, %s)", kAnnSession,
                quoted(lastComponent(bobPicture_).c_str()).c_str()),
         quoted(shown(path).c_str()));
    if (lastComponent(path) != lastComponent(bobPicture_)) return fail("no path for the incoming picture");
    annPicture_ = path;
    std::ofstream(fs::path(annPicture_), std::ios::binary).close();
    Side receiver{"bob", annPicture_, 0, 102, kAnnSession, "ann <- bob"};
    if (!registerSide(receiver, size)) return Outcome::Failed;
    if (!transfer(sender, receiver)) return Outcome::Failed;
    return Outcome::Done;
}

// Lists side 1, ann's local subfolder, and then side 0, the remote one. Only her own clip is
// required; bob's picture may be absent because his step can have been skipped.
Outcome Demo::browse() {
    if (annClip_.empty()) return notYet("ann's live folder holds nothing yet");
    for (int32_t side : {1, 0}) {
        char name[260] = {0};
        std::string list;
        // The same buffer carries each name out and goes back in to fetch the next, so it must not
        // be changed inside the loop.
        for (int32_t more = L.fsGetFirstFileNameInSession(kAnnSession, side, name); more;
             more = L.fsGetNextFileNameInSession(name)) {
            const char *kind = L.TQIsMovieFile(name)     ? "movie"
                               : L.TQIsPictureFile(name) ? "picture"
                                                         : "other";
            list += format("%s%s (%s)", list.empty() ? "" : ", ", name, kind);
        }
        say(format("  fsGetFirstFileNameInSession(%d, %d) and on: %s", kAnnSession, side,
                   list.empty() ? "nothing" : list.c_str()));
        if (side == 1 && list.find(lastComponent(annClip_)) == std::string::npos)
            return fail("ann's own clip is missing from her local subfolder");
    }
    return Outcome::Done;
}

Outcome Demo::bobKeepsMovie() {
    if (bobMovie_.empty()) return notYet("bob has received no movie to keep");
    std::string clips = myClips(kBobSession);
    if (clips.empty()) return fail("bob has no My Clips folder");
    // The answer is queued before the call because the library asks through the host's dialog
    // procedure while the call runs.
    host_.dialogAnswers.push_back({false, true, ""});
    L.TQSaveFileToMyClips(kBobSession, bobMovie_.c_str(), 1);
    say(format("  TQSaveFileToMyClips(%d, %s, 1) (no result)", kBobSession,
               quoted(lastComponent(bobMovie_).c_str()).c_str()));
    // The save call returns nothing, so the path comes from what the dialog chose. It is cleared
    // at once, so that a later step cannot mistake it for its own.
    std::string saved = host_.lastChosen;
    host_.lastChosen.clear();
    if (saved.empty() || !isFile(saved)) return fail("the movie was not saved into bob's My Clips");
    std::string oldName = lastComponent(saved);
    // This rename is meant to be refused: a question mark is not allowed in Windows file names.
    // The result must be 0, and the clip keeps its old name for the second try.
    int32_t r = L.TQRenameFileInMyClips(bobRecorder_, kBobSession, "beach?.mov", oldName.c_str());
    said("TQRenameFileInMyClips(bob's recorder, 2, \"beach?.mov\", " + quoted(oldName.c_str()) + ")",
         std::to_string(r));
    if (r != 0) return fail("a name with a question mark was accepted");
    const char *newName = "Beach with ann.mov";
    r = L.TQRenameFileInMyClips(bobRecorder_, kBobSession, newName, oldName.c_str());
    said("TQRenameFileInMyClips(bob's recorder, 2, " + quoted(newName) + ", " + quoted(oldName.c_str()) + ")",
         std::to_string(r));
    // A nonzero result is not taken at its word; the file must also be there under the new name.
    if (r == 0 || !isFile((fs::path(clips) / newName).string())) return fail("the clip was not renamed");
    char name[260] = {0};
    std::string list;
    for (int32_t more = L.TQGetFirstFileName(clips.c_str(), name); more; more = L.TQGetNextFileName(name))
        list += std::string(list.empty() ? "" : ", ") + name;
    say("  bob's My Clips: " + list);
    return Outcome::Done;
}

// Imports the sample picture and deletes it again, so My Clips ends as it began. The file's
// presence is checked after each call along with its result.
Outcome Demo::annImportsAndDeletes() {
    std::string clips = myClips(kAnnSession);
    if (clips.empty()) return fail("ann has no My Clips folder");
    std::string picture = (fs::path(ws_.media) / "sample.jpg").string();
    // This answer names the file to import, where the saving steps leave the name empty.
    host_.dialogAnswers.push_back({false, false, picture});
    char destination[260] = {0};
    char folder[260] = {0};
    int32_t r = L.TQImportFileToLiveDir(kAnnSession, annRecorder_, destination, sizeof destination, folder,
                                        sizeof folder, 1);
    said(format("TQImportFileToLiveDir(%d, ann's recorder, ..., folder \"\", ..., 1)", kAnnSession),
         std::to_string(r) + ", folder " + quoted(folder));
    std::string imported = (fs::path(clips) / "sample.jpg").string();
    if (r != 1 || !isFile(imported)) return fail("the picture was not imported into ann's My Clips");
    // Queued for the confirmation box that the deletion brings up.
    host_.boxAnswers.push_back(TQ_IDOK);
    r = L.TQDeleteFileInMyClips(annRecorder_, kAnnSession, "sample.jpg");
    said(format("TQDeleteFileInMyClips(ann's recorder, %d, \"sample.jpg\")", kAnnSession), std::to_string(r));
    // 0, -1 and the cancel answer all count as not deleted, and whatever the result says the file
    // must be gone.
    if (r == 0 || r == -1 || r == TQ_IDCANCEL || isFile(imported)) return fail("the picture was not deleted");
    return Outcome::Done;
}

// Writes two texts and reads them back; both must return unchanged, so a swap of the two would
// fail as well.
Outcome Demo::annTheme() {
    int32_t r = L.TQCreateDefaultMovieTheme(kAnnSession, "sunset", "slow fade");
    said(format("TQCreateDefaultMovieTheme(%d, \"sunset\", \"slow fade\")", kAnnSession), std::to_string(r));
    if (r != 1) return fail("the theme was not written");
    char first[260] = {0};
    char second[260] = {0};
    r = L.TQGetDefaultMovieTheme(kAnnSession, first, second);
    said(format("TQGetDefaultMovieTheme(%d)", kAnnSession),
         std::to_string(r) + ", " + quoted(first) + ", " + quoted(second));
    if (r != 1 || std::strcmp(first, "sunset") != 0 || std::strcmp(second, "slow fade") != 0)
        return fail("the theme did not read back as written");
    return Outcome::Done;
}

// Saves a short transcript with links to both clips, then checks the archive from outside: the
// library must recognise the folder, its page must exist, and the page must mention each clip by
// file name.
Outcome Demo::annSavesConversation() {
    if (annClip_.empty() || annPicture_.empty())
        return notYet("the conversation has no clips to link to yet");
    // The transcript as the host keeps it, with its own links for the clips; event 11 turns them into
    // files of the archive.
    std::string movieLink = "clip.html?lumo=" + lastComponent(annClip_);
    std::string pictureLink = "clip.html?lumo=" + lastComponent(annPicture_);
    // The key must be the very text used as HREF in the transcript, since that is how a link leads
    // to its file. The second value is 1 for the movie and 2 for the picture.
    host_.links[movieLink] = {annClip_, 1};
    host_.links[pictureLink] = {annPicture_, 2};
    std::string transcript =
        "<HTML><BODY>\n"
        "<P><B>ann:</B> Hi bob! I made a clip at the beach.</P>\n"
        "<P><B>ann:</B> <A HREF=\"" +
        movieLink + "\">" + lastComponent(annClip_) +
        "</A></P>\n"
        "<P><B>bob:</B> Lovely. Here is the view from my window.</P>\n"
        "<P><B>bob:</B> <A HREF=\"" +
        pictureLink + "\">" + lastComponent(annPicture_) +
        "</A></P>\n"
        "<P><B>ann:</B> More pictures at <A HREF=\"www.example.org/beach\">our page</A>.</P>\n"
        "</BODY></HTML>\n";
    host_.dialogAnswers.push_back({false, true, ""});
    // The transcript is plain ASCII, so its converted form is as long as it is.
    int32_t r = L.TQSaveWholeSession(kAnnSession, transcript.c_str(), int32_t(transcript.size()));
    said(format("TQSaveWholeSession(%d, transcript, %zu)", kAnnSession, transcript.size()),
         std::to_string(r));
    // The call answers only whether it worked; where the archive went is known from the dialog's
    // choice.
    std::string archive = host_.lastChosen;
    host_.lastChosen.clear();
    if (r != 1 || archive.empty()) return fail("the conversation was not saved");
    char page[260] = {0};
    r = L.TQIsTQsessionDir(archive.c_str(), page);
    said("TQIsTQsessionDir(" + quoted(shown(archive).c_str()) + ")",
         std::to_string(r) + ", page " + quoted(shown(page).c_str()));
    if (r != 1 || !isFile(page)) return fail("the archive has no readme.html");
    archivePage_ = page;
    std::string html;
    // The result can be ignored: an unreadable page leaves html empty, and the first search below
    // then fails the step.
    readAll(page, &html);
    for (const std::string &clip : {annClip_, annPicture_})
        if (html.find(lastComponent(clip)) == std::string::npos)
            return fail("the page does not link to " + lastComponent(clip));
    say("  the archive holds: ");
    for (const std::string &e : entriesOf(archive)) {
        std::string inside;
        // For an entry that is a file this list is empty, so only its name is printed; a folder is
        // followed by its contents.
        for (const std::string &f : entriesOf((fs::path(archive) / fs::path(e)).string()))
            inside += " " + f;
        say("    " + e + (inside.empty() ? "" : ":" + inside));
    }
    return Outcome::Done;
}

// Takes things down in order: sessions, then the library, then its configuration, then the host's
// controls. Only the live folder decides the outcome; the codes of the calls are just printed.
Outcome Demo::shutDown() {
    for (int32_t session : {kBobSession, kAnnSession}) {
        // Bob's session exists only if the host was asked for it, while ann's is destroyed without
        // such a test.
        if (session == kBobSession && !bobSessionMade_) continue;
        said(format("TQDestroySession(%d)", session), codeText(L.TQDestroySession(session)));
    }
    L.CloseSessionManager();
    say("  CloseSessionManager() (no result)");
    // Optional, so it is tested here and not listed among the step's needs.
    if (L.ReleaseXmlConfigResources) {
        L.ReleaseXmlConfigResources();
        say("  ReleaseXmlConfigResources() (no result)");
    }
    for (uint32_t control : {annPlayer_, annRecorder_, bobPlayer_, bobRecorder_})
        if (control) host_.destroyControl(control);

    Outcome outcome = Outcome::Done;
    // Without a documents folder of its own the run leaves the user's folder unexamined, as it may
    // hold files from elsewhere.
    if (!ws_.documents.empty()) {
        std::string live = (fs::path(ws_.documents) / "lumo" / "live").string();
        std::vector<std::string> left = entriesOf(live);
        // A live folder that is gone altogether passes too, since it lists as empty.
        if (!left.empty())
            outcome = fail("the live folder is not empty after shut-down");
        else
            say("  the live folder " + shown(live) + " is empty again");
    }
    say("  The folder trees the library made:");
    for (const std::string &root :
         {ws_.documents.empty() ? std::string() : (fs::path(ws_.documents) / "lumo").string(),
          (fs::path(ws_.app) / "lumo").string()}) {
        // The empty entry takes the place of the documents tree when that folder is the user's
        // own.
        if (root.empty()) continue;
        say("  " + shown(root));
        for (const std::string &line : treeLines(root))
            say("    " + line);
    }
    return outcome;
}

} // namespace

// The Demo lives only for this call. The callbacks that capture it are cleared by the methods that
// set them, so the host holds none of them afterwards.
int runDemo(Host &host, const Workspace &workspace, const DemoOptions &options) {
    Demo demo(host, workspace, options);
    return demo.run();
}

} // namespace tqhost
