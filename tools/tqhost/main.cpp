// SPDX-License-Identifier: MIT
// tqhost: the reference host. It loads the library at run time from an install folder, as a video client
// does, and drives it: a whole conversation (demo), an interactive prompt (shell) or a file of commands
// (run).
#include "common/host.h"
#include "common/library.h"
#include "common/os.h"
#include "common/text.h"
#include "common/workspace.h"
#include "demo/demo.h"
#if defined(TQHOST_CHAT)
#include "chat/chat.h"
#endif
#include "shell/shell.h"

#include "tqsessionmanager_version.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;
using namespace tqhost;

namespace {

int fail(const std::string &message) {
    terminal().endBar();
    std::fprintf(stderr, "tqhost: %s\n", message.c_str());
    return 2;
}

// The number of single-character edits between two words.
size_t editDistance(const std::string &a, const std::string &b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// A command line that CLI11 refused, said in tqhost's own words, with the nearest command when a word
// looks like a mistyped one.
int refuse(const CLI::App &app, const CLI::ParseError &e, const std::vector<std::string> &extras) {
    std::string message = e.what();
    for (const std::string &word : extras) {
        if (word.empty() || word[0] == '-') continue;
        std::string best;
        size_t bestDistance = 3; // more edits than this is another word, not a typo
        for (const CLI::App *command : app.get_subcommands({})) {
            size_t d = editDistance(word, command->get_name());
            if (d < bestDistance) {
                bestDistance = d;
                best = command->get_name();
            }
        }
        message = "unknown command '" + word + "'" + (best.empty() ? "" : "; did you mean '" + best + "'?");
        break;
    }
    std::fprintf(stderr, "tqhost: %s\ntqhost: tqhost --help lists the commands and their options\n",
                 message.c_str());
    return 2;
}

bool loadLibrary(Library &library, const Workspace &ws, std::string *error) {
    std::string loaderError;
    if (!library.load(ws.library, &loaderError)) {
        *error = "cannot load " + ws.library + ": " + loaderError;
        return false;
    }
    // The demo and the shell call every export, so a file that lacks one is no whole build of the library.
    if (!library.missing.empty()) {
        std::string names;
        for (const std::string &m : library.missing)
            names += " " + m;
        *error = ws.library + " lacks " + std::to_string(library.missing.size()) + " of the " +
                 std::to_string(Library::exportCount()) + " exports:" + names;
        library.unload();
        return false;
    }
    return true;
}

// Prints tqhost's version, then the library's as the file it would load reports it, loaded for that
// alone (nothing of the library is started); 0, or 2 when no library could be loaded.
int tellVersion(const std::string &install) {
    std::printf("tqhost %s\n", TQ_VERSION_STRING);
    const std::string file = installedLibrary(install);
    Library library;
    std::string error;
    if (!library.load(file, &error) || !library.TQHostGetVersion) {
        std::printf("library: none loaded from %s (%s)\n", file.c_str(),
                    error.empty() ? "no TQHostGetVersion" : error.c_str());
        return 2;
    }
    std::printf("library %s %s\n", library.TQHostGetVersion(nullptr, nullptr, nullptr), file.c_str());
    library.unload();
    return 0;
}

// Removes a work folder that tqhost made under the temporary folder when the run ends, however it ends;
// the library loaded from it goes first, as Windows keeps a loaded file.
struct WorkFolderCleanup {
    std::string folder;
    Library *library = nullptr;
    ~WorkFolderCleanup() {
        if (library) library->unload();
        if (folder.empty()) return;
        std::error_code ec;
        fs::current_path(fs::temp_directory_path(ec), ec);
        fs::remove_all(fs::path(folder), ec);
        if (ec) std::fprintf(stderr, "tqhost: cannot remove %s: %s\n", folder.c_str(), ec.message().c_str());
    }
};

} // namespace

int main(int argc, char **argv) {
    CLI::App app{
        "tqhost: the reference host of TQSessionManager. Loads the library from an install folder (the "
        "library file with its lumo tree beside it) and drives it. Each run works in a folder of its own, "
        "holding a copy of the install and the documents folder the library sees.",
        "tqhost"};
    std::string install;
    std::string folder;
    app.add_option(
        "--install", install,
        "the folder that holds the library file and its lumo tree (default: this program's folder when it "
        "holds the library, else the install's lib folder beside it, else the build's stage folder)");
    app.add_option("--folder", folder,
                   "the folder to work in, new or empty (default: a fresh folder under the "
                   "temporary folder)");
    app.footer(
        "Exit status: 0 when every step or command succeeded, 1 when one failed, 2 when tqhost could not "
        "start (no library, no lumo tree, a folder it cannot use).");
    app.require_subcommand(0, 1);
    app.fallthrough();
    // The version of tqhost, and of the library it would load, as that library reports it at run time.
    bool version = false;
    app.add_flag("--version", version, "the version of tqhost and of the library it loads");

    DemoOptions demoOptions;
    CLI::App *demo = app.add_subcommand("demo", "plays a whole conversation between two users (the default)");
    demo->add_option("--pace", demoOptions.paceMs, "milliseconds between two chunks of a transfer")
        ->check(CLI::Range(0, 1000));
    CLI::App *shell = app.add_subcommand("shell", "an interactive prompt that calls the exports by name");
    std::string script;
    CLI::App *run = app.add_subcommand("run", "runs the commands of a file (- for standard input)");
    run->add_option("file", script, "the file of commands")->required();

#if defined(TQHOST_CHAT)
    ChatOptions chatOptions;
    CLI::App *chat =
        app.add_subcommand("chat", "a chat client on an XMPP server: typed live, or driven by a script");
    chat->footer(
        "Commands (typed live, with or without a leading /, or one a line in a script; PEER is a name\n"
        "of the account's domain or a whole address; quote as a shell does):\n" +
        chatCommandHelp());
    chat->add_option("--account", chatOptions.account,
                     "the account file (address, host, port, tls, password-file, ca-file, upload-origin, "
                     "trusted-origin, limits)")
        ->required();
    chat->add_option("--script", chatOptions.script, "the file of steps (- or none: standard input)");
    chat->add_option("--timeout", chatOptions.timeoutSeconds, "seconds a wait step waits when it names none")
        ->check(CLI::Range(1, 86400));
    chat->add_flag("--temporary", chatOptions.temporary,
                   "works in a fresh folder under the temporary folder, removed at the end, instead of the "
                   "user's own documents folder (without --folder)");
    chatOptions.script = "-";
#else
    CLI::App *chat = nullptr;
#endif

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        // A mistyped command line is one that cannot start, whatever CLI11's own code.
        return refuse(app, e, app.remaining());
    }

    if (version) return tellVersion(install);

    // The script is named from where tqhost was started, before it works in its own folder.
    std::string scriptPath = script;
    if (run->parsed() && script != "-") {
        std::error_code ec;
        if (!fs::is_regular_file(fs::path(script), ec)) return fail("no script file " + script);
        scriptPath = fs::absolute(fs::path(script), ec).string();
    }
    const bool chatting = chat && chat->parsed();
#if defined(TQHOST_CHAT)
    if (chatting) {
        std::error_code ec;
        if (!fs::is_regular_file(fs::path(chatOptions.account), ec))
            return fail("no account file " + chatOptions.account);
        chatOptions.account = fs::absolute(fs::path(chatOptions.account), ec).string();
        if (chatOptions.script != "-") {
            if (!fs::is_regular_file(fs::path(chatOptions.script), ec))
                return fail("no script file " + chatOptions.script);
            chatOptions.script = fs::absolute(fs::path(chatOptions.script), ec).string();
        }
    }
#endif

    const char *purpose = shell->parsed() ? "shell" : run->parsed() ? "run" : chatting ? "chat" : "demo";
    Workspace ws;
    std::string error;
    // The chat client is a person's own: without a folder named or a temporary one asked for, it works
    // in the user's documents as the library's defaults have them.
    bool own = false;
#if defined(TQHOST_CHAT)
    own = chatting && folder.empty() && !chatOptions.temporary;
#endif
    if (own ? !userWorkspace(install, &ws, &error) : !prepareWorkspace(install, folder, purpose, &ws, &error))
        return fail(error);
    WorkFolderCleanup cleanup;
    if (folder.empty() && !own) {
        cleanup.folder = ws.folder;
        // Also when the run is interrupted, or its output is closed, and the clean-up below never runs.
        os::removeWhenGone(ws.folder);
    }
    if (!shell->parsed() && !run->parsed() && !chatting) {
        std::error_code ec;
        for (const char *media : {"sample.mov", "sample.jpg"})
            if (!fs::is_regular_file(fs::path(ws.media) / media, ec))
                return fail("the sample " + std::string(media) + " is missing from " + ws.media);
    }

    Library library;
    if (!loadLibrary(library, ws, &error)) return fail(error);
    cleanup.library = &library;
    useErrorNames(library.TQHostErrorName);
    Host host(library);

    // One mode runs over the common host; each lives in a folder of its own.
    int status;
    if (shell->parsed())
        status = runShellMode(host, ws, ShellInput{});
    else if (run->parsed())
        status = runShellMode(host, ws, ShellInput{scriptPath, script});
#if defined(TQHOST_CHAT)
    else if (chatting)
        status = runChat(host, ws, chatOptions);
#endif
    else
        status = runDemo(host, ws, DemoOptions{demoOptions.paceMs, !folder.empty()});
    // A folder of its own under the temporary folder goes with the run; --folder keeps it for a look. A
    // run that could not start (status 2) has said why instead.
    if (!folder.empty() && status != 2) say("tqhost: everything the run made is in " + ws.folder);
    return status;
}
