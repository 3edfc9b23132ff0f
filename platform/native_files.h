/* SPDX-License-Identifier: MIT */
// What each platform gives the file object of file_object.cpp: raw handles without buffering, the
// temporary file beside a final name, and the move that publishes it. Defined in posix/ and win32/.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tq::native {

using Handle = intptr_t;
inline constexpr Handle kNoHandle = -1;

// Room for a temporary name beside a final path of up to kMaxPath characters.
inline constexpr size_t kTemporarySize = 320;

// Whether text mode turns LF into CR LF on disk and back.
extern const bool kTextModeTranslates;

// Opens an existing plain file to read. A folder, a pipe, a device or anything else that is not a plain
// file fails without waiting for it.
Handle openToRead(const char *path);
// Creates a new, empty file under a fresh name in the folder of `path`, never through a link, and writes
// that name to `temporary` (kTemporarySize). Fails when `path` is a folder or another entry that is no
// plain file, or is a file that may not be written. A new file gets the permissions `mode` allows (on
// POSIX, under the umask); one that replaces a file gets that file's permissions. The file is held
// against sweeps (of this process and others) while its handle is open.
Handle createBeside(char *temporary, const char *path, unsigned mode);
// Closes a file of createBeside and gives it its final name as publish does, holding it against
// sweeps until it has that name; on failure the temporary file is removed. False when what was written
// may not have reached the file, or the name could not be given.
bool finish(Handle handle, const char *temporary, const char *path, bool replace);

// The two ways of copyFile from a file that openToRead opened. copyInPlace writes the copy at `to`
// itself, which must not exist (nothing is replaced, and the copy cannot be its own source), and removes
// it when the copy fails. copyBeside writes it under a temporary name beside `to`, which it takes when
// complete; never onto the source, and with `noReplace` never in place of anything that stands at `to`.
bool copyInPlace(Handle in, const char *to);
bool copyBeside(Handle in, const char *to, bool noReplace);

// The library's own temporary entries are named ".tq" and eight hexadecimal digits, of which the last four
// are a check of the first four that a name a person types is unlikely to pass: files with ".tmp" after
// them, folders without. A temporary folder belongs to the file of its name and ".tmp" beside it, which
// its writer makes first, marks with kHoldMark and holds for as long as the folder is being made: a sweep
// removes the folder only once it holds that file itself and has read the mark in it, and never follows
// a link. Writes the name for `tag` into `out` (`size` characters); false when it does not fit.
bool temporaryName(char *out, size_t size, uint32_t tag, bool file);
// Whether `name` is such a name, its check included; `file` says which kind.
bool isTemporaryName(const char *name, bool &file);
// What a folder's hold file holds: no file that a person makes begins so.
extern const char kHoldMark[];
extern const size_t kHoldMarkSize;
// A tag that no other writer, in this process or another, is likely to draw at the same moment.
uint32_t freshTag();
// Creates the file `path`, which must not exist yet, writes kHoldMark into it and holds it against sweeps
// of every process until releaseHold, which removes it. A writer that is killed leaves it behind, unheld.
// kNoHandle on failure.
Handle createHold(const char *path);
// Holds the file that `handle` has just created under `path`; false when a sweep took it first (the
// caller then tries another name).
bool holdNew(Handle handle, const char *path);
void releaseHold(Handle handle, const char *path);

// Bytes read, 0 at the end, -1 on an error.
intptr_t read(Handle handle, void *out, size_t size);
// Writes all of `data`; false on an error.
bool write(Handle handle, const void *data, size_t size);
int64_t size(Handle handle);
// False when what was written may not have reached the file.
bool close(Handle handle);
// Gives the temporary file its final name: replacing what stands there, or, without `replace`, failing
// when anything does (without a window in which another file could be replaced).
bool publish(const char *temporary, const char *path, bool replace);
void removeTemporary(const char *temporary);

} // namespace tq::native
