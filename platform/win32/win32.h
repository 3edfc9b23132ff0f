// The Win32 implementations of the platform services.
#pragma once

#include "platform/platform.h"

namespace tq::win32 {

int pathExists(const char *path);
int createDirectory(const char *path);
int removeDirectory(const char *path);
int deleteFile(const char *path);
int copyFile(const char *from, const char *to, int failIfExists);
// A file already at `to` makes the move fail; it is not replaced.
int moveFile(const char *from, const char *to);
FILE *openFile(const char *path, const char *mode);
// On success `out` already holds the first match, to be used before findNext is called; the handle
// stays open until findClose.
FindHandle findFirst(const char *pattern, FindData *out);
int findNext(FindHandle handle, FindData *out);
void findClose(FindHandle handle);

} // namespace tq::win32
