/* SPDX-License-Identifier: MIT */
/* pages: TQGetSessionForRemoteUser smGetSessionForRemoteUser smGetSessionContainingVideoControl */
#include <stdio.h>
#include <tqsessionmanager.h>

static int32_t nextSession = 100;

/* Asked for a session the library does not know: the host opens one and answers its id. */
static int32_t TQ_CALL onEvent(HostEvent *event) {
    if (event->eventCode != kTQEventSessionNeeded) return 0;
    int32_t id = nextSession++;
    TQCreateSession(id, 0, 0, "ann", (const char *)TQ_EVENT_REMOTE_USER(event));
    return id;
}

int main(void) {
    if (InitSessionManager() != kTQErrorSuccess) return 1;
    TQInstallEventProc(onEvent);
    TQCreateSession(1, 0x201, 0x202, "ann", "bob");
    printf("bob: %d\n", smGetSessionForRemoteUser("BOB")); /* without regard to case */
    printf("control 0x202: %d\n", smGetSessionContainingVideoControl(0x202));
    printf("carol: %d\n", TQGetSessionForRemoteUser("carol", 1)); /* the host is asked */
    CloseSessionManager();
    return 0;
}
