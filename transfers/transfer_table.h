/* SPDX-License-Identifier: MIT */
// The table of file transfers in progress, as the exports reach it. None of these touches LastError.
#pragma once

#include <cstdint>

namespace tq {

// Registers a transfer with the session of `remoteUser`, tells the host and, unless `silent`, the control
// that `local` picks: kTQErrorSuccess; kTQErrorNullPointer for a null name or one the entry cannot hold
// whole, kTQErrorFileAlreadyRegistered for a name registered already in any letter case,
// kTQErrorNoSessionForUser, kTQErrorResourceUnavailable for a full table (these change nothing and tell
// no one); kTQErrorFailure for a non-silent file that is neither movie nor picture (told to the host, not
// registered); any other value is the control's non-zero answer (the transfer is registered all the same).
int32_t transferRegister(const char *remoteUser, const char *fileName, int32_t totalBytes, int32_t silent,
                         int32_t local, int32_t hostValue);
// Adds moved bytes to the transfer of exactly `fileName` and reports its percentage and rate; an unknown
// name is ignored.
void transferProgress(const char *fileName, int32_t progressValue, int32_t byteCount);
// Ends the transfer of exactly `fileName`: the control's callback, the hand-over of a file whose control
// did not exist at its start, the host's event; an unknown name, or one already ending, does nothing.
void transferUnregister(const char *fileName);

} // namespace tq
