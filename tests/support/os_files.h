// Entries that only the operating system's own calls can make: hidden entries and links.
#pragma once

#include <string>

namespace tqtest {

// Makes a hidden file (empty) or folder in `folder` and returns the name it got: ".<name>" where a
// leading dot hides, `<name>` with the hidden attribute where an attribute does.
std::string createHiddenEntry(const std::string &folder, const std::string &name, bool directory);

// Makes `link` a symbolic link to the folder `target`; false when the system refuses (no privilege).
bool createFolderLink(const std::string &link, const std::string &target);

} // namespace tqtest
