/* SPDX-License-Identifier: MIT */
// Where tqhost works: a folder of its own holding a private copy of the install (the library file and its
// lumo tree, so the module tree the library writes to is ours) and the documents folder the library sees.
#pragma once

#include <string>
#include <vector>

namespace tqhost {

struct Workspace {
    std::string install;       // the install the library came from
    std::string folder;        // the work folder
    std::string app;           // folder/app: the copy of the install the library is loaded from
    std::string library;       // app/<library file>
    std::string documents;     // the documents folder the library sees
    bool documentsOwn = false; // documents lies inside the work folder
    std::string media;         // the sample movie and picture
};

// The library file's name on this system.
const char *libraryFileName();

// Picks the install (the named one, else the program's own folder when it holds the library, else the
// build's stage folder), checks that it holds the library file and its lumo tree, makes the work folder
// (the named one, which must be new or empty, else a fresh one under the temporary folder) and copies
// the install into it. False with a message that says what is wrong.
bool prepareWorkspace(const std::string &install, const std::string &folder, const char *purpose,
                      Workspace *out, std::string *error);

// The user's own, for a client that a person uses: the library loaded from the install as it lies and
// seeing the user's own documents folder (its defaults), and `folder` where tqhost keeps what is its own
// ($XDG_DATA_HOME/tqhost, else ~/.local/share/tqhost; on Windows the local application data folder),
// made when missing. No copy and no temporary folder. False with a message that says what is wrong.
bool userWorkspace(const std::string &install, Workspace *out, std::string *error);

// The library file that a run would load from (the install named, or the one found as above), without
// checking it: what --version reports.
std::string installedLibrary(const std::string &install);

// The entries below `root`, sorted, one line each: indented by depth, folders with a trailing separator,
// files with their size.
std::vector<std::string> treeLines(const std::string &root);

// True when `path` lies inside `folder` once both are made absolute and normal.
bool isInside(const std::string &path, const std::string &folder);

} // namespace tqhost
