// Menus and accelerator tables.
#include "win32/user/menu.h"

#include <algorithm>
#include <cctype>

#include "win32/kernel/log.h"
#include "win32/resources/resources.h"
#include "win32/user/backend.h"
#include "win32/user/input.h"

namespace winlin::user {

namespace {

// Keeps menus and accelerator tables as objects behind handles and serves the Win32 calls on them.
// Each call turns its handle into an object through a lookup by kind, so a handle of another kind
// is refused. Menus form a tree in which an item refers to its pop-up by handle, and ItemAt walks
// that tree for the calls that take a command id or a position. Changes to an item's state go
// through NotifyMenuChanged to the backend. TranslateAcceleratorA joins both halves: it matches a
// key message with a table entry and asks the window's menu whether the command is disabled.
struct Accelerators : UserObject {
  std::vector<ACCEL> entries;
};

// The kind set here is what FindMenuObject asks for before it casts the object back to Menu.
HMENU NewMenu(bool popup) {
  auto m = std::make_shared<Menu>();
  m->kind = ObjectKind::Menu;
  m->isPopup = popup;
  return (HMENU)AddObject(m);
}

// Builds the tree from the resource depth first: a pop-up is complete before the item that refers
// to it is added.
HMENU BuildMenu(const resources::MenuNode& node, bool popup) {
  HMENU h = NewMenu(popup);
  auto m = FindMenuObject(h);
  for (const auto& child : node.children) {
    MenuItem item;
    item.flags = child.flags;
    item.id = child.id;
    item.text = child.text;
    if (child.flags & MF_POPUP) item.popup = BuildMenu(child, true);
    m->items.push_back(item);
  }
  return h;
}

// Finds an item by position in this menu alone, or by command id through its pop-ups as well.
// `owner` receives the menu that really holds the item. The result points into that menu's vector,
// so it must not be kept across a change to the items.
MenuItem* ItemAt(HMENU menu, UINT which, UINT flags, HMENU* owner = nullptr) {
  auto m = FindMenuObject(menu);
  if (!m) return nullptr;
  if (flags & MF_BYPOSITION) {
    if (which >= m->items.size()) return nullptr;
    if (owner) *owner = menu;
    return &m->items[which];
  }
  for (auto& item : m->items) {
    // An item that opens a pop-up is not a command, so its own id is passed over and the search
    // goes on inside it. The first match in menu order wins.
    if (!(item.flags & MF_POPUP) && item.id == which) {
      if (owner) *owner = menu;
      return &item;
    }
    if (item.popup)
      if (MenuItem* found = ItemAt(item.popup, which, flags, owner)) return found;
  }
  return nullptr;
}

}  // namespace

// Compares the handle with each window's menu bar and with the pop-ups directly on that bar.
void NotifyMenuChanged(HMENU menu) {
  // The window showing this menu (or the one whose pop-up it is) redraws it.
  for (auto& w : AllWindows()) {
    if (!w->menu) continue;
    bool shows = w->menu == menu;
    if (!shows) {
      auto top = FindMenuObject(w->menu);
      if (top)
        for (auto& item : top->items)
          if (item.popup == menu) shows = true;
    }
    if (shows) CurrentBackend().MenuChanged(*w);
  }
}

// `owner` and `index` must not be null and are written only on success.
bool LocateMenuItem(HMENU menu, UINT which, UINT flags, HMENU* owner, size_t* index) {
  HMENU found = nullptr;
  MenuItem* item = ItemAt(menu, which, flags, &found);
  if (!item) return false;
  auto m = FindMenuObject(found);
  *owner = found;
  *index = (size_t)(item - m->items.data());
  return true;
}

std::shared_ptr<Menu> FindMenuObject(HMENU menu) {
  return std::static_pointer_cast<Menu>(FindObject((uintptr_t)menu, ObjectKind::Menu));
}

// Gives only items that can be chosen: a grayed, disabled or separator item counts as not found.
const MenuItem* FindMenuCommand(HMENU menu, UINT id) {
  MenuItem* item = ItemAt(menu, id, MF_BYCOMMAND);
  if (!item || (item->flags & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR))) return nullptr;
  return item;
}

static std::shared_ptr<Accelerators> FindAccel(HACCEL h) {
  return std::static_pointer_cast<Accelerators>(FindObject((uintptr_t)h, ObjectKind::Accelerators));
}

}  // namespace winlin::user

using namespace winlin;
using namespace winlin::user;

extern "C" {

HMENU WINAPI LoadMenuA(HINSTANCE instance, LPCSTR name) {
  const resources::MenuNode* node = resources::FindMenu(name);
  if (!node) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  // The top level is built as a menu bar; pop-ups come from the children.
  return BuildMenu(*node, false);
}

HMENU WINAPI CreateMenu(void) { return NewMenu(false); }
HMENU WINAPI CreatePopupMenu(void) { return NewMenu(true); }
BOOL WINAPI IsMenu(HMENU menu) { return menu && FindMenuObject(menu) ? TRUE : FALSE; }

BOOL WINAPI DestroyMenu(HMENU menu) {
  auto m = FindMenuObject(menu);
  if (!m) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  // Pop-ups go first, each through this same function, so the whole tree below the menu is
  // destroyed with it.
  for (auto& item : m->items)
    if (item.popup) DestroyMenu(item.popup);
  // A window whose menu bar this was keeps no stale handle.
  for (auto& w : AllWindows())
    if (w->menu == menu) w->menu = nullptr;
  RemoveObject((uintptr_t)menu);
  return TRUE;
}

HMENU WINAPI GetMenu(HWND hwnd) {
  auto w = CheckedWindow(hwnd);
  // In Win32 a child window keeps its control id in the place of the menu handle, so it has no
  // menu to report.
  if (!w || (w->style & WS_CHILD)) return nullptr;
  // Checked again on each call, so a handle that is no longer valid is reported as no menu.
  return IsMenu(w->menu) ? w->menu : nullptr;
}

BOOL WINAPI SetMenu(HWND hwnd, HMENU menu) {
  auto w = CheckedWindow(hwnd);
  if (!w || (w->style & WS_CHILD)) return FALSE;
  // A null menu is allowed and takes the bar away.
  if (menu && !IsMenu(menu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  w->menu = menu;
  if (auto m = FindMenuObject(menu)) m->window = hwnd;
  CurrentBackend().MenuChanged(*w);
  // The frame changes: the window keeps its rectangle and the client area
  // gives up (or takes back) the menu bar's height.
  RECT r = w->rect;
  PlaceWindow(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
              SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE, false);
  return TRUE;
}

BOOL WINAPI DrawMenuBar(HWND hwnd) {
  auto w = CheckedWindow(hwnd);
  if (!w) return FALSE;
  CurrentBackend().MenuChanged(*w);
  return TRUE;
}

int WINAPI GetMenuItemCount(HMENU menu) {
  auto m = FindMenuObject(menu);
  if (!m) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    // Tells a bad handle apart from an empty menu, which gives 0.
    return -1;
  }
  return (int)m->items.size();
}

UINT WINAPI GetMenuItemID(HMENU menu, int pos) {
  auto m = FindMenuObject(menu);
  // An item that opens a pop-up has no command id to report, so it gives -1 like a bad position.
  if (!m || pos < 0 || pos >= (int)m->items.size() || m->items[pos].popup) return (UINT)-1;
  return m->items[pos].id;
}

HMENU WINAPI GetSubMenu(HMENU menu, int pos) {
  auto m = FindMenuObject(menu);
  if (!m || pos < 0 || pos >= (int)m->items.size()) return nullptr;
  return m->items[pos].popup;
}

UINT WINAPI GetMenuState(HMENU menu, UINT which, UINT flags) {
  MenuItem* item = ItemAt(menu, which, flags);
  if (!item) return (UINT)-1;
  UINT state = item->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR | MF_POPUP | MF_MENUBREAK |
                              MF_MENUBARBREAK);
  // The item count of the pop-up goes above the flags: a pop-up with 3 items and no other flags
  // gives 0x310, where 0x10 is MF_POPUP.
  if (item->popup) state |= (UINT)GetMenuItemCount(item->popup) << 8;
  return state;
}

BOOL WINAPI EnableMenuItem(HMENU menu, UINT which, UINT enable) {
  HMENU owner = nullptr;
  // `enable` carries both the way to search and the new state. MF_BYCOMMAND and MF_ENABLED are 0,
  // so a plain 0 enables an item by its id.
  MenuItem* item = ItemAt(menu, which, enable, &owner);
  if (!item) return (BOOL)-1;
  UINT old = item->flags & (MF_GRAYED | MF_DISABLED);
  // Replaces only these two bits: a checked and grayed item (0x9) enabled with 0 becomes 0x8, and
  // the call returns the old 1.
  item->flags = (item->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  NotifyMenuChanged(owner);
  return (BOOL)old;
}

DWORD WINAPI CheckMenuItem(HMENU menu, UINT which, UINT check) {
  HMENU owner = nullptr;
  MenuItem* item = ItemAt(menu, which, check, &owner);
  if (!item) return (DWORD)-1;
  DWORD old = item->flags & MF_CHECKED;
  item->flags = (item->flags & ~MF_CHECKED) | (check & MF_CHECKED);
  // The owner may be a pop-up below the menu that was passed in, so it is the one reported as
  // changed.
  NotifyMenuChanged(owner);
  return old;
}

HMENU WINAPI GetSystemMenu(HWND hwnd, BOOL revert) { return nullptr; }

int WINAPI LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
  const std::string* text = resources::FindString(id);
  if (!text) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    // Leaves an empty string behind, so a caller that ignores the result does not read old buffer
    // contents.
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
  }
  if (!buffer || size <= 0) return 0;
  // Copies at most size - 1 characters and the terminator: "Hello!" with a size of 5 becomes
  // "Hell", and the result is 4.
  lstrcpynA(buffer, text->c_str(), size);
  return lstrlenA(buffer);
}

HACCEL WINAPI CreateAcceleratorTableA(LPACCEL entries, int count) {
  if (!entries || count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto a = std::make_shared<Accelerators>();
  a->kind = ObjectKind::Accelerators;
  // The entries are copied, so the caller's array may go away afterwards.
  a->entries.assign(entries, entries + count);
  return (HACCEL)AddObject(a);
}

HACCEL WINAPI LoadAcceleratorsA(HINSTANCE instance, LPCSTR name) {
  const auto* table = resources::FindAccelerators(name);
  // An empty table is reported as not found here, since CreateAcceleratorTableA takes no count of
  // 0.
  if (!table || table->empty()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  std::vector<ACCEL> entries;
  for (auto& e : *table) entries.push_back({e.flags, e.key, e.command});
  return CreateAcceleratorTableA(entries.data(), (int)entries.size());
}

BOOL WINAPI DestroyAcceleratorTable(HACCEL table) {
  // The lookup by kind keeps this call from removing an object that is not an accelerator table.
  if (!FindAccel(table)) {
    SetLastError(ERROR_INVALID_ACCEL_HANDLE);
    return FALSE;
  }
  RemoveObject((uintptr_t)table);
  return TRUE;
}

int WINAPI CopyAcceleratorTableA(HACCEL table, LPACCEL out, int count) {
  auto a = FindAccel(table);
  if (!a) return 0;
  // Without a buffer the call reports how many entries there are to copy.
  if (!out) return (int)a->entries.size();
  int n = std::min<int>(count, (int)a->entries.size());
  std::copy(a->entries.begin(), a->entries.begin() + n, out);
  return n;
}

// Matches key messages against the table: virtual-key entries against
// WM_KEYDOWN/WM_SYSKEYDOWN with the modifiers held exactly as the entry
// says, character entries against WM_CHAR/WM_SYSCHAR. A match sends
// WM_COMMAND (high word 1) to the window, or WM_SYSCOMMAND for a system
// command, and is not dispatched further.
int WINAPI TranslateAcceleratorA(HWND hwnd, HACCEL table, LPMSG msg) {
  // This shared pointer keeps the entries alive even if a command handler destroys the table.
  auto a = FindAccel(table);
  if (!a || !msg || !IsWindow(hwnd)) return 0;
  UINT m = msg->message;
  bool keyMsg = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
  bool charMsg = m == WM_CHAR || m == WM_SYSCHAR;
  if (!keyMsg && !charMsg) return 0;
  // Alt counts as held from the messages seen so far or from bit 29 of the message itself.
  bool alt = KeyHeldSync(VK_MENU) || (m == WM_SYSKEYDOWN && (msg->lParam & (1 << 29))) ||
             (m == WM_SYSCHAR && (msg->lParam & (1 << 29)));
  bool ctrl = KeyHeldSync(VK_CONTROL);
  bool shift = KeyHeldSync(VK_SHIFT);
  for (const ACCEL& e : a->entries) {
    bool virt = (e.fVirt & FVIRTKEY) != 0;
    if (virt != keyMsg) continue;
    if (virt) {
      if (e.key != (WORD)msg->wParam) continue;
      // Every modifier must agree both ways: an entry for Ctrl+S does not match Ctrl+Shift+S.
      if (((e.fVirt & FALT) != 0) != alt || ((e.fVirt & FCONTROL) != 0) != ctrl ||
          ((e.fVirt & FSHIFT) != 0) != shift)
        continue;
    } else {
      if (e.key != (WORD)msg->wParam) continue;
      // Shift and Ctrl are not compared here, as they already shaped the character.
      if (((e.fVirt & FALT) != 0) != alt) continue;
    }
    HMENU menu = GetMenu(hwnd);
    const MenuItem* item = nullptr;
    bool grayed = false;
    if (menu) {
      HMENU owner = nullptr;
      item = ItemAt(menu, e.cmd, MF_BYCOMMAND, &owner);
      // A command that is in no menu has no item and is not grayed, so it is still sent.
      grayed = item && (item->flags & (MF_GRAYED | MF_DISABLED));
    }
    WINLIN_TRACE("user", "TranslateAccelerator: key 0x%02x -> command %u", e.key, e.cmd);
    if (grayed) return 1;  // eaten, as the platform does for a disabled item
    if (e.cmd >= SC_SIZE && e.cmd <= SC_CONTEXTHELP) SendMessageA(hwnd, WM_SYSCOMMAND, e.cmd, 0);
    else SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(e.cmd, 1), 0);
    // The first matching entry ends the search, so a later duplicate has no effect.
    return 1;
  }
  return 0;
}

}  // extern "C"
