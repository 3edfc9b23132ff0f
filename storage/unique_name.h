// The numbered free name in a folder, for a new clip or saved session.
#pragma once

namespace tq {

// Writes "<base> <n>" into `out` (kMaxPath characters) for the smallest n from 1 such that nothing
// exists at `<folder>/<base> <n><extension>`, nor at `<folder>/<base> <n><alsoExtension>` when that is
// given; 1 on success, 0 (LastError 1) when a probe path would not fit.
int MakeUniqueClipName(const char *folder, const char *base, const char *extension, char *out,
                       const char *alsoExtension = nullptr);

} // namespace tq
