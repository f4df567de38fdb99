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
};

struct Menu : UserObject {
  bool isPopup = false;
  std::vector<MenuItem> items;
  HWND window = nullptr;  // the window whose menu bar this is
};

std::shared_ptr<Menu> FindMenuObject(HMENU menu);
// The enabled item with this command id, searched through the pop-ups.
const MenuItem* FindMenuCommand(HMENU menu, UINT id);

}  // namespace winlin::user
