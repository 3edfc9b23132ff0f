/* SPDX-License-Identifier: MIT */
// Texts that hosts, their logs and their tests read word for word: the debug lines, the warning about
// the configuration file and the texts of the error codes. They are part of the library's interface,
// as much as its records are: keep every byte, the odd spacing and wording and the trailing " \n" of
// some lines included. The texts that message boxes and dialogs show are the string table
// (resources/strings.def), whose entries the code names through resources/string_ids.h.
//
// The debug lines are format strings given to debugLine; as named constant arrays the compiler still
// checks their arguments.
#pragma once

#include "tqsessionmanager.h"

#include <iterator>

namespace tq {

// Start-up: a fixed folder that is missing and cannot be made; the last two words of the second line
// say which tree it belongs to.
inline constexpr char kDebugCannotCreateFolder[] = "InitSessionManager: cannot create the folder %s";
inline constexpr char kDebugCannotNameFolder[] = "InitSessionManager: cannot name the folder lumo%s%s %s";
inline constexpr char kDebugInDocumentsFolder[] = "in the documents folder (none, or its path is too long)";
inline constexpr char kDebugBesideLibrary[] = "beside the library (its path is too long)";
inline constexpr char kDebugCannotOpenLock[] = "InitSessionManager: cannot open the file %s";
inline constexpr char kDebugNoRegistryMemory[] = "InitSessionManager: no memory for the session registry";

// The user's own clip settings folder, where the module tree cannot take the user's writes.
inline constexpr char kDebugCannotCreateUserFolder[] = "cannot create the folder %s";

// The movie queue: adding an item, and a play pass over the queue.
inline constexpr char kDebugQueueLocal[] = "Adding %s on Session %d to Local Dorvy \n";
inline constexpr char kDebugQueueRemote[] = "Adding %s on Session %d to Remote Dorvy \n";
inline constexpr char kDebugPlayQueued[] = "TQPlayQueuedMovies for session %d \n";
inline constexpr char kDebugPlayNotAtEnd[] = "Not at End \n";
inline constexpr char kDebugPlayNullItem[] = "NULL ITEM \n";
inline constexpr char kDebugPlaySkipping[] = "Skipping item for session %d \n";
inline constexpr char kDebugPlayToLocal[] = "Putting %s on Local Dorvy Queue \n";
inline constexpr char kDebugPlayToRemote[] = "Putting %s on Remote Dorvy Queue \n";
inline constexpr char kDebugPlaySending[] = "%s is queued Queued \n";
inline constexpr char kDebugPlayNoControl[] = " The damn dorvy still doesn't exist \n";

// Given to the platform's warning output when the configuration file holds an error.
// Where a configuration file went wrong, in the parser's own words: the file, the line and the column
// (both counted from 1) and the parser's text.
inline constexpr char kDebugConfigError[] = "InitializeXmlConfigModule: %s: line %lu, column %lu: %s";
inline constexpr char kConfigWarning[] =
    "\nWARNING: the xml configuration file appears to contain an error. Not all values are "
    "guaranteed to be set correctly.\n";

// The texts of the error codes, in the order of their values, and the text of any other number.
inline constexpr const char *kErrorCodeTexts[] = {
    "success",
    "a folder, file or system step failed",
    "unknown message",
    "the capture device is unavailable",
    "unexpected element in the configuration file",
    "not implemented",
    "nothing found, or a missing or unusable argument",
    "component error",
    "out of memory",
    "a file or system resource could not be created or opened",
    "no host event procedure, or no memory for a queued movie",
    "no session has the named remote user",
    "a transfer of this file name is already registered",
};
static_assert(std::size(kErrorCodeTexts) == kTQErrorFileAlreadyRegistered + 1, "a text for every error code");
inline constexpr char kErrorCodeUnknown[] = "unknown error code";
// The constants' own names, for a host's log lines.
inline constexpr const char *kErrorCodeNames[] = {
    "kTQErrorSuccess",
    "kTQErrorFailure",
    "kTQErrorUnknownMsg",
    "kTQErrorCaptureDeviceUnavailable",
    "kTQErrorInternalStateError",
    "kTQErrorNotImplemented",
    "kTQErrorNullPointer",
    "kTQErrorComError",
    "kTQErrorOutOfMemory",
    "kTQErrorResourceAllocationError",
    "kTQErrorResourceUnavailable",
    "kTQErrorNoSessionForUser",
    "kTQErrorFileAlreadyRegistered",
};
static_assert(std::size(kErrorCodeNames) == kTQErrorFileAlreadyRegistered + 1, "a name for every error code");
inline constexpr char kErrorCodeUnknownName[] = "kTQErrorUnknown";

} // namespace tq
