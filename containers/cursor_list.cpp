// SPDX-License-Identifier: MIT
#include "containers/cursor_list.h"

#include "platform/platform.h"

#include <cstring>

namespace tq {

// Keeps untyped elements in a singly linked list whose nodes come from the platform allocator.
// Walking goes through a cursor of current and previous node: rewind, read, then advance or remove
// until the current node is null. The list embeds one such cursor, which rewinding and searching
// share, so a search from the front disturbs a walk in progress.
int32_t listDefaultCompare(const void *element, const void *target) {
    if (!element || !target) return kNoComparison;
    return std::strcmp(static_cast<const char *>(element), static_cast<const char *>(target));
}

CursorList *listCreate(ListDestructor destructor, ListCompare compare) {
    auto *list = static_cast<CursorList *>(platform().allocate(sizeof(CursorList)));
    if (!list) return nullptr;
    // Without a compare function, elements must be null-terminated strings, since strcmp reads
    // them.
    list->compare = compare ? compare : listDefaultCompare;
    list->destructor = destructor;
    return list;
}

int listAppend(CursorList *list, void *element) {
    if (!list) return 0;
    auto *node = static_cast<TQListNode *>(platform().allocate(sizeof(TQListNode)));
    if (!node) return 0;
    listAppendNode(list, node, element);
    return 1;
}

TQListCursor *listRewind(CursorList *list) {
    if (!list) return nullptr;
    list->cursor.previous = nullptr;
    list->cursor.current = list->head;
    return &list->cursor;
}

bool listAtEnd(const TQListCursor *cursor) { return !cursor || !cursor->current; }

void *listCurrent(const TQListCursor *cursor) {
    return cursor && cursor->current ? cursor->current->element : nullptr;
}

int listAdvance(TQListCursor *cursor) {
    if (!cursor || !cursor->current) return 0;
    cursor->previous = cursor->current;
    cursor->current = cursor->current->next;
    return 1;
}

int32_t listCount(const CursorList *list) { return list ? list->count : 0; }

// Hands the element back without running the destructor. The cursor already stands on the
// successor afterwards, so a loop that removes must not advance too: with A, B, C and the cursor
// on B, A links to C and C becomes current.
void *listRemoveAtCursor(CursorList *list, TQListCursor *cursor) {
    if (!list || !cursor || !cursor->current) return nullptr;
    TQListNode *node = cursor->current;
    if (node == list->head) list->head = node->next;
    // Removing the only node leaves previous null, which empties the tail as well.
    if (node == list->tail) list->tail = cursor->previous;
    cursor->current = node->next;
    if (cursor->previous) cursor->previous->next = node->next;
    void *element = node->element;
    platform().release(node);
    --list->count;
    return element;
}

void *listPopFront(CursorList *list) {
    if (!list || !list->head) return nullptr;
    TQListNode *node = list->head;
    list->head = node->next;
    void *element = node->element;
    platform().release(node);
    // A stale tail would make the next append write into the released node.
    if (--list->count == 0) list->tail = nullptr;
    return element;
}

int32_t listCompareAtCursor(const CursorList *list, const TQListCursor *cursor, const void *target) {
    if (!list || !cursor || !target || !cursor->current) return kNoComparison;
    return list->compare(cursor->current->element, target);
}

// Tests the current element first, so advance past a match before searching for the next one.
TQListCursor *listFindFromCursor(CursorList *list, TQListCursor *cursor, const void *target) {
    if (!list || !cursor || !target) return nullptr;
    while (cursor->current) {
        // kNoComparison is nonzero, so an element that cannot be compared is passed over.
        if (listCompareAtCursor(list, cursor, target) == 0) return cursor;
        listAdvance(cursor);
    }
    return nullptr;
}

TQListCursor *listFind(CursorList *list, const void *target) {
    if (!list || !target) return nullptr;
    return listFindFromCursor(list, listRewind(list), target);
}

void listClear(CursorList *list) {
    if (!list) return;
    while (list->count > 0) {
        void *element = listPopFront(list);
        // The node is already unlinked and released here; without a destructor the elements are
        // left untouched.
        if (list->destructor) list->destructor(element);
    }
}

void listDestroy(CursorList *list) {
    if (!list) return;
    listClear(list);
    platform().release(list);
}

} // namespace tq
