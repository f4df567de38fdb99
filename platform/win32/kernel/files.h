// Windows-style file names on a POSIX file system: backslashes are
// separators and a name whose case differs from the file on disk is found.
// Used by every part of the layer that opens a file by a program's name.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace winlin {

// Turns a program's file name into the POSIX path of an existing file or
// folder. Fails (returns false) for drive letters and UNC names, and when no
// entry matches even ignoring case. An empty name fails.
bool ResolveExistingPath(const char* windowsName, std::string* posixPath);

// The name with separators turned into '/', for files about to be created.
std::string ToPosixSeparators(const char* windowsName);

// Reads a whole file named the Windows way. Sets the last error on failure.
bool ReadWholeFile(const char* windowsName, std::vector<uint8_t>* bytes);

}  // namespace winlin
