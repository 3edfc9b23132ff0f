/* SPDX-License-Identifier: MIT */
// What the storage subsystem keeps between calls: the open folder listings and the live folders' own.
#pragma once

#include "platform/platform.h"

#include <cstdint>

namespace tq {

// Folder listings: ten nested find handles, and the one find-data record they share with the
// session-file listing.
inline constexpr int kMaxListings = 10;
struct ListingState {
    int32_t top = -1;
    FindHandle handles[kMaxListings] = {kInvalidFind, kInvalidFind, kInvalidFind, kInvalidFind, kInvalidFind,
                                        kInvalidFind, kInvalidFind, kInvalidFind, kInvalidFind, kInvalidFind};
    FindData shared{};
};

// One entry that this instance made in the live folder (a file it named or copied there, or a folder it
// created), newest first.
struct LiveEntry {
    LiveEntry *next;
    bool folder;
    char path[kMaxPath];
};

// Live session folders: the session-file listing, the last new clip name, the lock that every running
// instance on the documents tree holds shared (and whether its word holds: see live_share.cpp), and what
// this instance made.
struct LiveState {
    FindHandle sessionListing = kInvalidFind;
    char newFileName[kMaxPath] = {};
    LockHandle lock = kNoLock;
    bool lockTrusted = false;
    LiveEntry *made = nullptr;
    LiveEntry *swept = nullptr; // the folders this instance swept of dead writers' temporaries
};

// The extensions that a host adds to the library's own movies and pictures (TQHostSetClipKinds), each
// with its dot and terminator; none until a host asks.
inline constexpr int kMostAddedKinds = 8;
inline constexpr size_t kKindExtensionSize = 12;
struct AddedKinds {
    int movies = 0, pictures = 0;
    char movie[kMostAddedKinds][kKindExtensionSize] = {};
    char picture[kMostAddedKinds][kKindExtensionSize] = {};
};

// Only storage/ writes these.
ListingState &listingState();
LiveState &liveState();
AddedKinds &addedKinds();

} // namespace tq
