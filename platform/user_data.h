/* SPDX-License-Identifier: MIT */
// The current user's own data folder, for what a shared install cannot hold for each of its users.
// Kept apart from the service table: nothing needs to wrap these, and a test points the folder
// elsewhere through the environment (XDG_DATA_HOME, LOCALAPPDATA under Wine).
#pragma once

namespace tq::os {

// The user's data folder, created when missing: $XDG_DATA_HOME, else ~/.local/share on POSIX, the local
// application data folder on Windows. 1 on success; `out` holds at least kMaxPath characters.
int userDataFolder(char *out);

// Non-zero when this process may create entries in the folder `path`.
int folderWritable(const char *path);

// Creates `path` and every missing folder above it; non-zero when it is a folder afterwards.
int createFolders(const char *path);

} // namespace tq::os
