// The parts of the test driver the window manager calls into: queued
// actions, the dialog hook and the scripted message box replies.
#pragma once

#include <windows.h>

#include <string>

namespace winlin::user {

// Runs the oldest queued test action; false when none is queued.
bool RunQueuedAction();

// A modal dialog's loop found its queue empty. Returns true when the hook
// acted (the loop goes on); false means nobody will act: the dialog is
// cancelled.
bool DialogLoopIdle(HWND dialog);
void NoteDialogStarted();

// The headless answer to a message box: recorded, then answered by the
// hook, the script, or the box's first button.
int ScriptedMessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type);
// The first button of a box of this type (its default answer).
int DefaultMessageBoxAnswer(UINT type);

}  // namespace winlin::user
