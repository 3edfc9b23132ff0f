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

// Where a configuration file went wrong, in the parser's own words: the file, the line and the column
// (both counted from 1) and the parser's text.
inline constexpr char kDebugConfigError[] = "InitializeXmlConfigModule: %s: line %lu, column %lu: %s";
// Given to the platform's warning output when the configuration file holds an error.
inline constexpr char kConfigWarning[] =
    "\nWARNING: the xml configuration file appears to contain an error. Not all values are "
    "guaranteed to be set correctly.\n";

// Each error code's constant name and text, in the order of their values, and what any other number
// gives.
struct ErrorCodeWords {
    const char *name;
    const char *text;
};
inline constexpr ErrorCodeWords kErrorCodes[] = {
    {"kTQErrorSuccess", "success"},
    {"kTQErrorFailure", "a folder, file or system step failed"},
    {"kTQErrorUnknownMsg", "unknown message"},
    {"kTQErrorCaptureDeviceUnavailable", "the capture device is unavailable"},
    {"kTQErrorInternalStateError", "unexpected element in the configuration file"},
    {"kTQErrorNotImplemented", "not implemented"},
    {"kTQErrorNullPointer", "nothing found, or a missing or unusable argument"},
    {"kTQErrorComError", "component error"},
    {"kTQErrorOutOfMemory", "out of memory"},
    {"kTQErrorResourceAllocationError", "a file or system resource could not be created or opened"},
    {"kTQErrorResourceUnavailable", "no host event procedure, or no memory for a queued movie"},
    {"kTQErrorNoSessionForUser", "no session has the named remote user"},
    {"kTQErrorFileAlreadyRegistered", "a transfer of this file name is already registered"},
};
static_assert(std::size(kErrorCodes) == kTQErrorFileAlreadyRegistered + 1, "words for every error code");
inline constexpr ErrorCodeWords kErrorCodeUnknown = {"kTQErrorUnknown", "unknown error code"};

} // namespace tq
