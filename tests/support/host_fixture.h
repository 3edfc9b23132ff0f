/* SPDX-License-Identifier: MIT */
// A private install for each test: the library file and its lumo tree copied into a fresh folder, a
// documents folder of the test's own, and the library loaded from there as a host loads it.
#pragma once

#include "support/library.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace tqtest {

namespace fs = std::filesystem;

// The library's path separator on this platform: the system's own.
inline constexpr char kSep = char(fs::path::preferred_separator);

// The file beside the live folder whose lock every running instance holds.
inline constexpr const char *kLiveLock = ".live.lock";

// Joins parts with the library's separator, as the library composes its paths.
std::string join(std::initializer_list<std::string> parts);

void writeFile(const std::string &path, const std::string &content);
std::string readFile(const std::string &path);
bool exists(const std::string &path);
bool isDirectory(const std::string &path);
// Names of the entries of a folder, sorted.
std::vector<std::string> entries(const std::string &folder);

// Records every host event, byte for byte, and answers as the test says.
struct EventRecorder {
    static std::vector<HostEvent> events;
    static std::function<int32_t(HostEvent *)> answer;
    static int32_t proc(HostEvent *event);
    static void reset();
};

class HostTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    Library tq;
    std::string root;      // the test's own folder
    std::string appDir;    // holds the library file and lumo/
    std::string documents; // the documents folder the library sees

    std::string moduleLumo() const { return join({appDir, "lumo"}); }
    std::string documentsLumo() const { return join({documents, "lumo"}); }
};

// A host that has started the library: InitSessionManager before each test, CloseSessionManager after.
class StartedHostTest : public HostTest {
  protected:
    void SetUp() override;
    void TearDown() override;
    // What a fixture does between loading the library and starting it (e.g. clearing its recorders).
    virtual void beforeStart() {}
};

} // namespace tqtest
