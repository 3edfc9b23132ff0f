/* SPDX-License-Identifier: MIT */
// The checks and texts of the chat mode that need no network: whether a peer's file name may name a file
// of ours, and the HTML and link forms of the transcript.
#pragma once

#include <string>

namespace tqhost::chat {

// Why a file name that a peer gave cannot name a file in the session's folder, or "" when it is a plain
// name: one component of printable characters that no system reads as a path, a device or a hidden file.
std::string plainNameProblem(const std::string &name);

// A peer's text as it may be shown on a terminal: the C1 controls (U+0080 to U+009F, which some
// terminals take as escape sequences) as \u escapes, and bytes that are no UTF-8 and the NUL (which would
// end the text early) as \x escapes. The other C0 controls are left to `quoted`, which escapes them.
std::string terminalSafe(const std::string &text);

// A line that holds what a server or peer sent, as it may be printed: terminalSafe, and every other
// control character (C0, DEL) as a \x escape too.
std::string printableLine(const std::string &text);

// True when the text is well-formed UTF-8.
bool isUtf8(const std::string &text);

// The text as HTML text (also fit for a double-quoted attribute).
std::string htmlEscape(const std::string &text);

// Every byte outside the unreserved characters of an address written as %XX, and the reverse ("" and
// false for a malformed escape).
std::string percentEncode(const std::string &text);
bool percentDecode(const std::string &text, std::string *out);

// At most `limit` bytes of a UTF-8 text, cut before a character rather than inside one.
std::string cutUtf8(const std::string &text, size_t limit);

// The extension of a name in lower case, without its dot ("" when it has none).
std::string extensionOf(const std::string &name);

} // namespace tqhost::chat
