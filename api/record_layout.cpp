// SPDX-License-Identifier: MIT
// The records that cross to the host have fixed layouts, and the sizes the public header gives are the
// library's own: a build that disagrees with either must not produce a library.
#include "platform/platform.h"
#include "sessions/session_state.h"
#include "storage/storage_state.h"
#include "transfers/transfer_state.h"

#include "tqsessionmanager.h"
#include "tqsessionmanager_host.h"

#include <cstddef>

// The sizes the public header gives hosts are the ones the library works with.
static_assert(TQ_MAX_PATH == tq::kMaxPath, "path buffers");
static_assert(TQ_SCREEN_NAME_MAX == tq::kScreenNameMax, "screen names");
// The public limit is one less than the library's array size, so the two sides differ by one by
// design.
static_assert(TQ_TRANSFER_NAME_MAX + 1 == tq::kControlFileNameSize, "transfer file names");
static_assert(TQ_MAX_TRANSFERS + 1 == tq::kTransferSlots, "transfers at once (one slot stays free)");
static_assert(TQ_MAX_LISTINGS == tq::kMaxListings, "listings at once");

// Each check is settled at compile time and adds no code. The message is built from the arguments,
// so a failed build names the record and the field, such as "HostEvent.word8".
#define TQ_AT(type, field, offset) static_assert(offsetof(type, field) == (offset), #type "." #field)

// The offsets checked before the #if hold for both pointer widths; those that move with the width
// are checked in its two branches.
TQ_AT(HostEvent, eventCode, 0);
TQ_AT(HostEvent, sessionWord, 4);
TQ_AT(HostEvent, word8, 8);
TQ_AT(HostEvent, word12, 12);
TQ_AT(HostEvent, body.words[0], 16);
TQ_AT(HostEvent, body.words[1], 20);
TQ_AT(HostEvent, body.words[2], 24);
TQ_AT(HostEvent, body.words[3], 28);
TQ_AT(HostEvent, body.words[4], 32);
TQ_AT(HostEvent, body.words[5], 36);
TQ_AT(HostEvent, body.words[6], 40);
TQ_AT(HostEvent, body.words[7], 44);
// The text starts where words[0] does, so the two overlay each other and an event carries one or
// the other. It has 1040 - 16 = 1024 bytes before diagTerminator.
TQ_AT(HostEvent, body.diagText, 16);
TQ_AT(HostEvent, diagTerminator, 1040);
TQ_AT(HostEvent, reserved, 1041);
static_assert(sizeof(TQWord) == 4, "a word is 4 bytes");

TQ_AT(ControlTransferContext, controlData, 0);
TQ_AT(ControlTransferContext, userData, 264);
TQ_AT(ControlTransferContext, controlWord, 268);
TQ_AT(ControlTransferContext, bytesReceived, 272);
TQ_AT(ControlTransferContext, done, 276);
// 280 is a multiple of 8, so this callback sits at the same place in both widths. The next one
// follows a pointer later, at 284 or 288.
TQ_AT(ControlTransferContext, onStarted, 280);

TQ_AT(ControlMessage, kind, 4);
TQ_AT(ControlMessage, complete, 8);

TQ_AT(TQListCursor, previous, 0);
TQ_AT(TQListNode, element, 0);

TQ_AT(TQHostOps, size, 0);

#if TQ_WIDE_POINTERS
// 1048 is the first multiple of 8 past the reserved bytes at 1041, and leaves 1088 - 1048 = 40
// bytes to the end of the record.
TQ_AT(HostEvent, pointers, 1048);
static_assert(sizeof(HostEvent) == 1088, "HostEvent size");
TQ_AT(ControlTransferContext, onProgress, 288);
TQ_AT(ControlTransferContext, onFinished, 296);
// The two words keep offsets 0 and 12, where the narrow layout has its pointers, so kind and
// complete stay at 4 and 8. The full pointers follow at 16 and 24.
TQ_AT(ControlMessage, fileNameWord, 0);
TQ_AT(ControlMessage, contextWord, 12);
TQ_AT(ControlMessage, fileName, 16);
TQ_AT(ControlMessage, context, 24);
TQ_AT(TQListCursor, current, 8);
TQ_AT(TQListNode, next, 8);
TQ_AT(TQHostOps, context, 8);
TQ_AT(TQHostOps, control, 16);
TQ_AT(TQHostOps, fileDialog, 24);
TQ_AT(TQHostOps, messageBox, 32);
TQ_AT(TQHostOps, debugOutput, 40);
static_assert(sizeof(TQHostOps) == 48, "TQHostOps size");
#else
static_assert(sizeof(HostEvent) == 1044, "HostEvent size");
// This branch's offsets assume 4-byte pointers; a 64-bit build that reaches it without
// TQ_WIDE_POINTERS stops here.
static_assert(sizeof(void *) == 4, "32-bit pointers");
TQ_AT(ControlTransferContext, onProgress, 284);
TQ_AT(ControlTransferContext, onFinished, 288);
static_assert(sizeof(ControlTransferContext) == 292, "ControlTransferContext size");
TQ_AT(ControlMessage, fileName, 0);
TQ_AT(ControlMessage, context, 12);
static_assert(sizeof(ControlMessage) == 16, "ControlMessage size");
TQ_AT(TQListCursor, current, 4);
TQ_AT(TQListNode, next, 4);
static_assert(sizeof(TQListCursor) == 8 && sizeof(TQListNode) == 8, "cursor and node sizes");
TQ_AT(TQHostOps, context, 4);
TQ_AT(TQHostOps, control, 8);
TQ_AT(TQHostOps, fileDialog, 12);
TQ_AT(TQHostOps, messageBox, 16);
TQ_AT(TQHostOps, debugOutput, 20);
// 20 + 4 = 24: debugOutput is the last field, so one added after it fails here until the size is
// changed too.
static_assert(sizeof(TQHostOps) == 24, "TQHostOps size");
#endif
