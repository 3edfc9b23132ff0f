/*
 * TQSessionManager: the file-and-session layer of a video instant-messaging client.
 *
 * A host loads the library into its own process, starts it with InitSessionManager, registers one session
 * per conversation and drives clips, transfers, archives and configuration through the functions below.
 * Every function runs on the caller's thread; the host calls the library from one thread at a time.
 *
 * This header compiles as C99 and as C++. All functions use the C calling convention of the platform and
 * undecorated names, except fsMakeMovieClipFullyQualified, which has C++ linkage and is therefore only
 * declared for C++ hosts.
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

#if defined(_WIN32)
#if defined(TQ_BUILDING_LIBRARY)
#define TQ_API __declspec(dllexport)
#else
#define TQ_API __declspec(dllimport)
#endif
#else
#define TQ_API __attribute__((visibility("default")))
#endif

#if UINTPTR_MAX > 0xFFFFFFFFu
/* Pointers do not fit a 32-bit word: records carry them in fields of their own (see each record). */
#define TQ_WIDE_POINTERS 1
#else
#define TQ_WIDE_POINTERS 0
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---------------------------------------------------------------------------------------------------- */
/* Error codes                                                                                           */
/* ---------------------------------------------------------------------------------------------------- */
enum {
    kTQErrorSuccess = 0,
    kTQErrorFailure = 1,
    kTQErrorUnknownMsg = 2,
    kTQErrorCaptureDeviceUnavailable = 3,
    kTQErrorInternalStateError = 4,
    kTQErrorNotImplemented = 5,
    kTQErrorNullPointer = 6,
    kTQErrorComError = 7,
    kTQErrorOutOfMemory = 8,
    kTQErrorResourceAllocationError = 9,
    kTQErrorResourceUnavailable = 10,
    kTQErrorNoSessionForUser = 11,
    kTQErrorFileAlreadyRegistered = 12
};

/* Host event codes. */
enum {
    kTQEventFileRegistered = 1,
    kTQEventTransferProgress = 2,
    kTQEventFileUnregistered = 3,
    kTQEventSessionNeeded = 4,
    kTQEventBandwidthQuery = 5,
    kTQEventDiagnostic = 6,
    kTQEventCPUSpeedQuery = 7,
    kTQEventPlayPosition = 8,
    kTQEventRecordPosition = 9,
    kTQEventAVSetupHelp = 10,
    kTQEventResolveLink = 11
};

/* A video control (player or recorder): a window handle on Windows, a number of the host's choosing
 * elsewhere. 0 means that the control does not exist yet. */
typedef uint32_t TQWindow;

/* The window message that the library sends to a video control, with wParam 0 and lParam the address of
 * a ControlMessage. */
#define TQ_CONTROL_MESSAGE 1030u

/* A 32-bit word that may carry a pointer on a 32-bit platform. On 64-bit platforms the word itself only
 * carries integers and the pointer travels in the record's pointer fields. */
#if TQ_WIDE_POINTERS
typedef union TQWord {
    int32_t i;
    uint32_t u;
} TQWord;
#else
typedef union TQWord {
    int32_t i;
    uint32_t u;
    void *p;
} TQWord;
#endif

/* ---------------------------------------------------------------------------------------------------- */
/* HostEvent: 1044 bytes on 32-bit platforms.                                                            */
/*                                                                                                       */
/*   0 eventCode      4 sessionWord     8 word8      12 word12                                           */
/*  16..44 words[0..7] (offsets 16, 20, ..., 44) or diagText[1024]                                       */
/*  1040 diagTerminator, 1041..1043 reserved                                                             */
/*                                                                                                       */
/* The pointer words are those at 4 (event 11: the link text), 8 (event 11: the resolved path), 36 (the  */
/* control's context), 40 (the file name) and 44 (the remote user). On 64-bit platforms the words at     */
/* those offsets stay 32-bit and are written as 0 where a pointer is meant; the pointers themselves      */
/* follow the 1044 bytes, in `pointers`, at offset 1048 (record size 1088). Read and write them with the  */
/* TQ_EVENT_* macros below, which name the right place on every platform.                                */
/* ---------------------------------------------------------------------------------------------------- */
typedef struct TQEventPointers {
    void *at4;
    void *at8;
    void *at36;
    void *at40;
    void *at44;
} TQEventPointers;

typedef struct HostEvent {
    int32_t eventCode;
    TQWord sessionWord;
    TQWord word8;
    int32_t word12;
    union {
        TQWord words[8]; /* offsets 16, 20, 24, 28, 32, 36, 40, 44 */
        char diagText[1024];
    } body;
    char diagTerminator;
    char reserved[3];
#if TQ_WIDE_POINTERS
    char reserved64[4];
    TQEventPointers pointers;
#endif
} HostEvent;

/* Word n of the body stands at byte 16 + 4 * n. */
#define TQ_EVENT_WORD(e, offset) ((e)->body.words[((offset)-16) / 4].i)

#if TQ_WIDE_POINTERS
#define TQ_EVENT_LINK_TEXT(e) ((e)->pointers.at4)     /* event 11, in */
#define TQ_EVENT_RESOLVED_PATH(e) ((e)->pointers.at8) /* event 11, out */
#define TQ_EVENT_CONTEXT(e) ((e)->pointers.at36)      /* events 1 to 3 */
#define TQ_EVENT_FILE_NAME(e) ((e)->pointers.at40)    /* events 1 and 3 */
#define TQ_EVENT_REMOTE_USER(e) ((e)->pointers.at44)  /* event 4 */
#else
#define TQ_EVENT_LINK_TEXT(e) ((e)->sessionWord.p)
#define TQ_EVENT_RESOLVED_PATH(e) ((e)->word8.p)
#define TQ_EVENT_CONTEXT(e) ((e)->body.words[5].p)
#define TQ_EVENT_FILE_NAME(e) ((e)->body.words[6].p)
#define TQ_EVENT_REMOTE_USER(e) ((e)->body.words[7].p)
#endif

typedef int32_t (*HostEventProc)(HostEvent *event);

/* ---------------------------------------------------------------------------------------------------- */
/* ControlTransferContext: owned by a control, followed by the library during a transfer.               */
/*   0..263 the control's own, 264 userData, 268 the control's own, 272 bytesReceived, 276 done,         */
/*   280 onStarted, 284 onProgress, 288 onFinished (32-bit; on 64-bit: 280, 288, 296).                   */
/* ---------------------------------------------------------------------------------------------------- */
typedef int32_t (*TQTransferStartedProc)(uint32_t userData);
typedef int32_t (*TQTransferProgressProc)(uint32_t userData, int32_t progressValue, int32_t byteCount);
typedef int32_t (*TQTransferFinishedProc)(uint32_t userData);

typedef struct ControlTransferContext {
    unsigned char controlData[264];
    uint32_t userData;
    uint32_t controlWord;
    int32_t bytesReceived;
    int32_t done;
    TQTransferStartedProc onStarted;
    TQTransferProgressProc onProgress;
    TQTransferFinishedProc onFinished;
} ControlTransferContext;

/* ---------------------------------------------------------------------------------------------------- */
/* ControlMessage: sent with TQ_CONTROL_MESSAGE.                                                        */
/*   0 fileName, 4 kind (1 movie, 2 picture), 8 complete, 12 context (32-bit).                           */
/*   On 64-bit the words at 0 and 12 are 0 and the pointers follow at 16 (fileName) and 24 (context);    */
/*   use TQ_MESSAGE_FILE_NAME and TQ_MESSAGE_CONTEXT.                                                     */
/* ---------------------------------------------------------------------------------------------------- */
typedef struct ControlMessage {
#if TQ_WIDE_POINTERS
    uint32_t fileNameWord;
    int32_t kind;
    int32_t complete;
    uint32_t contextWord;
    const char *fileName;
    ControlTransferContext *context;
#else
    const char *fileName;
    int32_t kind;
    int32_t complete;
    ControlTransferContext *context;
#endif
} ControlMessage;

#define TQ_MESSAGE_FILE_NAME(m) ((m)->fileName)
#define TQ_MESSAGE_CONTEXT(m) ((m)->context)

/* ---------------------------------------------------------------------------------------------------- */
/* List cursor and node, reached by the host through the configuration iterators.                       */
/*   cursor: 0 previous node, 4 current node; node: 0 element, 4 next node (32-bit).                     */
/*   On 64-bit both records hold two 8-byte pointers in the same order.                                  */
/* ---------------------------------------------------------------------------------------------------- */
typedef struct TQListNode {
    void *element;
    struct TQListNode *next;
} TQListNode;

typedef struct TQListCursor {
    TQListNode *previous;
    TQListNode *current;
} TQListCursor;

/* ---------------------------------------------------------------------------------------------------- */
/* Start-up and shut-down                                                                                */
/* ---------------------------------------------------------------------------------------------------- */
TQ_API int32_t InitSessionManager(void);
TQ_API void CloseSessionManager(void);

/* ---------------------------------------------------------------------------------------------------- */
/* Host events and diagnostics                                                                           */
/* ---------------------------------------------------------------------------------------------------- */
TQ_API void TQInstallEventProc(HostEventProc proc);
TQ_API void TQDiag(int32_t first, const char *format, ...);
TQ_API void TQDiagTag(int32_t first, int32_t tag, const char *format, ...);
TQ_API int32_t TQDiagTagData(int32_t first, int32_t tag, int32_t data);
TQ_API int32_t TQGetMostRecentBandwidthMeasurement(int32_t first, int32_t *out);
TQ_API int32_t TQGetCPUSpeed(int32_t first, int32_t *out);
TQ_API void TQDisplayAVSetupHelp(int32_t value);
TQ_API void TQUpdatePlayPosition(int32_t first, int32_t second, int32_t position);
TQ_API void TQUpdateRecordPosition(int32_t first, int32_t second, int32_t position);

/* ---------------------------------------------------------------------------------------------------- */
/* Sessions. Screen names longer than 32 characters are cut to their first 32.                           */
/* ---------------------------------------------------------------------------------------------------- */
TQ_API int32_t TQCreateSession(int32_t sessionId, TQWindow player, TQWindow recorder, const char *localUser,
                               const char *remoteUser);
TQ_API int32_t TQSetSessionParams(int32_t sessionId, TQWindow player, TQWindow recorder,
                                  const char *localUser, const char *remoteUser);
TQ_API int32_t TQDestroySession(int32_t sessionId);
TQ_API int32_t TQGetSessionForRemoteUser(const char *remoteUser, int32_t askHost);
TQ_API int32_t smGetLiveDirExists(int32_t sessionId);
TQ_API int32_t smSetLiveDirCreated(int32_t sessionId);
TQ_API int32_t smGetLocalUserForSession(int32_t sessionId, char *buffer, int32_t bufferLength);
TQ_API int32_t smGetRemoteUserForSession(int32_t sessionId, char *buffer, int32_t bufferLength);
TQ_API TQWindow smGetPlayerForSession(int32_t sessionId);
TQ_API TQWindow smGetRecorderForSession(int32_t sessionId);
TQ_API int32_t smGetSessionForRemoteUser(const char *remoteUser);
TQ_API int32_t smGetSessionContainingVideoControl(TQWindow control);
TQ_API int32_t smLocalAndRemoteUserAreSame(int32_t sessionId);
TQ_API int32_t smUpdateRemoteUser(int32_t sessionId, const char *remoteUser);

/* ---------------------------------------------------------------------------------------------------- */
/* Folders. Output buffers hold at least 260 characters.                                                 */
/* ---------------------------------------------------------------------------------------------------- */
TQ_API int32_t TQGetMyClipsFolderName(int32_t sessionId, char *folder);
TQ_API int32_t TQGetMyMovieClipsFolderName(int32_t sessionId, char *folder);
TQ_API int32_t TQGetKAVOMovieClipFolderName(char *folder);
TQ_API int32_t TQGetResourceFolderName(char *folder);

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
/* TQClearOutDirectory deletes everything inside `folder`, hidden entries too, and removes a link        */
/* without following it.                                                                                 */
/* ---------------------------------------------------------------------------------------------------- */
TQ_API int32_t TQGetFirstFileName(const char *folder, char *name);
TQ_API int32_t TQGetNextFileName(char *name);
TQ_API int32_t TQGetFirstFolder(const char *folder, char *name);
TQ_API int32_t TQGetNextFolder(char *name);
TQ_API int32_t TQClearOutDirectory(const char *folder);
TQ_API int32_t TQIsMovieFile(const char *name);
TQ_API int32_t TQIsPictureFile(const char *name);
TQ_API int32_t TQIsTQsessionDir(const char *path, char *pagePath);

/* ---------------------------------------------------------------------------------------------------- */
/* Live session folders                                                                                  */
/*                                                                                                       */
/* <documents>/lumo/live/<local>_<remote>.tqsession holds a local subfolder <local> and a remote         */
/* subfolder <remote> (<local>_out and <remote>_in when the names are equal without regard to case),     */
/* made by the first call that needs them. New clips are named <local>-<mmddyy>T<hhmmss>.<extension>     */
/* from the local clock. A session whose local or remote name is not one plain path component (empty,    */
/* "." or "..", holding a slash or a backslash, or starting with a drive prefix such as "C:") has no     */
/* live folders: every call below fails for it as for an unknown session, and the two path calls leave   */
/* an empty text. Incoming file names keep only their last component (after any drive prefix and         */
/* separator of either kind); one that leaves no plain name, or a path longer than 259 characters or     */
/* than the given size, leaves the subfolder path alone in the buffer. TQCreateNewFileName needs an      */
/* extension (null gives null) and returns a buffer of the library's that the next call overwrites.      */
/* ---------------------------------------------------------------------------------------------------- */
TQ_API const char *TQCreateNewFileName(int32_t sessionId, const char *extension);
TQ_API int32_t TQCopyFileToLiveDir(int32_t sessionId, const char *source, char *destination,
                                   const char *extension);
TQ_API int32_t TQImportFileToLiveDir(int32_t sessionId, TQWindow owner, char *destination,
                                     uint32_t destinationSize, char *folder, uint32_t folderSize,
                                     int32_t toMyClips);
TQ_API void TQMakeFilenameFullyQualified(const char *remoteUser, const char *fileName, char *path,
                                         uint32_t pathSize);
TQ_API void TQMakeFilenameFullyQualifiedBySessionID(int32_t sessionId, int32_t localSide,
                                                    const char *fileName, char *path);
TQ_API int32_t fsGetFirstFileNameInSession(int32_t sessionId, int32_t localSide, char *name);
TQ_API int32_t fsGetNextFileNameInSession(char *name);

/* ---------------------------------------------------------------------------------------------------- */
/* My Clips and themes                                                                                   */
/*                                                                                                       */
/* Names given for My Clips (to delete, the old and the new name of a rename) are names of entries of    */
/* the local user's My Clips folder, as its listing gives them, never paths. No path longer than 259     */
/* characters is ever composed: a name that would need one is treated as described for each function.   */
/* Every new session's My Clips folder receives the default picture KAVOPicture.jpg from the installed   */
/* resources (TQCreateSession); a picture of that name already there, file or folder, is left untouched. */
/* ---------------------------------------------------------------------------------------------------- */

/* Offers a clip for saving into My Clips with a save dialog. A non-zero remoteSide means the clip is the
 * remote user's: the proposed name "<remote user> <n>" is built from the remote screen name and the
 * player control owns the dialog; zero means the local user's name and the recorder. <n> is the smallest
 * number from 1 for which nothing (file or folder) named "<name> <n><extension>" is in My Clips, the
 * extension being the clip path from its last dot on. Movies (.mov, .avi) are offered with the movie
 * filter and the default extension "mov", everything else with the JPEG filter and "jpg"; the dialog's
 * flags are TQ_OFN_EXPLORER | TQ_OFN_OVERWRITEPROMPT | TQ_OFN_HIDEREADONLY. The chosen file is replaced.
 * Nothing is offered for a null path, a path without a dot, an unknown session, or a screen name that
 * cannot stand as a file name (it holds a separator, a drive prefix, or is "." or ".."). */
TQ_API void TQSaveFileToMyClips(int32_t sessionId, const char *clipPath, int32_t remoteSide);

/* Asks "Are you sure you want to delete this clip?" (TQ_MB_OKCANCEL), then deletes the file. Results:
 * any answer but TQ_IDOK, returned as it is (TQ_IDCANCEL; 0 when the box could not be shown); 0 when My
 * Clips cannot be named (unknown session) or the system refuses the deletion; -1 when My Clips has no
 * entry of that name, which includes a null name, a name holding a separator, a drive prefix or a
 * wildcard (* or ?), "." and "..", and a name that would make the path longer than 259 characters; 1
 * for a folder, which is left as it is (saved sessions are folders); 1 when the file was deleted. */
TQ_API int32_t TQDeleteFileInMyClips(TQWindow owner, int32_t sessionId, const char *fileName);

/* Renames an entry of My Clips, a file or a saved session folder: NEW name first, then the OLD name.
 * Returns 1 when it was renamed, else 0. The new name is validated first; the first failing check shows
 * its error box (caption "Invalid Name", TQ_MB_ICONERROR) and returns 0:
 *   1. the base name (without extension) is empty or only white space: "A name may not consist of only
 *      spaces";
 *   2. the name holds any of \ / : * ? " < > | (so no drive or folder part): "A name may not contain any
 *      of the following characters:...";
 *   (an unknown session: 0 without a box)
 *   3. the base name, 4 characters for an extension, a separator and the My Clips path come to 260 or
 *      more, or the real path would be longer than 259 characters (an extension longer than 4):
 *      "The name you provided is too long.";
 *   4. something of the new name exists in My Clips (also the old name itself): "A clip or session with
 *      this name already exists. Please choose a different name."
 * A null new name returns 0 without a box. An old name that is null, is no plain entry name (separator,
 * drive prefix, "." or ".."), would make a path longer than 259 characters, or names nothing, returns 0
 * without a box, as does a move that the system refuses. */
TQ_API int32_t TQRenameFileInMyClips(TQWindow owner, int32_t sessionId, const char *newName,
                                     const char *oldName);

/* The default movie theme: two texts of the host's choosing, kept as two lines of themes.cfg in the
 * local user's clip-settings folder (TQGetMyMovieClipsFolderName). Create and Set write the file anew
 * and return 1, or 0 when the folder cannot be named, the file cannot be opened or written (a full disk
 * is reported, and may leave the file cut), a value is null (then nothing is touched), or the folder
 * path leaves no room for "themes.cfg". Create makes the clip-settings folder first when it is missing;
 * Set never does. */
TQ_API int32_t TQCreateDefaultMovieTheme(int32_t sessionId, const char *first, const char *second);
/* Reads both values into buffers of at least 260 characters and returns 1, or 0 when a buffer is null,
 * the file is missing (or its path would be longer than 259 characters), or it holds fewer than two
 * lines; the buffers may then hold what was read so far. Each value is read up to its line break, which
 * may be LF or CR LF, so a file written on either platform reads back on the other. A value of up to 259
 * characters reads back as written; a longer one arrives as its first 259 characters, and the rest of
 * its line becomes the second value. A value that holds a line break is read as two lines. */
TQ_API int32_t TQGetDefaultMovieTheme(int32_t sessionId, char *first, char *second);
TQ_API int32_t TQSetDefaultMovieTheme(int32_t sessionId, const char *first, const char *second);

/* ---------------------------------------------------------------------------------------------------- */
/* Playback and transfers. `local` 1 means the session's recorder, any other value its player. A file    */
/* name holds at most 263 characters: a longer one is refused with kTQErrorNullPointer, never cut.        */
/* ---------------------------------------------------------------------------------------------------- */

/* Queues a finished movie or picture until its control exists. kTQErrorSuccess; kTQErrorFailure for a
 * file of neither kind; kTQErrorNullPointer for a name over 263 characters; kTQErrorResourceUnavailable
 * when the item cannot be allocated or queued (also before InitSessionManager). */
TQ_API int32_t TQAddToMainMovieQueue(int32_t sessionId, const char *fileName, int32_t local);
/* Hands every queued file of the session to its control (TQ_CONTROL_MESSAGE, complete 1) and removes it,
 * also when that control still does not exist. Session 0 does nothing. */
TQ_API void TQPlayQueuedMovies(int32_t sessionId);
/* Registers a transfer with the session of `remoteUser` (at most 19 at once), sends kTQEventFileRegistered
 * and, unless `silent`, the control message (complete 0) to the control that `local` picks, whether or
 * not a host event procedure is installed. Results: kTQErrorSuccess; kTQErrorFileAlreadyRegistered for a
 * name registered already in any letter case; kTQErrorNoSessionForUser; kTQErrorResourceUnavailable when
 * 19 transfers are registered; kTQErrorNullPointer for a null name or one over 263 characters (these
 * three change nothing and send no event); kTQErrorFailure for a non-silent file that is neither movie
 * nor picture (after the event, not registered); any other value is the control's non-zero answer (the
 * transfer is registered all the same). */
TQ_API int32_t TQRegisterFile(const char *remoteUser, const char *fileName, int32_t totalBytes,
                              int32_t silent, int32_t local, int32_t hostValue);
/* Adds `byteCount` moved bytes to the transfer of exactly `fileName` (case included) and sends
 * kTQEventTransferProgress with the percentage (-1 while totalBytes is 0) and the rate in bytes per
 * second since the first report (0 at the first report, -1 when no millisecond has passed). An unknown
 * name is ignored. */
TQ_API void TQFileTransferProgress(const char *fileName, int32_t progressValue, int32_t byteCount);
/* Ends the transfer of exactly `fileName`: the context's onFinished and done, the hand-over of a file
 * whose control did not exist at its start (or its queueing), kTQEventFileUnregistered. Always 0. */
TQ_API int32_t TQUnregisterFile(const char *fileName);

/* ---------------------------------------------------------------------------------------------------- */
/* Session archive                                                                                       */
/* ---------------------------------------------------------------------------------------------------- */
/* Asks the user for a name (proposing "<local> and <remote> N" in My Clips) and saves the conversation
 * there as a folder: readme.html from the installed template, its images, and a copy of every clip the
 * transcript links to, in one folder per side. `transcriptLength` is the length of the converted
 * transcript; nothing past it is written. The save is whole or not at all:
 *   1  saved, with every clip the transcript links to;
 *   2  saved with all of the conversation's text, but some links could not be kept: a clip that is
 *      missing or cannot be copied, and a link whose target would run script, keep their label and lead
 *      nowhere (HREF="#"); a link left without its closing quote is written as text;
 *   0  nothing saved and nothing left behind: a null transcript, a length of 0 or less, screen names
 *      that cannot name a folder, a cancelled dialog, an existing folder, a name without a dot, a
 *      missing template or image, a page that could not be written, or memory that ran out. */
TQ_API int32_t TQSaveWholeSession(int32_t sessionId, const char *transcript, int32_t transcriptLength);

/* ---------------------------------------------------------------------------------------------------- */
/* Configuration                                                                                         */
/*   "tqconfig.xml" in the resources folder is read once by InitializeXmlConfigModule (1 when loaded, by  */
/*   this call or an earlier one; 0 when the file cannot be read) and freed by ReleaseXmlConfigResources. */
/*   Returned texts point into the tree and stay valid until the release. An iterator is the one cursor  */
/*   of a list of the tree: each iterator call rewinds it, and the host steps it through TQListCursor.    */
/*   Given no cursor, one past its end, or one over another level, accessors return null, 0.0 or 0.       */
/* ---------------------------------------------------------------------------------------------------- */
TQ_API int32_t InitializeXmlConfigModule(void);
TQ_API void ReleaseXmlConfigResources(void);
TQ_API const char *TQGetConfigParam(const char *blockName, const char *parameterName);
TQ_API TQListCursor *TQGetBandwidthLevelIterator(void);
TQ_API const char *TQGetBandwidthLevelName(TQListCursor *cursor);
TQ_API double TQGetBandwidthLevelBoundary(TQListCursor *cursor);
TQ_API TQListCursor *TQGetCPULevelIterator(TQListCursor *bandwidthLevels);
TQ_API const char *TQGetCPULevelName(TQListCursor *cursor);
TQ_API uint16_t TQGetCPULevelBoundary(TQListCursor *cursor);
TQ_API TQListCursor *TQGetServiceLevelItemIterator(TQListCursor *cpuLevels);
TQ_API const char *TQGetServiceLevelItemName(TQListCursor *cursor);
TQ_API const char *TQGetServiceLevelItemParam(TQListCursor *items, const char *blockName,
                                              const char *parameterName);

#ifdef __cplusplus
} /* extern "C" */

/* The one export with C++ linkage: its decorated name encodes its argument types. */
TQ_API void fsMakeMovieClipFullyQualified(const char *subfolder, const char *fileName, char *path);
#endif

#endif /* TQSESSIONMANAGER_H */
