/* SPDX-License-Identifier: MIT */
// Entries that only the operating system's own calls can make: hidden entries and links.
#pragma once

#include <string>

namespace tqtest {

// Makes a hidden file (empty) or folder in `folder` and returns the name it got: ".<name>" where a
// leading dot hides, `<name>` with the hidden attribute where an attribute does.
std::string createHiddenEntry(const std::string &folder, const std::string &name, bool directory);

// Makes `link` a symbolic link to the folder `target`; false when the system refuses (no privilege).
bool createFolderLink(const std::string &link, const std::string &target);
// Makes `link` a symbolic link to the file `target`, which need not exist; false when the system refuses.
bool createFileLink(const std::string &link, const std::string &target);

// Makes a named pipe at `path`; false where the system has none in its folders.
bool createPipe(const std::string &path);

// A disk that is full beyond `bytes`: while it lasts, no file of this process grows past that size
// (a write across it is cut short, the next one fails). False where the system cannot do it.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool active() const { return active_; }

  private:
    bool active_ = false;
    long long previous_[2] = {};
};

} // namespace tqtest
