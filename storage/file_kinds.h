/* SPDX-License-Identifier: MIT */
// The kinds of file the library handles.
#pragma once

#include "tqsessionmanager_host.h"

#include <cstddef>
#include <cstdint>

namespace tq {

enum { kKindMovie = 1, kKindPicture = 2 };

// A name ending in ".avi" or ".mov", and one whose extension is ".bmp", ".gif", ".jpg" or ".jpeg" (case
// folded), or one of the extensions that the host added to each; null is neither.
bool isMovieFile(const char *name);
bool isPictureFile(const char *name);

// Replaces the extensions that the host adds (TQHostSetClipKinds) with the lists of `kinds`, copied; null
// adds none. kTQErrorSuccess; kTQErrorNullPointer for a size too small to hold itself, kTQErrorFailure for
// a list with more than kMostAddedKinds extensions or one that is not a dot and one to ten plain
// characters (nothing changes then).
int32_t setAddedKinds(const TQClipKinds *kinds);

// A dialog's filter: text `id` of the string table with the added movie and picture extensions, as asked,
// as patterns at the end of its first pattern list, and its bars made terminators. Room for the longest
// text and every added pattern.
inline constexpr size_t kFilterSize = 512;
void loadFilter(char (&out)[kFilterSize], unsigned id, bool movies, bool pictures);

// 1 for a movie, 2 for a picture, 0 for neither (a movie is tested first).
int32_t fileKind(const char *name);

// Whether `path` names a saved session: an extension ".tqsession" (case folded) and, when `pagePath` is
// given, a readme.html directly inside, whose path goes there (kMaxPath characters). kTQErrorSuccess for
// a saved session; kTQErrorNullPointer for a path without a dot; kTQErrorFailure for any other no.
int32_t checkSavedSession(char *pagePath, const char *path);

} // namespace tq
