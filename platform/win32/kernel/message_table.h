// Message tables: the binary a message compiler writes (blocks of id
// ranges, then one entry per id, ANSI or UTF-16 text) that a program's
// MESSAGETABLE resource holds, read by FormatMessage with
// FORMAT_MESSAGE_FROM_HMODULE.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace winlin {

enum class MessageLookup { Found, NoMessage, NoTable };

// The text of `id` in one table, as UTF-8; false when the table has no
// such id or is cut short.
bool FindInMessageTable(const uint8_t* data, size_t size, DWORD id, std::string* text);

// The program's tables, searched by the resources of the process.
void SetModuleMessageFinder(MessageLookup (*finder)(DWORD id, std::string* text));
MessageLookup FindModuleMessage(DWORD id, std::string* text);

}  // namespace winlin
