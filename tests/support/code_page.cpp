// SPDX-License-Identifier: MIT
#include "support/code_page.h"

#include <cstdio>

namespace tqtest {

// Writes and reads whole files through the C runtime's 8-bit names, and uses the pair to find
// whether two names in a folder reach the same file.
bool writeNamedFile(const std::string &path, const std::string &content) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
    // fclose stands first so that it runs even after a short write.
    return std::fclose(f) == 0 && ok;
}

bool readNamedFile(const std::string &path, std::string &content) {
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    content.clear();
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        content.append(buffer, n);
    std::fclose(f);
    return true;
}

bool takenForOne(const std::string &folder, const std::string &a, const std::string &b) {
    std::string probe = folder + "/" + a, other = folder + "/" + b, text;
    if (!writeNamedFile(probe, "probe")) return false;
    // An older file under `b` could open too, hence the comparison.
    bool one = readNamedFile(other, text) && text == "probe";
    std::remove(probe.c_str());
    return one;
}

} // namespace tqtest
