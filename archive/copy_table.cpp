// SPDX-License-Identifier: MIT
#include "archive/copy_table.h"

#include "core/runtime.h"
#include "platform/platform.h"

#include <cstring>

namespace tq {

struct CopyTable::Entry {
    uint32_t sourceHash, nameHash;
    int side;
    unsigned nextNumber; // where the search for a free numbered variant of this name goes on
    char *source, *name;
};

namespace {

uint32_t hash(int side, const char *text) {
    uint32_t h = 2166136261u ^ uint32_t(side);
    for (const char *p = text; *p; ++p)
        h = (h ^ uint8_t(*p)) * 16777619u;
    return h;
}

// A copy's name is hashed as the file system tells names apart (sameFileName), so that two names it
// takes for one meet in the index: its fold key, or, where none can be made, its ASCII letters folded.
uint32_t foldedNameHash(int side, const char *name) {
    char key[3 * kMaxPath + 16];
    if (!platform().foldName(name, key, int(sizeof key))) {
        size_t n = strnlen(name, sizeof key - 1);
        for (size_t i = 0; i < n; ++i)
            key[i] = asciiLower(name[i]);
        key[n] = 0;
    }
    return hash(side, key);
}

// The slot of `index` (open addressing, `slots` a power of two) where the probe for `h` stops: the
// first entry that `matches` (given its position in entries_), else the free slot that ends the run.
template <class Matches> size_t probe(const uint32_t *index, size_t slots, uint32_t h, Matches matches) {
    size_t s = h & (slots - 1);
    while (index[s] && !matches(index[s] - 1))
        s = (s + 1) & (slots - 1);
    return s;
}

// Files entry `i` under `h` in the first free slot of its run.
void place(uint32_t *index, size_t slots, uint32_t h, size_t i) {
    index[probe(index, slots, h, [](uint32_t) { return false; })] = uint32_t(i + 1);
}

} // namespace

CopyTable::~CopyTable() {
    for (size_t i = 0; i < count_; ++i)
        platform().release(entries_[i]);
    platform().release(entries_);
    platform().release(bySource_);
    platform().release(byName_);
}

int CopyTable::side(size_t i) const { return entries_[i]->side; }
const char *CopyTable::name(size_t i) const { return entries_[i]->name; }

const char *CopyTable::find(int side, const char *source) const {
    if (!slots_) return nullptr;
    uint32_t h = hash(side, source);
    size_t s = probe(bySource_, slots_, h, [&](uint32_t i) {
        const Entry *e = entries_[i];
        return e->sourceHash == h && e->side == side && std::strcmp(e->source, source) == 0;
    });
    return bySource_[s] ? entries_[bySource_[s] - 1]->name : nullptr;
}

CopyTable::Entry *CopyTable::holder(int side, const char *name) const {
    if (!slots_) return nullptr;
    uint32_t h = foldedNameHash(side, name);
    size_t s = probe(byName_, slots_, h, [&](uint32_t i) {
        const Entry *e = entries_[i];
        return e->nameHash == h && e->side == side && sameFileName(e->name, name);
    });
    return byName_[s] ? entries_[byName_[s] - 1] : nullptr;
}

bool CopyTable::taken(int side, const char *name) const { return holder(side, name) != nullptr; }

bool CopyTable::chooseName(char *out, size_t size, int side, std::string_view name, std::string_view ext) {
    int nameLen = int(name.size()), extLen = int(ext.size());
    if (!compose(out, size, "%.*s%.*s", nameLen, name.data(), extLen, ext.data())) return false;
    Entry *first = holder(side, out);
    if (!first) return true;
    for (unsigned n = first->nextNumber < 2 ? 2 : first->nextNumber;; ++n) {
        if (!compose(out, size, "%.*s %u%.*s", nameLen, name.data(), n, extLen, ext.data())) return false;
        if (!taken(side, out)) {
            first->nextNumber = n + 1;
            return true;
        }
    }
}

bool CopyTable::grow() {
    size_t capacity = capacity_ ? capacity_ * 2 : 16;
    size_t slots = capacity * 2;
    auto **entries = static_cast<Entry **>(platform().allocate(capacity * sizeof(Entry *)));
    auto *bySource = static_cast<uint32_t *>(platform().allocate(slots * sizeof(uint32_t)));
    auto *byName = static_cast<uint32_t *>(platform().allocate(slots * sizeof(uint32_t)));
    if (!entries || !bySource || !byName || capacity > UINT32_MAX / 4) {
        platform().release(entries);
        platform().release(bySource);
        platform().release(byName);
        return false;
    }
    if (count_) std::memcpy(entries, entries_, count_ * sizeof(Entry *));
    // The allocator hands out zeroed memory: every slot starts free.
    for (size_t i = 0; i < count_; ++i) {
        place(bySource, slots, entries[i]->sourceHash, i);
        place(byName, slots, entries[i]->nameHash, i);
    }
    platform().release(entries_);
    platform().release(bySource_);
    platform().release(byName_);
    entries_ = entries;
    bySource_ = bySource;
    byName_ = byName;
    capacity_ = capacity;
    slots_ = slots;
    return true;
}

bool CopyTable::add(int side, const char *source, const char *copyName) {
    if (count_ == capacity_ && !grow()) return false;
    size_t sourceLen = std::strlen(source) + 1, nameLen = std::strlen(copyName) + 1;
    auto *e = static_cast<Entry *>(platform().allocate(sizeof(Entry) + sourceLen + nameLen));
    if (!e) return false;
    e->source = reinterpret_cast<char *>(e + 1);
    e->name = e->source + sourceLen;
    std::memcpy(e->source, source, sourceLen);
    std::memcpy(e->name, copyName, nameLen);
    e->side = side;
    e->nextNumber = 2;
    e->sourceHash = hash(side, source);
    e->nameHash = foldedNameHash(side, copyName);
    place(bySource_, slots_, e->sourceHash, count_);
    place(byName_, slots_, e->nameHash, count_);
    entries_[count_++] = e;
    return true;
}

} // namespace tq
