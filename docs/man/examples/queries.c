/* SPDX-License-Identifier: MIT */
/* pages: TQGetMostRecentBandwidthMeasurement TQGetCPUSpeed */
#include <stdio.h>
#include <tqsessionmanager.h>

/* Answers the library's bandwidth and processor speed queries by writing the value into the event,
   which main then reads back through its own variables. */
static int32_t TQ_CALL onEvent(HostEvent *event) {
    if (event->eventCode == kTQEventBandwidthQuery) {
        TQ_EVENT_BANDWIDTH(event) = 384000;
        return 0; /* answered */
    }
    if (event->eventCode == kTQEventCPUSpeedQuery) {
        TQ_EVENT_CPU_SPEED(event) = 2400;
        return 0;
    }
    /* Other events get 1, because 0 means that a query was answered. */
    return 1;
}

int main(void) {
    int32_t bandwidth = 0, speed = 0;
    TQInstallEventProc(onEvent);
    if (TQGetMostRecentBandwidthMeasurement(0, &bandwidth) == 0) printf("bandwidth %d\n", bandwidth);
    if (TQGetCPUSpeed(0, &speed) == 0) printf("processor %d MHz\n", speed);
    return 0;
}
