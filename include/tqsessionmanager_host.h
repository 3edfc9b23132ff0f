/**
 * @file tqsessionmanager_host.h
 * @brief The host extension: what a host supplies where the platform has no window system, what any host
 * may take over (file dialogs, message boxes, debug output), and the version and error texts.
 *
 * Video controls. A host attaches a procedure to each control handle; the library's control message
 * (TQ_CONTROL_MESSAGE) to that handle then calls the procedure synchronously, with lParam the address of
 * a ControlMessage. Where no procedure is attached, Windows sends a real window message to the handle;
 * elsewhere the message reaches nothing and its answer is 0.
 *
 * Dialogs and boxes. With procedures installed, every open and save dialog and every message box goes
 * to them. Without, Windows shows its common dialogs and MessageBoxA; elsewhere a dialog answers as
 * cancelled (0) and a box as one that could not be shown (0).
 *
 * Debug output. With a procedure installed, every debug line goes to it; otherwise to the platform's
 * debug output (OutputDebugStringA on Windows, standard error when TQ_DEBUG_OUTPUT is set elsewhere).
 */
#ifndef TQSESSIONMANAGER_HOST_H
#define TQSESSIONMANAGER_HOST_H

#include "tqsessionmanager.h"

#ifdef __cplusplus
extern "C" {
#endif

/**
 * A control's procedure, called for every control message the library sends to the control.
 * @param control the control's handle.
 * @param message TQ_CONTROL_MESSAGE.
 * @param wParam  0.
 * @param lParam  the address of a ControlMessage, valid during the call only.
 * @return the control's answer: 0 accepts a starting transfer.
 */
typedef intptr_t(TQ_CALL *TQControlProc)(uint32_t control, uint32_t message, uintptr_t wParam,
                                         intptr_t lParam);

/**
 * Attaches (or replaces) the procedure of a control handle.
 * @param control the handle, not 0.
 * @param proc    the procedure; null detaches.
 * @return kTQErrorSuccess; kTQErrorNullPointer for the handle 0; kTQErrorResourceUnavailable when 64
 *         controls are attached already.
 */
TQ_API int32_t TQ_CALL TQHostAttachControl(uint32_t control, TQControlProc proc);
/**
 * Detaches the procedure of a control handle; an unknown handle is ignored.
 * @param control the handle.
 */
TQ_API void TQ_CALL TQHostDetachControl(uint32_t control);

/** Dialog flag: the read-only box is hidden. The flags and style values are those of the Windows
 * dialogs and boxes. */
#define TQ_OFN_HIDEREADONLY 0x4u
/** Dialog flag: a save dialog asks before it replaces a file. */
#define TQ_OFN_OVERWRITEPROMPT 0x2u
/** Dialog flag: an open dialog takes only a file that exists. */
#define TQ_OFN_FILEMUSTEXIST 0x1000u
/** Dialog flag: the explorer style. */
#define TQ_OFN_EXPLORER 0x80000u
/** Box style: an OK button. */
#define TQ_MB_OK 0x0u
/** Box style: OK and Cancel buttons. */
#define TQ_MB_OKCANCEL 0x1u
/** Box style: the error icon. */
#define TQ_MB_ICONERROR 0x10u
/** Box answer: OK. */
#define TQ_IDOK 1
/** Box answer: Cancel. */
#define TQ_IDCANCEL 2

/** What an open or save dialog is asked to show. The host writes the chosen path into `file` (at most
 * fileSize bytes with the terminator) and returns non-zero, or returns 0 for cancel. */
typedef struct TQFileDialog {
    int32_t save;           /**< 0 open dialog, 1 save dialog */
    TQWindow owner;         /**< owner control, 0 for none */
    const char *filter;     /**< description and pattern pairs, each NUL-terminated, ended by an empty
                                 text; null for none */
    int32_t filterIndex;    /**< 1-based, 0 for none */
    char *file;             /**< in: the proposed name (may be empty); out: the chosen path */
    uint32_t fileSize;      /**< size of `file` */
    const char *initialDir; /**< null for none */
    const char *defaultExt; /**< without dot, null for none */
    uint32_t flags;         /**< TQ_OFN_* */
} TQFileDialog;

/**
 * The host's file dialog.
 * @param dialog what to show; `file` receives the chosen path. The library terminates `file` inside its
 *               size whatever the host wrote.
 * @return non-zero when the user chose a file, 0 for cancel.
 */
typedef int32_t(TQ_CALL *TQFileDialogProc)(TQFileDialog *dialog);
/**
 * The host's message box.
 * @param owner   the owner control, 0 for none.
 * @param text    the message.
 * @param caption the caption.
 * @param style   TQ_MB_* values.
 * @return the button pressed (TQ_IDOK, TQ_IDCANCEL), 0 when the box could not be shown.
 */
typedef int32_t(TQ_CALL *TQMessageBoxProc)(TQWindow owner, const char *text, const char *caption,
                                           uint32_t style);
/**
 * The host's debug output.
 * @param line one line, at most 255 characters, without a line break; valid during the call only.
 */
typedef void(TQ_CALL *TQDebugOutputProc)(const char *line);

/**
 * Installs the host's dialog and box procedures.
 * @param fileDialog the file dialog; null gives it back to the platform.
 * @param messageBox the message box; null gives it back to the platform.
 */
TQ_API void TQ_CALL TQHostSetDialogProcs(TQFileDialogProc fileDialog, TQMessageBoxProc messageBox);
/**
 * Installs the host's debug output, which receives the lines the library writes (a start-up that
 * fails names the folder it could not make; the movie queue reports what it hands over).
 * @param proc the procedure; null gives the lines back to the platform.
 */
TQ_API void TQ_CALL TQHostSetDebugOutputProc(TQDebugOutputProc proc);

/**
 * The version of the loaded library, which may differ from the TQ_VERSION_* of the headers a host was
 * built with; a host checks that the major versions agree.
 * @param major null, or receives the major version.
 * @param minor null, or receives the minor version.
 * @param patch null, or receives the patch version.
 * @return the version as "major.minor.patch", a text of the library's that never changes.
 */
TQ_API const char *TQ_CALL TQHostGetVersion(int32_t *major, int32_t *minor, int32_t *patch);
/**
 * The text of an error code, for a host's messages.
 * @param code a code of the kTQError* table.
 * @return a short English text of the library's that never changes; "unknown error code" for a value
 *         outside the table (a host event procedure's own results, for example).
 */
TQ_API const char *TQ_CALL TQHostErrorText(int32_t code);

#ifdef __cplusplus
}
#endif

#endif /* TQSESSIONMANAGER_HOST_H */
