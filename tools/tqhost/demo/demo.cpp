// SPDX-License-Identifier: MIT
#include "demo.h"

#include "common/text.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <system_error>
#include <thread>
#include <type_traits>

namespace fs = std::filesystem;

namespace tqhost {

namespace {

// Plays a scripted conversation between two clients against the loaded library and judges it step
// by step. `run` passes each step method to `step`, which prints a heading, runs it and files it
// as done or failed. Steps hand their results on through members such as `annClip_`, `bobMovie_`
// and `annPicture_`, so their order matters, and a step whose input is missing fails by itself
// while the run goes on. Library calls made through `call` are printed with their arguments and
// completed by `gives` or `givesNothing`, with whatever the library causes meanwhile printed in
// between. `registerSide` and `transfer` carry the two file exchanges and check the bytes that
// arrive.
enum class Outcome { Done, Failed };

constexpr int32_t kAnnSession = 1; // ann's client: local ann, remote bob
constexpr int32_t kBobSession = 2; // bob's client: local bob, remote ann
// The most pieces a transfer is cut into; a file of fewer than 20 bytes goes over one byte at a
// time. `transfer` also derives its quarter marks from this, so it should stay a multiple of 4.
constexpr int kChunks = 20;

// Binary mode keeps the bytes as they are, which the comparison in `transfer` depends on. An empty
// file is a success with an empty string; `out` is left alone when the file cannot be opened.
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

// Sorted, so the output does not depend on the order in which the file system lists entries. A
// folder that is missing, or a path that is a file, gives an empty list just as an empty folder
// does.
std::vector<std::string> entriesOf(const std::string &folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(fs::path(folder), ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A call line waits for its result, so that what the library does meanwhile (events, control messages,
// dialogs) stands under it.
void calls(const std::string &text) { terminal().begin("  " + text); }
// Takes both shapes of the result: the end of the call line if nothing was printed since, else an
// indented line of its own. Each `calls` needs one `gives` or `givesNothing` after it, or the call
// line stays held until other output pushes it out.
void gives(const std::string &result) { terminal().finish(" = " + result, "    = " + result); }
void givesNothing() { terminal().finish("", "    (no result)"); }

// Arguments whose values say nothing to a reader stand in the call line by what they are: a buffer or
// a long text by its name, a video control by the host's name for it, a buffer the call reads by its
// name and its contents.
template <typename T> struct Named {
    T value;
    const char *name;
};
// Lets the compiler work out T, so a call site can wrap a buffer or the address of a variable
// without writing its type.
template <typename T> Named<T> named(T value, const char *name) { return {value, name}; }
struct Control {
    uint32_t handle;
};
struct Filled {
    char *buffer;
    const char *name;
};

// Takes the display wrapper off again before the library is called. Plain arguments go through
// this general overload; the more specific ones below win for `Named`, `Control` and `Filled`.
template <typename T> const T &passed(const T &argument) { return argument; }
template <typename T> T passed(const Named<T> &argument) { return argument.value; }
inline uint32_t passed(const Control &argument) { return argument.handle; }
inline char *passed(const Filled &argument) { return argument.buffer; }

// Tells `argumentText` at compile time whether a type is some `Named<T>`, which std::is_same_v
// cannot ask without knowing T.
template <typename T> constexpr bool kIsNamed = false;
template <typename T> constexpr bool kIsNamed<Named<T>> = true;

// Holds the state of one run. The host and the workspace are kept by reference and must outlive
// the object; the options are copied.
class Demo {
  public:
    Demo(Host &host, const Workspace &workspace, const DemoOptions &options)
        : host_(host), L(host.tq), ws_(workspace), options_(options) {}

    int run();

  private:
    void step(const char *title, Outcome (Demo::*body)());

    Outcome startUp();
    Outcome annOpensSession();
    Outcome serviceLevel();
    // A line of the service-level table with its cells already turned into text, so that
    // `printServiceLevels` has only widths and the mark to deal with.
    struct ServiceLevelRow {
        std::string bandwidth, bandwidthUpTo, cpu, cpuUpTo, item, video, audio;
        bool chosen;
    };
    std::vector<ServiceLevelRow> serviceLevelRows(TQListCursor *levels, int32_t bandwidth, int32_t cpu);
    static void printServiceLevels(const std::vector<ServiceLevelRow> &rows);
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

    // One side of a transfer: the remote user it is registered under, the file, the control.
    struct Side {
        std::string remoteUser;
        std::string file;
        // 1 for the side that sends and 0 for the side that receives; handed to TQRegisterFile as
        // it is.
        int32_t local;
        // A number of the host's own for the transfer, different for each of the four sides in
        // this demo.
        int32_t hostValue;
        // Not passed to the library when the side is registered; `bars` uses it to find this
        // side's entry in `progress_`.
        int32_t session;
        std::string label;
    };
    bool registerSide(const Side &side, int32_t size);
    bool transfer(const Side &sender, const Side &receiver);
    std::string bars(const Side &sender, const Side &receiver);

    std::string shown(const std::string &path) const;

    // Prints the call from its real arguments, then makes it; what the library does meanwhile stands
    // under the line, and a call made from inside it (a host answering an event) is indented under it.
    template <typename F, typename... A> auto call(const char *name, F function, const A &...arguments);
    template <typename T> std::string argumentText(const T &argument) const;
    Outcome fail(const std::string &why) {
        say("  FAILED: " + why);
        return Outcome::Failed;
    }
    std::string myClips(int32_t session);
    std::string configValue(const char *block, const char *name, const char *otherwise);

    Host &host_;
    Library &L;
    const Workspace &ws_;
    DemoOptions options_;

    int number_ = 0;
    int depth_ = 0; // calls of the library under way
    std::vector<std::string> done_, failed_;
    // Set once InitSessionManager has succeeded, before the configuration is loaded. A failed
    // configuration is therefore a failed step, but it does not end the run.
    bool started_ = false;

    // Handles of the video controls; 0 means not made, and `shutDown` skips those.
    uint32_t annPlayer_ = 0, annRecorder_ = 0, bobPlayer_ = 0, bobRecorder_ = 0;
    // True once bob's session exists. His later steps and `shutDown` test it before they use
    // `kBobSession`.
    bool bobSessionMade_ = false;
    std::string annClip_;       // ann's recorded movie, in her local subfolder
    std::string bobMovie_;      // the movie as bob received it, in his remote subfolder
    std::string bobPicture_;    // bob's picture, in his local subfolder
    std::string annPicture_;    // the picture as ann received it, in her remote subfolder
    std::string archivePage_;   // the saved conversation's page
    std::string documentsLumo_; // the documents tree, as the library names it
    // Written by the event hook that `transfer` installs and read by `bars`.
    std::map<int32_t, std::pair<int32_t, int32_t>> progress_; // session: percent, rate
};

std::string Demo::shown(const std::string &path) const {
    // Shortens paths in the work folder, whose name differs from run to run: with the folder
    // /tmp/w, the path /tmp/w/app is shown as $work/app. Paths elsewhere stay whole.
    if (!path.empty() && path.compare(0, ws_.folder.size(), ws_.folder) == 0)
        return "$work" + path.substr(ws_.folder.size());
    return path;
}

template <typename T> std::string Demo::argumentText(const T &argument) const {
    // Comes before the text branch because a null pointer constant also converts to `const char *`
    // and would be taken there.
    if constexpr (std::is_same_v<T, std::nullptr_t>) {
        return "null";
    } else if constexpr (std::is_integral_v<T>) {
        return std::to_string(argument);
    } else if constexpr (std::is_convertible_v<const T &, const char *>) {
        const char *text = argument;
        // A plain `char *` is read as text up to its terminator, so buffers that a call fills are
        // wrapped in `named` or `Filled` instead.
        return text ? quoted(shown(text).c_str()) : std::string("null");
    } else if constexpr (kIsNamed<T>) {
        return argument.name;
    } else if constexpr (std::is_same_v<T, Control>) {
        return host_.controlLabel(argument.handle);
    } else {
        // An argument type that no branch handles stops the build here rather than being printed
        // wrongly.
        static_assert(std::is_same_v<T, Filled>);
        return std::string(argument.name) + " " + quoted(argument.buffer);
    }
}

// The argument text is complete before the function runs, so the line shows what went in, not what
// the library wrote into the buffers.
template <typename F, typename... A> auto Demo::call(const char *name, F function, const A &...arguments) {
    std::string list;
    ((list += (list.empty() ? "" : ", ") + argumentText(arguments)), ...);
    calls(std::string(size_t(2 * depth_), ' ') + name + "(" + list + ")");
    // The destructor lowers the depth after the library function has returned, which lets the
    // result be returned directly, even when it is void, and holds if an exception passes through.
    // A call made from a callback meanwhile sees depth 1 and is indented by two more blanks.
    struct Under {
        int &depth;
        explicit Under(int &d) : depth(d) { ++depth; }
        ~Under() { --depth; }
    } under(depth_);
    return function(passed(arguments)...);
}

// The call of an export of the loaded library, under the export's own name.
#define TQHOST_CALL(name, ...) call(#name, L.name __VA_OPT__(, ) __VA_ARGS__)

// Calls the library without printing it, as a lookup between the shown calls. A refusal gives an
// empty string, which the steps test for.
std::string Demo::myClips(int32_t session) {
    char folder[TQ_MAX_PATH] = {0};
    if (!L.TQGetMyClipsFolderName(session, folder)) return std::string();
    return folder;
}

std::string Demo::configValue(const char *block, const char *name, const char *otherwise) {
    const char *v = L.TQGetConfigParam(block, name);
    // A missing and an empty parameter both give the fallback. The copy keeps the result
    // independent of the library's own memory.
    return v && *v ? std::string(v) : std::string(otherwise);
}

void Demo::step(const char *title, Outcome (Demo::*body)()) {
    ++number_;
    say("");
    say(format("== %d. %s", number_, title));
    Outcome outcome = (this->*body)();
    // Closes a bar that a step left open, so the next heading starts on a line of its own.
    terminal().endBar();
    std::string label = format("%d. %s", number_, title);
    // The two lists give the totals and the list of failures at the end of `run`.
    if (outcome == Outcome::Done) done_.push_back(label);
    if (outcome == Outcome::Failed) failed_.push_back(label);
}

// Returns 0 when no step failed and 1 otherwise. Failing to start the library is the one case that
// ends the run early, because the later steps call into it.
int Demo::run() {
    host_.verbosity = Verbosity::Brief;
    host_.indent = "  ";
    say("tqhost: demo, a conversation between ann and bob, driven through " + L.path);
    say("  work folder $work = " + ws_.folder);
    say("  documents folder: " + (ws_.documents.empty()
                                      ? std::string("the user's own (this system gives no way "
                                                    "to move it for one program)")
                                      : shown(ws_.documents)));
    say(format("  the library defines all %zu exports", L.exportCount()));
    say(format(
        "  One program plays both clients: ann's (session %d: local ann, remote bob) and bob's (session "
        "%d: local bob, remote ann). Each transfer copies the bytes from the sender's live folder to the "
        "receiver's.",
        kAnnSession, kBobSession));

    step("Start-up and configuration", &Demo::startUp);
    if (!started_) {
        say("");
        say("tqhost: the library did not start, so the conversation cannot go on");
        return 1;
    }
    step("ann opens a conversation with bob", &Demo::annOpensSession);
    step("The video controls ask for the service level", &Demo::serviceLevel);
    step("ann records a clip under a time-stamped name", &Demo::annRecords);
    step("ann sends the movie to bob, whose conversation window is not open yet", &Demo::annSendsMovie);
    step("bob's window opens: the queued movie reaches his player", &Demo::bobOpensWindow);
    step("bob sends a picture back", &Demo::bobSendsPicture);
    step("ann's clip browser lists the conversation", &Demo::browse);
    step("bob keeps ann's movie in My Clips and renames it", &Demo::bobKeepsMovie);
    step("ann imports a picture into My Clips and deletes it again", &Demo::annImportsAndDeletes);
    step("ann's default movie theme", &Demo::annTheme);
    step("ann saves the conversation as an archive", &Demo::annSavesConversation);
    step("Shut-down", &Demo::shutDown);

    say("");
    say(format("tqhost: demo, %zu of %d steps done, %zu failed", done_.size(), number_, failed_.size()));
    for (const std::string &s : failed_)
        say("  FAILED: " + s);
    // The address is printed only when the folder is kept, since otherwise the page goes away with
    // the work folder.
    if (!archivePage_.empty() && options_.keepsFolder)
        say("tqhost: the saved conversation: " + fileUrl(archivePage_));
    if (!options_.keepsFolder)
        say("tqhost: the work folder goes with the run; --folder DIR keeps it for a look");
    return failed_.empty() ? 0 : 1;
}

// ------------------------------------------------------------------------------------------------------

Outcome Demo::startUp() {
    // The host's procedures are in place before the first library call, so anything
    // InitSessionManager reports back already finds them.
    host_.installAll();
    host_.widenClipKinds();
    host_.showClipsInline();
    say("  the host installs its event procedure, its dialog and box procedures and its debug output");
    int32_t r = TQHOST_CALL(InitSessionManager);
    gives(codeText(r));
    if (r != kTQErrorSuccess) return fail("the library did not start");
    started_ = true;
    int32_t loaded = TQHOST_CALL(InitializeXmlConfigModule);
    gives(std::to_string(loaded));
    // This call reports success as 1, unlike InitSessionManager, whose result is compared with
    // `kTQErrorSuccess`.
    if (loaded != 1) return fail("the configuration did not load");
    // A few of the general parameters, as a client reads them to set itself up.
    const std::pair<const char *, const char *> params[] = {{"general", "movie_format"},
                                                            {"general", "picture_format"},
                                                            {"general", "max_clip_seconds"},
                                                            {"transfer", "max_concurrent"}};
    for (const auto &[block, name] : params) {
        // The inner call opens the line and the outer one finishes it. `quoted` accepts a null
        // pointer, so a missing parameter is shown as null.
        gives(quoted(TQHOST_CALL(TQGetConfigParam, block, name)));
    }
    return Outcome::Done;
}

Outcome Demo::annOpensSession() {
    std::string error;
    annPlayer_ = host_.createControl("ann's player", &error);
    // The recorder is tried only after the player was made, so `error` still explains the first
    // failure.
    if (annPlayer_) annRecorder_ = host_.createControl("ann's recorder", &error);
    if (!annPlayer_ || !annRecorder_) return fail("ann's video controls cannot be made: " + error);
    say(format("  ann's window makes its player (%u) and its recorder (%u)", annPlayer_, annRecorder_));
    int32_t r = TQHOST_CALL(TQCreateSession, kAnnSession, annPlayer_, annRecorder_, "ann", "bob");
    gives(codeText(r));
    if (r != kTQErrorSuccess) return fail("the session was not registered");
    std::string clips = myClips(kAnnSession);
    if (clips.empty()) return fail("TQGetMyClipsFolderName found no My Clips folder for ann");
    say("  ann's My Clips folder: " + shown(clips));
    // Two steps up from ann's folder lead to the lumo folder, which `shutDown` inspects later.
    documentsLumo_ = fs::path(clips).parent_path().parent_path().string(); // <documents>/lumo/myclips/ann
    std::string picture = (fs::path(clips) / "KAVOPicture.jpg").string();
    // The picture is looked for on disk because it shows that creating the session also filled My
    // Clips, which the result code alone does not say.
    if (!isFile(picture)) return fail("the new session did not put KAVOPicture.jpg into ann's My Clips");
    say("  it holds the default picture KAVOPicture.jpg");
    return Outcome::Done;
}

Outcome Demo::serviceLevel() {
    // Starts at 0, so the table can still be built if the library writes no value. The codes of
    // both measurements are printed but do not fail the step.
    int32_t bandwidth = 0;
    int32_t r =
        TQHOST_CALL(TQGetMostRecentBandwidthMeasurement, kAnnSession, named(&bandwidth, "&bandwidth"));
    gives(codeText(r) + format(", bandwidth %d", bandwidth));
    int32_t cpu = 0;
    r = TQHOST_CALL(TQGetCPUSpeed, kAnnSession, named(&cpu, "&speed"));
    gives(codeText(r) + format(", speed %d", cpu));

    TQListCursor *levels = L.TQGetBandwidthLevelIterator();
    if (!levels)
        return fail("TQGetBandwidthLevelIterator() gave no table: the configuration has no service levels");
    std::vector<ServiceLevelRow> rows = serviceLevelRows(levels, bandwidth, cpu);
    if (rows.empty()) return fail("the service-level table has no bandwidth levels");
    printServiceLevels(rows);
    return Outcome::Done;
}

// One row per item of the table, the bandwidth and CPU levels repeated on each; a level without CPU
// levels or items has a row of its own with those cells empty. The row that the measurements pick is
// marked chosen.
std::vector<Demo::ServiceLevelRow> Demo::serviceLevelRows(TQListCursor *levels, int32_t bandwidth,
                                                          int32_t cpu) {
    std::vector<ServiceLevelRow> rows;
    // The iterators stand on the first entry of their list; the later ones are reached through the
    // cursor's layout, as the list itself steps.
    auto advance = [](TQListCursor *c) {
        c->previous = c->current;
        c->current = c->current->next;
    };
    // A parameter missing from the table appears as "?" in its cell instead of ending the listing.
    auto param = [&](TQListCursor *items, const char *block, const char *name) {
        const char *v = L.TQGetServiceLevelItemParam(items, block, name);
        return std::string(v ? v : "?");
    };
    auto text = [](const char *s) { return std::string(s ? s : "?"); };
    bool bandwidthChosen = false;
    for (; levels->current; advance(levels)) {
        double upTo = L.TQGetBandwidthLevelBoundary(levels);
        // The first level whose limit reaches the measurement wins. With limits of 100 and 500 and
        // a measured 300, the first is too low, the second is taken, and the flag keeps later
        // levels out although they would fit as well.
        bool thisBandwidth = !bandwidthChosen && double(bandwidth) <= upTo;
        bandwidthChosen = bandwidthChosen || thisBandwidth;
        ServiceLevelRow row{text(L.TQGetBandwidthLevelName(levels)),
                            upTo >= DBL_MAX ? "any" : format("%.0f", upTo),
                            "",
                            "",
                            "",
                            "",
                            "",
                            false};
        TQListCursor *cpus = L.TQGetCPULevelIterator(levels);
        bool cpuChosen = false;
        bool anyCpu = false;
        for (; cpus && cpus->current; advance(cpus)) {
            anyCpu = true;
            unsigned cpuUpTo = L.TQGetCPULevelBoundary(cpus);
            // A CPU level can be chosen only inside the chosen bandwidth level, again the first
            // that reaches the speed. If none there does, no other bandwidth level is tried and no
            // row is marked.
            bool thisCpu = thisBandwidth && !cpuChosen && unsigned(cpu) <= cpuUpTo;
            cpuChosen = cpuChosen || thisCpu;
            row.cpu = text(L.TQGetCPULevelName(cpus));
            // The largest 16-bit value is shown as "any", like DBL_MAX for the bandwidth.
            row.cpuUpTo = cpuUpTo == 0xFFFF ? "any" : std::to_string(cpuUpTo);
            row.chosen = thisCpu;
            TQListCursor *items = L.TQGetServiceLevelItemIterator(cpus);
            bool anyItem = false;
            for (; items && items->current; advance(items)) {
                anyItem = true;
                row.item = text(L.TQGetServiceLevelItemName(items));
                row.video = param(items, "video", "width") + "x" + param(items, "video", "height") + " " +
                            param(items, "video", "frame_rate") + " fps " +
                            param(items, "video", "bit_rate") + " kbit/s";
                row.audio = param(items, "audio", "sample_rate") + " Hz " +
                            param(items, "audio", "bit_rate") + " kbit/s";
                // The row is copied into the list, so the next item can overwrite its cells; items
                // of the chosen CPU level all carry the mark.
                rows.push_back(row);
            }
            if (!anyItem) rows.push_back(row);
        }
        // A bandwidth level without CPU levels still gets its line, with the remaining cells empty
        // and no mark.
        if (!anyCpu) rows.push_back(row);
    }
    return rows;
}

void Demo::printServiceLevels(const std::vector<ServiceLevelRow> &rows) {
    const std::vector<std::string> headers = {"bandwidth", "up to kbit/s", "CPU",  "up to MHz",
                                              "item",      "video",        "audio"};
    // The order of the cells must match `headers`, because widths are kept by column number.
    auto cells = [](const ServiceLevelRow &row) {
        return std::vector<std::string>{row.bandwidth, row.bandwidthUpTo, row.cpu,  row.cpuUpTo,
                                        row.item,      row.video,         row.audio};
    };
    std::vector<size_t> width;
    for (const std::string &h : headers)
        width.push_back(h.size());
    for (const ServiceLevelRow &row : rows) {
        std::vector<std::string> c = cells(row);
        for (size_t k = 0; k < c.size(); ++k)
            width[k] = std::max(width[k], c[k].size());
    }
    // Pads each cell to its column's width plus two blanks: "any" in a column of width 9 is
    // followed by 8 blanks. The last cell gets none, so lines do not end in blanks.
    auto line = [&](const std::vector<std::string> &c, char mark) {
        std::string out = std::string("  ") + mark + " ";
        for (size_t k = 0; k < c.size(); ++k)
            out += c[k] + (k + 1 < c.size() ? std::string(width[k] - c[k].size() + 2, ' ') : "");
        say(out);
    };
    say("  The service-level table; the bandwidth and speed the host measured pick the row marked *:");
    line(headers, ' ');
    std::vector<std::string> rule;
    for (size_t w : width)
        rule.push_back(std::string(w, '-'));
    line(rule, ' ');
    bool anyChosen = false;
    for (const ServiceLevelRow &row : rows) {
        line(cells(row), row.chosen ? '*' : ' ');
        anyChosen = anyChosen || row.chosen;
    }
    if (!anyChosen) say("  (no level reaches the measurement)");
}

Outcome Demo::annRecords() {
    // The extension comes from the configuration, with "mov" as the fallback, and the library
    // builds the name around it.
    const std::string extension = configValue("general", "movie_format", "mov");
    const char *path = TQHOST_CALL(TQCreateNewFileName, kAnnSession, extension.c_str());
    gives(path ? quoted(shown(path).c_str()) : "null");
    if (!path) return fail("no name for the new clip");
    annClip_ = path; // the library's buffer changes with its next call
    gives(std::to_string(TQHOST_CALL(smGetLiveDirExists, kAnnSession)));
    std::error_code ec;
    // The sample movie is copied to the name the library gave, in place of a real recording, so
    // the later steps have a file to send.
    fs::copy_file(fs::path(ws_.media) / "sample.mov", fs::path(annClip_),
                  fs::copy_options::overwrite_existing, ec);
    if (ec) {
        std::string why = "the recorder cannot write the clip: " + ec.message();
        // Cleared so that the steps that need the clip see that there is none and fail with their
        // own message.
        annClip_.clear();
        return fail(why);
    }
    auto size = fs::file_size(fs::path(annClip_), ec);
    say(format("  ann's recorder records %s (%llu bytes)", lastComponent(annClip_).c_str(),
               static_cast<unsigned long long>(size)));
    TQHOST_CALL(TQUpdateRecordPosition, kAnnSession, 0, 2000);
    givesNothing();
    // The size is cast to int because it goes through a variable argument list, where its type has
    // to match the "%d" in the text.
    TQHOST_CALL(TQDiag, kAnnSession, "recorder: %s recorded, %d bytes", lastComponent(annClip_).c_str(),
                int(size));
    givesNothing();
    return Outcome::Done;
}

// Announces one end of a transfer; no bytes move yet. It prints its own failure, so callers return
// `Outcome::Failed` directly instead of calling `fail` and reporting it twice.
bool Demo::registerSide(const Side &side, int32_t size) {
    int32_t r = TQHOST_CALL(TQRegisterFile, side.remoteUser.c_str(), side.file.c_str(), size, 0, side.local,
                            side.hostValue);
    gives(codeText(r));
    if (r != kTQErrorSuccess) {
        say("  FAILED: the transfer was not registered");
        return false;
    }
    return true;
}

std::string Demo::bars(const Side &sender, const Side &receiver) {
    auto one = [&](const Side &s) {
        auto it = progress_.find(s.session);
        // A side without an event so far is shown at 0 percent and without a rate.
        int32_t percent = it == progress_.end() ? 0 : it->second.first;
        int32_t rate = it == progress_.end() ? 0 : it->second.second;
        // One mark for each 5 percent: 45 gives 9 marks and 11 dots. The clamp keeps both string
        // lengths from going negative, while the number beside the bar is printed as reported.
        int filled = std::clamp(percent, 0, 100) / 5;
        std::string rateText = rate > 0 ? format("%6.1f kB/s", rate / 1000.0) : std::string("     - kB/s");
        return format("%s [%s%s] %3d%% %s", s.label.c_str(), std::string(size_t(filled), '#').c_str(),
                      std::string(size_t(20 - filled), '.').c_str(), percent, rateText.c_str());
    };
    return "  " + one(sender) + "   " + one(receiver);
}

// Copies the sender's file to the receiver's and reports each piece for both. Both sides must have
// been registered already; both are unregistered at the end, and the result depends on comparing
// the files, not on the library's codes.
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
    say(format("  the bytes go over in %d chunks; each is reported on both sides (event 2 draws the bars):",
               kChunks));
    // Both transfers use the same two sessions, so the 100 percent of the last one would otherwise
    // show up at the start of the next.
    progress_.clear();
    // The hook collects progress only while the bytes move. `bars` shows what has been stored by
    // the time it is called, so an event that comes later appears with the next piece.
    host_.eventSeen = [&](const HostEvent &e) {
        if (e.eventCode == kTQEventTransferProgress)
            progress_[e.sessionWord.i] = {TQ_EVENT_PERCENT(&e), TQ_EVENT_RATE(&e)};
    };
    // Rounded up so that 20 pieces suffice: 1001 bytes give pieces of 51, that is 19 full ones and
    // a last one of 32. An empty file gives 0, but then the loop does not run at all.
    const size_t chunk = (bytes.size() + kChunks - 1) / kChunks;
    for (size_t at = 0, k = 1; at < bytes.size(); at += chunk, ++k) {
        size_t n = std::min(chunk, bytes.size() - at);
        out.write(bytes.data() + at, std::streamsize(n));
        // Puts the piece into the file before it is reported, so the file holds at least what the
        // library has been told.
        out.flush();
        // The piece number counts from 1, and the last argument is the size of this piece, not the
        // total so far.
        L.TQFileTransferProgress(sender.file.c_str(), int32_t(k), int32_t(n));
        L.TQFileTransferProgress(receiver.file.c_str(), int32_t(k), int32_t(n));
        // On a terminal the bars move in place; in a log every quarter is enough.
        bool last = at + n >= bytes.size();
        // With 20 pieces, a log gets a line at 5, 10, 15 and 20. The test for the last piece
        // covers small files that need fewer.
        if (terminal().isTerminal() || last || (k * 4) % kChunks == 0) terminal().bar(bars(sender, receiver));
        if (options_.paceMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(options_.paceMs));
    }
    // Closed before the sides are unregistered, so the file is complete when the library learns
    // that the transfer is over.
    out.close();
    host_.eventSeen = nullptr;
    terminal().endBar();
    for (const Side *side : {&sender, &receiver}) {
        int32_t r = TQHOST_CALL(TQUnregisterFile, side->file.c_str());
        gives(codeText(r));
    }
    std::string arrived;
    // Reads the file back from disk and compares it with the bytes sent, so a lost or changed byte
    // fails the step even if the library reported success.
    if (!readAll(receiver.file, &arrived) || arrived != bytes) {
        say("  FAILED: the file that arrived differs from the one sent");
        return false;
    }
    say(format("  %zu bytes arrived whole at %s", arrived.size(), shown(receiver.file).c_str()));
    return true;
}

Outcome Demo::annSendsMovie() {
    if (annClip_.empty()) return fail("there is no recorded clip to send");
    std::error_code ec;
    const auto size = int32_t(fs::file_size(fs::path(annClip_), ec));
    say("  ann's client registers the outgoing movie with her recorder:");
    // The remote user is seen from the side that registers: ann's client names bob here, and the
    // receiving side below names ann.
    Side sender{"bob", annClip_, 1, 101, kAnnSession, "ann -> bob"};
    if (!registerSide(sender, size)) return Outcome::Failed;

    // bob's client learns of ann's movie before it has a session for her: the library asks the host,
    // which opens the session with no controls yet (bob's window is not open).
    say("  bob's client is offered a movie from ann and asks for her session:");
    // Runs inside TQGetSessionForRemoteUser, so its own call is printed indented under that one.
    // It answers with the new session's number, or with -1 for another user or a failed creation.
    host_.sessionNeeded = [this](const std::string &user) -> int32_t {
        if (user != "ann") return -1;
        int32_t r = TQHOST_CALL(TQCreateSession, kBobSession, 0, 0, "bob", "ann");
        gives(codeText(r));
        bobSessionMade_ = r == kTQErrorSuccess;
        return bobSessionMade_ ? kBobSession : -1;
    };
    int32_t session = TQHOST_CALL(TQGetSessionForRemoteUser, "ann", 1);
    gives(std::to_string(session));
    // Taken away again, so that a later request does not try to create the same session a second
    // time.
    host_.sessionNeeded = nullptr;
    if (session != kBobSession) return fail("bob's client has no session for ann");

    char path[TQ_MAX_PATH] = {0};
    TQHOST_CALL(TQMakeFilenameFullyQualified, "ann", lastComponent(annClip_).c_str(), named(path, "path"),
                uint32_t(sizeof path));
    gives(quoted(shown(path).c_str()));
    // The name must survive the move into bob's folder. An empty path, left by a call that wrote
    // nothing, fails here as well.
    if (lastComponent(path) != lastComponent(annClip_)) return fail("no path for the incoming movie");
    bobMovie_ = path;
    // The receiver makes the file as the first bytes come, and registers it with the size the offer gave.
    std::ofstream(fs::path(bobMovie_), std::ios::binary).close();
    Side receiver{"ann", bobMovie_, 0, 201, kBobSession, "bob <- ann"};
    if (!registerSide(receiver, size)) return Outcome::Failed;
    say("  bob's player does not exist yet, so the library keeps the movie for the end of the transfer");
    if (!transfer(sender, receiver)) return Outcome::Failed;
    // A delivery at this point would mean that the library did not wait for bob's player, which is
    // what this step is meant to show.
    for (const Host::Delivery &d : host_.deliveries)
        if (d.file == bobMovie_) return fail("a control got the movie although bob's window is not open");
    say("  the movie is whole while bob's player still does not exist: it waits in the movie queue");
    return Outcome::Done;
}

Outcome Demo::bobOpensWindow() {
    if (!bobSessionMade_) return fail("bob's session was not opened");
    std::string error;
    bobPlayer_ = host_.createControl("bob's player", &error);
    if (bobPlayer_) bobRecorder_ = host_.createControl("bob's recorder", &error);
    if (!bobPlayer_ || !bobRecorder_) return fail("bob's video controls cannot be made: " + error);
    say(format("  bob's window makes its player (%u) and its recorder (%u)", bobPlayer_, bobRecorder_));
    // Remembers where the list ends, so that only deliveries caused by the next call are counted.
    size_t before = host_.deliveries.size();
    int32_t r = TQHOST_CALL(TQSetSessionParams, kBobSession, bobPlayer_, bobRecorder_, nullptr, nullptr);
    gives(codeText(r));
    if (r != kTQErrorSuccess) return fail("the controls were not given to the session");
    if (bobMovie_.empty()) return fail("no movie was sent to bob, so none waits for his player");
    bool delivered = false;
    // Looks for one delivery that matches in control, file, completeness and kind together. The
    // search runs directly after the call, so the movie has to be handed over before
    // TQSetSessionParams returns.
    for (size_t k = before; k < host_.deliveries.size(); ++k) {
        const Host::Delivery &d = host_.deliveries[k];
        delivered =
            delivered || (d.control == bobPlayer_ && d.file == bobMovie_ && d.complete == 1 && d.kind == 1);
    }
    if (!delivered) return fail("the queued movie did not reach bob's player");
    TQHOST_CALL(TQUpdatePlayPosition, kBobSession, 0, 1000);
    givesNothing();
    return Outcome::Done;
}

Outcome Demo::bobSendsPicture() {
    if (!bobSessionMade_ || !bobRecorder_) return fail("bob's session and window are not there");
    const std::string extension = configValue("general", "picture_format", "jpg");
    char destination[TQ_MAX_PATH] = {0};
    std::string picture = (fs::path(ws_.media) / "sample.jpg").string();
    // The library chooses the name in bob's live folder and writes it into `destination`; the
    // later steps use that copy, not the sample itself.
    int32_t r = TQHOST_CALL(TQCopyFileToLiveDir, kBobSession, picture.c_str(),
                            named(destination, "destination"), extension.c_str());
    gives(std::to_string(r) + ", destination " + quoted(shown(destination).c_str()));
    if (r != 1) return fail("the picture was not copied into bob's live folder");
    bobPicture_ = destination;
    std::error_code ec;
    const auto size = int32_t(fs::file_size(fs::path(bobPicture_), ec));
    say("  bob's client registers the outgoing picture with his recorder:");
    Side sender{"ann", bobPicture_, 1, 202, kBobSession, "bob -> ann"};
    if (!registerSide(sender, size)) return Outcome::Failed;

    say("  ann's client registers the incoming picture with her player:");
    char path[TQ_MAX_PATH] = {0};
    // The same task as for the movie, but asked by session number instead of by the remote user's
    // name.
    TQHOST_CALL(TQMakeFilenameFullyQualifiedBySessionID, kAnnSession, 0, lastComponent(bobPicture_).c_str(),
                named(path, "path"));
    gives(quoted(shown(path).c_str()));
    if (lastComponent(path) != lastComponent(bobPicture_)) return fail("no path for the incoming picture");
    annPicture_ = path;
    std::ofstream(fs::path(annPicture_), std::ios::binary).close();
    // The roles are swapped from the movie: bob's session sends and ann's receives, each with its
    // own host value.
    Side receiver{"bob", annPicture_, 0, 102, kAnnSession, "ann <- bob"};
    if (!registerSide(receiver, size)) return Outcome::Failed;
    if (!transfer(sender, receiver)) return Outcome::Failed;
    return Outcome::Done;
}

Outcome Demo::browse() {
    if (annClip_.empty()) return fail("ann's live folder holds nothing yet");
    // Her own subfolder comes first, then the one with what bob sent.
    for (int32_t side : {1, 0}) {
        char name[TQ_MAX_PATH] = {0};
        std::string list;
        // Each call overwrites `name`, so an entry is classified and added to the list before the
        // next one is fetched.
        for (int32_t more = L.fsGetFirstFileNameInSession(kAnnSession, side, name); more;
             more = L.fsGetNextFileNameInSession(name)) {
            const char *kind = L.TQIsMovieFile(name)     ? "movie"
                               : L.TQIsPictureFile(name) ? "picture"
                                                         : "other";
            list += format("%s%s (%s)", list.empty() ? "" : ", ", name, kind);
        }
        say(format("  %s subfolder (fsGetFirstFileNameInSession(%d, %d, name) and on): %s",
                   side ? "her own" : "bob's", kAnnSession, side, list.empty() ? "nothing" : list.c_str()));
        // Only ann's own clip is required. The other subfolder is listed without a check, so a
        // failed picture transfer is not reported again here.
        if (side == 1 && list.find(lastComponent(annClip_)) == std::string::npos)
            return fail("ann's own clip is missing from her local subfolder");
    }
    return Outcome::Done;
}

Outcome Demo::bobKeepsMovie() {
    if (bobMovie_.empty()) return fail("bob has received no movie to keep");
    std::string clips = myClips(kBobSession);
    if (clips.empty()) return fail("bob has no My Clips folder");
    say("  bob takes the name the save dialog proposes:");
    // The answer has to be queued before the call, because the dialog opens and is answered inside
    // it.
    host_.dialogAnswers.push_back({false, true, ""});
    TQHOST_CALL(TQSaveFileToMyClips, kBobSession, bobMovie_.c_str(), 1);
    givesNothing();
    // TQSaveFileToMyClips returns nothing, so the name chosen in the dialog and the file on disk
    // are the evidence. The name is cleared after reading, so a later step cannot mistake it for
    // its own.
    std::string saved = host_.lastChosen;
    host_.lastChosen.clear();
    if (saved.empty() || !isFile(saved)) return fail("the movie was not saved into bob's My Clips");
    std::string oldName = lastComponent(saved);
    say("  bob renames it, first with a name the library refuses:");
    int32_t r =
        TQHOST_CALL(TQRenameFileInMyClips, Control{bobRecorder_}, kBobSession, "beach?.mov", oldName.c_str());
    gives(std::to_string(r));
    // Here 0 is the wanted result: the refusal is part of the test, and any other value fails the
    // step.
    if (r != 0) return fail("a name with a question mark was accepted");
    const char *newName = "Beach with ann.mov";
    r = TQHOST_CALL(TQRenameFileInMyClips, Control{bobRecorder_}, kBobSession, newName, oldName.c_str());
    gives(std::to_string(r));
    // Checks the result and the file under its new name, since either one alone could hide a
    // rename that did not happen.
    if (r == 0 || !isFile((fs::path(clips) / newName).string())) return fail("the clip was not renamed");
    char name[TQ_MAX_PATH] = {0};
    std::string list;
    for (int32_t more = L.TQGetFirstFileName(clips.c_str(), name); more; more = L.TQGetNextFileName(name))
        list += std::string(list.empty() ? "" : ", ") + name;
    say("  bob's My Clips (TQGetFirstFileName and TQGetNextFileName): " + list);
    return Outcome::Done;
}

Outcome Demo::annImportsAndDeletes() {
    std::string clips = myClips(kAnnSession);
    if (clips.empty()) return fail("ann has no My Clips folder");
    std::string picture = (fs::path(ws_.media) / "sample.jpg").string();
    say("  ann picks the sample picture in the open dialog:");
    // Unlike the save dialogs, this answer carries a path, which stands for the file that ann
    // picks.
    host_.dialogAnswers.push_back({false, false, picture});
    char destination[TQ_MAX_PATH] = {0};
    char folder[TQ_MAX_PATH] = {0};
    int32_t r = TQHOST_CALL(TQImportFileToLiveDir, kAnnSession, Control{annRecorder_},
                            named(destination, "destination"), uint32_t(sizeof destination),
                            Filled{folder, "folder"}, uint32_t(sizeof folder), 1);
    gives(std::to_string(r) + ", folder " + quoted(folder));
    // The import is expected to keep the file name, so the path to check is built from the folder
    // and the sample's name.
    std::string imported = (fs::path(clips) / "sample.jpg").string();
    if (r != 1 || !isFile(imported)) return fail("the picture was not imported into ann's My Clips");
    say("  and deletes it again, answering OK when asked:");
    // Queued before the deletion, since the question is asked from inside the call.
    host_.boxAnswers.push_back(TQ_IDOK);
    r = TQHOST_CALL(TQDeleteFileInMyClips, Control{annRecorder_}, kAnnSession, "sample.jpg");
    gives(std::to_string(r));
    // Three different results mean that nothing was deleted: 0, -1 and a cancelled question. The
    // file must also be gone.
    if (r == 0 || r == -1 || r == TQ_IDCANCEL || isFile(imported)) return fail("the picture was not deleted");
    return Outcome::Done;
}

Outcome Demo::annTheme() {
    int32_t r = TQHOST_CALL(TQCreateDefaultMovieTheme, kAnnSession, "sunset", "slow fade");
    gives(std::to_string(r));
    if (r != 1) return fail("the theme was not written");
    char first[TQ_MAX_PATH] = {0};
    char second[TQ_MAX_PATH] = {0};
    r = TQHOST_CALL(TQGetDefaultMovieTheme, kAnnSession, named(first, "first"), named(second, "second"));
    gives(std::to_string(r) + ", " + quoted(first) + ", " + quoted(second));
    // The theme counts only if both names read back exactly as they were written; a success code
    // alone is not enough.
    if (r != 1 || std::strcmp(first, "sunset") != 0 || std::strcmp(second, "slow fade") != 0)
        return fail("the theme did not read back as written");
    return Outcome::Done;
}

Outcome Demo::annSavesConversation() {
    if (annClip_.empty() || annPicture_.empty()) return fail("the conversation has no clips to link to yet");
    // The transcript as the host keeps it, with links of its own for the clips; event 11 turns them into
    // files of the archive.
    std::string movieLink = "clip.html?lumo=" + lastComponent(annClip_);
    std::string pictureLink = "clip.html?lumo=" + lastComponent(annPicture_);
    // Registered before the save, because the library asks for the links while it writes the
    // archive. A movie is entered with 1 and a picture with 2.
    host_.links[movieLink] = {annClip_, 1};
    host_.links[pictureLink] = {annPicture_, 2};
    // The bytes \x96 and \xe9 are one byte each in Windows-1252 but take three and two in UTF-8,
    // so the converted text is longer. In the source, the blank after each escape matters: a hex
    // digit there would be read as part of it.
    std::string transcript =
        "<HTML><BODY>\n"
        "<P><B>ann:</B> Hi bob! I made a clip at the beach.</P>\n"
        "<P><B>ann:</B> <A HREF=\"" +
        movieLink + "\">" + lastComponent(annClip_) +
        "</A></P>\n"
        // The client keeps its text in the system's code page, Windows-1252.
        "<P><B>bob:</B> Lovely \x96 here is the view from the caf\xe9 across the street.</P>\n"
        "<P><B>bob:</B> <A HREF=\"" +
        pictureLink + "\">" + lastComponent(annPicture_) +
        "</A></P>\n"
        "<P><B>ann:</B> More pictures at <A HREF=\"www.example.org/beach\">our page</A>.</P>\n"
        "</BODY></HTML>\n";
    // The length the library takes is that of the transcript's converted form, which quenda tells.
    bool found = false;
    int32_t length = transcriptLength(L.handle, transcript, &found);
    if (found) {
        say(format(
            "  quenda's function 1609 converts the transcript (Windows-1252, as the client keeps it) to "
            "UTF-8: its %zu bytes become %d",
            transcript.size(), length));
        // A negative length means the conversion failed, and it must not reach TQSaveWholeSession.
        if (length < 0) return fail("quenda could not convert the transcript");
    } else {
        say(format("  quenda's function 1609 is not found, so the transcript's length is taken as it is: %d",
                   length));
    }
    say("  ann takes the name the save dialog proposes:");
    host_.dialogAnswers.push_back({false, true, ""});
    // The text goes in unconverted, together with the length of its converted form.
    int32_t r = TQHOST_CALL(TQSaveWholeSession, kAnnSession, named(transcript.c_str(), "transcript"), length);
    gives(std::to_string(r));
    std::string archive = host_.lastChosen;
    host_.lastChosen.clear();
    if (r != 1 || archive.empty()) return fail("the conversation was not saved");
    char page[TQ_MAX_PATH] = {0};
    r = TQHOST_CALL(TQIsTQsessionDir, archive.c_str(), named(page, "page"));
    gives(std::to_string(r) + ", page " + quoted(shown(page).c_str()));
    if (r != 1 || !isFile(page)) return fail("the archive has no readme.html");
    archivePage_ = page;
    std::string html;
    // The result needs no test: a page that cannot be read leaves `html` empty, and the search
    // below then fails.
    readAll(page, &html);
    for (const std::string &clip : {annClip_, annPicture_})
        if (html.find(lastComponent(clip)) == std::string::npos)
            return fail("the page does not link to " + lastComponent(clip));
    say("  the archive holds:");
    // Lists the archive one level deep. An entry that is a file has no entries of its own and is
    // shown by its name alone.
    for (const std::string &e : entriesOf(archive)) {
        std::string inside;
        for (const std::string &f : entriesOf((fs::path(archive) / fs::path(e)).string()))
            inside += " " + f;
        say("    " + e + (inside.empty() ? "" : ":" + inside));
    }
    return Outcome::Done;
}

// Ends things in the reverse order of their making: sessions, then the session manager, then the
// configuration, and the controls last, so no session is left holding the handle of a control that
// is gone.
Outcome Demo::shutDown() {
    for (int32_t session : {kBobSession, kAnnSession}) {
        // Bob's session exists only if an earlier step created it; the codes printed here do not
        // affect the outcome.
        if (session == kBobSession && !bobSessionMade_) continue;
        gives(codeText(TQHOST_CALL(TQDestroySession, session)));
    }
    TQHOST_CALL(CloseSessionManager);
    givesNothing();
    TQHOST_CALL(ReleaseXmlConfigResources);
    givesNothing();
    for (uint32_t control : {annPlayer_, annRecorder_, bobPlayer_, bobRecorder_})
        if (control) host_.destroyControl(control);

    Outcome outcome = Outcome::Done;
    // If ann's session did not get far enough to reveal the folder, it is worked out from the
    // workspace, provided that the documents folder was redirected.
    if (documentsLumo_.empty() && !ws_.documents.empty())
        documentsLumo_ = (fs::path(ws_.documents) / "lumo").string();
    if (!documentsLumo_.empty()) {
        std::string live = (fs::path(documentsLumo_) / "live").string();
        // A live folder that was removed altogether also counts as empty. A leftover file fails
        // the step, but the trees are still listed, which helps to find it.
        if (!entriesOf(live).empty())
            outcome = fail("the live folder is not empty after shut-down");
        else
            say("  the live folder " + shown(live) + " is empty again");
    }
    say("  The folder trees the library made:");
    std::vector<std::string> roots;
    if (!documentsLumo_.empty()) roots.push_back(documentsLumo_);
    roots.push_back((fs::path(ws_.app) / "lumo").string());
    for (const std::string &root : roots) {
        say("  " + shown(root));
        for (const std::string &line : treeLines(root))
            say("    " + line);
    }
    return outcome;
}

#undef TQHOST_CALL

} // namespace

// Runs the script once with a fresh `Demo`. The last step closes the session manager, so the
// caller gets the host back with the library shut down, except when it did not start.
int runDemo(Host &host, const Workspace &workspace, const DemoOptions &options) {
    Demo demo(host, workspace, options);
    return demo.run();
}

} // namespace tqhost
