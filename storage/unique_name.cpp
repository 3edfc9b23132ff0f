#include "storage/unique_name.h"

#include "core/runtime.h"
#include "platform/platform.h"
#include "tqsessionmanager.h"

namespace tq {

int32_t uniqueClipName(char *out, const char *folder, const char *base, const char *extension,
                       const char *alsoExtension) {
    if (!folder || !base || !extension || !out) return kTQErrorFailure;
    // Numbers are tried one by one, so the first gap is taken; the probe path grows with the number
    // and ends the search once it no longer fits.
    for (unsigned long n = 1;; ++n) {
        char probe[kMaxPath], other[kMaxPath];
        if (!compose(probe, sizeof probe, "%s%c%s %lu%s", folder, kSeparator, base, n, extension) ||
            (alsoExtension &&
             !compose(other, sizeof other, "%s%c%s %lu%s", folder, kSeparator, base, n, alsoExtension)) ||
            !compose(out, kMaxPath, "%s %lu", base, n))
            return kTQErrorFailure;
        if (!platform().pathExists(probe) && !(alsoExtension && platform().pathExists(other)))
            return kTQErrorSuccess;
    }
}

} // namespace tq
