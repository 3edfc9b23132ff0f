/* SPDX-License-Identifier: MIT */
/*
 * A host that sends a clip and saves the conversation: it names a new clip, reports its transfer to the
 * library chunk by chunk while its recorder control watches the progress, then saves the conversation,
 * whose transcript links to the clip, as an archive in My Clips. Build it as host.c beside it is built.
 *
 * Usage: transfer
 */
#include <stdio.h>
#include <string.h>

#include <quenda.h>
#include <tqsessionmanager.h>
#include <tqsessionmanager_host.h>

#define PLAYER 0x101u
#define RECORDER 0x102u

/* The recorder's record of the transfer it was told of; the library fills in the bytes and `done`. */
static ControlTransferContext recorderContext;
static char clip[TQ_MAX_PATH];
static char archive[TQ_MAX_PATH];

static int32_t TQ_CALL onStarted(uint32_t userData) {
    printf("recorder %u: the transfer started\n", (unsigned)userData);
    return 0;
}

static int32_t TQ_CALL onProgress(uint32_t userData, int32_t progressValue, int32_t byteCount) {
    (void)userData;
    (void)progressValue;
    printf("recorder: %d more bytes\n", (int)byteCount);
    return 0;
}

static int32_t TQ_CALL onFinished(uint32_t userData) {
    (void)userData;
    printf("recorder: the transfer ended after %d bytes\n", (int)recorderContext.bytesReceived);
    return 0;
}

/* Both video controls of this host are numbers that this procedure stands for: a starting transfer is
 * accepted with the recorder's context, a whole file is taken over. */
static intptr_t TQ_CALL control(void *context, uint32_t handle, uint32_t message, uintptr_t wParam,
                                intptr_t lParam) {
    ControlMessage *m = (ControlMessage *)lParam;
    (void)context;
    (void)wParam;
    if (message != TQ_CONTROL_MESSAGE) return 0;
    printf("control %#x: %s %s\n", (unsigned)handle, m->complete ? "takes" : "starts",
           (const char *)TQ_MESSAGE_FILE_NAME(m));
    if (!m->complete && handle == RECORDER) TQ_MESSAGE_CONTEXT(m) = &recorderContext;
    return 0;
}

/* The save dialog, answered as a user who accepts the proposed name in the proposed folder. */
static int32_t TQ_CALL saveDialog(void *context, TQFileDialog *dialog) {
    char separator = dialog->initialDir && strchr(dialog->initialDir, '\\') ? '\\' : '/';
    int n;
    (void)context;
    if (!dialog->save || !dialog->initialDir) return 0;
    n = snprintf(archive, sizeof archive, "%s%c%s.%s", dialog->initialDir, separator, dialog->file,
                 dialog->defaultExt ? dialog->defaultExt : "TQsession");
    if (n < 0 || n >= (int)sizeof archive || (uint32_t)n >= dialog->fileSize) return 0;
    memcpy(dialog->file, archive, (size_t)n + 1);
    return 1;
}

/* Progress for the host's own view, and the one link of the transcript resolved to the clip sent. */
static int32_t TQ_CALL onEvent(HostEvent *event) {
    switch (event->eventCode) {
    case kTQEventTransferProgress:
        printf("host: %d%% done\n", (int)TQ_EVENT_PERCENT(event));
        break;
    case kTQEventResolveLink:
        if (strcmp((const char *)TQ_EVENT_LINK_TEXT(event), "clip?lumo") == 0) {
            TQ_EVENT_RESOLVED_PATH(event) = clip;
            TQ_EVENT_LINK_SIDE(event) = 1; /* the local user's */
            TQ_EVENT_LINK_RESOLVED(event) = 1;
        }
        break;
    }
    return 0;
}

static int fail(const char *what) {
    int32_t code = TQHostGetLastError();
    fprintf(stderr, "transfer: %s (last error %s: %s)\n", what, TQHostErrorName(code), TQHostErrorText(code));
    CloseSessionManager();
    return 1;
}

int main(void) {
    const int32_t session = 1;
    const int32_t chunk = 4096, chunks = 4;
    const char *transcript = "<p>ann: here is the clip</p>\n<A HREF=\"clip?lumo\">the clip</A>\n";
    char *converted = NULL;
    char bytes[4096];
    int32_t length, saved, i;
    const char *name;
    FILE *file;
    TQHostOps ops;

    memset(&ops, 0, sizeof ops);
    ops.size = sizeof ops;
    ops.control = control;
    ops.fileDialog = saveDialog;
    TQHostSetOps(&ops);
    TQInstallEventProc(onEvent);
    if (InitSessionManager() != kTQErrorSuccess) return fail("InitSessionManager");
    if (TQCreateSession(session, PLAYER, RECORDER, "ann", "bob") != kTQErrorSuccess)
        return fail("TQCreateSession");

    /* The recording: a new clip's name, and its bytes written there as they leave. */
    name = TQCreateNewFileName(session, "mov");
    if (!name) return fail("TQCreateNewFileName");
    strcpy(clip, name); /* the library's buffer holds only the last name */
    file = fopen(clip, "wb");
    if (!file) return fail("cannot write the clip");
    recorderContext.userData = RECORDER;
    recorderContext.onStarted = onStarted;
    recorderContext.onProgress = onProgress;
    recorderContext.onFinished = onFinished;

    /* The transfer of the local user's clip (local 1): the recorder hears of its start, each chunk,
     * and its end. */
    if (TQRegisterFile("bob", clip, chunk * chunks, 0, 1, 0) != kTQErrorSuccess)
        return fail("TQRegisterFile");
    memset(bytes, 'm', sizeof bytes);
    for (i = 0; i < chunks; ++i) {
        fwrite(bytes, 1, (size_t)chunk, file);
        TQFileTransferProgress(clip, 1, chunk);
    }
    fclose(file);
    TQUnregisterFile(clip);
    printf("sent: %s, %d bytes, done %d\n", clip, (int)recorderContext.bytesReceived,
           (int)recorderContext.done);

    /* The conversation, with the length of its text as quenda converts it, in this thread's locale. */
    length = quenda_1609(transcript, &converted, 0);
    quenda_1611(converted);
    if (length <= 0) return fail("quenda_1609");
    saved = TQSaveWholeSession(session, transcript, length);
    if (saved != 1) return fail("TQSaveWholeSession");
    printf("saved: %s\n", archive);

    TQDestroySession(session);
    CloseSessionManager();
    printf("done\n");
    return 0;
}
