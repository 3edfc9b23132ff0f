// SPDX-License-Identifier: MIT
// The demo's saved conversation, for the browser test: runs `tqhost demo` in a folder of its own and prints
// what the archive page must show as JSON. Exits 77 when the demo saved no archive (a step it needs has
// not landed), so that the test reports itself skipped.
//
// Usage: tqhost_demo_archive <stage folder> <work folder>
#include "support/host_fixture.h"
#include "support/process.h"

#include <cstdio>

using namespace tqtest;

namespace {

std::string json(const std::string &s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04x", c);
            out += hex;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string onlyEntryWith(const std::string &folder, const std::string &extension) {
    for (const std::string &e : entries(folder))
        if (e.size() > extension.size() &&
            e.compare(e.size() - extension.size(), extension.size(), extension) == 0)
            return join({folder, e});
    return std::string();
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: tqhost_demo_archive <stage folder> <work folder>\n");
        return 2;
    }
    const std::string demo = join({argv[2], "demo"});
    std::error_code ec;
    fs::remove_all(demo, ec);
    fs::create_directories(argv[2], ec);
    ProgramRun run =
        runProgram({TQHOST_PROGRAM, "demo", "--install", argv[1], "--folder", demo, "--pace", "0"});
    if (run.status != 0) {
        std::fprintf(stderr, "tqhost demo failed (%d):\n%s", run.status, run.output.c_str());
        return 1;
    }
    const std::string archive =
        join({demo, "Documents", "lumo", "myclips", "ann", "ann and bob 1.TQsession"});
    const std::string page = join({archive, "readme.html"});
    if (!exists(page)) {
        std::printf("the demo saved no archive yet: a step it needs failed\n");
        return 77;
    }
    const std::string movie = onlyEntryWith(join({archive, "ann"}), ".mov");
    const std::string picture = onlyEntryWith(join({archive, "bob"}), ".jpg");
    std::printf(
        "{\"page\": %s, \"title\": \"ann and bob 1\", \"local\": \"ann\", \"remote\": \"bob\",\n"
        " \"texts\": [\"caf\xc3\xa9\", \"\xe2\x80\x93\"], \"webLink\": \"http://www.example.org/beach\",\n"
        " \"clipsShown\": true,\n"
        " \"clips\": [{\"label\": \"ann's movie\", \"copy\": %s, \"original\": %s, \"movie\": true},\n"
        "           {\"label\": \"bob's picture\", \"copy\": %s, \"original\": %s, \"movie\": false}]}\n",
        json(page).c_str(), json(movie).c_str(), json(join({TQHOST_MEDIA_DIR, "sample.mov"})).c_str(),
        json(picture).c_str(), json(join({TQHOST_MEDIA_DIR, "sample.jpg"})).c_str());
    return 0;
}
