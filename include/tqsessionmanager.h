/* SPDX-License-Identifier: MIT */
/**
 * @file tqsessionmanager.h
 * @brief The exports of TQSessionManager and the records that cross to the host.
 *
 * A host loads the library into its own process, starts it with InitSessionManager, registers one session
 * per conversation and drives clips, transfers, archives and configuration through the functions below.
 * Every function runs on the caller's thread; the host calls the library from one thread at a time.
 * docs/host-guide.md tells the lifecycle, the threading rules and what a callback may call.
 *
 * This header compiles as C99 and as C++. All functions use the C calling convention (TQ_CALL) and
 * undecorated names, except fsMakeMovieClipFullyQualified, which has C++ linkage and is therefore only
 * declared for C++ hosts.
 *
 * Every function is documented in one form: what it does, each argument, what it returns, the library's
 * last error value it leaves ("Last error"), the host events it raises ("Events") and the buffers it
 * needs ("Buffers"). The last error is internal: it reaches the host only as the result of
 * InitSessionManager and of TQSetSessionParams for an unknown session. Paths are 8-bit texts of at most
 * 259 characters and the terminator, with the platform's separator ('\\' on Windows, '/' elsewhere).
 *
 * Records that cross to the host (HostEvent, ControlMessage, ControlTransferContext, TQListCursor,
 * TQListNode) have fixed layouts. On 32-bit platforms every field sits at its documented byte offset. On
 * 64-bit platforms every non-pointer word keeps that offset too; see each record for where the wider
 * pointers are carried.
 */
#ifndef TQSESSIONMANAGER_H
#define TQSESSIONMANAGER_H

#include <stddef.h>
#include <stdint.h>

#include "tqsessionmanager_version.h"

/** @cond TQ_INTERNAL */
#if defined(_WIN32)
#if defined(TQ_BUILDING_LIBRARY)
#define TQ_API __declspec(dllexport)
#else
#define TQ_API __declspec(dllimport)
#endif
#else
#define TQ_API __attribute__((visibility("default")))
#endif
/** @endcond */

/** The calling convention of every export and every callback: the C convention, whatever default the
 * host's compiler was given (a host built with /Gz still calls and is called correctly). */
#if defined(_WIN32)
#define TQ_CALL __cdecl
#else
#define TQ_CALL
#endif

/** 1 where pointers do not fit a 32-bit word: records then carry them in fields of their own (see each
 * record); 0 on 32-bit platforms. */
#if UINTPTR_MAX > 0xFFFFFFFFu
#define TQ_WIDE_POINTERS 1
#else
#define TQ_WIDE_POINTERS 0
#endif

/* ---------------------------------------------------------------------------------------------------- */
/* Sizes. The limits the functions below state, for hosts to size their buffers and checks by.          */
/* ---------------------------------------------------------------------------------------------------- */

/** The size of every path buffer the library fills or reads, terminator included: a path holds at most
 * TQ_MAX_PATH - 1 characters. */
#define TQ_MAX_PATH 260
/** The most characters a screen name keeps; a buffer of TQ_SCREEN_NAME_MAX + 1 holds any with its
 * terminator. */
#define TQ_SCREEN_NAME_MAX 32
/** The most characters of a transfer's file name, terminator not counted; a longer one is refused. */
#define TQ_TRANSFER_NAME_MAX 263
/** The most transfers registered at once. */
#define TQ_MAX_TRANSFERS 19
/** The most listings open at once. */
#define TQ_MAX_LISTINGS 10

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------------------------------------- */
/* Error codes                                                                                           */
/* ---------------------------------------------------------------------------------------------------- */

/** @addtogroup tq_lifecycle
 * @{ */

/** The error codes that results and the last error are drawn from. TQHostErrorText gives their texts. */
enum {
    kTQErrorSuccess = 0,                  /**< success */
    kTQErrorFailure = 1,                  /**< a folder, file or platform step failed */
    kTQErrorUnknownMsg = 2,               /**< not produced by the library */
    kTQErrorCaptureDeviceUnavailable = 3, /**< not produced by the library */
    kTQErrorInternalStateError = 4,       /**< an element where the configuration file allows none */
    kTQErrorNotImplemented = 5,           /**< not produced by the library */
    kTQErrorNullPointer = 6,              /**< nothing found for an id or name, or an unusable argument */
    kTQErrorComError = 7,                 /**< not produced by the library */
    kTQErrorOutOfMemory = 8,              /**< a memory allocation failed */
    kTQErrorResourceAllocationError = 9,  /**< a file or system resource could not be created or opened */
    kTQErrorResourceUnavailable = 10,     /**< no host event procedure for a query; no memory for a queue */
    kTQErrorNoSessionForUser = 11,        /**< TQRegisterFile: no session has the named remote user */
    kTQErrorFileAlreadyRegistered = 12    /**< TQRegisterFile: the file name is registered already */
};

/** @} */

/** @addtogroup tq_events
 * @{ */

/* The event table keeps one row a line, which the generated reference shows as a table. */
/* clang-format off */
/**
 * Host event codes, in HostEvent::eventCode. Every event is a synchronous call of the installed
 * HostEventProc from inside the library call that raises it. "In" words are written by the library,
 * "out" words by the host during the call; words not listed keep what an earlier event left, except in
 * the events marked cleared, whose record is all zero before it is filled. Events 8 and 9 use a record of
 * their own, every other event the same first record. Each word is read and written through the
 * TQ_EVENT_* macro named beside it.
 *
 * | Code | Raised by | In (offset: content) | Out / result |
 * |---|---|---|---|
 * | 1 kTQEventFileRegistered | TQRegisterFile, after the transfer is registered | 4 session id; 12 0; 24 silent (TQ_EVENT_SILENT); 28 local (TQ_EVENT_LOCAL); 32 hostValue (TQ_EVENT_HOST_VALUE); 36 no context, null (TQ_EVENT_CONTEXT); 40 the file name (TQ_EVENT_FILE_NAME) | result ignored |
 * | 2 kTQEventTransferProgress | TQFileTransferProgress, for a registered name | 4 session id; 8 percent done, -1 for a total of 0 (TQ_EVENT_PERCENT); 12 rate in bytes per second (TQ_EVENT_RATE); 24 silent; 28 local; 32 hostValue; 36 the control's context | result ignored |
 * | 3 kTQEventFileUnregistered | TQUnregisterFile, after the control was told | 4 session id; 24 silent; 28 local; 32 hostValue; 36 the control's context; 40 the file name | result ignored |
 * | 4 kTQEventSessionNeeded | TQGetSessionForRemoteUser with askHost, for an unknown user | 4 -1; 44 the remote user name (TQ_EVENT_REMOTE_USER) | the result is returned as the session id |
 * | 5 kTQEventBandwidthQuery (cleared) | TQGetMostRecentBandwidthMeasurement | 4 the first argument | 12 the bandwidth (TQ_EVENT_BANDWIDTH); result 0 when answered |
 * | 6 kTQEventDiagnostic | TQDiag, TQDiagTag, TQDiagTagData | 4 the first argument; 8 the tag, TQDiagTag and TQDiagTagData (TQ_EVENT_DIAG_TAG); 12 the data, TQDiagTagData (TQ_EVENT_DIAG_DATA); diagText and its terminator at 1040, TQDiag and TQDiagTag | the result is returned by TQDiagTagData |
 * | 7 kTQEventCPUSpeedQuery (cleared) | TQGetCPUSpeed | 4 the first argument | 16 the processor speed (TQ_EVENT_CPU_SPEED); result 0 when answered |
 * | 8 kTQEventPlayPosition (cleared, second record) | TQUpdatePlayPosition | 4 and 8 the first two arguments; 12 the position (TQ_EVENT_PLAY_POSITION) | result ignored |
 * | 9 kTQEventRecordPosition (cleared, second record) | TQUpdateRecordPosition | 4 and 8 the first two arguments; 16 the position (TQ_EVENT_RECORD_POSITION) | result ignored |
 * | 10 kTQEventAVSetupHelp (cleared) | TQDisplayAVSetupHelp | 20 the argument (TQ_EVENT_SETUP_HELP) | result ignored |
 * | 11 kTQEventResolveLink | TQSaveWholeSession, for each transcript link holding "?lumo" | 4 the link text, up to 2083 characters (TQ_EVENT_LINK_TEXT); 8 and 16 set to 0 | 16 non-zero when resolved (TQ_EVENT_LINK_RESOLVED); 8 the file's path, copied at once (TQ_EVENT_RESOLVED_PATH); 12 the side, 1 local, else remote (TQ_EVENT_LINK_SIDE) |
 *
 * What the pointer words (4 and 8 of event 11, 36, 40, 44) point to is valid during the call only.
 */
/* clang-format on */
enum {
    kTQEventFileRegistered = 1,   /**< a transfer was registered */
    kTQEventTransferProgress = 2, /**< bytes of a transfer moved */
    kTQEventFileUnregistered = 3, /**< a transfer ended */
    kTQEventSessionNeeded = 4,    /**< the host is asked for the session of a remote user */
    kTQEventBandwidthQuery = 5,   /**< the host is asked for the last bandwidth measurement */
    kTQEventDiagnostic = 6,       /**< a diagnostic of one of the host's components */
    kTQEventCPUSpeedQuery = 7,    /**< the host is asked for the processor speed */
    kTQEventPlayPosition = 8,     /**< the play position changed */
    kTQEventRecordPosition = 9,   /**< the record position changed */
    kTQEventAVSetupHelp = 10,     /**< the host is asked to show audio/video setup help */
    kTQEventResolveLink = 11      /**< the host is asked which file a transcript link names */
};

/** A video control (player or recorder): a window handle on Windows, a number of the host's choosing
 * elsewhere. 0 means that the control does not exist yet. */
typedef uint32_t TQWindow;

/** The window message that the library sends to a video control, with wParam 0 and lParam the address of
 * a ControlMessage. */
#define TQ_CONTROL_MESSAGE 1030u

/** A 32-bit word that may carry a pointer on a 32-bit platform. On 64-bit platforms the word itself only
 * carries integers and the pointer travels in the record's pointer fields. */
#if TQ_WIDE_POINTERS
typedef union TQWord {
    int32_t i;  /**< the word as a signed integer */
    uint32_t u; /**< the word as an unsigned integer */
} TQWord;
#else
typedef union TQWord {
    int32_t i;  /**< the word as a signed integer */
    uint32_t u; /**< the word as an unsigned integer */
    void *p;    /**< the word as a pointer */
} TQWord;
#endif

/** @} */

/* ---------------------------------------------------------------------------------------------------- */
/* HostEvent: 1044 bytes on 32-bit platforms.                                                            */
/* ---------------------------------------------------------------------------------------------------- */

/** @addtogroup tq_events
 * @{ */

/** On 64-bit platforms, the pointers of a HostEvent, named by the offset of the word they stand for. */
typedef struct TQEventPointers {
    void *at4;  /**< event 11: the link text */
    void *at8;  /**< event 11: the resolved path (out) */
    void *at36; /**< events 1 to 3: the control's context */
    void *at40; /**< events 1 and 3: the file name */
    void *at44; /**< event 4: the remote user */
} TQEventPointers;

/**
 * The record of every host event, 1044 bytes on 32-bit platforms:
 *
 *     0 eventCode      4 sessionWord     8 word8      12 word12
 *    16..44 words[0..7] (offsets 16, 20, ..., 44) or diagText[1024]
 *    1040 diagTerminator, 1041..1043 reserved
 *
 * The pointer words are those at 4 (event 11: the link text), 8 (event 11: the resolved path), 36 (the
 * control's context), 40 (the file name) and 44 (the remote user). On 64-bit platforms the words at
 * those offsets stay 32-bit and are written as 0 where a pointer is meant; the pointers themselves
 * follow the 1044 bytes, in `pointers`, at offset 1048 (record size 1088). Read and write them with the
 * TQ_EVENT_* macros, which name the right place on every platform. The event table is at
 * kTQEventFileRegistered.
 */
typedef struct HostEvent {
    int32_t eventCode;  /**< 0: the event code, kTQEventFileRegistered to kTQEventResolveLink */
    TQWord sessionWord; /**< 4: the session id, or per event */
    TQWord word8;       /**< 8: per event */
    int32_t word12;     /**< 12: per event */
    /** 16: eight words or the text of a diagnostic. */
    union {
        TQWord words[8];     /**< offsets 16, 20, 24, 28, 32, 36, 40, 44 */
        char diagText[1024]; /**< event 6: the diagnostic text */
    } body;
    char diagTerminator; /**< 1040: 0 whenever diagText is sent */
    char reserved[3];    /**< 1041: padding */
#if TQ_WIDE_POINTERS
    char reserved64[4];       /**< 1044, 64-bit builds only: padding to the pointers */
    TQEventPointers pointers; /**< 1048, 64-bit builds only: the pointers of the pointer words */
#endif
} HostEvent;

/** The 32-bit word of `e` at byte `offset` (16 to 44) of the body, as a signed integer. */
#define TQ_EVENT_WORD(e, offset) ((e)->body.words[((offset)-16) / 4].i)

/* The integer words of the events, by what they hold (the event table says which event writes each). */
/** Event 2: the percentage done, -1 for a total of 0 (word 8). */
#define TQ_EVENT_PERCENT(e) ((e)->word8.i)
/** Event 2: the rate in bytes per second (word 12). */
#define TQ_EVENT_RATE(e) ((e)->word12)
/** Events 1 to 3: the transfer's silent flag (word 24). */
#define TQ_EVENT_SILENT(e) TQ_EVENT_WORD(e, 24)
/** Events 1 to 3: the transfer's side, 1 local, else remote (word 28). */
#define TQ_EVENT_LOCAL(e) TQ_EVENT_WORD(e, 28)
/** Events 1 to 3: the host's own value given at registration (word 32). */
#define TQ_EVENT_HOST_VALUE(e) TQ_EVENT_WORD(e, 32)
/** Event 5, out: the bandwidth (word 12). */
#define TQ_EVENT_BANDWIDTH(e) ((e)->word12)
/** Event 6: the tag (word 8). */
#define TQ_EVENT_DIAG_TAG(e) ((e)->word8.i)
/** Event 6: the data (word 12). */
#define TQ_EVENT_DIAG_DATA(e) ((e)->word12)
/** Event 7, out: the processor speed (word 16). */
#define TQ_EVENT_CPU_SPEED(e) TQ_EVENT_WORD(e, 16)
/** Event 8: the play position (word 12). */
#define TQ_EVENT_PLAY_POSITION(e) ((e)->word12)
/** Event 9: the record position (word 16). */
#define TQ_EVENT_RECORD_POSITION(e) TQ_EVENT_WORD(e, 16)
/** Event 10: the argument of TQDisplayAVSetupHelp (word 20). */
#define TQ_EVENT_SETUP_HELP(e) TQ_EVENT_WORD(e, 20)
/** Event 11, out: the side of the resolved clip, 1 local, else remote (word 12). */
#define TQ_EVENT_LINK_SIDE(e) ((e)->word12)
/** Event 11, out: non-zero when the host resolved the link (word 16). */
#define TQ_EVENT_LINK_RESOLVED(e) TQ_EVENT_WORD(e, 16)

#if TQ_WIDE_POINTERS
#define TQ_EVENT_LINK_TEXT(e) ((e)->pointers.at4)
#define TQ_EVENT_RESOLVED_PATH(e) ((e)->pointers.at8)
#define TQ_EVENT_CONTEXT(e) ((e)->pointers.at36)
#define TQ_EVENT_FILE_NAME(e) ((e)->pointers.at40)
#define TQ_EVENT_REMOTE_USER(e) ((e)->pointers.at44)
#else
/** Event 11, in: the link text (the pointer word at 4). */
#define TQ_EVENT_LINK_TEXT(e) ((e)->sessionWord.p)
/** Event 11, out: the resolved path (the pointer word at 8). */
#define TQ_EVENT_RESOLVED_PATH(e) ((e)->word8.p)
/** Events 1 to 3: the control's ControlTransferContext (the pointer word at 36). */
#define TQ_EVENT_CONTEXT(e) ((e)->body.words[5].p)
/** Events 1 and 3: the file name (the pointer word at 40). */
#define TQ_EVENT_FILE_NAME(e) ((e)->body.words[6].p)
/** Event 4: the remote user name (the pointer word at 44). */
#define TQ_EVENT_REMOTE_USER(e) ((e)->body.words[7].p)
#endif

/**
 * The host's event procedure, installed with TQInstallEventProc.
 * @param event the record of this event, valid during the call only; see kTQEventFileRegistered for
 *              what each event writes and reads.
 * @return per event: the session id for event 4, 0 when a query (5, 7) was answered, what TQDiagTagData
 *         returns for event 6; ignored for the others.
 * A procedure may call the library's exports, but an event raised meanwhile reuses the same record.
 */
typedef int32_t(TQ_CALL *HostEventProc)(HostEvent *event);

/** @} */

/* ---------------------------------------------------------------------------------------------------- */
/* ControlTransferContext: owned by a control, followed by the library during a transfer.               */
/* ---------------------------------------------------------------------------------------------------- */

/** @addtogroup tq_transfers
 * @{ */

/** Called when a transfer the control accepted starts, with the context's userData. Its result is
 * ignored. */
typedef int32_t(TQ_CALL *TQTransferStartedProc)(uint32_t userData);
/** Called for each progress report of a transfer whose progressValue is not 0: the context's userData,
 * the caller's progressValue and the bytes moved in all. Its result is ignored. */
typedef int32_t(TQ_CALL *TQTransferProgressProc)(uint32_t userData, int32_t progressValue, int32_t byteCount);
/** Called when the transfer ends (TQUnregisterFile), with the context's userData. Its result is ignored. */
typedef int32_t(TQ_CALL *TQTransferFinishedProc)(uint32_t userData);

/**
 * What a control hands back (ControlMessage::context) for a starting transfer, owned by the control and
 * followed by the library until the transfer ends:
 *   0..263 the control's own, 264 userData, 268 the control's own, 272 bytesReceived, 276 done,
 *   280 onStarted, 284 onProgress, 288 onFinished (32-bit; on 64-bit: 280, 288, 296).
 * A null callback is not called.
 */
typedef struct ControlTransferContext {
    unsigned char controlData[264];    /**< 0: the control's own */
    uint32_t userData;                 /**< 264: passed to every callback */
    uint32_t controlWord;              /**< 268: the control's own */
    int32_t bytesReceived;             /**< 272: the bytes moved so far, kept by the library */
    int32_t done;                      /**< 276: set to 1 by the library when the transfer ends */
    TQTransferStartedProc onStarted;   /**< 280: the start callback, or null */
    TQTransferProgressProc onProgress; /**< 284: the progress callback, or null */
    TQTransferFinishedProc onFinished; /**< 288: the end callback, or null */
} ControlTransferContext;

/**
 * The lParam of TQ_CONTROL_MESSAGE: a file for a control, valid during the call only.
 *   0 fileName, 4 kind (1 movie, 2 picture), 8 complete, 12 context (32-bit).
 *   On 64-bit the words at 0 and 12 are 0 and the pointers follow at 16 (fileName) and 24 (context);
 *   use TQ_MESSAGE_FILE_NAME and TQ_MESSAGE_CONTEXT.
 * For a starting transfer (complete 0) the control answers 0 to accept it and may store its
 * ControlTransferContext in `context`; for a whole file (complete 1) it takes the file over and its
 * answer is ignored.
 */
typedef struct ControlMessage {
#if TQ_WIDE_POINTERS
    uint32_t fileNameWord;           /**< 0: 0 */
    int32_t kind;                    /**< 4: 1 movie, 2 picture */
    int32_t complete;                /**< 8: 1 when the file is whole, 0 when its transfer starts */
    uint32_t contextWord;            /**< 12: 0 */
    const char *fileName;            /**< 16: the file's full path */
    ControlTransferContext *context; /**< 24: out: the control's context for the transfer, or null */
#else
    const char *fileName;            /**< 0: the file's full path */
    int32_t kind;                    /**< 4: 1 movie, 2 picture */
    int32_t complete;                /**< 8: 1 when the file is whole, 0 when its transfer starts */
    ControlTransferContext *context; /**< 12: out: the control's context for the transfer, or null */
#endif
} ControlMessage;

/** The file name of a ControlMessage, on every platform. */
#define TQ_MESSAGE_FILE_NAME(m) ((m)->fileName)
/** The context of a ControlMessage, on every platform. */
#define TQ_MESSAGE_CONTEXT(m) ((m)->context)

/** @} */

/* ---------------------------------------------------------------------------------------------------- */
/* List cursor and node, reached by the host through the configuration iterators.                       */
/* ---------------------------------------------------------------------------------------------------- */

/** @addtogroup tq_config
 * @{ */

/** A node of a configuration list: 0 element, 4 next node (32-bit); two 8-byte pointers on 64-bit. */
typedef struct TQListNode {
    void *element;           /**< the entry; read it through the configuration accessors */
    struct TQListNode *next; /**< the next node, null after the last */
} TQListNode;

/** The cursor of a configuration list: 0 previous node, 4 current node (32-bit); two 8-byte pointers on
 * 64-bit. The host steps it by setting previous to current and current to current->next. */
typedef struct TQListCursor {
    TQListNode *previous; /**< the node before the current one, null at the first */
    TQListNode *current;  /**< the current node, null past the last */
} TQListCursor;

/** @} */

/* ---------------------------------------------------------------------------------------------------- */
/* Start-up and shut-down                                                                                */
/* ---------------------------------------------------------------------------------------------------- */

/** @addtogroup tq_lifecycle
 * @{ */

/**
 * Starts the library: a new, empty session registry and movie queue, the fixed folders of both lumo
 * trees (documents: lumo, myclips, live; beside the library: funclips, funclips/kavo, resources, of which
 * the tree's root must exist), and closed folder listings. A folder that another process makes at the
 * same moment counts as made. From here to CloseSessionManager the library holds a shared lock on the
 * hidden file documents/lumo/.live.lock, by which other clients on the same documents folder know that
 * this one runs (waiting, if need be, while another client's shut-down empties the live folder); a lock
 * file that this user may only read serves as well. A second call without CloseSessionManager forgets
 * the sessions and queued movies of the first. The instance is the calling process's: a child that it
 * forks (without exec) holds nothing of the lock, and a call in such a child starts an instance of the
 * child's own.
 * @return kTQErrorSuccess; kTQErrorFailure when a folder is missing and cannot be made, or the lock file
 *         cannot be opened (one debug line names it); kTQErrorResourceAllocationError when the registry
 *         cannot be allocated.
 * Last error: the result, 0 on success. Events: none.
 */
TQ_API int32_t TQ_CALL InitSessionManager(void);
/**
 * Stops the library: empties the live folder (documents/lumo/live) when no other client runs on the same
 * documents folder, which also removes what killed clients left there; while another one runs, removes
 * only what this one made there (the clips it named, copied or imported, then the folders it made, when
 * they are empty). A lock file that was deleted or replaced since start-up says nothing of the clients
 * on the new one: the shut-down then removes only what this one made. The lock is let go of before its
 * file is closed. In a child that the starting process forked, the call removes nothing and lets go of
 * nothing of the parent's. Then frees the movie queue and the registry with every session still in it.
 * The event procedure and the configuration stay.
 * Last error: 0, or kTQErrorFailure when the live folder cannot be searched; unchanged when the live
 * folder cannot be named. Events: none.
 */
TQ_API void TQ_CALL CloseSessionManager(void);

/** @} */

/* ---------------------------------------------------------------------------------------------------- */
/* Host events and diagnostics                                                                           */
/* ---------------------------------------------------------------------------------------------------- */

/** @addtogroup tq_events
 * @{ */

/**
 * Installs the host's event procedure, replacing any earlier one, at any time (before InitSessionManager
 * too); it stays across CloseSessionManager.
 * @param proc the procedure, or null to turn every event off.
 */
TQ_API void TQ_CALL TQInstallEventProc(HostEventProc proc);
/**
 * Sends a diagnostic of one of the host's components to the host as text.
 * @param first  any value, passed at offset 4.
 * @param format a printf-style format (Windows wvsprintfA rules); the text is cut to 1023 characters.
 * @param ...    the values of the format.
 * Events: kTQEventDiagnostic with diagText, when a procedure is installed.
 */
TQ_API void TQ_CALL TQDiag(int32_t first, const char *format, ...);
/**
 * As TQDiag, with a tag.
 * @param first  any value, passed at offset 4.
 * @param tag    any value, passed at offset 8.
 * @param format a printf-style format; the text is cut to 1023 characters.
 * @param ...    the values of the format.
 * Events: kTQEventDiagnostic with diagText, when a procedure is installed.
 */
TQ_API void TQ_CALL TQDiagTag(int32_t first, int32_t tag, const char *format, ...);
/**
 * Sends a diagnostic of three words and no text.
 * @param first any value, passed at offset 4.
 * @param tag   any value, passed at offset 8.
 * @param data  any value, passed at offset 12.
 * @return the procedure's result, 0 when none is installed.
 * Events: kTQEventDiagnostic.
 */
TQ_API int32_t TQ_CALL TQDiagTagData(int32_t first, int32_t tag, int32_t data);
/**
 * Asks the host for its most recent bandwidth measurement.
 * @param first any value, passed at offset 4.
 * @param out   receives the answer (offset 12) when the host answers 0, else 0; must not be null.
 * @return the procedure's result (0 when answered); kTQErrorResourceUnavailable when none is installed.
 * Events: kTQEventBandwidthQuery.
 */
TQ_API int32_t TQ_CALL TQGetMostRecentBandwidthMeasurement(int32_t first, int32_t *out);
/**
 * Asks the host for the processor speed.
 * @param first any value, passed at offset 4.
 * @param out   receives the answer (offset 16) when the host answers 0, else 0; must not be null.
 * @return the procedure's result (0 when answered); kTQErrorResourceUnavailable when none is installed.
 * Events: kTQEventCPUSpeedQuery.
 */
TQ_API int32_t TQ_CALL TQGetCPUSpeed(int32_t first, int32_t *out);
/**
 * Asks the host to show its audio/video setup help.
 * @param value any value, passed at offset 20.
 * Events: kTQEventAVSetupHelp.
 */
TQ_API void TQ_CALL TQDisplayAVSetupHelp(int32_t value);
/**
 * Tells the host the play position.
 * @param first    any value, passed at offset 4.
 * @param second   any value, passed at offset 8.
 * @param position the position, passed at offset 12.
 * Events: kTQEventPlayPosition, in its own record (an event being handled is not disturbed).
 */
TQ_API void TQ_CALL TQUpdatePlayPosition(int32_t first, int32_t second, int32_t position);
/**
 * Tells the host the record position.
 * @param first    any value, passed at offset 4.
 * @param second   any value, passed at offset 8.
 * @param position the position, passed at offset 16 (12 stays 0).
 * Events: kTQEventRecordPosition, in its own record.
 */
TQ_API void TQ_CALL TQUpdateRecordPosition(int32_t first, int32_t second, int32_t position);

/** @} */

/* ---------------------------------------------------------------------------------------------------- */
/* Sessions. Screen names longer than 32 characters are cut to their first 32. Before InitSessionManager */
/* and after CloseSessionManager the registry is empty: every lookup fails as for an unknown id.         */
/* ---------------------------------------------------------------------------------------------------- */

/** @addtogroup tq_sessions
 * @{ */

/**
 * Registers a session and puts the default picture KAVOPicture.jpg into the local user's My Clips folder
 * (a picture of that name already there is kept). An id registered already changes nothing.
 * @param sessionId  the host's id of the conversation.
 * @param player     the player control, 0 while it does not exist.
 * @param recorder   the recorder control, 0 while it does not exist.
 * @param localUser  the local screen name.
 * @param remoteUser the remote screen name.
 * @return kTQErrorSuccess (also for an id registered already); kTQErrorNullPointer for a null name;
 *         kTQErrorFailure when the record cannot be made or registered (also before InitSessionManager).
 * Last error: for a session registered by this call, 0, or kTQErrorFailure when the default picture
 * could not be put in place (the session stays registered); otherwise unchanged.
 */
TQ_API int32_t TQ_CALL TQCreateSession(int32_t sessionId, TQWindow player, TQWindow recorder,
                                       const char *localUser, const char *remoteUser);
/**
 * Changes what is given of a session: a non-zero control, a non-null name. When the session then has
 * both controls, the movies queued for it are handed to them (TQPlayQueuedMovies).
 * @param sessionId  the session; 0 does nothing.
 * @param player     the new player, 0 to keep it.
 * @param recorder   the new recorder, 0 to keep it.
 * @param localUser  the new local name, null to keep it.
 * @param remoteUser the new remote name, null to keep it.
 * @return kTQErrorSuccess; kTQErrorNullPointer for an unknown session.
 * Last error: kTQErrorNullPointer for an unknown session, else unchanged.
 */
TQ_API int32_t TQ_CALL TQSetSessionParams(int32_t sessionId, TQWindow player, TQWindow recorder,
                                          const char *localUser, const char *remoteUser);
/**
 * Forgets a session; its folders, transfers and queued movies stay.
 * @param sessionId the session.
 * @return kTQErrorSuccess; kTQErrorNullPointer for an unknown session.
 * Last error: the result, 0 or kTQErrorNullPointer.
 */
TQ_API int32_t TQ_CALL TQDestroySession(int32_t sessionId);
/**
 * The session of a remote user, asking the host when the library knows none.
 * @param remoteUser the remote screen name, compared without regard to case.
 * @param askHost    non-zero to ask the host when no session has the name.
 * @return the first session (in creation order) with that remote user; else the host's answer when it
 *         was asked; else -1.
 * Last error: 0 when a session has the name; else kTQErrorNullPointer, set before the host is asked (what
 * the host's procedure leaves by calling the library stays).
 * Events: kTQEventSessionNeeded when asked.
 */
TQ_API int32_t TQ_CALL TQGetSessionForRemoteUser(const char *remoteUser, int32_t askHost);
/**
 * Whether the session's live folders were made.
 * @param sessionId the session.
 * @return 1 when made, 0 when not or for an unknown session. Last error: 0, or kTQErrorNullPointer.
 */
TQ_API int32_t TQ_CALL smGetLiveDirExists(int32_t sessionId);
/**
 * Marks the session's live folders as made; the mark stays for the session's life.
 * @param sessionId the session.
 * @return non-zero; 0 for an unknown session. Last error: 0, or kTQErrorNullPointer.
 */
TQ_API int32_t TQ_CALL smSetLiveDirCreated(int32_t sessionId);
/**
 * Copies the session's local screen name.
 * @param sessionId    the session.
 * @param buffer       receives the name, cut to bufferLength - 1 characters; exactly bufferLength bytes
 *                     are written, zeros after the name.
 * @param bufferLength the size of `buffer`, at least 1 (33 holds every name); 0 or less writes nothing.
 * @return 1; 0 for an unknown session. Last error: 0, or kTQErrorNullPointer.
 */
TQ_API int32_t TQ_CALL smGetLocalUserForSession(int32_t sessionId, char *buffer, int32_t bufferLength);
/**
 * Copies the session's remote screen name, as smGetLocalUserForSession does.
 * @param sessionId    the session.
 * @param buffer       receives the name, cut to bufferLength - 1 characters.
 * @param bufferLength the size of `buffer`, at least 1 (33 holds every name).
 * @return 1; 0 for an unknown session. Last error: 0, or kTQErrorNullPointer.
 */
TQ_API int32_t TQ_CALL smGetRemoteUserForSession(int32_t sessionId, char *buffer, int32_t bufferLength);
/**
 * The session's player control.
 * @param sessionId the session.
 * @return the control, 0 when it does not exist or the session is unknown. Last error: unchanged.
 */
TQ_API TQWindow TQ_CALL smGetPlayerForSession(int32_t sessionId);
/**
 * The session's recorder control.
 * @param sessionId the session.
 * @return the control, 0 when it does not exist or the session is unknown. Last error: unchanged.
 */
TQ_API TQWindow TQ_CALL smGetRecorderForSession(int32_t sessionId);
/**
 * The session of a remote user, without asking the host.
 * @param remoteUser the remote screen name, compared without regard to case.
 * @return the first session (in creation order) with that remote user, -1 when none or for null.
 * Last error: 0, or kTQErrorNullPointer.
 */
TQ_API int32_t TQ_CALL smGetSessionForRemoteUser(const char *remoteUser);
/**
 * The session that has a control as its player or recorder.
 * @param control the control; 0 names none.
 * @return the first such session, -1 when none. Last error: 0, or kTQErrorNullPointer.
 */
TQ_API int32_t TQ_CALL smGetSessionContainingVideoControl(TQWindow control);
/**
 * Whether the session's local and remote names are equal without regard to case.
 * @param sessionId the session.
 * @return 1 when equal, 0 when not or for an unknown session. Last error: 0, or kTQErrorNullPointer.
 */
TQ_API int32_t TQ_CALL smLocalAndRemoteUserAreSame(int32_t sessionId);
/**
 * Replaces the session's remote screen name (cut to 32 characters).
 * @param sessionId  the session.
 * @param remoteUser the new name; null keeps the old one.
 * @return kTQErrorSuccess; kTQErrorNullPointer for an unknown session.
 * Last error: the result, 0 or kTQErrorNullPointer.
 */
TQ_API int32_t TQ_CALL smUpdateRemoteUser(int32_t sessionId, const char *remoteUser);

/** @} */

/* ---------------------------------------------------------------------------------------------------- */
/* Folders. Output buffers hold at least 260 characters. Each function gives 1 on success and 0 on      */
/* failure (an unknown session, a path longer than 259 characters), with the last error 0 or             */
/* kTQErrorFailure.                                                                                      */
/* A screen name or file name becomes a path component only when it is one plain entry of its folder:  */
/* not empty, not "." or "..", no separator, no drive prefix, no control character, and on Windows none */
/* of < > : " | ? *, no trailing dot or space and no device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9,  */
/* alone or before an extension). Otherwise the call fails as for a path that cannot be built. Screen   */
/* names cut to 32 bytes are cut at their last whole UTF-8 character.                                   */
/* TQGetMyClipsFolderName fails (0) when something other than a folder has the folder's name.           */
/* fsMakeMovieClipFullyQualified holds both its names to the same rule; on failure the path is empty.   */
/* ---------------------------------------------------------------------------------------------------- */

/** @addtogroup tq_folders
 * @{ */

/**
 * The local user's My Clips folder, `<documents>/lumo/myclips/<local>`, made when missing.
 * @param sessionId the session.
 * @param folder    receives the path (260 characters).
 * @return 1 when it exists (any entry of that name counts); 0 when it cannot be named or made.
 * Last error: 0, or kTQErrorFailure.
 */
TQ_API int32_t TQ_CALL TQGetMyClipsFolderName(int32_t sessionId, char *folder);
/**
 * The local user's clip-settings folder, which holds themes.cfg: `<module folder>/lumo/funclips/<local>`.
 * Where this process cannot write the module tree's funclips folder (a shared install), the folder is
 * `<user data>/lumo/funclips/<local>` instead ($XDG_DATA_HOME, else ~/.local/share; on Windows the local
 * application data folder), whose parents are then made. Neither tests nor makes the folder itself.
 * @param sessionId the session.
 * @param folder    receives the path (260 characters).
 * @return 1; 0 when it cannot be named.
 * Last error: 0, or kTQErrorFailure.
 */
TQ_API int32_t TQ_CALL TQGetMyMovieClipsFolderName(int32_t sessionId, char *folder);
/**
 * The house clips folder, `<module folder>/lumo/funclips/kavo`.
 * @param folder receives the path (260 characters).
 * @return 1; 0 when it cannot be named.
 * Last error: 0, or kTQErrorFailure.
 */
TQ_API int32_t TQ_CALL TQGetKAVOMovieClipFolderName(char *folder);
/**
 * The installed resources folder, `<module folder>/lumo/resources`, which the library only reads.
 * @param folder receives the path (260 characters).
 * @return 1; 0 when it cannot be named.
 * Last error: 0, or kTQErrorFailure.
 */
TQ_API int32_t TQ_CALL TQGetResourceFolderName(char *folder);

/** @} */

/* ---------------------------------------------------------------------------------------------------- */
/* Listings and file kinds                                                                               */
/*                                                                                                       */
/* A first call opens a listing of `folder` (no trailing separator) and gives its first entry; next      */
/* calls of either kind continue the innermost open listing, and the call that gives 0 closes it. At     */
/* most 10 listings are open at once. File listings skip hidden, system, temporary and sparse entries    */
/* and folders; folder listings give every folder but "." and "..", hidden ones too. On POSIX a name     */
/* that starts with a dot is hidden and an entry that is neither a plain file nor a folder (device,      */
/* pipe, socket, a link that names nothing) is a system entry; a link counts as what it names. Names are */
/* bare entry names in buffers of at least 260 characters; a null argument gives 0 and opens nothing.    */
/* Entries come in the order the system gives them.                                                      */
/* ---------------------------------------------------------------------------------------------------- */

/** @addtogroup tq_listings
 * @{ */

/**
 * Opens a listing of the plain files of a folder and gives the first.
 * @param folder the folder, without a trailing separator.
 * @param name   receives the bare name of the first file (260 characters).
 * @return 1 when a file was found (the listing stays open); 0 when none, nothing open.
 * Last error: 0 when a file was found; kTQErrorNullPointer for a null argument; kTQErrorFailure when the
 * folder has no file or cannot be searched, or ten listings are open already.
 *
 * Every name of a folder, and of each subfolder on the way: an inner listing runs to its end before the
 * outer one goes on.
 * @code
 * char folder[260], name[260];
 * for (int more = TQGetFirstFolder(myClips, name); more; more = TQGetNextFolder(name)) {
 *     snprintf(folder, sizeof folder, "%s/%s", myClips, name);
 *     for (int file = TQGetFirstFileName(folder, name); file; file = TQGetNextFileName(name))
 *         addToBrowser(folder, name);
 * }
 * @endcode
 */
TQ_API int32_t TQ_CALL TQGetFirstFileName(const char *folder, char *name);
/**
 * The next entry of the innermost open listing.
 * @param name receives the bare name (260 characters).
 * @return 1 when an entry was found; 0 when the listing has ended (it is closed).
 */
TQ_API int32_t TQ_CALL TQGetNextFileName(char *name);
/**
 * Opens a listing of the subfolders of a folder and gives the first.
 * @param folder the folder, without a trailing separator.
 * @param name   receives the bare name of the first subfolder (260 characters).
 * @return 1 when a subfolder was found (the listing stays open); 0 when none, nothing open.
 * Last error: 0 when a subfolder was found; kTQErrorNullPointer for a null argument; kTQErrorFailure when
 * the folder has no subfolder or cannot be searched, or ten listings are open already.
 */
TQ_API int32_t TQ_CALL TQGetFirstFolder(const char *folder, char *name);
/**
 * The next entry of the innermost open listing, as TQGetNextFileName.
 * @param name receives the bare name (260 characters).
 * @return 1 when an entry was found; 0 when the listing has ended (it is closed).
 */
TQ_API int32_t TQ_CALL TQGetNextFolder(char *name);
/**
 * Deletes everything inside a folder, hidden entries too, and keeps the folder; a symbolic link is
 * removed without following it.
 * @param folder the folder, without a trailing separator.
 * @return 1 when the folder was walked to its end; 0 when it cannot be searched or an entry cannot be
 *         removed.
 * Last error: 0, or kTQErrorFailure.
 */
TQ_API int32_t TQ_CALL TQClearOutDirectory(const char *folder);
/**
 * Whether a name is a movie's: extension .avi or .mov, in any case.
 * @param name a file name or path.
 * @return 1 for a movie, else 0.
 */
TQ_API int32_t TQ_CALL TQIsMovieFile(const char *name);
/**
 * Whether a name is a picture's: extension .bmp, .gif, .jpg or .jpeg, in any case.
 * @param name a file name or path.
 * @return 1 for a picture, else 0.
 */
TQ_API int32_t TQ_CALL TQIsPictureFile(const char *name);
/**
 * Whether a path names a saved session: extension .tqsession in any case and, when `pagePath` is given,
 * a file readme.html directly inside.
 * @param path     the folder's path.
 * @param pagePath null, or receives `<path>/readme.html` (260 characters).
 * @return 1 for a saved session, else 0. Last error: kTQErrorNullPointer for a path without a dot,
 *         kTQErrorFailure for any other negative answer.
 */
TQ_API int32_t TQ_CALL TQIsTQsessionDir(const char *path, char *pagePath);

/** @} */

/* ---------------------------------------------------------------------------------------------------- */
/* Live session folders                                                                                  */
/*                                                                                                       */
/* <documents>/lumo/live/<local>_<remote>.tqsession holds a local subfolder <local> and a remote         */
/* subfolder <remote> (<local>_out and <remote>_in when the names are equal without regard to case),     */
/* made by the first call that needs them, and made again when they have gone since. New clips are named */
/* <local>-<mmddyy>T<hhmmss>.<extension> from the local clock (without the dot when there is no          */
/* extension); a name that a file holds, or that this library handed out before, gets the next variant   */
/* of the same second, <local>-<mmddyy>T<hhmmss>-2.<extension>, then -3 and on. A session whose local or */
/* remote name is not one plain path component (empty, "." or "..", holding a slash or a backslash, or   */
/* starting with a drive prefix such as "C:") has no live folders: every call below fails for it as for  */
/* an unknown session, and the two path calls leave an empty text. Incoming file names keep only their   */
/* last component (after any drive prefix and separator of either kind); one that leaves no plain name,  */
/* or a path longer than 259 characters or than the given size, leaves the subfolder path alone in the   */
/* buffer.                                                                                               */
/* ---------------------------------------------------------------------------------------------------- */

/** @addtogroup tq_live
 * @{ */

/**
 * The path of a new clip in the session's local subfolder, named from the local clock: a name that no
 * file holds and that this library has not handed out before. Nothing is made on disk; the caller writes
 * the file. Another client on the same documents folder and session may hand out the same name until
 * one of the two files exists.
 * @param sessionId the session.
 * @param extension the extension, without its dot; null gives null.
 * @return a buffer of the library's holding the path, overwritten by the next call; null on failure.
 * Last error: 0; kTQErrorNullPointer for a null extension; kTQErrorFailure for an unknown session, folders
 * that cannot be made or a clock name that cannot be built; kTQErrorOutOfMemory when the name cannot be
 * remembered.
 */
TQ_API const char *TQ_CALL TQCreateNewFileName(int32_t sessionId, const char *extension);
/**
 * Copies a file into the session's local subfolder: under its own name, replacing a file of that name,
 * or under a new clip name, never replacing anything (a name that another process takes meanwhile gives
 * way to the next variant).
 * @param sessionId   the session.
 * @param source      the file to copy.
 * @param destination receives the copy's path (260 characters).
 * @param extension   null to keep the source's name, else the extension (without dot) of a new clip name
 *                    from the local clock.
 * @return 1 when copied, else 0.
 * Last error: 0; kTQErrorNullPointer for a null source or destination; kTQErrorFailure for an unknown
 * session or a step that failed; kTQErrorOutOfMemory when the copy's name cannot be remembered.
 */
TQ_API int32_t TQ_CALL TQCopyFileToLiveDir(int32_t sessionId, const char *source, char *destination,
                                           const char *extension);
/**
 * Lets the user pick a movie or picture with an open dialog and copies it into the session's local
 * subfolder under a new clip name, or into the local user's My Clips folder under its own name.
 * @param sessionId       the session.
 * @param owner           the dialog's owner control, 0 for none.
 * @param destination     receives the copy's path (live folder only).
 * @param destinationSize the size of `destination`.
 * @param folder          in: the dialog's first folder ("" for the My Clips root); out: the folder of
 *                        the picked file, for the next dialog.
 * @param folderSize      the size of `folder`.
 * @param toMyClips       non-zero to copy into My Clips, under the picked file's name; a clip of that
 *                        name there is never replaced: the call then gives 0 and leaves it as it was.
 * @return 1 when copied; 0 on cancel or failure.
 * Last error: 0 when copied; kTQErrorFailure for a cancelled dialog or a failed step; unchanged for a null
 * buffer or a `folder` too small for the picked file's folder.
 */
TQ_API int32_t TQ_CALL TQImportFileToLiveDir(int32_t sessionId, TQWindow owner, char *destination,
                                             uint32_t destinationSize, char *folder, uint32_t folderSize,
                                             int32_t toMyClips);
/**
 * The path of an incoming file in the remote subfolder of the session of a remote user.
 * @param remoteUser the remote screen name; no session for it leaves `path` untouched.
 * @param fileName   the file's name (only its last component is kept).
 * @param path       receives the path, or the subfolder's alone when the whole does not fit.
 * @param pathSize   the size of `path` (at most 260 counts).
 * Last error: 0; kTQErrorNullPointer when no session has the remote user; kTQErrorFailure when the
 * subfolder cannot be named or made; unchanged for a null `path` or a `pathSize` of 0.
 */
TQ_API void TQ_CALL TQMakeFilenameFullyQualified(const char *remoteUser, const char *fileName, char *path,
                                                 uint32_t pathSize);
/**
 * The path of a file in one of the session's two subfolders.
 * @param sessionId the session.
 * @param localSide non-zero for the local subfolder, 0 for the remote one.
 * @param fileName  the file's name (only its last component is kept).
 * @param path      receives the path (260 characters), or the subfolder's alone when the whole does not
 *                  fit.
 * Last error: 0, or kTQErrorFailure when the subfolder cannot be named or made; unchanged for a null
 * `path` or an unknown session.
 */
TQ_API void TQ_CALL TQMakeFilenameFullyQualifiedBySessionID(int32_t sessionId, int32_t localSide,
                                                            const char *fileName, char *path);
/**
 * Opens the listing of one of the session's two subfolders and gives its first entry. One such listing
 * is open at a time; a new first call ends the one before.
 * @param sessionId the session.
 * @param localSide non-zero for the local subfolder, 0 for the remote one.
 * @param name      receives the bare name (260 characters).
 * @return 1 when an entry was found; 0 when none.
 * Last error: 0, also for an empty subfolder; kTQErrorNullPointer for a null `name`; kTQErrorFailure for
 * an unknown session or a subfolder that cannot be named.
 */
TQ_API int32_t TQ_CALL fsGetFirstFileNameInSession(int32_t sessionId, int32_t localSide, char *name);
/**
 * The next entry of the session-folder listing.
 * @param name receives the bare name (260 characters).
 * @return 1 when an entry was found; 0 when the listing has ended (it is closed).
 */
TQ_API int32_t TQ_CALL fsGetNextFileNameInSession(char *name);

/** @} */

/* ---------------------------------------------------------------------------------------------------- */
/* My Clips and themes                                                                                   */
/*                                                                                                       */
/* Names given for My Clips (to delete, the old and the new name of a rename) are names of entries of    */
/* the local user's My Clips folder, as its listing gives them, never paths. No path longer than 259     */
/* characters is ever composed: a name that would need one is treated as described for each function.   */
/* Every new session's My Clips folder receives the default picture KAVOPicture.jpg from the installed   */
/* resources (TQCreateSession); a picture of that name already there, file or folder, is left untouched. */
/* ---------------------------------------------------------------------------------------------------- */

/** @addtogroup tq_myclips
 * @{ */

/**
 * Offers a clip for saving into My Clips with a save dialog. A non-zero remoteSide means the clip is the
 * remote user's: the proposed name `"<remote user> <n>"` is built from the remote screen name and the
 * player control owns the dialog; zero means the local user's name and the recorder. `<n>` is the smallest
 * number from 1 for which nothing (file or folder) named `"<name> <n><extension>"` is in My Clips, the
 * extension being the clip path from its last dot on, nor `"<name> <n>.<default extension>"`, the name a
 * user who keeps the proposal gets. Movies (.mov, .avi) are offered with the movie
 * filter and the default extension "mov", everything else with the JPEG filter and "jpg"; the dialog's
 * flags are TQ_OFN_EXPLORER | TQ_OFN_OVERWRITEPROMPT | TQ_OFN_HIDEREADONLY. Names are compared without
 * regard to case on every platform. A file that stood under the chosen name when the dialog closed (the
 * dialog asked first) is replaced by a whole copy; a name that was free then is taken only while it still
 * is, so that a clip another instance saves there meanwhile stays and this save fails. A copy that fails
 * leaves the chosen file as it was.
 * Nothing is offered for a null path, a path without a dot, an unknown session, or a screen name that
 * cannot stand as a file name (it holds a separator, a drive prefix, or is "." or "..").
 * @param sessionId  the session.
 * @param clipPath   the clip to save.
 * @param remoteSide non-zero for the remote user's clip, 0 for the local user's.
 * Last error: 0 when saved; kTQErrorNullPointer for a null path or one without a dot; kTQErrorFailure
 * when nothing could be offered or saved, the dialog cancelled included.
 */
TQ_API void TQ_CALL TQSaveFileToMyClips(int32_t sessionId, const char *clipPath, int32_t remoteSide);

/**
 * Asks "Are you sure you want to delete this clip?" (caption "Deleting Clip", TQ_MB_OKCANCEL), then
 * deletes the file.
 * @param owner     the box's owner control, 0 for none.
 * @param sessionId the session, whose local user's My Clips holds the entry.
 * @param fileName  the entry's bare name.
 * @return any answer but TQ_IDOK, as it is (TQ_IDCANCEL; 0 when the box could not be shown); 0 when My
 *         Clips cannot be named (unknown session) or the system refuses the deletion; -1 when My Clips
 *         has no entry of that name, which includes a null name, a name holding a separator, a drive
 *         prefix or a wildcard (* or ?), "." and "..", and a name that would make the path longer than
 *         259 characters; 1 for a folder, which is left as it is (saved sessions are folders); 1 when the
 *         file was deleted.
 * Last error: unchanged unless the user answered TQ_IDOK; then 0 for a deleted file or a folder, and
 * kTQErrorFailure for the other results.
 */
TQ_API int32_t TQ_CALL TQDeleteFileInMyClips(TQWindow owner, int32_t sessionId, const char *fileName);

/**
 * Renames an entry of My Clips, a file or a saved session folder: NEW name first, then the OLD name.
 * The new name is validated first; the first failing check shows its error box (caption "Invalid Name",
 * TQ_MB_ICONERROR) and returns 0:
 *   1. the base name (without extension) is empty or only white space: "A name may not consist of only
 *      spaces";
 *   2. the name holds a backslash, a slash, a colon, a double quote or any of * ? < > | (so no drive
 *      or folder part): "A name may not contain any of the following characters:...";
 *   (an unknown session: 0 without a box)
 *   3. the base name, 4 characters for an extension, a separator and the My Clips path come to 260 or
 *      more, or the real path would be longer than 259 characters (an extension longer than 4):
 *      "The name you provided is too long.";
 *   4. something of the new name exists in My Clips (also the old name itself): "A clip or session with
 *      this name already exists. Please choose a different name."
 * @param owner     the boxes' owner control, 0 for none.
 * @param sessionId the session, whose local user's My Clips holds the entry.
 * @param newName   the new bare name; null returns 0 without a box.
 * @param oldName   the entry's bare name; one that is null, is no plain entry name (separator, drive
 *                  prefix, "." or ".."), would make a path longer than 259 characters, or names nothing,
 *                  returns 0 without a box.
 * @return 1 when it was renamed, else 0 (also when the system refuses the move).
 * Last error: 0 when renamed, else kTQErrorFailure.
 */
TQ_API int32_t TQ_CALL TQRenameFileInMyClips(TQWindow owner, int32_t sessionId, const char *newName,
                                             const char *oldName);

/**
 * Writes the default movie theme: two texts of the host's choosing, kept as two lines of themes.cfg in
 * the local user's clip-settings folder (TQGetMyMovieClipsFolderName), which is made first when missing.
 * The file is written whole or not at all: whenever 0 is returned, an earlier theme file stays as it was.
 * @param sessionId the session.
 * @param first     the first value; null touches nothing.
 * @param second    the second value; null touches nothing.
 * @return 1 when written; 0 when the folder cannot be named or made, the file cannot be opened or written
 *         (a full disk is reported), a value is null, or the folder path
 *         leaves no room for "themes.cfg".
 * Last error: 0 when written; kTQErrorNullPointer for a null value; kTQErrorResourceAllocationError when
 * the file cannot be opened or its path leaves no room for the name; kTQErrorFailure otherwise.
 */
TQ_API int32_t TQ_CALL TQCreateDefaultMovieTheme(int32_t sessionId, const char *first, const char *second);
/**
 * Reads the default movie theme. Each value is read up to its line break, which may be LF or CR LF, so a
 * file written on either platform reads back on the other. A value of up to 259 characters reads back as
 * written; a longer one arrives as its first 259 characters, and the rest of its line becomes the second
 * value. A value that holds a line break is read as two lines.
 * @param sessionId the session.
 * @param first     receives the first value (260 characters).
 * @param second    receives the second value (260 characters).
 * @return 1 when both were read; 0 when a buffer is null, the file is missing (or its path would be
 *         longer than 259 characters), or it holds fewer than two lines; the buffers may then hold what
 *         was read so far.
 * Last error: 0 when read; kTQErrorNullPointer for a null buffer; kTQErrorResourceAllocationError when the
 * file cannot be opened; kTQErrorFailure otherwise.
 */
TQ_API int32_t TQ_CALL TQGetDefaultMovieTheme(int32_t sessionId, char *first, char *second);
/**
 * As TQCreateDefaultMovieTheme, but never makes the clip-settings folder: a missing folder gives 0.
 * @param sessionId the session.
 * @param first     the first value; null touches nothing.
 * @param second    the second value; null touches nothing.
 * @return 1 when written, else 0.
 * Last error: as TQCreateDefaultMovieTheme.
 */
TQ_API int32_t TQ_CALL TQSetDefaultMovieTheme(int32_t sessionId, const char *first, const char *second);

/** @} */

/* ---------------------------------------------------------------------------------------------------- */
/* Playback and transfers. `local` 1 means the session's recorder, any other value its player. A file    */
/* name holds at most 263 characters: a longer one is refused with kTQErrorNullPointer, never cut.        */
/*                                                                                                      */
/* Calls made back into the library from its calls out (host events, control messages, the context's   */
/* callbacks, dialogs, boxes, debug output) are allowed and get this:                                   */
/* - a registration holds its name and its slot from its start: registering the same name from inside  */
/*   it gives kTQErrorFileAlreadyRegistered, and the table counts it as full one entry earlier; progress */
/*   and unregistration do not find it until the control's message and onStarted have returned;        */
/* - a progress report made from inside the onProgress or the event of a report of the same transfer    */
/*   adds its bytes and calls nothing;                                                                   */
/* - each transfer ends once: unregistering a transfer that is already ending (from its onFinished, its */
/*   hand-over or its kTQEventFileUnregistered) returns 0 and does nothing, and neither does a progress  */
/*   report for it;                                                                                      */
/* - a play of the queue delivers only what was queued when it began (what a control queues meanwhile   */
/*   waits for the next play); a play of a session from inside a play of the same session returns at   */
/*   once, and a play stops when CloseSessionManager or InitSessionManager takes its queue away;         */
/* - every other call (start-up, shut-down, sessions, the archive, the configuration) takes effect at   */
/*   once, as it would between two calls; the call that was calling out goes on with what is left: the  */
/*   transfer table, which start-up and shut-down leave alone, keeps every entry.                        */
/* ---------------------------------------------------------------------------------------------------- */

/** @addtogroup tq_transfers
 * @{ */

/**
 * Queues a finished movie or picture until its control exists. The session is not checked.
 * @param sessionId the session the file belongs to.
 * @param fileName  the file's full path (at most 263 characters), copied.
 * @param local     1 for the recorder, else the player.
 * @return kTQErrorSuccess; kTQErrorFailure for a file of neither kind; kTQErrorNullPointer for a name over
 *         263 characters; kTQErrorResourceUnavailable when the item cannot be allocated or queued (also
 *         before InitSessionManager).
 */
TQ_API int32_t TQ_CALL TQAddToMainMovieQueue(int32_t sessionId, const char *fileName, int32_t local);
/**
 * Hands every queued file of the session to its control (TQ_CONTROL_MESSAGE, complete 1) and removes it,
 * also when that control still does not exist. One debug line per file.
 * @param sessionId the session; 0 does nothing.
 */
TQ_API void TQ_CALL TQPlayQueuedMovies(int32_t sessionId);
/**
 * Registers a transfer with the session of `remoteUser` (at most 19 at once), sends
 * kTQEventFileRegistered and, unless `silent`, the control message (complete 0) to the control that
 * `local` picks, whether or not a host event procedure is installed. The control may hand back a
 * ControlTransferContext, whose onStarted is then called.
 * @param remoteUser the remote screen name of the session.
 * @param fileName   the file's full path (at most 263 characters).
 * @param totalBytes the file's size, 0 when unknown.
 * @param silent     non-zero to tell no control.
 * @param local      1 for the recorder, else the player.
 * @param hostValue  any value, passed in the transfer events.
 * @return kTQErrorSuccess; kTQErrorFileAlreadyRegistered for a name registered already in any letter
 *         case; kTQErrorNoSessionForUser; kTQErrorResourceUnavailable when 19 transfers are registered;
 *         kTQErrorNullPointer for a null name or one over 263 characters (these three change nothing and
 *         send no event); kTQErrorFailure for a non-silent file that is neither movie nor picture (after
 *         the event, not registered); any other value is the control's non-zero answer (the transfer is
 *         registered all the same).
 * Events: kTQEventFileRegistered.
 *
 * A clip that arrives from the remote user, reported as its chunks come in (examples/transfer.c sends one):
 * @code
 * char path[260];
 * TQMakeFilenameFullyQualified("bob", "trip.mov", path, sizeof path);
 * TQRegisterFile("bob", path, totalBytes, 0, 0, 0);       // local 0: the player shows it
 * while ((n = receiveChunk(buffer, sizeof buffer)) > 0) {
 *     writeToFile(path, buffer, n);
 *     TQFileTransferProgress(path, 1, (int32_t)n);       // rate and percentage to host and control
 * }
 * TQUnregisterFile(path);   // the player takes the whole file, or the queue keeps it for the player
 * @endcode
 */
TQ_API int32_t TQ_CALL TQRegisterFile(const char *remoteUser, const char *fileName, int32_t totalBytes,
                                      int32_t silent, int32_t local, int32_t hostValue);
/**
 * Adds moved bytes to the transfer of exactly `fileName` (case included), calls the context's onProgress
 * when progressValue is not 0, and reports the percentage (-1 while totalBytes is 0) and the rate in
 * bytes per second since the first report (0 at the first report, -1 when no millisecond has passed).
 * @param fileName      the registered name; an unknown one is ignored.
 * @param progressValue passed to onProgress as it is.
 * @param byteCount     the bytes moved since the last report.
 * Events: kTQEventTransferProgress.
 */
TQ_API void TQ_CALL TQFileTransferProgress(const char *fileName, int32_t progressValue, int32_t byteCount);
/**
 * Ends the transfer of exactly `fileName`: the context's onFinished and done, the hand-over of a file
 * whose control did not exist at its start (or its queueing), then the event.
 * @param fileName the registered name; an unknown one does nothing.
 * @return 0, always.
 * Events: kTQEventFileUnregistered.
 */
TQ_API int32_t TQ_CALL TQUnregisterFile(const char *fileName);

/** @} */

/* ---------------------------------------------------------------------------------------------------- */
/* Session archive                                                                                       */
/* ---------------------------------------------------------------------------------------------------- */

/** @addtogroup tq_archive
 * @{ */
/**
 * Saves a whole conversation: asks the user for a name with a save dialog (proposed
 * `"<local> and <remote> <n>"` in My Clips, free under the extension the dialog appends), makes the archive
 * folder with a folder for each side, copies the page images, writes readme.html from the installed
 * template, and copies every clip that a transcript link names (the host resolves each link holding
 * "?lumo") into its side's folder, once each; clips of one file name get copies of distinct names. Nothing
 * of the transcript past `transcriptLength` is written. The archive is whole or not at all: it is built
 * under a hidden temporary name beside the chosen one (no saved session, and no name that takes a number)
 * and takes the chosen name at once when complete, never replacing what appeared there meanwhile (the
 * save then fails). A save that fails leaves nothing behind; a process killed during a save leaves only
 * the temporary, which goes when My Clips is next used.
 * The page opens its head with a content policy that lets it run no script and load images and media
 * only from files (its own, named relatively, so that a renamed, moved or copied archive keeps them), and
 * nothing from the network. Of the transcript's markup the page keeps only the elements that format text,
 * each tag written anew with the attributes of layout and language and an anchor's target; every other
 * element and attribute (images, media, frames, objects, links, styles, forms, SVG, meta, base, event
 * handlers) is dropped, not shown, and the content of scripts, styles and a title with it.
 * @param sessionId        the session.
 * @param transcript       the conversation as HTML, converted with quenda_1609 (quenda.h).
 * @param transcriptLength the length in bytes of the converted transcript, as quenda_1609 returns it.
 * @return 1 when the page was written with every clip the transcript links to; 2 when it was written with
 *         all of the conversation's text but some links could not be kept: a clip that is missing or
 *         cannot be copied, and a link whose target would run script (javascript:, vbscript:, data:),
 *         keep their label and lead nowhere (HREF="#"), and a link left without its closing quote is
 *         written as text; 2 as well when the title, a screen name or the date could not be converted
 *         (memory ran out) and was left out of the page; 0 when nothing was saved: a null transcript,
 *         a length of 0 or less, screen names that cannot name a folder (checked before the dialog), a
 *         cancel, an existing folder, a name without a dot, a missing template or image, a page that could
 *         not be written, or memory that ran out. Last error: kTQErrorFailure for a failed or cancelled step,
 *         kTQErrorResourceAllocationError when a file cannot be opened, kTQErrorNullPointer for a null
 *         transcript or a name without a dot, kTQErrorOutOfMemory.
 * Events: kTQEventResolveLink for each link holding "?lumo".
 *
 * The length is that of the transcript as quenda_1609 converts it, measured in the same locale as the
 * save:
 * @code
 * char *converted = NULL;
 * int32_t length = quenda_1609(transcript, &converted, 0);
 * quenda_1611(converted);
 * if (length > 0 && TQSaveWholeSession(session, transcript, length) == 0)
 *     report(TQHostGetLastError());
 * @endcode
 */
TQ_API int32_t TQ_CALL TQSaveWholeSession(int32_t sessionId, const char *transcript,
                                          int32_t transcriptLength);

/** @} */

/* ---------------------------------------------------------------------------------------------------- */
/* Configuration. Returned texts point into the tree and stay valid until ReleaseXmlConfigResources.    */
/* An iterator is the one cursor of a list of the tree: each iterator call rewinds it, and the host      */
/* steps it through TQListCursor. Given no cursor, one past its end, or one over another level,          */
/* accessors return null, 0.0 or 0, with the last error kTQErrorNullPointer.                             */
/* A document that is not well-formed, or in an encoding the parser does not know, warns on standard     */
/* error. Texts are UTF-8, cut to 64 or 32 bytes at the last whole character; numbers are read in the    */
/* "C" locale whatever the host's own.                                                                   */
/* ---------------------------------------------------------------------------------------------------- */

/** @addtogroup tq_config
 * @{ */

/**
 * Reads "tqconfig.xml" from the resources folder once. A document with an error still loads (result 1)
 * with one warning line on standard error, and gives no configuration unless its TQCONFIG element closed
 * before the error; elements in places where none is expected are skipped. Such a document also sends one
 * line to the host's debug output (TQHostOps.debugOutput) that names the file, the line and the column
 * of the error (both counted from 1) and the parser's own text for it, such as
 * "InitializeXmlConfigModule: /opt/app/lumo/resources/tqconfig.xml: line 3, column 9: mismatched tag".
 * @return 1 when loaded, by this call or an earlier one; 0 when the file cannot be read, the parser
 *         cannot be made or memory runs out during the parse (a later call then tries again).
 *         Last error: kTQErrorFailure (no resources folder, an empty or short file),
 *         kTQErrorResourceAllocationError (the file or the parser cannot be opened or made),
 *         kTQErrorOutOfMemory; after a parse, what the document's last element gave: 0, or for an element
 *         where none is expected kTQErrorInternalStateError (a root or a block), kTQErrorNullPointer
 *         (outside every element) or kTQErrorFailure (any other). A call when the configuration is loaded
 *         already leaves it unchanged.
 */
TQ_API int32_t TQ_CALL InitializeXmlConfigModule(void);
/** Frees the configuration; every text and cursor it gave becomes invalid. */
TQ_API void TQ_CALL ReleaseXmlConfigResources(void);
/**
 * A parameter of the CONFIGURATION part.
 * @param blockName     the block's name.
 * @param parameterName the parameter's name.
 * @return the value, or null when there is none.
 * Last error: 0, or kTQErrorNullPointer when nothing is loaded or there is no such block or parameter.
 */
TQ_API const char *TQ_CALL TQGetConfigParam(const char *blockName, const char *parameterName);
/**
 * The cursor over the bandwidth levels, rewound to the first.
 * @return the cursor, or null when nothing is loaded or the file has no service levels.
 * Last error: 0, or kTQErrorNullPointer when nothing is loaded, there is no such entry or value, or the
 * cursor is null, past its end or over another level.
 *
 * The whole service-level table: each iterator is a list cursor that the host steps itself.
 * @code
 * for (TQListCursor *b = TQGetBandwidthLevelIterator(); b && b->current; b->previous = b->current,
 *      b->current = b->current->next) {
 *     printf("%s up to %g\n", TQGetBandwidthLevelName(b), TQGetBandwidthLevelBoundary(b));
 *     for (TQListCursor *c = TQGetCPULevelIterator(b); c && c->current; c->previous = c->current,
 *          c->current = c->current->next)
 *         for (TQListCursor *i = TQGetServiceLevelItemIterator(c); i && i->current;
 *              i->previous = i->current, i->current = i->current->next)
 *             printf("  %s: %s\n", TQGetServiceLevelItemName(i),
 *                    TQGetServiceLevelItemParam(i, "video", "rate"));
 * }
 * @endcode
 */
TQ_API TQListCursor *TQ_CALL TQGetBandwidthLevelIterator(void);
/**
 * The name of the cursor's current entry (of any level).
 * @param cursor a cursor of the configuration.
 * @return the name, or null.
 * Last error: 0, or kTQErrorNullPointer when nothing is loaded, there is no such entry or value, or the
 * cursor is null, past its end or over another level.
 */
TQ_API const char *TQ_CALL TQGetBandwidthLevelName(TQListCursor *cursor);
/**
 * The boundary of the current bandwidth level.
 * @param cursor a cursor over bandwidth levels.
 * @return the boundary, or 0.0.
 * Last error: 0, or kTQErrorNullPointer when nothing is loaded, there is no such entry or value, or the
 * cursor is null, past its end or over another level.
 */
TQ_API double TQ_CALL TQGetBandwidthLevelBoundary(TQListCursor *cursor);
/**
 * The cursor over the CPU levels of the current bandwidth level, rewound to the first.
 * @param bandwidthLevels a cursor over bandwidth levels.
 * @return the cursor, or null.
 * Last error: 0, or kTQErrorNullPointer when nothing is loaded, there is no such entry or value, or the
 * cursor is null, past its end or over another level.
 */
TQ_API TQListCursor *TQ_CALL TQGetCPULevelIterator(TQListCursor *bandwidthLevels);
/**
 * The name of the cursor's current entry, as TQGetBandwidthLevelName.
 * @param cursor a cursor of the configuration.
 * @return the name, or null.
 * Last error: 0, or kTQErrorNullPointer when nothing is loaded, there is no such entry or value, or the
 * cursor is null, past its end or over another level.
 */
TQ_API const char *TQ_CALL TQGetCPULevelName(TQListCursor *cursor);
/**
 * The boundary of the current CPU level.
 * @param cursor a cursor over CPU levels.
 * @return the boundary, or 0.
 * Last error: 0, or kTQErrorNullPointer when nothing is loaded, there is no such entry or value, or the
 * cursor is null, past its end or over another level.
 */
TQ_API uint16_t TQ_CALL TQGetCPULevelBoundary(TQListCursor *cursor);
/**
 * The cursor over the service-level items of the current CPU level, rewound to the first.
 * @param cpuLevels a cursor over CPU levels.
 * @return the cursor, or null.
 * Last error: 0, or kTQErrorNullPointer when nothing is loaded, there is no such entry or value, or the
 * cursor is null, past its end or over another level.
 */
TQ_API TQListCursor *TQ_CALL TQGetServiceLevelItemIterator(TQListCursor *cpuLevels);
/**
 * The name of the cursor's current entry, as TQGetBandwidthLevelName.
 * @param cursor a cursor of the configuration.
 * @return the name, or null.
 * Last error: 0, or kTQErrorNullPointer when nothing is loaded, there is no such entry or value, or the
 * cursor is null, past its end or over another level.
 */
TQ_API const char *TQ_CALL TQGetServiceLevelItemName(TQListCursor *cursor);
/**
 * A parameter of the current service-level item.
 * @param items         a cursor over service-level items.
 * @param blockName     the block's name.
 * @param parameterName the parameter's name.
 * @return the value, or null.
 * Last error: 0, or kTQErrorNullPointer when nothing is loaded, there is no such entry or value, or the
 * cursor is null, past its end or over another level.
 */
TQ_API const char *TQ_CALL TQGetServiceLevelItemParam(TQListCursor *items, const char *blockName,
                                                      const char *parameterName);

/** @} */

#ifdef __cplusplus
} /* extern "C" */

/** @addtogroup tq_folders
 * @{ */

/**
 * The path of a house clip, `<module folder>/lumo/funclips/kavo/<subfolder>/<fileName>`, whether or not it
 * exists. The one export with C++ linkage: its decorated name encodes its argument types.
 * @param subfolder the house clips' subfolder, appended as it is.
 * @param fileName  the clip's name, appended as it is.
 * @param path      receives the path (260 characters); an empty text when it cannot be built.
 * Last error: 0, or kTQErrorFailure.
 */
TQ_API void TQ_CALL fsMakeMovieClipFullyQualified(const char *subfolder, const char *fileName, char *path);
/** @} */
#endif

#endif /* TQSESSIONMANAGER_H */
