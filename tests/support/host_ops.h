/* SPDX-License-Identifier: MIT */
// Changing part of the host operations the library holds, for tests that take over one thing at a time.
// `get` and `set` are the library's TQHostGetOps and TQHostSetOps, loaded from the library or linked in.
#pragma once

#include "support/library.h"
#include "tqsessionmanager_host.h"

#include <cstdint>

namespace tqtest {

// Changes some of the installed operations and keeps the others.
template <class Get, class Set, class Edit> int32_t editHostOps(Get get, Set set, Edit edit) {
    TQHostOps ops{};
    ops.size = sizeof ops;
    if (int32_t r = get(&ops)) return r;
    edit(ops);
    return set(&ops);
}

// Installs a file dialog and a message box (null gives either back to the platform).
template <class Get, class Set>
int32_t setDialogProcs(Get get, Set set, TQFileDialogProc fileDialog, TQMessageBoxProc messageBox) {
    return editHostOps(get, set, [&](TQHostOps &ops) {
        ops.fileDialog = fileDialog;
        ops.messageBox = messageBox;
    });
}
inline int32_t setDialogProcs(Library &tq, TQFileDialogProc fileDialog, TQMessageBoxProc messageBox) {
    return setDialogProcs(tq.TQHostGetOps, tq.TQHostSetOps, fileDialog, messageBox);
}

} // namespace tqtest
