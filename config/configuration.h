/* SPDX-License-Identifier: MIT */
// The configuration as the exports reach it: the load of "tqconfig.xml", its release, and the lookups of
// the tree. None of these touches LastError: each result is the code the export reports.
#pragma once

#include "tqsessionmanager.h"

#include <cstdint>

namespace tq {

// Whether a load has succeeded since start-up (a release does not undo it).
bool configLoaded();
// Reads "tqconfig.xml" from `folder` into the tree, unless a load has succeeded already. Nothing loaded:
// kTQErrorFailure (a path too long, an empty or short file), kTQErrorResourceAllocationError (the file or
// the parser cannot be opened or made), kTQErrorOutOfMemory (the document's buffer, or the parse, ran out
// of memory). Loaded (configLoaded() says which): the code that the last configuration element's start
// tag left, kTQErrorSuccess when there was none; a document with an error loads as far as it goes.
int32_t configLoad(const char *folder);
// Frees the tree; every text and cursor it gave becomes invalid.
void configRelease();

// The lookups give kTQErrorSuccess, or kTQErrorNullPointer (with a null or 0 output) when what they read
// is missing: nothing loaded, no such part of the file, a null name, or a cursor that is null, past its
// end or over another level. A parameter that is not there is null with kTQErrorSuccess.
int32_t configParameter(const char **value, const char *blockName, const char *parameterName);
int32_t configBandwidthLevels(TQListCursor **levels);
// The name of the cursor's current entry, whatever its level.
int32_t configEntryName(const char **name, TQListCursor *cursor);
int32_t configBandwidthBoundary(double *boundary, TQListCursor *bandwidthLevels);
int32_t configCpuLevels(TQListCursor **levels, TQListCursor *bandwidthLevels);
int32_t configCpuBoundary(uint16_t *boundary, TQListCursor *cpuLevels);
int32_t configServiceLevelItems(TQListCursor **items, TQListCursor *cpuLevels);
int32_t configItemParameter(const char **value, TQListCursor *items, const char *blockName,
                            const char *parameterName);

} // namespace tq
