// The services that each platform folder (posix/, win32/) implements; platform.cpp puts them into the
// table that the rest of the library reaches. Their meanings are those of the table's entries.
#pragma once

#include "platform/platform.h"

namespace tq::os {

void *allocate(size_t size);
void release(void *block);
int moduleFilePath(void *instance, char *out, int size);
int loadString(void *instance, unsigned id, char *out, int size);
void debugOutput(const char *line);
int documentsFolder(char *out);
int pathExists(const char *path);
int createDirectory(const char *path);
int removeDirectory(const char *path);
int deleteFile(const char *path);
int copyFile(const char *from, const char *to, int failIfExists);
int moveFile(const char *from, const char *to);
FILE *openFile(const char *path, const char *mode);
FindHandle findFirst(const char *pattern, FindData *out);
int findNext(FindHandle handle, FindData *out);
void findClose(FindHandle handle);
uint32_t clockMilliseconds();
void localTime(LocalTime *out);
int localeDate(char *out, int size);
int localeTime(char *out, int size);
int formatV(char *out, size_t size, const char *format, va_list args);
int fileDialog(FileDialogRequest *request);
int messageBox(uint32_t owner, const char *text, const char *caption, uint32_t style);
intptr_t sendWindowMessage(uint32_t window, uint32_t message, uintptr_t wParam, intptr_t lParam);

} // namespace tq::os
