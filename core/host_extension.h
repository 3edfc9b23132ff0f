/* SPDX-License-Identifier: MIT */
// Where the library meets the host's window system: control messages, file dialogs, message boxes and
// debug output go to the host's procedures when it installed them (TQHostSetOps, in api/host.cpp), else
// to the platform. None of it touches the last error.
#pragma once

#include "platform/platform.h"
#include "tqsessionmanager.h"
#include "tqsessionmanager_host.h"

#include <cstdint>

namespace tq {

// Installs the host's operations, replacing all of the ones before, from a record of the host's size:
// the fields that size covers whole, the others null; null installs none. kTQErrorSuccess;
// kTQErrorNullPointer when the size is too small to hold itself (the record installed before stays).
int32_t installHostOps(const TQHostOps *ops);
// Copies the installed operations into the fields that the caller's size covers whole; its size and any
// bytes past them stay. kTQErrorSuccess; kTQErrorNullPointer for null or a size too small to hold itself
// (nothing written).
int32_t readHostOps(TQHostOps *ops);

// What the host asked a saved page for (TQHostSetPageOptions): TQ_PAGE_* bits. kTQErrorSuccess;
// kTQErrorFailure for a bit the library does not know (nothing changes).
int32_t setPageOptions(uint32_t options);
uint32_t pageOptions();

// Sends the control message synchronously to a control; the control's answer, 0 when nothing answers.
intptr_t sendControlMessage(TQWindow control, ControlMessage *message);

// Shows an open or save dialog; whether the user chose a file (then request.file holds it).
bool showFileDialog(FileDialogRequest &request);

// Shows a message box; the button the user pressed, 0 when the box could not be shown.
int showMessageBox(TQWindow owner, const char *text, const char *caption, uint32_t style);

// Writes one debug line, formatted into kDebugLineSize characters (terminator included) and cut to fit.
inline constexpr int kDebugLineSize = 256;
void debugLine(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Loads text `id` of the string table into `out`; its length, 0 when missing. Every text of the table
// fits in kLoadedTextSize characters with its terminator.
inline constexpr int kLoadedTextSize = 256;
int loadText(char *out, int size, unsigned id);
// Turns every '|' of a filter text into a terminator, giving the list of pairs that dialogs take.
void filterBarsToTerminators(char *text);

} // namespace tq
