/* SPDX-License-Identifier: MIT */
// The one collection type of the library: a singly linked list of untyped elements that carries its own
// cursor. The cursor and node records cross to the host (configuration iterators), so they are the
// public TQListCursor and TQListNode.
#pragma once

#include "tqsessionmanager.h"

#include <cstdint>

namespace tq {

using ListCompare = int32_t (*)(const void *element, const void *target);
using ListDestructor = void (*)(void *element);

// The compare result that means no comparison could be made; never equal.
inline constexpr int32_t kNoComparison = 2989;

struct CursorList {
    int32_t count;
    TQListNode *head;
    TQListNode *tail;
    TQListCursor cursor;
    ListCompare compare;
    ListDestructor destructor;
};

int32_t listDefaultCompare(const void *element, const void *target);

// listAppend with a node the caller provides (one that lives inside the element, say): nothing is
// allocated. Removing, clearing and destroying free nodes, so a list built this way is only read.
// Inline: the configuration load links every node of a large document through it.
inline void listAppendNode(CursorList *list, TQListNode *node, void *element) {
    node->element = element;
    node->next = nullptr;
    if (list->tail) list->tail->next = node;
    list->tail = node;
    if (!list->head) list->head = node;
    ++list->count;
}

CursorList *listCreate(ListDestructor destructor, ListCompare compare);
int listAppend(CursorList *list, void *element);
TQListCursor *listRewind(CursorList *list);
bool listAtEnd(const TQListCursor *cursor);
void *listCurrent(const TQListCursor *cursor);
int listAdvance(TQListCursor *cursor);
int32_t listCount(const CursorList *list);
void *listRemoveAtCursor(CursorList *list, TQListCursor *cursor);
void *listPopFront(CursorList *list);
int32_t listCompareAtCursor(const CursorList *list, const TQListCursor *cursor, const void *target);
TQListCursor *listFindFromCursor(CursorList *list, TQListCursor *cursor, const void *target);
TQListCursor *listFind(CursorList *list, const void *target);
void listClear(CursorList *list);
void listDestroy(CursorList *list);

} // namespace tq
