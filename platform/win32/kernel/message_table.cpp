/*
 * Finds the text of a message id in a binary message table and returns it as UTF-8. The search
 * picks the block whose id range holds the id, then steps through that block's entries, checking
 * each against the table's size before reading it. Separately, one finder function for the whole
 * process is kept in an atomic pointer; lookups by id alone go through it and report NoTable until
 * one is set.
 */
#include "win32/kernel/message_table.h"

#include <atomic>
#include <cstring>

#include "win32/kernel/codepage.h"

namespace winlin {

namespace {
std::atomic<MessageLookup (*)(DWORD, std::string*)> moduleFinder{nullptr};

// Built from bytes, so `p` needs no alignment. The cast keeps a top byte of 0x80 or more from
// overflowing a signed int.
uint32_t Read32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24; }
uint16_t Read16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }

// Entry flags of the table's texts.
constexpr uint16_t kUnicodeEntry = 0x0001;
}  // namespace

bool FindInMessageTable(const uint8_t* data, size_t size, DWORD id, std::string* text) {
  if (size < 4) return false;
  uint32_t blocks = Read32(data);
  // Dividing avoids the overflow that 12 * blocks could have. A size of 28 allows at most 2
  // blocks.
  if (blocks > (size - 4) / 12) return false;
  for (uint32_t b = 0; b < blocks; ++b) {
    const uint8_t* block = data + 4 + 12 * b;
    uint32_t low = Read32(block), high = Read32(block + 4), offset = Read32(block + 8);
    if (id < low || id > high) continue;
    // The entries of the block follow one another, each with its length.
    size_t at = offset;
    // Entries carry no id, so ids are counted from `low`: in a block starting at 5, id 7 is the
    // third entry.
    for (uint32_t current = low;; ++current) {
      if (at + 4 > size) return false;
      uint16_t length = Read16(data + at), flags = Read16(data + at + 2);
      // The length includes the 4 header bytes; a smaller one would make `length - 4` wrap, and 0
      // would never advance.
      if (length < 4 || at + length > size) return false;
      if (current == id) {
        const uint8_t* p = data + at + 4;
        size_t n = length - 4;
        if (flags & kUnicodeEntry) {
          std::wstring wide;
          // An odd last byte is ignored, as it makes no full unit.
          for (size_t i = 0; i + 1 < n; i += 2) {
            uint16_t unit = Read16(p + i);
            if (!unit) break;
            wide += (WCHAR)unit;
          }
          // Surrogate pairs of the UTF-16 text join into one character.
          *text = WideToUtf8(wide.c_str());
        } else {
          // The text ends at its first null or at the entry's end, so a missing terminator does no
          // harm.
          std::string ansi((const char*)p, strnlen((const char*)p, n));
          *text = AnsiToUtf8(ansi.c_str());
        }
        return true;
      }
      at += length;
    }
  }
  return false;
}

void SetModuleMessageFinder(MessageLookup (*finder)(DWORD, std::string*)) { moduleFinder = finder; }

MessageLookup FindModuleMessage(DWORD id, std::string* text) {
  auto finder = moduleFinder.load();
  return finder ? finder(id, text) : MessageLookup::NoTable;
}

}  // namespace winlin
