/* SPDX-License-Identifier: MIT */
/* pages: HostEvent TQInstallEventProc TQDiag TQDiagTag TQDiagTagData TQDisplayAVSetupHelp
 * TQUpdatePlayPosition TQUpdateRecordPosition */
#include <stdio.h>
#include <tqsessionmanager.h>

static int32_t TQ_CALL onEvent(HostEvent *event) {
    switch (event->eventCode) {
    case kTQEventDiagnostic:
        printf("diagnostic %d: %s\n", TQ_EVENT_DIAG_TAG(event), event->body.diagText);
        return 0;
    case kTQEventPlayPosition:
        printf("play position %d\n", TQ_EVENT_PLAY_POSITION(event));
        return 0;
    case kTQEventRecordPosition:
        printf("record position %d\n", TQ_EVENT_RECORD_POSITION(event));
        return 0;
    case kTQEventAVSetupHelp:
        printf("show the setup help, page %d\n", TQ_EVENT_SETUP_HELP(event));
        return 0;
    case kTQEventFileRegistered: /* the file name is the library's: copy it to keep it */
        printf("transfer of %s\n", (const char *)TQ_EVENT_FILE_NAME(event));
        return 0;
    default:
        return 0;
    }
}

int main(void) {
    TQInstallEventProc(onEvent); /* before InitSessionManager too */
    TQDiag(1, "camera %s at %d fps", "front", 15);
    TQDiagTag(1, 7, "%d frames dropped", 3);
    TQDiagTagData(1, 7, 42); /* three words, no text */
    TQUpdatePlayPosition(1, 0, 1500);
    TQUpdateRecordPosition(1, 0, 800);
    TQDisplayAVSetupHelp(2);
    TQInstallEventProc(NULL); /* every event off */
    return 0;
}
