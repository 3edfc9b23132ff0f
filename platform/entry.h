/* SPDX-License-Identifier: MIT */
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

// Resolves the file of the module `instance` to an absolute path through every link and keeps it for
// the module-path service, which serves that path for as long as the module is loaded. Called by the
// load-time entry (the load-time constructor, DllMain's process attach), before any export can run: a
// host that changes its working folder, or an upgrade that repoints a link to another install, must not
// move the lumo tree under a running library. Defined by each platform folder.
void keepModuleFile(void *instance);

} // namespace tq
