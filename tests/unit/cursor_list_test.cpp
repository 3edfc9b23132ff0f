// SPDX-License-Identifier: MIT
#include "containers/cursor_list.h"
#include "support/faults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tq;

namespace {

// The walk runs on the list's own cursor, so a cursor obtained earlier from the same list is moved
// too and stands at the end afterwards. Each element must be a non-null C string, because a
// std::string is built from it.
std::vector<std::string> walk(CursorList *list) {
    std::vector<std::string> out;
    for (TQListCursor *c = listRewind(list); !listAtEnd(c); listAdvance(c))
        out.push_back(static_cast<const char *>(listCurrent(c)));
    return out;
}

// GoogleTest builds a new fixture for each test, so every test starts with its own list. The
// elements are member arrays and outlive the list, which TearDown destroys first.
struct ListTest : ::testing::Test {
    CursorList *list = listCreate(nullptr, nullptr);
    char a[2] = "a", b[2] = "b", c[2] = "c";
    void TearDown() override { listDestroy(list); }
    void fill() {
        listAppend(list, a);
        listAppend(list, b);
        listAppend(list, c);
    }
};

TEST_F(ListTest, NewListIsEmptyAndItsCursorAtTheEnd) {
    EXPECT_EQ(listCount(list), 0);
    TQListCursor *cursor = listRewind(list);
    // The cursor is part of the list, so every rewind hands out this same object.
    EXPECT_EQ(cursor, &list->cursor);
    EXPECT_TRUE(listAtEnd(cursor));
    EXPECT_EQ(listCurrent(cursor), nullptr);
    EXPECT_EQ(listAdvance(cursor), 0);
    EXPECT_EQ(listPopFront(list), nullptr);
}

TEST_F(ListTest, WalkYieldsAppendOrderAndAppendLeavesTheCursor) {
    TQListCursor *cursor = listRewind(list);
    fill();
    EXPECT_TRUE(listAtEnd(cursor)) << "a cursor at the end stays there when a node is appended";
    EXPECT_EQ(walk(list), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(listCount(list), 3);
}

TEST_F(ListTest, RemovingAtTheCursorKeepsHeadTailAndCursorRight) {
    // The only element.
    listAppend(list, a);
    TQListCursor *cursor = listRewind(list);
    EXPECT_EQ(listRemoveAtCursor(list, cursor), a);
    EXPECT_EQ(list->head, nullptr);
    EXPECT_EQ(list->tail, nullptr);
    EXPECT_EQ(cursor->current, nullptr);
    EXPECT_EQ(listCount(list), 0);

    // The first while walking: the cursor stands on the former second, previous still none.
    fill();
    // The removal above left the cursor at the end and appending does not move it, so it has to be
    // rewound to reach a.
    cursor = listRewind(list);
    EXPECT_EQ(listRemoveAtCursor(list, cursor), a);
    EXPECT_EQ(listCurrent(cursor), b);
    EXPECT_EQ(cursor->previous, nullptr);

    // The last: the cursor's previous node becomes the tail.
    listAdvance(cursor);
    EXPECT_EQ(listRemoveAtCursor(list, cursor), c);
    EXPECT_EQ(list->tail, cursor->previous);
    EXPECT_EQ(list->tail->element, b);
    EXPECT_EQ(list->tail->next, nullptr);
    EXPECT_EQ(listCount(list), 1);
    EXPECT_EQ(listRemoveAtCursor(list, cursor), nullptr) << "nothing is removed at the end";
    EXPECT_EQ(walk(list), (std::vector<std::string>{"b"}));
}

TEST_F(ListTest, FindStopsAtTheFirstMatchAndComparesStringsWithCase) {
    char upper[2] = "B", again[2] = "b";
    fill();
    // The list is now a, b, c, B, b, so a search that ignored case would stop at the fourth
    // element instead of the fifth.
    listAppend(list, upper);
    listAppend(list, again);
    TQListCursor *found = listFind(list, "b");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(listCurrent(found), b);
    // The comma expression moves the cursor from b to c before passing it on, so the search
    // resumes past the first match.
    EXPECT_EQ(listCurrent(listFindFromCursor(list, (listAdvance(found), found), "b")), again);
    EXPECT_EQ(listFind(list, "x"), nullptr);
    EXPECT_TRUE(listAtEnd(&list->cursor));
    // The failed search left the cursor at the end, so this match shows that listFind starts again
    // from the head.
    EXPECT_EQ(listCurrent(listFind(list, "B")), upper);
}

TEST(CursorList, AbsentListCursorOrTargetGiveTheNeutralResults) {
    CursorList *list = listCreate(nullptr, nullptr);
    listAppend(list, nullptr);
    TQListCursor *cursor = listRewind(list);
    EXPECT_EQ(listAppend(nullptr, nullptr), 0);
    EXPECT_EQ(listRewind(nullptr), nullptr);
    // A null cursor counts as being at the end, so a loop like the one in walk stops at once for a
    // null list.
    EXPECT_EQ(listAtEnd(nullptr), 1);
    EXPECT_EQ(listCurrent(nullptr), nullptr);
    EXPECT_EQ(listCount(nullptr), 0);
    EXPECT_EQ(listCompareAtCursor(nullptr, cursor, "x"), kNoComparison);
    EXPECT_EQ(listCompareAtCursor(list, cursor, nullptr), kNoComparison);
    EXPECT_EQ(listCompareAtCursor(list, cursor, "x"), kNoComparison) << "a null element cannot be compared";
    EXPECT_EQ(listFind(list, nullptr), nullptr);
    EXPECT_EQ(listFindFromCursor(list, nullptr, "x"), nullptr);
    listClear(nullptr);
    listDestroy(nullptr);
    listDestroy(list);
}

// The destructor callback receives only the element, so the record is kept at namespace scope and
// must be cleared before use.
std::vector<std::string> destroyed;
void recordDestroy(void *element) { destroyed.push_back(static_cast<const char *>(element)); }

TEST(CursorList, ClearHandsEachElementToTheDestructorFromFirstToLast) {
    destroyed.clear();
    char a[2] = "a", b[2] = "b";
    CursorList *list = listCreate(recordDestroy, nullptr);
    listAppend(list, a);
    listAppend(list, b);
    listClear(list);
    EXPECT_EQ(destroyed, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(listCount(list), 0);
    EXPECT_EQ(list->tail, nullptr);
    listDestroy(list);
}

TEST(CursorList, OutOfMemoryLeavesTheListUnchanged) {
    {
        tqtest::FailAllocation fail(1);
        EXPECT_EQ(listCreate(nullptr, nullptr), nullptr);
    }
    CursorList *list = listCreate(nullptr, nullptr);
    char a[2] = "a";
    listAppend(list, a);
    {
        // The block limits the fault to this one append.
        tqtest::FailAllocation fail(1);
        EXPECT_EQ(listAppend(list, a), 0);
    }
    EXPECT_EQ(listCount(list), 1);
    // With one node, head and tail are the same, so the failed append linked nothing.
    EXPECT_EQ(list->head, list->tail);
    listDestroy(list);
}

} // namespace
