// tqhost: the reference host. It loads the library at run time from an install folder, as a video client
// does, and drives it: a whole conversation (demo), an interactive prompt (shell) or a file of commands
// (run).
#include "demo.h"
#include "host.h"
#include "library.h"
#include "os.h"
#include "shell.h"
#include "text.h"
#include "workspace.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace fs = std::filesystem;
using namespace tqhost;

namespace {

int fail(const std::string &message) {
    terminal().endBar();
    std::fprintf(stderr, "tqhost: %s\n", message.c_str());
    return 2;
}

bool loadLibrary(Library &library, const Workspace &ws, std::string *error) {
    std::string loaderError;
    if (!library.load(ws.library, &loaderError)) {
        *error = "cannot load " + ws.library + ": " + loaderError;
        return false;
    }
    return true;
}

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
        "holds the library, else the build's stage folder)");
    app.add_option("--folder", folder,
                   "the folder to work in, new or empty (default: a fresh folder under the "
                   "temporary folder)");
    app.footer(
        "Exit status: 0 when every step or command succeeded, 1 when one failed, 2 when tqhost could not "
        "start (no library, no lumo tree, a folder it cannot use).");
    app.require_subcommand(0, 1);
    app.fallthrough();

    DemoOptions demoOptions;
    CLI::App *demo = app.add_subcommand("demo", "plays a whole conversation between two users (the default)");
    demo->add_option("--pace", demoOptions.paceMs, "milliseconds between two chunks of a transfer")
        ->check(CLI::Range(0, 1000));
    CLI::App *shell = app.add_subcommand("shell", "an interactive prompt that calls the exports by name");
    std::string script;
    CLI::App *run = app.add_subcommand("run", "runs the commands of a file (- for standard input)");
    run->add_option("file", script, "the file of commands")->required();

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError &e) {
        // --help ends with 0; a mistyped command line is one that cannot start, whatever CLI11's own code.
        return app.exit(e) == 0 ? 0 : 2;
    }

    // The script is named from where tqhost was started, before it works in its own folder.
    std::string scriptPath = script;
    if (run->parsed() && script != "-") {
        std::error_code ec;
        if (!fs::is_regular_file(fs::path(script), ec)) return fail("no script file " + script);
        scriptPath = fs::absolute(fs::path(script), ec).string();
    }

    const char *purpose = shell->parsed() ? "shell" : run->parsed() ? "run" : "demo";
    Workspace ws;
    std::string error;
    if (!prepareWorkspace(install, folder, purpose, &ws, &error)) return fail(error);
    if (!shell->parsed() && !run->parsed()) {
        std::error_code ec;
        for (const char *media : {"sample.mov", "sample.jpg"})
            if (!fs::is_regular_file(fs::path(ws.media) / media, ec))
                return fail("the sample " + std::string(media) + " is missing from " + ws.media);
    }

    Library library;
    if (!loadLibrary(library, ws, &error)) return fail(error);
    Host host(library);

    int status;
    if (shell->parsed() || run->parsed()) {
        // Relative paths in commands then name places inside the work folder.
        std::error_code ec;
        fs::current_path(fs::path(ws.folder), ec);
        host.installAll();
        say("tqhost " + std::string(purpose) + ": " + ws.library);
        say(format("  %zu of %zu exports defined%s", library.exportCount() - library.missing.size(),
                   library.exportCount(), library.missing.empty() ? "" : " (exports lists the others)"));
        say("  work folder " + ws.folder + (ws.documents.empty() ? "" : ", documents " + ws.documents));
        say("  the host's event procedure, dialog and box procedures and debug output are installed");
        Shell commands(host, ws);
        if (run->parsed()) {
            if (scriptPath == "-") {
                status = runScript(commands, "standard input", std::cin);
            } else {
                std::ifstream in{fs::path(scriptPath)};
                if (!in) return fail("cannot read the script " + scriptPath);
                status = runScript(commands, script, in);
            }
        } else if (os::stdinIsTerminal()) {
            status = runInteractive(commands, host);
        } else {
            status = runScript(commands, "standard input", std::cin);
        }
        say("tqhost: the work folder stays for a look: " + ws.folder);
    } else {
        status = runDemo(host, ws, demoOptions);
        say("tqhost: everything the demo made is in " + ws.folder);
    }
    return status;
}
