/* SPDX-License-Identifier: MIT */
/* pages: TQHostOps TQHostSetOps TQHostGetOps */
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <tqsessionmanager_host.h>

struct Host {
    const char *name;
};

static intptr_t TQ_CALL myControls(void *context, uint32_t control, uint32_t message, uintptr_t wParam,
                                   intptr_t lParam) {
    const ControlMessage *m = (const ControlMessage *)lParam;
    (void)context, (void)message, (void)wParam;
    printf("control %u: %s (%s)\n", control, TQ_MESSAGE_FILE_NAME(m), m->complete ? "whole" : "starting");
    return 0; /* accept a starting transfer */
}

static int32_t TQ_CALL myFileDialog(void *context, TQFileDialog *dialog) {
    (void)context;
    if (!dialog->save) return 0; /* cancel every open dialog */
    snprintf(dialog->file, dialog->fileSize, "%s/%s", dialog->initialDir ? dialog->initialDir : ".",
             *dialog->file ? dialog->file : "clip");
    return 1;
}

static void TQ_CALL myLog(void *context, const char *line) {
    printf("[%s] %s\n", ((const struct Host *)context)->name, line);
}

int main(void) {
    static struct Host host = {"ann's client"};
    TQHostOps ops;
    memset(&ops, 0, sizeof ops);
    ops.size = sizeof ops; /* what these headers declare; an older library reads less */
    ops.context = &host;   /* handed to every procedure */
    ops.control = myControls;
    ops.fileDialog = myFileDialog;
    ops.debugOutput = myLog; /* the message box stays the platform's */
    if (TQHostSetOps(&ops) != kTQErrorSuccess) return 1;

    /* To change one procedure: read the record back, change it, install it again. */
    TQHostOps current;
    current.size = sizeof current;
    TQHostGetOps(&current);
    current.debugOutput = NULL;
    TQHostSetOps(&current);

    TQHostSetOps(NULL); /* before the host goes away */
    return 0;
}
