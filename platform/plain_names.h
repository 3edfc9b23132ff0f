/* SPDX-License-Identifier: MIT */
// What the platform's file system holds as a plain name of one entry, beyond the rules every platform
// shares (no separator, no control character, not "." or "..", which the callers check themselves).
#pragma once

namespace tq {

// Windows: none of < > : " | ? *, no trailing dot or space, and no device name (CON, PRN, AUX, NUL,
// COM1 to COM9, LPT1 to LPT9, in any case, alone or before an extension), which would open the device
// instead of a file. POSIX: every name.
bool platformHoldsPlainName(const char *name);

} // namespace tq
