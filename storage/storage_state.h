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

// Live session folders: the session-file listing and the last new clip name.
struct LiveState {
    FindHandle sessionListing = kInvalidFind;
    char newFileName[kMaxPath] = {};
};

// Only storage/ writes these.
ListingState &listingState();
LiveState &liveState();

} // namespace tq
