// Hooks of the kernel's waits for the user interface's message waits.
#pragma once

namespace winlin {

// `listener` runs (on the signalling thread) each time a kernel object may
// have become signalled; MsgWaitForMultipleObjects wakes its message wait
// with it. One listener for the process; null removes it.
void SetSignalListener(void (*listener)());

}  // namespace winlin
