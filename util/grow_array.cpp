/*
 * Stores entries back to back in one heap block and finds each by index times entry size. Append
 * is the only method that allocates; removal and clearing lower the count and leave the capacity
 * alone. The kind decides whether a slot holds the caller's bytes or the caller's pointer itself.
 */
#include "util/grow_array.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

CGrowArray::CGrowArray(GrowArrayKind kind, UINT entrySize)
    : kind(kind), data(NULL), entrySize(kind == StorePointers ? (UINT)sizeof(void*) : entrySize), count(0),
      capacity(0) {}

CGrowArray::~CGrowArray() { free(data); }

HRESULT CGrowArray::Append(void* entry) {
  if (entrySize == 0) return E_FAIL;
  if (data == NULL || count + 1 > capacity) {
    // Capacities run 16, 32, 64 and so on, so the 17th entry causes the second allocation.
    UINT newCapacity = capacity == 0 ? 16 : capacity * 2;
    // A capacity or block size that no longer fits is an exhausted heap,
    // never a wrapped-around small block.
    if (newCapacity < capacity || (uint64_t)newCapacity * entrySize > SIZE_MAX) return E_OUTOFMEMORY;
    BYTE* newData = (BYTE*)malloc((size_t)newCapacity * entrySize);
    if (newData == NULL) return E_OUTOFMEMORY;
    // The old block is released only after the copy, so a failed allocation leaves the list as it
    // was.
    if (data != NULL) memcpy(newData, data, (size_t)count * entrySize);
    free(data);
    data = newData;
    capacity = newCapacity;
  }
  BYTE* slot = data + (size_t)count * entrySize;
  if (kind == StorePointers)
    memcpy(slot, &entry, sizeof(void*));
  else
    memcpy(slot, entry, entrySize);
  count += 1;
  return S_OK;
}

// For value arrays the address goes stale once Append moves the block.
void* CGrowArray::At(UINT index) const {
  BYTE* slot = data + (size_t)index * entrySize;
  if (kind == StorePointers) {
    void* stored;
    memcpy(&stored, slot, sizeof(void*));
    return stored;
  }
  return slot;
}

bool CGrowArray::HasEntry(void* entry) const {
  for (UINT i = 0; i < count; i++) {
    // Pointers match by identity, values by all their bytes, padding included.
    if (kind == StorePointers) {
      if (At(i) == entry) return true;
    } else if (memcmp(data + (size_t)i * entrySize, entry, entrySize) == 0) {
      return true;
    }
  }
  return false;
}

void CGrowArray::RemoveAt(UINT index) {
  if (index >= count) return;
  // The ranges overlap, hence memmove. Removing index 1 of 5 shifts three entries down and keeps
  // their order.
  memmove(data + (size_t)index * entrySize, data + (size_t)(index + 1) * entrySize,
          (size_t)(count - index - 1) * entrySize);
  count -= 1;
}
