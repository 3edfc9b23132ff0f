// The DLL's entry point: the loader calls it for process and thread attach and detach, and it records
// the module instance every time. Kept in a file of its own so that a program linking the static library
// does not take it.
#include "platform/entry.h"

#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    return tq::moduleEntry(instance, int(reason)) ? TRUE : FALSE;
}
