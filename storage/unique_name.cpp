#include "storage/unique_name.h"

#include "api/module_state.h"
#include "core/runtime.h"

namespace tq {

int MakeUniqueClipName(const char *folder, const char *base, const char *extension, char *out,
                       const char *alsoExtension) {
    if (!folder || !base || !extension || !out) {
        setLastError(kTQErrorFailure);
        return 0;
    }
    // Numbers are tried one by one, so the first gap is taken; the probe path grows with the number
    // and ends the search once it no longer fits.
    for (unsigned long n = 1;; ++n) {
        char probe[kMaxPath], other[kMaxPath];
        if (!compose(probe, sizeof probe, "%s%c%s %lu%s", folder, kSeparator, base, n, extension) ||
            (alsoExtension &&
             !compose(other, sizeof other, "%s%c%s %lu%s", folder, kSeparator, base, n, alsoExtension)) ||
            !compose(out, kMaxPath, "%s %lu", base, n)) {
            setLastError(kTQErrorFailure);
            return 0;
        }
        if (!platform().pathExists(probe) && !(alsoExtension && platform().pathExists(other))) {
            setLastError(kTQErrorSuccess);
            return 1;
        }
    }
}

} // namespace tq
