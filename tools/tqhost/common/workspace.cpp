// SPDX-License-Identifier: MIT
#include "workspace.h"

#include "os.h"
#include "text.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifndef TQHOST_LIBRARY_FILE
#error "the build names the library file (TQHOST_LIBRARY_FILE)"
#endif

namespace fs = std::filesystem;

namespace tqhost {

// Finds the installed library, checks it and sets up the folders a run works in.
// `prepareWorkspace` and `userWorkspace` both choose an install, make it absolute and check it
// before they create anything; the first then copies it into a work folder, while the second uses
// it where it lies. Both fill the caller's `Workspace` only after the steps that can fail, so a
// false return leaves it as it was and puts the reason in `error`. File system calls take an error
// code, so that ordinary failures become messages rather than exceptions.
const char *libraryFileName() { return TQHOST_LIBRARY_FILE; }

namespace {

// weakly_canonical resolves links in the part of the path that exists and tidies the rest, so a
// folder that is yet to be made works too. On an error the path is tidied as text alone and may
// stay relative.
fs::path absoluteNormal(const std::string &path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(fs::path(path), ec), ec);
    return ec ? fs::path(path).lexically_normal() : p;
}

std::string text(const fs::path &p) { return p.string(); }

// An error, such as a missing folder, counts as "not here", which lets `chooseInstall` move on to
// its next candidate.
bool holdsLibrary(const fs::path &folder) {
    std::error_code ec;
    return fs::is_regular_file(folder / libraryFileName(), ec);
}

std::string chooseInstall(const std::string &named) {
    // A named install is returned without a look, so a wrong name is reported by `checkInstall`
    // instead of being replaced silently by another install.
    if (!named.empty()) return named;
    fs::path own = fs::path(os::executableFolder());
    if (holdsLibrary(own)) return text(own);
    // Installed: tqhost in <prefix>/bin, the library in <prefix>/lib (or the lib folder of the install's
    // own layout, such as lib/<multiarch>).
    for (const fs::path &lib : {own.parent_path() / TQHOST_INSTALL_LIBDIR, own.parent_path() / "lib"})
        if (holdsLibrary(lib)) return text(lib);
    // In the build tree: the stage folder of the same build.
    return text(absoluteNormal(text(own / TQHOST_BUILD_STAGE)));
}

// `sample.mov` alone decides, although the demo also takes `sample.jpg` from the chosen folder, so
// the two belong together. With no match the first candidate is returned unchecked, and the
// failure shows up when a sample is copied.
std::string chooseMedia(const fs::path &install) {
    std::error_code ec;
    fs::path own = fs::path(os::executableFolder());
    for (const fs::path &candidate :
         {own / "media", install / "media", own.parent_path() / "share" / "tqsessionmanager" / "media"})
        if (fs::is_regular_file(candidate / "sample.mov", ec)) return text(candidate);
    return text(own / "media");
}

// The tests go from the folder to the library file to the lumo tree, so the message names the
// first thing that is missing.
bool checkInstall(const fs::path &install, std::string *error) {
    std::error_code ec;
    if (!fs::is_directory(install, ec)) {
        *error = "the install folder " + text(install) + " does not exist; name the folder that holds " +
                 libraryFileName() + " with --install";
        return false;
    }
    if (!holdsLibrary(install)) {
        *error = "no library file " + std::string(libraryFileName()) + " in " + text(install) +
                 "; build the library (cmake --build build) or name the folder that holds it with --install";
        return false;
    }
    if (!fs::is_directory(install / "lumo" / "resources", ec)) {
        *error = text(install) + " holds the library but no lumo tree (" +
                 text(install / "lumo" / "resources") +
                 "); the library needs its installed lumo folder beside its file";
        return false;
    }
    return true;
}

bool makeWorkFolder(const std::string &named, const char *purpose, fs::path *out, std::string *error) {
    std::error_code ec;
    if (!named.empty()) {
        fs::path p = absoluteNormal(named);
        if (fs::exists(p, ec)) {
            if (!fs::is_directory(p, ec)) {
                *error = text(p) + " is a file; name a new or empty folder for tqhost to work in";
                return false;
            }
            // A folder with contents is refused, so the run does not mix its files with someone
            // else's.
            if (!fs::is_empty(p, ec)) {
                *error = "the folder " + text(p) +
                         " is not empty; name a new or empty folder for tqhost to work in";
                return false;
            }
        } else if (!fs::create_directories(p, ec)) {
            *error = "cannot create the folder " + text(p) + ": " + ec.message();
            return false;
        }
        *out = p;
        return true;
    }
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = fs::current_path(ec);
    auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
    // create_directory returns false without an error when the folder exists, so two runs started
    // in the same millisecond part ways here: one gets the name ending in -0, the other goes on to
    // -1.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path p = base / format("tqhost-%s-%lld-%d", purpose, static_cast<long long>(stamp), attempt);
        if (fs::create_directory(p, ec)) {
            *out = absoluteNormal(text(p));
            return true;
        }
    }
    *error = "cannot create a fresh folder under " + text(base) + (ec ? ": " + ec.message() : std::string());
    return false;
}

bool copyInstall(const fs::path &install, const fs::path &app, std::string *error) {
    std::error_code ec;
    fs::create_directories(app, ec);
    // The library's files (the library itself and quenda, which it loads with it, under every name they
    // have) and the lumo tree; nothing else, so an install into a shared folder such as /usr/local/lib
    // copies only what is ours, and one that holds the work folder is never copied into itself.
    auto ours = [](const std::string &name) {
        for (const char *stem : {"libtqsessionmanager.", "tqsessionmanager.", "libquenda.", "quenda."})
            if (name.size() > std::strlen(stem) && lower(name).rfind(stem, 0) == 0) return true;
        return false;
    };
    for (const auto &entry : fs::directory_iterator(install, ec)) {
        std::string name = entry.path().filename().string();
        // A link to a library file counts as a regular file and is copied as a full file under the
        // link's name. Separate debug files are left behind.
        if (entry.is_regular_file(ec) && ours(name) && name.find(".debug") == std::string::npos)
            fs::copy_file(entry.path(), app / name, ec);
        if (ec) break;
    }
    if (!ec) fs::copy(install / "lumo", app / "lumo", fs::copy_options::recursive, ec);
    // An install's resources are read only; the copy is the run's own, and goes with it.
    for (auto it = fs::recursive_directory_iterator(app, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // An error code of its own, so that a file whose mode cannot be changed neither ends the
        // loop nor fails the copy.
        std::error_code ignored;
        fs::permissions(it->path(), fs::perms::owner_write, fs::perm_options::add, ignored);
    }
    if (ec) {
        *error = "cannot copy the install " + text(install) + " into " + text(app) + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace

// Compares component by component, not as text: /a/bc does not lie inside /a/b. A folder counts as
// inside itself.
bool isInside(const std::string &path, const std::string &folder) {
    fs::path p = absoluteNormal(path);
    fs::path f = absoluteNormal(folder);
    auto pi = p.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
        if (fi->empty() && std::next(fi) == f.end()) break; // a trailing separator
        if (pi == p.end() || *pi != *fi) return false;
    }
    return true;
}

std::vector<std::string> treeLines(const std::string &root) {
    std::vector<std::string> lines;
    std::error_code ec;
    fs::path base = fs::path(root);
    std::vector<fs::path> all;
    for (auto it = fs::recursive_directory_iterator(base, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        all.push_back(it->path());
    // Paths compare by component, so a folder comes directly before its own entries, which the
    // indented listing depends on.
    std::sort(all.begin(), all.end());
    for (const fs::path &p : all) {
        size_t depth = 0;
        // Counts the folders between the entry and the root: root/a/b.txt passes one, so its line
        // is indented by two blanks. The second condition ends the climb at the top of the file
        // system if `base` is not met.
        for (fs::path q = p.parent_path(); q != base && q.has_relative_path(); q = q.parent_path())
            ++depth;
        std::string line = std::string(depth * 2, ' ') + p.filename().string();
        if (fs::is_directory(p, ec))
            line += char(fs::path::preferred_separator);
        else
            line += format("  (%llu bytes)", static_cast<unsigned long long>(fs::file_size(p, ec)));
        lines.push_back(line);
    }
    return lines;
}

std::string installedLibrary(const std::string &install) {
    return text(absoluteNormal(chooseInstall(install)) / libraryFileName());
}

bool prepareWorkspace(const std::string &install, const std::string &folder, const char *purpose,
                      Workspace *out, std::string *error) {
    fs::path from = absoluteNormal(chooseInstall(install));
    // Checked before the work folder is made, so a wrong install leaves no empty folder behind.
    if (!checkInstall(from, error)) return false;
    fs::path work;
    if (!makeWorkFolder(folder, purpose, &work, error)) return false;
    fs::path app = work / "app";
    if (!copyInstall(from, app, error)) return false;

    out->install = text(from);
    out->folder = text(work);
    out->app = text(app);
    out->library = text(app / libraryFileName());
    out->media = chooseMedia(from);
    fs::path documents = work / "Documents";
    // Where the redirection is not possible, `documents` and `documentsOwn` keep the caller's
    // values; the demo reads an empty `documents` as the user's own folder.
    if (os::redirectDocuments(text(documents))) {
        std::error_code ec;
        fs::create_directories(documents, ec);
        out->documents = text(documents);
        out->documentsOwn = true;
    }
    return true;
}

bool userWorkspace(const std::string &install, Workspace *out, std::string *error) {
    fs::path from = absoluteNormal(chooseInstall(install));
    if (!checkInstall(from, error)) return false;
    fs::path data;
    // A relative XDG_DATA_HOME is passed over and the next variable is tried.
    if (const char *xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        data = xdg;
    else if (const char *local = std::getenv("LOCALAPPDATA"); local && *local)
        data = local;
    else if (const char *home = std::getenv("HOME"); home && *home)
        data = fs::path(home) / ".local" / "share";
    if (data.empty()) {
        *error = "no folder for tqhost's own files: neither $XDG_DATA_HOME nor $HOME is set";
        return false;
    }
    std::error_code ec;
    fs::create_directories(data / "tqhost", ec);
    // The folder itself is tested rather than the result of create_directories, which is also
    // false when the folder was already there.
    if (!fs::is_directory(data / "tqhost", ec)) {
        *error = "cannot create the folder " + text(data / "tqhost") + (ec ? ": " + ec.message() : "");
        return false;
    }
    out->install = text(from);
    out->folder = text(absoluteNormal(text(data / "tqhost")));
    // No copy is made, so `app` and `install` are the same folder and whatever is written under
    // `app` lands in the install.
    out->app = text(from);
    out->library = text(from / libraryFileName());
    out->media = chooseMedia(from);
    // Reset because the caller may pass a `Workspace` that was filled before.
    out->documents.clear();
    out->documentsOwn = false;
    return true;
}

} // namespace tqhost
