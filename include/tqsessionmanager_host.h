/* SPDX-License-Identifier: MIT */
/**
 * @file tqsessionmanager_host.h
 * @brief The host extension: what a host supplies where the platform has no window system, what any host
 * may take over (file dialogs, message boxes, debug output), and the version and error texts.
 *
 * The host hands the library one record, TQHostOps: a procedure for its video controls, its file
 * dialog, its message box and its debug output, and a context pointer that every one of them receives.
 * A null procedure leaves that part to the platform.
 *
 * Video controls. With a control procedure, the library's control message (TQ_CONTROL_MESSAGE) to any
 * control handle calls it synchronously, with the handle as an argument and lParam the address of a
 * ControlMessage. Without one, Windows sends a real window message to the handle; elsewhere the message
 * reaches nothing and its answer is 0.
 *
 * Dialogs and boxes. With the procedures, every open and save dialog and every message box goes to
 * them. Without, Windows shows its common dialogs and MessageBoxA; elsewhere a dialog answers as
 * cancelled (0) and a box as one that could not be shown (0).
 *
 * Debug output. With a procedure, every debug line goes to it; otherwise to the platform's debug output
 * (OutputDebugStringA on Windows, standard error when TQ_DEBUG_OUTPUT is set elsewhere).
 */
#ifndef TQSESSIONMANAGER_HOST_H
#define TQSESSIONMANAGER_HOST_H

#include "tqsessionmanager.h"

#ifdef __cplusplus
extern "C" {
#endif

/** @addtogroup tq_host
 * @{ */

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
 * The host's procedure for all its video controls, called for every control message the library sends.
 * @param context the context of the host's TQHostOps.
 * @param control the control's handle.
 * @param message TQ_CONTROL_MESSAGE.
 * @param wParam  0.
 * @param lParam  the address of a ControlMessage, valid during the call only.
 * @return the control's answer: 0 accepts a starting transfer.
 */
typedef intptr_t(TQ_CALL *TQControlProc)(void *context, uint32_t control, uint32_t message, uintptr_t wParam,
                                         intptr_t lParam);
/**
 * The host's file dialog.
 * @param context the context of the host's TQHostOps.
 * @param dialog  what to show; `file` receives the chosen path. The library terminates `file` inside its
 *                size whatever the host wrote.
 * @return non-zero when the user chose a file, 0 for cancel.
 */
typedef int32_t(TQ_CALL *TQFileDialogProc)(void *context, TQFileDialog *dialog);
/**
 * The host's message box.
 * @param context the context of the host's TQHostOps.
 * @param owner   the owner control, 0 for none.
 * @param text    the message.
 * @param caption the caption.
 * @param style   TQ_MB_* values.
 * @return the button pressed (TQ_IDOK, TQ_IDCANCEL), 0 when the box could not be shown.
 */
typedef int32_t(TQ_CALL *TQMessageBoxProc)(void *context, TQWindow owner, const char *text,
                                           const char *caption, uint32_t style);
/**
 * The host's debug output, which receives the lines the library writes (a start-up that fails names the
 * folder it could not make; the movie queue reports what it hands over).
 * @param context the context of the host's TQHostOps.
 * @param line    one line, at most 255 characters, without a line break; valid during the call only.
 */
typedef void(TQ_CALL *TQDebugOutputProc)(void *context, const char *line);

/**
 * What the host takes over, as one record. A host fills `size` with sizeof(TQHostOps) as its headers
 * declare it: the library reads only the fields that size covers, so a host built against older headers
 * (a smaller record) leaves the newer procedures to the platform, and a host built against newer headers
 * (a larger record) has its fields past the ones this library knows ignored. A field that the size covers
 * only in part counts as not covered.
 */
typedef struct TQHostOps {
    uint32_t size;                 /**< sizeof(TQHostOps) of the host's headers; at least 4 */
    void *context;                 /**< handed unchanged to every procedure; the library never reads it */
    TQControlProc control;         /**< all video controls; null for the platform's window messages */
    TQFileDialogProc fileDialog;   /**< open and save dialogs; null for the platform's */
    TQMessageBoxProc messageBox;   /**< message boxes; null for the platform's */
    TQDebugOutputProc debugOutput; /**< debug lines; null for the platform's debug output */
} TQHostOps;

/**
 * Installs the host's operations, replacing all of the ones installed before. The library copies the
 * record: the host may reuse its memory once the call returns.
 *
 * The host may call it at any time, also from inside one of its own procedures: the procedure in
 * progress runs to its end with the context it was called with, and every later call out of the
 * library, also later in the same export, uses the new record. The library never calls out during
 * TQHostSetOps and takes each procedure together with its context from one record, so no procedure ever
 * runs through a record that is half replaced.
 * @param ops the record; null gives everything back to the platform (as a record of nulls does).
 * @return kTQErrorSuccess; kTQErrorNullPointer when `size` is below 4, too small to hold itself (the
 *         record installed before stays). Last error: unchanged.
 *
 * A host without windows takes over the controls and the dialogs, and keeps the platform's boxes:
 * @code
 * TQHostOps ops;
 * memset(&ops, 0, sizeof ops);
 * ops.size = sizeof ops;          // what these headers declare; an older library reads less
 * ops.context = myHost;           // handed to every procedure
 * ops.control = myControls;       // every TQ_CONTROL_MESSAGE, for the player and the recorder
 * ops.fileDialog = myFileDialog;  // open and save dialogs
 * ops.debugOutput = myLog;        // the library's debug lines
 * TQHostSetOps(&ops);
 * @endcode
 */
TQ_API int32_t TQ_CALL TQHostSetOps(const TQHostOps *ops);
/**
 * The kinds of clip that a host adds to the library's own, as two lists of extensions. The library's own
 * movies are ".avi" and ".mov", its pictures ".bmp", ".gif", ".jpg" and ".jpeg"; a host that never calls
 * TQHostSetClipKinds handles exactly those. Each list holds at most TQ_CLIP_KINDS_MAX extensions and
 * ends with a null; each extension is a dot and one to ten characters without a dot, a path separator,
 * a control character or any of `*?;|:<>"`, and is compared without regard to case.
 */
typedef struct TQClipKinds {
    uint32_t size;               /**< sizeof(TQClipKinds) of the host's headers; at least 4 */
    const char *const *movies;   /**< the movies added, such as ".mp4"; null for none */
    const char *const *pictures; /**< the pictures added, such as ".png"; null for none */
} TQClipKinds;

/** The most extensions in each list of TQClipKinds. */
#define TQ_CLIP_KINDS_MAX 8

/**
 * Adds kinds of clip to the library's own, replacing what an earlier call added. The library copies the
 * lists: the host may reuse their memory once the call returns. From then on TQIsMovieFile and
 * TQIsPictureFile accept the added extensions, and so do the transfers (the kind of a control message),
 * the movie queue, a saved session's clip icons and the filters of the save and import dialogs, which
 * offer the added patterns with the library's own.
 * @param kinds the lists; null goes back to the library's own kinds alone. A list that the record's
 *              `size` does not cover whole counts as empty.
 * @return kTQErrorSuccess; kTQErrorNullPointer when `size` is below 4; kTQErrorFailure for a list with
 *         more than TQ_CLIP_KINDS_MAX extensions or an extension of another form (nothing changes then).
 *         Last error: unchanged.
 *
 * A host that receives what phones and screenshots make:
 * @code
 * static const char *const movies[] = {".mp4", ".m4v", ".webm", NULL};
 * static const char *const pictures[] = {".png", ".webp", NULL};
 * TQClipKinds kinds = {sizeof kinds, movies, pictures};
 * TQHostSetClipKinds(&kinds);
 * @endcode
 */
TQ_API int32_t TQ_CALL TQHostSetClipKinds(const TQClipKinds *kinds);

/** Page option: each linked clip of a saved session is shown in its page as well as linked: a picture
 * inline, scaled to the page's width, and a movie as a player of the browser's own, above its link and
 * icon. */
#define TQ_PAGE_INLINE_CLIPS 0x1u

/**
 * Asks for more in the pages of the sessions saved from now on (TQSaveWholeSession); a host that never
 * calls it gets the page of links and icons alone. The clips shown are the copies inside the archive
 * folder, which the page's policy lets it load; nothing else of the page changes, and it still runs no
 * script.
 * @param options TQ_PAGE_* values combined; 0 for none.
 * @return kTQErrorSuccess; kTQErrorFailure for a value the library does not know (nothing changes then).
 *         Last error: unchanged.
 */
TQ_API int32_t TQ_CALL TQHostSetPageOptions(uint32_t options);

/**
 * Reads back the operations installed, as a record of the caller's size.
 * @param ops the caller's record with `size` filled in; receives the fields that size covers, and the
 *            library leaves `size` and any bytes past its own fields unchanged. Fields the installed
 *            record did not cover read as null.
 * @return kTQErrorSuccess; kTQErrorNullPointer for a null record or a `size` below 4 (nothing written).
 *         Last error: unchanged.
 */
TQ_API int32_t TQ_CALL TQHostGetOps(TQHostOps *ops);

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
/**
 * The name of an error code's constant, for a host's log lines (`uv_err_name` gives libuv's the same way).
 * @param code a code of the kTQError* table.
 * @return the constant's name, such as "kTQErrorFailure", a text of the library's that never changes;
 *         "kTQErrorUnknown" for a value outside the table.
 */
TQ_API const char *TQ_CALL TQHostErrorName(int32_t code);
/**
 * The last error: the code that the last export which documents a last error left (the header names it
 * under "Last error" for each), 0 after its success. Exports that document none leave it as it was, and
 * so does this call.
 *
 * @code
 * if (!TQGetMyClipsFolderName(session, folder)) {
 *     int32_t code = TQHostGetLastError();
 *     fprintf(stderr, "no My Clips folder: %s (%s)\n", TQHostErrorText(code), TQHostErrorName(code));
 * }
 * @endcode
 * @return the code, one of the kTQError* table.
 */
TQ_API int32_t TQ_CALL TQHostGetLastError(void);
/**
 * Ends the innermost open folder listing (of TQGetFirstFileName or TQGetFirstFolder) before its end, as
 * its last next call would have. At most ten listings are open at once and an abandoned one holds its
 * slot, so a clip browser that stops reading a folder before its end (the user closed the view, or it
 * shows only the first screenful) ends the listing with this call; next calls then continue the listing
 * around it, if any.
 *
 * @code
 * char name[260];
 * int shown = 0;
 * for (int more = TQGetFirstFileName(folder, name); more; more = TQGetNextFileName(name)) {
 *     if (++shown == screenful) {
 *         TQHostEndListing(); // the rest is not read now
 *         break;
 *     }
 *     showClip(name);
 * }
 * @endcode
 * @return kTQErrorSuccess; kTQErrorNullPointer when no listing is open. Last error: unchanged.
 */
TQ_API int32_t TQ_CALL TQHostEndListing(void);

/** @} */

#ifdef __cplusplus
}
#endif

#endif /* TQSESSIONMANAGER_HOST_H */
