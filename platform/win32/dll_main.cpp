// SPDX-License-Identifier: MIT
// The DLL's entry point: the loader calls it for process and thread attach and detach, and it records
// the module instance every time; at process attach it also resolves the module's file once, for the
// module tree to stay where it was loaded from. Kept in a file of its own so that a program linking the
// static library does not take it.
#include "platform/entry.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) tq::keepModuleFile(instance);
    return tq::moduleEntry(instance, int(reason)) ? TRUE : FALSE;
}
