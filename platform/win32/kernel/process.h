#pragma once

namespace winlin {
// Records the process's command line for GetCommandLineA (set by the entry).
void SetCommandLine(int argc, char** argv);
}  // namespace winlin
