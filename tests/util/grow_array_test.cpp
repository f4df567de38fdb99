/*
 * Checks CGrowArray in its two modes: StoreValues copies entries of a given size into the block,
 * and StorePointers keeps the pointers passed in. The tests follow capacity and block address
 * through appends and clearing, and check lookup, removal and a zero entry size.
 */
#include "util/grow_array.h"

#include <gtest/gtest.h>

TEST(GrowArray, GrowsBySixteenThenDoublingAndKeepsEveryEntry) {
  CGrowArray array(StoreValues, 4);
  EXPECT_EQ(array.Count(), 0u);
  EXPECT_EQ(array.Capacity(), 0u);
  for (DWORD i = 0; i < 33; ++i) {
    ASSERT_EQ(array.Append(&i), S_OK);
    // Append 17 (i = 16) raises the capacity from 16 to 32, and append 33 raises it to 64.
    UINT expected = i < 16 ? 16 : i < 32 ? 32 : 64;
    EXPECT_EQ(array.Capacity(), expected) << "after append " << i + 1;
  }
  for (DWORD i = 0; i < 33; ++i) EXPECT_EQ(*(DWORD*)array.At(i), i);
}

TEST(GrowArray, ClearKeepsTheBlock) {
  CGrowArray array(StoreValues, 8);
  ULONGLONG v = 0;
  for (int i = 0; i < 20; ++i) array.Append(&v);
  void* block = array.At(0);
  array.Clear();
  EXPECT_EQ(array.Count(), 0u);
  EXPECT_EQ(array.Capacity(), 32u);
  for (int i = 0; i < 32; ++i) array.Append(&v);
  EXPECT_EQ(array.Capacity(), 32u);
  // The same address shows that refilling to the old capacity did not reallocate.
  EXPECT_EQ(array.At(0), block);
}

TEST(GrowArray, PointerArraysStoreThePointersThemselves) {
  CGrowArray array(StorePointers, 3);  // the size passed does not matter
  int a = 1, b = 2;
  array.Append(&a);
  array.Append(&b);
  EXPECT_EQ(array.At(0), &a);
  EXPECT_EQ(array.At(1), &b);
  int copyOfA = 1;
  EXPECT_TRUE(array.HasEntry(&a));
  // An equal int at another address is no match, since pointer mode compares addresses.
  EXPECT_FALSE(array.HasEntry(&copyOfA));
}

TEST(GrowArray, HasEntryComparesEveryByteOfValues) {
  // Two DWORDs leave no padding, so a bytewise comparison sees only the fields.
  struct Pair {
    DWORD format;
    DWORD type;
  };
  CGrowArray array(StoreValues, sizeof(Pair));
  Pair p = {21, 0};
  EXPECT_FALSE(array.HasEntry(&p));
  array.Append(&p);
  Pair same = {21, 0}, differs = {21, 1};
  EXPECT_TRUE(array.HasEntry(&same));
  EXPECT_FALSE(array.HasEntry(&differs));
}

TEST(GrowArray, ZeroEntrySizeFailsEveryAppend) {
  CGrowArray array(StoreValues, 0);
  int v = 0;
  EXPECT_EQ(array.Append(&v), E_FAIL);
  EXPECT_EQ(array.Count(), 0u);
}

TEST(GrowArray, RemoveAtMovesLaterEntriesDown) {
  CGrowArray array(StoreValues, 4);
  for (DWORD i = 0; i < 4; ++i) array.Append(&i);
  array.RemoveAt(1);
  ASSERT_EQ(array.Count(), 3u);
  EXPECT_EQ(*(DWORD*)array.At(0), 0u);
  EXPECT_EQ(*(DWORD*)array.At(1), 2u);
  EXPECT_EQ(*(DWORD*)array.At(2), 3u);
}
