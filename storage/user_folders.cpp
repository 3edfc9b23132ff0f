#include "storage/user_folders.h"

#include "core/host_extension.h"
#include "core/runtime.h"
#include "platform/platform.h"
#include "platform/user_data.h"
#include "storage/folders.h"

namespace tq {

int fsMakeClipSettingsPath(const char *local, char *out) {
    char relative[kMaxPath], funclips[kMaxPath];
    if (!local || !out || !joinPath(relative, sizeof relative, "funclips", local) ||
        !fsMakeModulePath(out, relative) || !fsMakeModulePath(funclips, "funclips"))
        return 0;
    // A folder made earlier in the module tree stays where it is; so does everything of a tree that
    // start-up has not made yet (there is nothing to redirect from).
    if (platform().pathExists(out) || !platform().pathExists(funclips) || os::folderWritable(funclips))
        return 1;
    char data[kMaxPath], lumo[kMaxPath], userFunclips[kMaxPath];
    if (!os::userDataFolder(data) || !joinPath(lumo, sizeof lumo, data, "lumo") ||
        !joinPath(userFunclips, sizeof userFunclips, lumo, "funclips") ||
        !joinPath(out, kMaxPath, userFunclips, local)) {
        out[0] = 0;
        return 0;
    }
    if (!os::createFolders(userFunclips)) {
        debugLine("cannot create the folder %s", userFunclips);
        out[0] = 0;
        return 0;
    }
    return 1;
}

} // namespace tq
