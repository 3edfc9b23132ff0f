/* SPDX-License-Identifier: MIT */
// The way out of an export. The library's internal functions return a result code and never touch the
// last error; an export that reports through it stores the code here, once, as it returns.
#pragma once

#include "api/module_state.h"

#include <cstdint>

namespace tq {

// Stores `code` as the last error and gives it back: for the exports whose result is the code.
inline int32_t apiExit(int32_t code) {
    setLastError(code);
    return code;
}

// Stores `code` as the last error and gives back the export's own result.
template <class T> T apiExit(int32_t code, T result) {
    setLastError(code);
    return result;
}

// Stores `code` as the last error and gives 1 when it is kTQErrorSuccess, else 0: for the exports whose
// result says only whether they succeeded.
inline int32_t apiExitFlag(int32_t code) { return apiExit(code, code == kTQErrorSuccess ? 1 : 0); }

} // namespace tq
