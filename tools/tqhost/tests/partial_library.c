/* SPDX-License-Identifier: MIT */
/* A library file with only two of the exports, for tqhost's refusal of a file that lacks the others. */
#define TQ_BUILDING_LIBRARY
#include "tqsessionmanager.h"

TQ_API int32_t TQ_CALL InitSessionManager(void) { return kTQErrorSuccess; }

TQ_API void TQ_CALL TQInstallEventProc(HostEventProc proc) { (void)proc; }
