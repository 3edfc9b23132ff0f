/* SPDX-License-Identifier: MIT */
/* Prints the house clips folder through the library, with kernel32 alone beside it. */
#include "tqsessionmanager.h"

/* hostStart asks the library for the folder and hands each piece of text to print, which measures
   it by hand and writes it through kernel32, so no C runtime call is needed. */
__declspec(dllimport) void __stdcall ExitProcess(unsigned code);
__declspec(dllimport) void *__stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void *file, const void *bytes, unsigned long count,
                                              unsigned long *written, void *overlapped);

static void print(const char *text) {
    unsigned long length = 0, written;
    while (text[length])
        ++length;
    /* WriteFile needs somewhere to store the count, though nobody reads it, because the overlapped
       pointer is null. */
    WriteFile(GetStdHandle((unsigned long)-11), text, length, &written, 0);
}

void hostStart(void) {
    char folder[TQ_MAX_PATH];
    if (TQGetKAVOMovieClipFolderName(folder) != 1) {
        print("no house clips folder\n");
        /* ExitProcess does not return, so a failed lookup never reaches the prints of folder
           below. */
        ExitProcess(1);
    }
    print("house clips: ");
    print(folder);
    print("\n");
    ExitProcess(0);
}
