// The user's own clip collection: saving into it, deleting and renaming in it, and the default picture
// that every user finds there.
#pragma once

#include <cstdint>

namespace tq {

// Makes sure the session's local user has the default picture in My Clips: one already there (whatever
// it holds, file or folder) is kept, otherwise the installed one is copied in. Non-zero when the picture
// is there afterwards.
int provisionDefaultPicture(int32_t sessionId);

} // namespace tq
