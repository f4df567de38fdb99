// Menus: menu bars and pop-ups built from resources or by calls.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "win32/user/window.h"

namespace winlin::user {

struct MenuItem {
  UINT flags = 0;  // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_DISABLED, MF_CHECKED, ...
  UINT id = 0;
  std::string text;
  HMENU popup = nullptr;
  ULONG_PTR data = 0;  // the program's value (MIIM_DATA, an owner-drawn item's)
};

struct Menu : UserObject {
  bool isPopup = false;
  std::vector<MenuItem> items;
  HWND window = nullptr;  // the window whose menu bar this is
};

std::shared_ptr<Menu> FindMenuObject(HMENU menu);
// The enabled item with this command id, searched through the pop-ups.
const MenuItem* FindMenuCommand(HMENU menu, UINT id);
// The menu holding an item and its index there: by position in `menu`, or
// by command id through the pop-ups (MF_BYPOSITION in `flags` or not).
bool LocateMenuItem(HMENU menu, UINT which, UINT flags, HMENU* owner, size_t* index);
// The window showing the menu (or one of its pop-ups) redraws it.
void NotifyMenuChanged(HMENU menu);

}  // namespace winlin::user
