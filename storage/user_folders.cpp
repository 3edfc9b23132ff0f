// SPDX-License-Identifier: MIT
#include "storage/user_folders.h"

#include "core/host_extension.h"
#include "core/interface_texts.h"
#include "core/runtime.h"
#include "platform/platform.h"
#include "platform/user_data.h"

namespace tq {

bool clipSettingsPath(char *out, Roots &roots, const char *local) {
    char relative[kMaxPath], funclips[kMaxPath];
    if (!local || !out || !joinPath(relative, sizeof relative, "funclips", local) ||
        !treePath(out, roots, Tree::module, relative) || !treePath(funclips, roots, Tree::module, "funclips"))
        return false;
    // The module tree serves while it takes the user's writes: a folder of its own there that the user
    // may write, or a funclips folder that takes new ones. A tree that start-up has not made yet has
    // nothing to redirect from.
    if (!platform().pathExists(funclips) || os::folderWritable(funclips) ||
        (platform().pathExists(out) && os::folderWritable(out)))
        return true;
    char data[kMaxPath], lumo[kMaxPath], userFunclips[kMaxPath];
    if (!os::userDataFolder(data) || !joinPath(lumo, sizeof lumo, data, "lumo") ||
        !joinPath(userFunclips, sizeof userFunclips, lumo, "funclips") ||
        !joinPath(out, kMaxPath, userFunclips, local)) {
        out[0] = 0;
        return false;
    }
    if (!os::createFolders(userFunclips)) {
        debugLine(kDebugCannotCreateUserFolder, userFunclips);
        out[0] = 0;
        return false;
    }
    return true;
}

} // namespace tq
