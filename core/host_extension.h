// Where the library meets the host's window system: control messages, file dialogs, message boxes and
// debug output go to the host's procedures when it installed them, else to the platform.
#pragma once

#include "platform/platform.h"
#include "tqsessionmanager.h"

#include <cstdint>

namespace tq {

// Sends the control message synchronously to a control; the control's answer, 0 when nothing answers.
intptr_t sendControlMessage(TQWindow control, ControlMessage *message);

// Shows an open or save dialog; non-zero when the user chose a file (then request.file holds it).
int showFileDialog(FileDialogRequest &request);

// Shows a message box; the button the user pressed, 0 when the box could not be shown.
int showMessageBox(TQWindow owner, const char *text, const char *caption, uint32_t style);

// Writes one debug line, formatted into 256 characters and cut to fit.
void debugLine(const char *format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Loads text `id` of the string table into `out`; its length, 0 when missing.
int loadText(unsigned id, char *out, int size);
// Turns every '|' of a filter text into a terminator, giving the list of pairs that dialogs take.
void filterBarsToTerminators(char *text);

} // namespace tq
