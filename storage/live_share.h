/* SPDX-License-Identifier: MIT */
// The live folder that several running instances on one documents tree share. Each holds a shared lock
// on a lock file beside the live folder from start-up to shut-down; a shut-down that can take it
// exclusively (no other instance runs) empties the live folder, which also sweeps what killed instances
// left there, and one that cannot removes only what this instance made.
#pragma once

#include "storage/folders.h"

#include <cstdint>

namespace tq {

// Start-up: takes the lock shared, waiting while another instance's shut-down empties the live folder,
// on the file that the name still opens once it holds the lock. An instance that already holds it keeps
// it; a process made by fork after its parent's start-up drops what it inherited and starts its own.
// kTQErrorFailure, with one debug line, when the lock file cannot be named or opened: the documents tree
// then takes no file at all. A file system that keeps no locks is none of that: the instance runs as one
// that is never alone.
int32_t liveShareJoin(Roots &roots);

// Shut-down: empties `live` when no other instance runs, else removes the files this instance made (its
// folders stay for the last shut-down, since another instance may be using them); then lets go of the lock
// and forgets what it made. It is the last one only when it takes the lock alone on the file that the
// name still opens, and not when its own start-up made that file anew beside a live folder that held
// something. In a process made by fork after its parent's start-up it only forgets: the instance is the
// parent's. `live` may be null when it cannot be named. The outcome of emptying:
// kTQErrorSuccess, or kTQErrorFailure when the live folder cannot be searched; removing only this instance's
// own entries always succeeds.
int32_t liveShareLeave(const char *live, Roots &roots);

// Records an entry that this instance made; kTQErrorOutOfMemory when it cannot be recorded.
int32_t liveShareRecord(const char *path, bool folder);
// Forgets a recorded entry (a name that was not taken after all).
void liveShareForget(const char *path);
// Whether this instance named or made `path` in the live folder.
bool liveShareMade(const char *path);

// Sweeps `folder` of what killed writers left (the library's temporaries that no writer holds) the
// first time this instance uses it; a writer killed later leaves its temporary for the next instance.
// Reading a folder on every use would cost a listing of all of My Clips per call.
void sweepOnce(const char *folder);

} // namespace tq
