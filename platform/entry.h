// The library's entry point, called by the platform's loader (DllMain on Windows, a load-time
// constructor elsewhere).
#pragma once

namespace tq {

enum { kEntryProcessDetach = 0, kEntryProcessAttach = 1, kEntryThreadAttach = 2, kEntryThreadDetach = 3 };

// Records the module instance, whatever the reason; always reports success (non-zero).
int moduleEntry(void *instance, int reason);

// The instance that the last entry call recorded (null before any): what the platform's resource and
// module-path services take.
void *moduleInstance();

} // namespace tq
