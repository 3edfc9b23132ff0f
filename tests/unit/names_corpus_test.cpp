// Every input of the name fuzzer's corpus, run through the fuzzer's own checks (a failed check aborts).
#include "core/module_state.h"
#include "platform/platform.h"
#include "sessions/registry.h"
#include "transfers/movie_queue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// Feeds each file in the TQ_NAMES_CORPUS folder to the fuzzer's entry point as raw bytes, then
// takes down the queue, registry, dialog procedures and platform hooks that those runs may leave
// behind.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

TEST(NamesCorpus, EveryInputKeepsEveryPathInsideItsTree) {
    namespace fs = std::filesystem;
    int replayed = 0;
    for (const auto &entry : fs::directory_iterator(fs::u8path(TQ_NAMES_CORPUS))) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(0, LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size()));
        ++replayed;
    }
    // An empty corpus folder would otherwise pass without a single check having run.
    EXPECT_GT(replayed, 0);
    tq::movieQueueDestroy();
    tq::sessionRegistryDestroy();
    TQHostSetDialogProcs(nullptr, nullptr);
    tq::restoreDefaultPlatform();
}
