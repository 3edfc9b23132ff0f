/*
 * Host extension of TQSessionManager: what a host supplies where the platform has no window system, and
 * what any host may take over (file dialogs, message boxes, debug output).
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

typedef intptr_t(TQ_CALL *TQControlProc)(uint32_t control, uint32_t message, uintptr_t wParam,
                                         intptr_t lParam);

/* Attaches (or replaces) the procedure of a control handle; a null proc detaches. Returns
 * kTQErrorSuccess, kTQErrorNullPointer for the handle 0, or kTQErrorResourceUnavailable when 64 controls
 * are attached already. */
TQ_API int32_t TQ_CALL TQHostAttachControl(uint32_t control, TQControlProc proc);
TQ_API void TQ_CALL TQHostDetachControl(uint32_t control);

/* The flags and style values are those of the Windows dialogs and boxes. */
#define TQ_OFN_HIDEREADONLY 0x4u
#define TQ_OFN_OVERWRITEPROMPT 0x2u
#define TQ_OFN_FILEMUSTEXIST 0x1000u
#define TQ_OFN_EXPLORER 0x80000u
#define TQ_MB_OK 0x0u
#define TQ_MB_OKCANCEL 0x1u
#define TQ_MB_ICONERROR 0x10u
#define TQ_IDOK 1
#define TQ_IDCANCEL 2

/* What an open or save dialog is asked to show. The host writes the chosen path into `file` (at most
 * fileSize bytes with the terminator) and returns non-zero, or returns 0 for cancel. */
typedef struct TQFileDialog {
    int32_t save;           /* 0 open dialog, 1 save dialog */
    TQWindow owner;         /* owner control, 0 for none */
    const char *filter;     /* description and pattern pairs, each NUL-terminated, ended by an empty text;
                               null for none */
    int32_t filterIndex;    /* 1-based, 0 for none */
    char *file;             /* in: the proposed name (may be empty); out: the chosen path */
    uint32_t fileSize;      /* size of `file` */
    const char *initialDir; /* null for none */
    const char *defaultExt; /* without dot, null for none */
    uint32_t flags;         /* TQ_OFN_* */
} TQFileDialog;

typedef int32_t(TQ_CALL *TQFileDialogProc)(TQFileDialog *dialog);
typedef int32_t(TQ_CALL *TQMessageBoxProc)(TQWindow owner, const char *text, const char *caption,
                                           uint32_t style);
typedef void(TQ_CALL *TQDebugOutputProc)(const char *line);

/* Installs the host's dialog and box procedures; a null procedure gives that one back to the platform. */
TQ_API void TQ_CALL TQHostSetDialogProcs(TQFileDialogProc fileDialog, TQMessageBoxProc messageBox);
TQ_API void TQ_CALL TQHostSetDebugOutputProc(TQDebugOutputProc proc);

TQ_API const char *TQ_CALL TQHostGetVersion(int32_t *major, int32_t *minor, int32_t *patch);
TQ_API const char *TQ_CALL TQHostErrorText(int32_t code);

#ifdef __cplusplus
}
#endif

#endif
