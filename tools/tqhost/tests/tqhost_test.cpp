// SPDX-License-Identifier: MIT
// tqhost as its users run it: the demo from a clean folder with the folders it leaves, scripts that pass
// and fail, and the errors for what is missing or mistyped.
#include "support/host_fixture.h"
#include "support/process.h"

#include "hostkit/exports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <sstream>

using namespace tqtest;

namespace {

// Gives back a path only: nothing exists there yet, so a caller that writes into it creates it
// first, while the demo test hands over the missing folder as it is. The clock count keeps the
// names of separate calls apart, and a leftover under the same name is removed.
std::string freshFolder(const std::string &name) {
    auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    fs::path p = fs::temp_directory_path() / ("tq-tqhost-" + name + "-" + std::to_string(stamp));
    std::error_code ec;
    fs::remove_all(p, ec);
    return p.string();
}

// Takes the arguments by value because the program's path is put in front of them. `input` goes to
// the program as its input, which the `run -` test uses to pass a script without a file.
ProgramRun tqhost(std::vector<std::string> args, const std::string &input = std::string()) {
    args.insert(args.begin(), TQHOST_PROGRAM);
    return runProgram(args, input);
}

bool contains(const std::string &haystack, const std::string &needle) {
    return haystack.find(needle) != std::string::npos;
}

// Finds a file whose name the test cannot know beforehand. The first entry that ends in the
// extension wins, and the name must be longer than the extension: "a.mov" matches ".mov", a file
// called just ".mov" does not. Without a match the result is empty.
std::string onlyEntryWith(const std::string &folder, const std::string &extension) {
    for (const std::string &e : entries(folder))
        if (e.size() > extension.size() &&
            e.compare(e.size() - extension.size(), extension.size(), extension) == 0)
            return join({folder, e});
    return std::string();
}

// Removes the demo's folder in TearDown and not at the end of the test, because a failed ASSERT
// leaves the test body early and would skip a removal there.
class TqhostDemo : public ::testing::Test {
  protected:
    void TearDown() override {
        std::error_code ec;
        // The folder stays empty until a test sets it, and then there is nothing to remove. The
        // error code keeps a failed removal from throwing.
        if (!folder.empty()) fs::remove_all(folder, ec);
    }
    std::string folder;
};

// What the demo printed under a step's title, up to the next step's or the demo's summary; empty when no
// step has the title.
std::string stepTranscript(std::string output, const std::string &title) {
    // Carriage returns go first, since the searches below expect a bare newline right after the
    // title.
    output.erase(std::remove(output.begin(), output.end(), '\r'), output.end());
    // The step's number stands before the period and is left out of the search, so steps can be
    // renumbered without a change here. The newline at the end keeps a title from matching a
    // longer one that begins the same way.
    size_t heading = output.find(". " + title + "\n");
    if (heading == std::string::npos || output.rfind("== ", heading) == std::string::npos)
        return std::string();
    // The 3 covers the period, the space and the newline around the title. With "Shut-down" (9
    // characters) found at 100, the transcript begins at 112.
    size_t begin = heading + title.size() + 3;
    // A search that finds nothing gives npos, the largest size_t, so the minimum is whichever end
    // mark comes first. It is npos only when both are absent, and then the rest of the output is
    // taken.
    size_t end = std::min(output.find("\n== ", begin), output.find("\ntqhost: demo, ", begin));
    return output.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

TEST_F(TqhostDemo, RunsFromACleanFolderAndLeavesTheFoldersOfEveryStepThatLanded) {
    folder = freshFolder("demo");
    ProgramRun run = tqhost({"demo", "--folder", folder, "--pace", "0"});
    SCOPED_TRACE(run.output);
    // Stops here on a failed run, since the checks below read what a complete demo leaves behind.
    ASSERT_EQ(run.status, 0);

    const std::string documents = join({folder, "Documents", "lumo"});
    const std::string myClips = join({documents, "myclips"});
    const std::string movie = readFile(join({TQHOST_MEDIA_DIR, "sample.mov"}));
    const std::string picture = readFile(join({TQHOST_MEDIA_DIR, "sample.jpg"}));
    const std::string archive = join({myClips, "ann", "ann and bob 1.TQsession"});

    // Every step of the demo in its order, by its title, with what it leaves behind.
    struct Step {
        const char *title;
        // Null for a step that is tested only by its heading and by the absence of "FAILED"; the
        // loop below looks before it calls.
        std::function<void(const std::string &transcript)> check;
    } const steps[] = {
        {"Start-up and configuration",
         [&](const std::string &) {
             EXPECT_TRUE(isDirectory(join({folder, "app", "lumo", "funclips", "kavo"})));
         }},
        {"ann opens a conversation with bob",
         [&](const std::string &) {
             EXPECT_TRUE(exists(join({myClips, "ann", "KAVOPicture.jpg"})));
         }},
        {"The video controls ask for the service level", nullptr},
        {"ann records a clip under a time-stamped name", nullptr},
        {"ann sends the movie to bob, whose conversation window is not open yet",
         [&](const std::string &transcript) {
             // The search is for the literal characters "$work", not for the path of this run's
             // folder.
             EXPECT_TRUE(contains(transcript, "arrived whole at $work"));
             // bob's session, opened when the library asked for it, has its default picture too.
             EXPECT_TRUE(exists(join({myClips, "bob", "KAVOPicture.jpg"})));
         }},
        {"bob's window opens: the queued movie reaches his player",
         [&](const std::string &transcript) {
             EXPECT_TRUE(contains(transcript, "bob's player: shows the movie"));
         }},
        {"bob sends a picture back", nullptr},
        {"ann's clip browser lists the conversation", nullptr},
        {"bob keeps ann's movie in My Clips and renames it",
         [&](const std::string &) {
             // Compared byte for byte with the sample, so the renamed clip must be a whole copy.
             EXPECT_EQ(readFile(join({myClips, "bob", "Beach with ann.mov"})), movie);
         }},
        {"ann imports a picture into My Clips and deletes it again",
         [&](const std::string &) {
             EXPECT_FALSE(exists(join({myClips, "ann", "sample.jpg"})));
         }},
        {"ann's default movie theme",
         [&](const std::string &) {
             EXPECT_TRUE(exists(join({folder, "app", "lumo", "funclips", "ann", "themes.cfg"})));
         }},
        {"ann saves the conversation as an archive",
         [&](const std::string &) {
             const std::string page = readFile(join({archive, "readme.html"}));
             // A failed ASSERT inside this lambda returns from the lambda alone, so the loop still
             // goes on to the next step.
             ASSERT_FALSE(page.empty());
             for (const char *image : {"pictureMenuMovie.gif", "pictureMenuPict.gif", "TQLogo.gif"})
                 EXPECT_TRUE(exists(join({archive, "images", image}))) << image;
             // The transcript's clip links name the copies inside the archive, which are the clips sent.
             const std::string copiedMovie = onlyEntryWith(join({archive, "ann"}), ".mov");
             const std::string copiedPicture = onlyEntryWith(join({archive, "bob"}), ".jpg");
             EXPECT_EQ(readFile(copiedMovie), movie);
             EXPECT_EQ(readFile(copiedPicture), picture);
             // Only the file name is looked for, because the page need not hold the full path of
             // the copy.
             EXPECT_TRUE(contains(page, fs::path(copiedMovie).filename().string()));
             EXPECT_TRUE(contains(page, fs::path(copiedPicture).filename().string()));
         }},
        {"Shut-down",
         [&](const std::string &) {
             // Shut-down leaves the live folder empty, whatever else has landed.
             EXPECT_TRUE(isDirectory(join({documents, "live"})));
             EXPECT_TRUE(entries(join({documents, "live"})).empty());
         }},
    };
    // Taken from the table, which therefore needs a row for each step of the demo: with these 13
    // rows the summary must read "13 of 13 steps done, 0 failed".
    const size_t count = sizeof steps / sizeof steps[0];
    EXPECT_TRUE(contains(run.output, "tqhost: demo, " + std::to_string(count) + " of " +
                                         std::to_string(count) + " steps done, 0 failed"));
    for (const Step &step : steps) {
        SCOPED_TRACE(step.title);
        const std::string transcript = stepTranscript(run.output, step.title);
        EXPECT_FALSE(transcript.empty()) << "the demo has this step";
        EXPECT_FALSE(contains(transcript, "FAILED"));
        // The demo has ended by now, so each check sees the folder as the whole run left it, not
        // as it was right after its step.
        if (step.check) step.check(transcript);
    }
    EXPECT_TRUE(contains(run.output, "tqhost: the saved conversation: file://"));
}

TEST(Tqhost, ScriptsRunEveryCommandAndExitNonZeroAfterAFailure) {
    struct Case {
        const char *name;
        // Null for the example script that ships with tqhost, otherwise the text to write to a
        // file.
        const char *script;
        int status;
        std::vector<std::string> shown;
    } const cases[] = {
        {"example", nullptr, 0, {"annPlayer", "complete 1", "tqhost: 28 commands run, 0 failed"}},
        {"failing",
         "InitSessionManager\n"
         "TQDestroySession 7\n"
         "expect 0\n"
         "TQCreateSession one 0 0 ann bob\n"
         "TQCreateSessionn 1 0 0 ann bob\n"
         "echo still running\n",
         1,
         {"failing.tqh:3: the command failed: expect 0", "expected \"0\", got \"6 kTQErrorNullPointer\"",
          "argument 1 (sessionId) must be a number, not \"one\"", "unknown command \"TQCreateSessionn\"",
          "still running", "tqhost: 6 commands run, 3 failed"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string base = freshFolder(std::string("run-") + c.name);
        fs::create_directories(base);
        // The example that ships with tqhost runs as it stands; the other scripts are written here.
        std::string script = join({TQHOST_EXAMPLES_DIR, "queued-movie.tqh"});
        if (c.script) {
            // The file takes the case's name because the expected message quotes it, as in
            // "failing.tqh:3".
            script = join({base, std::string(c.name) + ".tqh"});
            writeFile(script, c.script);
        }
        ProgramRun run = tqhost({"run", script, "--folder", join({base, "work"})});
        SCOPED_TRACE(run.output);
        EXPECT_EQ(run.status, c.status);
        for (const std::string &s : c.shown)
            EXPECT_TRUE(contains(run.output, s)) << s;
        std::error_code ec;
        fs::remove_all(base, ec);
    }
}

// Every export that the loader resolves is a command of the shell under the export's own name.
TEST(Tqhost, TheShellHasACommandForEveryExport) {
    std::vector<std::string> names;
// The export lists apply this macro to each of their entries, and #name turns the entry into a
// string. An export added to a list is thus tested without a change here.
#define TQHOST_TEST_NAME(name) names.push_back(#name);
    TQ_PLAIN_EXPORTS(TQHOST_TEST_NAME)
    TQ_HOST_EXPORTS(TQHOST_TEST_NAME)
#undef TQHOST_TEST_NAME
    names.push_back("fsMakeMovieClipFullyQualified");
    std::string script;
    for (const std::string &name : names)
        script += "help " + name + "\n";
    // One run answers for all the names, with the script read from the input.
    ProgramRun run = tqhost({"run", "-"}, script);
    SCOPED_TRACE(run.output);
    EXPECT_EQ(run.status, 0);
    std::string output = run.output;
    output.erase(std::remove(output.begin(), output.end(), '\r'), output.end());
    for (const std::string &name : names) {
        // The echoed command must be followed at once by an indented line that starts with the
        // same name, as in "> help CloseSessionManager" and then "  CloseSessionManager".
        EXPECT_TRUE(contains(output, "> help " + name + "\n  " + name)) << name;
        EXPECT_FALSE(contains(output, "no command \"" + name + "\"")) << name;
    }
}

TEST(Tqhost, SaysClearlyWhatIsMissingOrMistyped) {
    std::string base = freshFolder("errors");
    const std::string empty = join({base, "empty"});
    const std::string noLumo = join({base, "nolumo"});
    const std::string busy = join({base, "busy"});
    const std::string partial = join({base, "partial"});
    fs::create_directories(empty);
    fs::create_directories(noLumo);
    fs::create_directories(busy);
    fs::copy_file(join({TQ_STAGE_DIR, TQHOST_LIBRARY_FILE}), join({noLumo, TQHOST_LIBRARY_FILE}));
    // Makes the folder not empty, and its text is read again at the end to show that the refused
    // demo left it alone.
    writeFile(join({busy, "keep.txt"}), "mine");
    // A library file that defines only two of the exports, beside a whole lumo tree: tqhost names the
    // others, in the order of the export list, and stops.
    fs::create_directories(partial);
    fs::copy_file(TQHOST_PARTIAL_LIBRARY, join({partial, TQHOST_LIBRARY_FILE}));
    fs::copy(join({TQ_STAGE_DIR, "lumo"}), join({partial, "lumo"}), fs::copy_options::recursive);
    struct Case {
        std::vector<std::string> args;
        // The two rows for the partial library look for the start and the end of the list of
        // missing exports, one through `demo` and the other through `shell`.
        std::string shown;
    } const cases[] = {
        {{"demo", "--install", join({base, "nowhere"})}, "does not exist"},
        {{"demo", "--install", empty},
         std::string("no library file ") + TQHOST_LIBRARY_FILE + " in " + empty},
        {{"demo", "--install", noLumo}, "holds the library but no lumo tree"},
        {{"demo", "--install", partial}, "exports: CloseSessionManager TQDiag TQDiagTag "},
        {{"shell", "--install", partial},
         " TQHostSetClipKinds TQHostSetPageOptions fsMakeMovieClipFullyQualified"},
        {{"demo", "--folder", busy}, "is not empty"},
        {{"run", join({base, "missing.tqh"})}, "no script file"},
        {{"frobnicate"}, "tqhost: unknown command 'frobnicate'"},
        {{"dmeo"}, "did you mean 'demo'?"},
        {{"--bogus"}, "tqhost: "},
        {{"demo", "--pace", "fast"}, "--pace"},
    };
    for (const Case &c : cases) {
        ProgramRun run = tqhost(c.args);
        SCOPED_TRACE(run.output);
        // Status 2 sets these apart from a script that ran and had failures, which exits with 1.
        EXPECT_EQ(run.status, 2) << "the exit status of a run that could not start";
        EXPECT_TRUE(contains(run.output, c.shown)) << c.shown;
    }
    EXPECT_EQ(readFile(join({busy, "keep.txt"})), "mine");
    std::error_code ec;
    fs::remove_all(base, ec);
}

// Its own version, and the version that the library it loads reports at run time.
TEST(Tqhost, TellsItsVersionAndTheLibrarys) {
    ProgramRun run = tqhost({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(contains(run.output, "tqhost " TQ_VERSION_STRING)) << run.output;
    // The space after the version ends the match, so that "1.2" would not pass for "1.20".
    EXPECT_TRUE(contains(run.output, "library " TQ_VERSION_STRING " ")) << run.output;
    EXPECT_TRUE(contains(run.output, TQHOST_LIBRARY_FILE)) << run.output;

    // The examples folder serves as an install folder without a library: tqhost must say that none
    // was loaded and exit with 2.
    ProgramRun none = tqhost({"--version", "--install", TQHOST_EXAMPLES_DIR});
    EXPECT_EQ(none.status, 2);
    EXPECT_TRUE(contains(none.output, "library: none loaded from ")) << none.output;
}

// Without --folder a run works in a folder of its own under the temporary folder, and takes it away
// when it ends, whether its commands passed or failed.
TEST(Tqhost, ARunWithoutAFolderLeavesNothingInTheTemporaryFolder) {
    std::string base = freshFolder("cleanup");
    fs::create_directories(base);
    // The first script passes and the second ends in a failed `expect`, so both ways out of a run
    // are covered.
    for (const char *script : {"echo $work\n", "echo $work\nexpect 0 1\n"}) {
        writeFile(join({base, "script.tqh"}), script);
        ProgramRun run = tqhost({"run", join({base, "script.tqh"})});
        SCOPED_TRACE(run.output);
        // The echo's line follows the command's and holds the work folder alone.
        std::string work;
        std::istringstream in(run.output);
        // `previous` gets the line after the body has trimmed it, so it always holds the line
        // before the current one.
        for (std::string line, previous; std::getline(in, line); previous = line) {
            while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
                line.pop_back();
            // Drops the two characters of indent: "  /tmp/x" gives "/tmp/x".
            if (previous.rfind("> echo", 0) == 0 && line.size() > 2) work = line.substr(2);
        }
        // Without this an empty path would pass the next check, since no file exists under an
        // empty name.
        ASSERT_FALSE(work.empty()) << "the run names its work folder";
        std::error_code ec;
        EXPECT_FALSE(fs::exists(fs::u8path(work), ec)) << work;
    }
    std::error_code ec;
    fs::remove_all(base, ec);
}

} // namespace
