// SPDX-License-Identifier: MIT
#include "support/host_fixture.h"

#include <fstream>
#include <sstream>

namespace tqtest {

// Gives each test a private folder under the system's temp directory, holding a copy of the staged
// library and a documents folder, and loads the library from there. SetUp builds the tree, points
// the environment at it and then loads; TearDown unloads before it deletes the tree. The started
// fixture wraps this with the library's own start and close calls. EventRecorder keeps its events
// and scripted answer in statics, so SetUp clears them for each test.
std::string join(std::initializer_list<std::string> parts) {
    std::string out;
    for (const auto &p : parts) {
        // The test is on the text so far, not the part: {"", "a"} gives "a", while {"a", ""} gives
        // "a" with a trailing separator.
        if (!out.empty()) out += kSep;
        out += p;
    }
    return out;
}

void writeFile(const std::string &path, const std::string &content) {
    std::ofstream f(fs::u8path(path), std::ios::binary);
    f << content;
}

std::string readFile(const std::string &path) {
    std::ifstream f(fs::u8path(path), std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool exists(const std::string &path) {
    std::error_code ec;
    return fs::exists(fs::u8path(path), ec);
}

bool isDirectory(const std::string &path) {
    std::error_code ec;
    return fs::is_directory(fs::u8path(path), ec);
}

std::vector<std::string> entries(const std::string &folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code a missing folder gives an empty list instead of an exception.
    for (const auto &e : fs::directory_iterator(fs::u8path(folder), ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<HostEvent> EventRecorder::events;
std::function<int32_t(HostEvent *)> EventRecorder::answer;

int32_t EventRecorder::proc(HostEvent *event) {
    events.push_back(*event);
    return answer ? answer(event) : 0;
}

void EventRecorder::reset() {
    events.clear();
    answer = nullptr;
}

void HostTest::SetUp() {
    EventRecorder::reset();
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    // Parameterized test names contain '/', which would otherwise add folder levels.
    for (char &c : name)
        if (!isalnum(static_cast<unsigned char>(c)) && c != '.') c = '_';
    fs::path base = fs::temp_directory_path() / ("tq-" + name + "-" + std::to_string(processId()));
    std::error_code ec;
    fs::remove_all(base, ec);
    fs::create_directories(base / "app");
    fs::copy(fs::u8path(TQ_STAGE_DIR), base / "app", fs::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << "cannot stage the library: " << ec.message();
    fs::create_directories(base / "home");
    root = base.string();
    appDir = (base / "app").string();
    documents = prepareDocuments((base / "home").string());
    std::string error;
    ASSERT_TRUE(tq.load(join({appDir, TQ_LIBRARY_FILE}), &error)) << error;
}

void HostTest::TearDown() {
    tq.unload();
    std::error_code ec;
    if (!root.empty()) fs::remove_all(fs::u8path(deepPath(root)), ec);
}

void StartedHostTest::SetUp() {
    HostTest::SetUp();
    // A failed ASSERT only leaves the base SetUp, so this stops the library from being started
    // when it never loaded.
    if (HasFatalFailure()) return;
    beforeStart();
    if (HasFatalFailure()) return;
    ASSERT_EQ(tq.InitSessionManager(), kTQErrorSuccess);
}

void StartedHostTest::TearDown() {
    // The pointer is null when SetUp failed before the exports were resolved.
    if (tq.CloseSessionManager) tq.CloseSessionManager();
    HostTest::TearDown();
}

} // namespace tqtest
