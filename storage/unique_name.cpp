// SPDX-License-Identifier: MIT
#include "storage/unique_name.h"

#include "core/runtime.h"
#include "platform/platform.h"
#include "tqsessionmanager.h"

#include <cstring>

namespace tq {

namespace {

// Numbers are looked for in windows of this many at a time, each with one reading of the folder.
constexpr unsigned long kWindow = 1024;

// The number that the entry `name` carries as "<base> <n><extension>" when the two are compared without
// regard to case, as Windows compares file names: `ann and bob 1.tqsession` takes the number 1 from a
// probe for ".TQsession" on every platform. 0 when it carries none (a number written with a leading zero
// is another name).
unsigned long numberOf(const char *name, const char *base, size_t baseLength, const char *extension) {
    if (std::strlen(name) <= baseLength + 1 || name[baseLength] != ' ') return 0;
    unsigned long n = 0;
    for (const char *d = name + baseLength + 1; *d >= '0' && *d <= '9'; ++d) {
        if (n > (~0ul - 9) / 10) return 0;
        n = n * 10 + unsigned(*d - '0');
    }
    char expected[kMaxPath];
    return n && compose(expected, sizeof expected, "%s %lu%s", base, n, extension) &&
                   foldCompare(expected, name) == 0
               ? n
               : 0;
}

// Marks in `taken` the numbers from `first` on (kWindow of them) that entries of the folder carry
// under either extension. A folder that cannot be read marks nothing: the probes still look.
void markListed(bool (&taken)[kWindow], unsigned long first, const char *folder, const char *base,
                const char *extension, const char *alsoExtension) {
    char pattern[kMaxPath];
    FindData data;
    if (!joinPath(pattern, sizeof pattern, folder, "*")) return;
    FindHandle h = platform().findFirst(pattern, &data);
    if (h == kInvalidFind) return;
    size_t baseLength = std::strlen(base);
    do {
        for (const char *ext : {extension, alsoExtension}) {
            unsigned long n = ext ? numberOf(data.name, base, baseLength, ext) : 0;
            if (n >= first && n - first < kWindow) taken[n - first] = true;
        }
    } while (platform().findNext(h, &data));
    platform().findClose(h);
}

} // namespace

int32_t uniqueClipName(char *out, const char *folder, const char *base, const char *extension,
                       const char *alsoExtension) {
    if (!folder || !base || !extension || !out) return kTQErrorFailure;
    // Numbers are tried one by one, so the first gap is taken; the probe path grows with the number
    // and ends the search once it no longer fits. A number is free when no entry of the folder carries
    // it in any case, and nothing answers to its path (which on Windows also finds short names).
    for (unsigned long first = 1;; first += kWindow) {
        bool taken[kWindow] = {};
        markListed(taken, first, folder, base, extension, alsoExtension);
        for (unsigned long n = first; n - first < kWindow; ++n) {
            char probe[kMaxPath], other[kMaxPath];
            if (!compose(probe, sizeof probe, "%s%c%s %lu%s", folder, kSeparator, base, n, extension) ||
                (alsoExtension &&
                 !compose(other, sizeof other, "%s%c%s %lu%s", folder, kSeparator, base, n, alsoExtension)) ||
                !compose(out, kMaxPath, "%s %lu", base, n))
                return kTQErrorFailure;
            if (!taken[n - first] && !platform().pathExists(probe) &&
                !(alsoExtension && platform().pathExists(other)))
                return kTQErrorSuccess;
        }
    }
}

} // namespace tq
