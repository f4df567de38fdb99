// An append-only list of fixed-size entries in one heap block that grows by
// doubling. Entries are moved by byte copies, so only plain records are
// stored; a pointer array owns its block, never the objects pointed to.
#pragma once

#include <windows.h>

enum GrowArrayKind {
  StoreValues = 0,
  StorePointers = 1,
};

class CGrowArray {
 public:
  CGrowArray(GrowArrayKind kind, UINT entrySize);
  ~CGrowArray();
  CGrowArray(const CGrowArray&) = delete;
  CGrowArray& operator=(const CGrowArray&) = delete;

  // Value arrays copy entrySize bytes from `entry`; pointer arrays store
  // `entry` itself. S_OK, E_FAIL (entry size 0) or E_OUTOFMEMORY.
  HRESULT Append(void* entry);
  // Value arrays: the address of the entry; pointer arrays: the pointer.
  // No range check: callers keep index < Count().
  void* At(UINT index) const;
  UINT Count() const { return count; }
  bool HasEntry(void* entry) const;
  // Forgets the entries and keeps the block.
  void Clear() { count = 0; }
  void RemoveAt(UINT index);

  UINT Capacity() const { return capacity; }

 private:
  GrowArrayKind kind;
  BYTE* data;
  UINT entrySize;
  UINT count;
  UINT capacity;
};
