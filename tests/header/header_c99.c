/* SPDX-License-Identifier: MIT */
/* A C99 host includes both public headers and sees the same record sizes as the library. */
#include "tqsessionmanager.h"
#include "tqsessionmanager_host.h"

#include <stddef.h>
#include <stdio.h>

static int32_t onEvent(HostEvent *event) { return event->eventCode; }

int main(void) {
    HostEventProc proc = onEvent;
    HostEvent event = {0};
    ControlMessage message = {0};
    TQFileDialog dialog = {0};
    size_t expected = TQ_WIDE_POINTERS ? 1088 : 1044;
    event.eventCode = kTQEventDiagnostic;
    (void)message;
    (void)dialog;
    if (sizeof(HostEvent) != expected || offsetof(HostEvent, diagTerminator) != 1040 ||
        offsetof(ControlTransferContext, userData) != 264 || offsetof(ControlMessage, complete) != 8 ||
        proc(&event) != 6 || kTQErrorFileAlreadyRegistered != 12) {
        puts("header layout differs in C");
        return 1;
    }
    puts("C99 host view of the header matches");
    return 0;
}
