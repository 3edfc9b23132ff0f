/* SPDX-License-Identifier: MIT */
// The clips copied into one archive. A clip linked again is not copied again, and two clips that share
// a file name (from different folders) get copies under distinct names, so that each link opens its
// own clip. Memory comes from the platform's allocator; an allocation that fails makes the call fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tq {

class CopyTable {
  public:
    CopyTable() = default;
    ~CopyTable();
    CopyTable(const CopyTable &) = delete;
    CopyTable &operator=(const CopyTable &) = delete;

    // The name of the copy already made of `source` on `side`, or null.
    const char *find(int side, const char *source) const;
    // A file name on `side` that no copy holds yet, as the file system tells names apart (sameFileName):
    // `<name><ext>`, else `<name> <n><ext>` for the first free n from 2. false when it does not fit in
    // `size` characters with the terminator.
    bool chooseName(char *out, size_t size, int side, std::string_view name, std::string_view ext);
    // Records the copy `copyName` of `source` on `side`; false when memory runs out.
    bool add(int side, const char *source, const char *copyName);

    size_t size() const { return count_; }
    int side(size_t i) const;
    const char *name(size_t i) const;

  private:
    struct Entry;
    bool taken(int side, const char *name) const;
    Entry *holder(int side, const char *name) const;
    bool grow();

    Entry **entries_ = nullptr;
    size_t count_ = 0, capacity_ = 0;
    // Open-addressed indexes into entries_ (index + 1; 0 is a free slot), twice the capacity in size.
    uint32_t *bySource_ = nullptr, *byName_ = nullptr;
    size_t slots_ = 0;
};

} // namespace tq
