/* SPDX-License-Identifier: MIT */
// Whether a name may stand as one component of a path. Screen names are judged by it once, when an
// export takes its copy of the session; file names from the host or a peer wherever they are joined to
// a folder.
#pragma once

namespace tq {

// Not empty, no separator of either kind, no control character, no drive prefix, neither "." nor "..",
// and a name that the platform holds as a plain name of its own (platform/plain_names.h). Names from
// outside that fail this would place files elsewhere than the folder they belong in, or reach something
// that is no file.
bool isPlainComponent(const char *name);

} // namespace tq
