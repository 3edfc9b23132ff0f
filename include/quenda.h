/* SPDX-License-Identifier: MIT */
/**
 * @file quenda.h
 * @brief quenda: the small text library that TQSessionManager loads beside itself.
 *
 * Function 1609 turns a text into UTF-8: a text that is valid UTF-8 already comes back unchanged, any
 * other text is read in the code page of the calling thread's locale (Windows-1252 where that is ASCII
 * or UTF-8). ASCII never changes, so markup such as HTML tags comes through exactly as it was. Function
 * 1611 frees what 1609 made.
 *
 * On Windows the DLL exports the two by ordinal only (1609 and 1611, no names); link against the import
 * library (libquenda.dll.a), which imports them by ordinal, or look them up with
 * GetProcAddress(module, MAKEINTRESOURCEA(1609)). Elsewhere the shared library exports them under the
 * names below, which carry their numbers.
 *
 * A host calls 1609 on a transcript to learn the length of its converted form, which TQSaveWholeSession
 * takes:
 *
 *     char *utf8 = NULL;
 *     int32_t length = quenda_1609(transcript, &utf8, 0);
 *     if (length >= 0) {
 *         quenda_1611(utf8);
 *         TQSaveWholeSession(session, transcript, length);
 *     }
 *
 * This header compiles as C99 and as C++.
 */
#ifndef QUENDA_H
#define QUENDA_H

#include <stdint.h>

/** @cond QUENDA_INTERNAL */
#if defined(_WIN32)
#if defined(QUENDA_BUILDING_LIBRARY)
#define QUENDA_API
#else
#define QUENDA_API __declspec(dllimport)
#endif
#else
#define QUENDA_API __attribute__((visibility("default")))
#endif
/** @endcond */

/** Both functions use the C calling convention, whatever default the caller's compiler was given. */
#if defined(_WIN32)
#define QUENDA_CALL __cdecl
#else
#define QUENDA_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** @addtogroup tq_quenda
 * @{ */

/**
 * Converts a text to UTF-8. A text that is valid UTF-8 already comes back unchanged; any other text is
 * read in the code page of the calling thread's locale (on Windows the process's ANSI code page), or as
 * Windows-1252 where that code page is ASCII or UTF-8, and a byte the code page does not define becomes
 * U+FFFD. ASCII, and with it any markup, comes through as it was. The length it gives is the one
 * TQSaveWholeSession takes, measured in the locale of the save.
 * @param text  the text, NUL-terminated.
 * @param out   receives a new NUL-terminated text, to be released with quenda_1611; a null pointer on
 *              failure.
 * @param flags must be 0.
 * @return the length in bytes of the new text (0 or more); -1 on failure (a null argument, non-zero flags,
 *         no memory, a result longer than INT32_MAX bytes).
 */
QUENDA_API int32_t QUENDA_CALL quenda_1609(const char *text, char **out, int32_t flags);

/**
 * Frees a text that quenda_1609 made.
 * @param text the text; null is ignored.
 */
QUENDA_API void QUENDA_CALL quenda_1611(char *text);

/** @} */

#ifdef __cplusplus
}
#endif

#endif /* QUENDA_H */
