#include "storage/unique_name.h"

#include "core/module_state.h"
#include "core/runtime.h"

namespace tq {

int MakeUniqueClipName(const char *folder, const char *base, const char *extension, char *out) {
    if (!folder || !base || !extension || !out) {
        setLastError(kTQErrorFailure);
        return 0;
    }
    // Numbers are tried one by one, so the first gap is taken; the probe path grows with the number
    // and ends the search once it no longer fits.
    for (unsigned long n = 1;; ++n) {
        char probe[kMaxPath];
        if (!compose(probe, sizeof probe, "%s%c%s %lu%s", folder, kSeparator, base, n, extension) ||
            !compose(out, kMaxPath, "%s %lu", base, n)) {
            setLastError(kTQErrorFailure);
            return 0;
        }
        if (!platform().pathExists(probe)) {
            setLastError(kTQErrorSuccess);
            return 1;
        }
    }
}

} // namespace tq
