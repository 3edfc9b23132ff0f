/* SPDX-License-Identifier: MIT */
// The kinds of file the library handles.
#pragma once

#include <cstdint>

namespace tq {

enum { kKindMovie = 1, kKindPicture = 2 };

// A name ending in ".avi" or ".mov", and one whose extension is ".bmp", ".gif", ".jpg" or ".jpeg" (case
// folded); null is neither.
bool isMovieFile(const char *name);
bool isPictureFile(const char *name);

// 1 for a movie, 2 for a picture, 0 for neither (a movie is tested first).
int32_t fileKind(const char *name);

// Whether `path` names a saved session: an extension ".tqsession" (case folded) and, when `pagePath` is
// given, a readme.html directly inside, whose path goes there (kMaxPath characters). kTQErrorSuccess for
// a saved session; kTQErrorNullPointer for a path without a dot; kTQErrorFailure for any other no.
int32_t checkSavedSession(char *pagePath, const char *path);

} // namespace tq
