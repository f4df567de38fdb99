// Menu items changed in place: InsertMenu, ModifyMenu, DeleteMenu,
// RemoveMenu, the MENUITEMINFO calls, and the W forms of the menu calls.
// Item texts are kept in UTF-8; the A calls' texts are taken as they come,
// the W calls' converted.
#include <cwchar>

#include "win32/kernel/codepage.h"
#include "win32/user/menu.h"

namespace winlin::user {

namespace {

// The MF_* bits that are the item's type and those that are its state.
constexpr UINT kTypeBits = MF_BITMAP | MF_MENUBARBREAK | MF_MENUBREAK | MF_OWNERDRAW | MFT_RADIOCHECK | MF_SEPARATOR |
                           MFT_RIGHTORDER | MF_RIGHTJUSTIFY;
// ApplyInfo replaces just these bits from fState and GetItemInfo reports just these, so bits
// outside both masks, such as MF_POPUP, survive a change of type or state.
constexpr UINT kStateBits = MFS_GRAYED | MFS_CHECKED | MFS_HILITE | MFS_DEFAULT;

// A null text becomes an empty string. The two overloads let the templates below take either
// character type without knowing which one they hold.
std::string TextOf(LPCSTR text) { return text ? text : ""; }
std::string TextOf(LPCWSTR text) { return text ? WideToUtf8(text) : ""; }

// Copies an item's text into a caller's buffer of `size` units; the units
// copied (without the terminator).
int CopyText(const std::string& utf8, LPSTR buffer, int size) {
  // `size` counts the terminator: with size 4, "Open" is stored as "Ope" and 3 is returned.
  // Without room for even a terminator nothing is written.
  if (!buffer || size <= 0) return 0;
  lstrcpynA(buffer, utf8.c_str(), size);
  return lstrlenA(buffer);
}
int CopyText(const std::string& utf8, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  std::wstring wide = Utf8ToWide(utf8.c_str());
  lstrcpynW(buffer, wide.c_str(), size);
  return lstrlenW(buffer);
}
// The unnamed second argument only selects the overload; the templates pass Char(). The unit
// differs by call: an e with an acute accent counts 2 here (UTF-8 bytes) and 1 in the wide form.
size_t LengthOf(const std::string& utf8, char) { return utf8.size(); }
size_t LengthOf(const std::string& utf8, WCHAR) { return Utf8ToWide(utf8.c_str()).size(); }

// Whether an MF_* item carries a text (the others carry a bitmap handle or
// the program's value in the text's place).
bool HasText(UINT flags) { return !(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)); }

template <typename Char>
MenuItem ItemOf(UINT flags, UINT_PTR id, const Char* text) {
  MenuItem item;
  item.flags = flags & ~(MF_BYPOSITION | MF_APPEND | MF_CHANGE | MF_DELETE | MF_REMOVE);
  // With MF_POPUP the id argument carries the pop-up's handle, and item.id stays 0.
  if (flags & MF_POPUP) item.popup = (HMENU)id;
  else item.id = (UINT)id;
  // The pointer is read as a string only when the flags say it is one. For an owner-drawn item the
  // pointer's own value is stored and never followed; a plain separator or bitmap item keeps
  // neither.
  if (HasText(flags)) item.text = TextOf(text);
  else if (flags & MF_OWNERDRAW) item.data = (ULONG_PTR)text;
  return item;
}

// Returns FALSE so that a BOOL function can fail in one statement; InfoTarget calls it only for
// the error code.
BOOL NoMenu() {
  SetLastError(ERROR_INVALID_MENU_HANDLE);
  return FALSE;
}

BOOL NoItem() {
  SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
  return FALSE;
}

// Puts an item before the one `position` names (by position: past the end
// or -1 appends).
BOOL InsertItem(HMENU menu, UINT position, bool byPosition, const MenuItem& item) {
  // The menu is looked up before the item, so that a bad handle and a missing item report
  // different errors.
  auto m = FindMenuObject(menu);
  if (!m) return NoMenu();
  HMENU owner = menu;
  // Appending is the default, replaced only by a position inside the list. With 3 items, position
  // 1 inserts before the second, while 3 or (UINT)-1 leaves the index at 3, the end.
  size_t index = m->items.size();
  if (byPosition) {
    if (position < m->items.size()) index = position;
  } else if (!LocateMenuItem(menu, position, MF_BYCOMMAND, &owner, &index)) {
    return NoItem();
  }
  // By command the item may sit in a pop-up below `menu`, so the insertion goes to the menu that
  // LocateMenuItem found, not the one passed in.
  auto target = FindMenuObject(owner);
  // The insertion can move the vector's storage, so a MenuItem pointer or reference taken from
  // this menu earlier must not be used afterwards.
  target->items.insert(target->items.begin() + (ptrdiff_t)index, item);
  NotifyMenuChanged(owner);
  return TRUE;
}

// Replaces the whole item: flags, id, pop-up and text all come from the call, and what the old
// item had of them is lost. Only the program's value can carry over.
template <typename Char>
BOOL ModifyItem(HMENU menu, UINT position, UINT flags, UINT_PTR id, const Char* text) {
  if (!FindMenuObject(menu)) return NoMenu();
  HMENU owner;
  size_t index;
  if (!LocateMenuItem(menu, position, flags, &owner, &index)) return NoItem();
  MenuItem& item = FindMenuObject(owner)->items[index];
  MenuItem changed = ItemOf(flags, id, text);
  // The old value stays unless the call marks the item owner-drawn, in which case its text
  // argument supplied a new one. This must run before the assignment below overwrites the old
  // item.
  changed.data = (flags & MF_OWNERDRAW) ? changed.data : item.data;
  item = changed;
  NotifyMenuChanged(owner);
  return TRUE;
}

// The common part of DeleteMenu and RemoveMenu, which differ only in `destroyPopup`.
BOOL TakeItem(HMENU menu, UINT position, UINT flags, bool destroyPopup) {
  if (!FindMenuObject(menu)) return NoMenu();
  HMENU owner;
  size_t index;
  if (!LocateMenuItem(menu, position, flags, &owner, &index)) return NoItem();
  auto m = FindMenuObject(owner);
  // The handle is read before the erase, which ends the item. The pop-up is destroyed only after
  // that, when this menu no longer has an item naming it.
  HMENU popup = m->items[index].popup;
  m->items.erase(m->items.begin() + (ptrdiff_t)index);
  if (destroyPopup && popup) DestroyMenu(popup);
  NotifyMenuChanged(owner);
  return TRUE;
}

// MENUITEMINFO of either kind: the same fields, the text in the call's
// own characters; the record of the earlier size (without hbmpItem) too.
template <typename Info>
bool SizeIsKnown(const Info* info) {
  // Any other size is refused, since the fields read and written later might lie outside the
  // caller's record.
  return info && (info->cbSize == sizeof(Info) || info->cbSize == offsetof(Info, hbmpItem));
}

// Only fields named in the mask change. SetItemInfo runs this on a live item, InsertItemInfo on a
// blank one, where whatever the mask leaves out keeps its default.
template <typename Info>
void ApplyInfo(MenuItem* item, const Info& info) {
  UINT mask = info.fMask;
  // Type bits are exchanged as a group and the rest kept: a checked pop-up item given
  // MFT_SEPARATOR stays checked and keeps MF_POPUP.
  if (mask & (MIIM_FTYPE | MIIM_TYPE)) item->flags = (item->flags & ~kTypeBits) | (info.fType & kTypeBits);
  // MIIM_STRING takes the text whatever the type; the older MIIM_TYPE takes it only when the type
  // in the same record is one with a text.
  if ((mask & MIIM_STRING) || ((mask & MIIM_TYPE) && HasText(info.fType))) item->text = TextOf(info.dwTypeData);
  // With MIIM_TYPE an owner-drawn item's value arrives in the text pointer. MIIM_DATA is applied
  // last, so dwItemData wins when both are asked for.
  if ((mask & MIIM_TYPE) && (info.fType & MF_OWNERDRAW)) item->data = (ULONG_PTR)info.dwTypeData;
  if (mask & MIIM_STATE) item->flags = (item->flags & ~kStateBits) | (info.fState & kStateBits);
  if (mask & MIIM_ID) item->id = info.wID;
  // The handle and the MF_POPUP bit change together; a null hSubMenu turns the item back into a
  // plain one.
  if (mask & MIIM_SUBMENU) {
    item->popup = info.hSubMenu;
    item->flags = info.hSubMenu ? (item->flags | MF_POPUP) : (item->flags & ~MF_POPUP);
  }
  if (mask & MIIM_DATA) item->data = info.dwItemData;
}

template <typename Info>
BOOL InsertItemInfo(HMENU menu, UINT position, BOOL byPosition, const Info* info) {
  if (!SizeIsKnown(info)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  MenuItem item;
  ApplyInfo(&item, *info);
  return InsertItem(menu, position, byPosition, item);
}

// The item a MENUITEMINFO call names, or null with the error set.
template <typename Info>
MenuItem* InfoTarget(HMENU menu, UINT position, BOOL byPosition, const Info* info, HMENU* owner) {
  // The pointer returned points into the owner's item vector, so it holds only until items are
  // added to or removed from that menu. `owner` is meaningful only when the result is not null.
  if (!SizeIsKnown(info)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  size_t index;
  if (!FindMenuObject(menu)) NoMenu();
  else if (!LocateMenuItem(menu, position, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, owner, &index)) NoItem();
  else return &FindMenuObject(*owner)->items[index];
  return nullptr;
}

template <typename Info>
BOOL SetItemInfo(HMENU menu, UINT position, BOOL byPosition, const Info* info) {
  HMENU owner;
  MenuItem* item = InfoTarget(menu, position, byPosition, info, &owner);
  if (!item) return FALSE;
  // Changing the item in place leaves the vector's size alone, so the pointer from InfoTarget
  // stays good throughout.
  ApplyInfo(item, *info);
  NotifyMenuChanged(owner);
  return TRUE;
}

// Fills the fields the mask asks for. The text: its length in cch when no
// buffer is given, else as much as fits and the units copied.
template <typename Info, typename Char>
BOOL GetItemInfo(HMENU menu, UINT position, BOOL byPosition, Info* info) {
  HMENU owner;
  const MenuItem* found = InfoTarget(menu, position, byPosition, info, &owner);
  if (!found) return FALSE;
  const MenuItem& item = *found;
  UINT mask = info->fMask;
  if (mask & (MIIM_FTYPE | MIIM_TYPE)) info->fType = item.flags & kTypeBits;
  if (mask & MIIM_STATE) info->fState = item.flags & kStateBits;
  if (mask & MIIM_ID) info->wID = item.id;
  if (mask & MIIM_SUBMENU) info->hSubMenu = item.popup;
  if (mask & MIIM_DATA) info->dwItemData = item.data;
  // MenuItem has no place for check mark bitmaps, so both are reported as null.
  if (mask & MIIM_CHECKMARKS) info->hbmpChecked = info->hbmpUnchecked = nullptr;
  // hbmpItem lies just past the end of the earlier, shorter record; writing it there would
  // overwrite the caller's memory.
  if ((mask & MIIM_BITMAP) && info->cbSize == sizeof(Info)) info->hbmpItem = nullptr;
  // The stored item's type decides here, not the fType the caller passed in.
  bool text = (mask & MIIM_STRING) || ((mask & MIIM_TYPE) && HasText(item.flags));
  if (text) {
    // For "Open", cch 0 gives back 4, so the caller needs a buffer of 5 for the terminator; a
    // buffer with cch 3 receives "Op" and cch becomes 2.
    if (!info->dwTypeData || info->cch == 0) info->cch = (UINT)LengthOf(item.text, Char());
    else info->cch = (UINT)CopyText(item.text, info->dwTypeData, (int)info->cch);
  } else if ((mask & MIIM_TYPE) && (item.flags & MF_OWNERDRAW)) {
    // The value is handed back in the pointer field itself; no buffer is written.
    info->dwTypeData = (Char*)item.data;
  }
  return TRUE;
}

template <typename Char>
int MenuString(HMENU menu, UINT which, Char* buffer, int size, UINT flags) {
  HMENU owner;
  size_t index;
  // 0 stands both for an item not found and for an empty text.
  if (!LocateMenuItem(menu, which, flags, &owner, &index)) return 0;
  const MenuItem& item = FindMenuObject(owner)->items[index];
  if (!buffer || size <= 0) return (int)LengthOf(item.text, Char());
  return CopyText(item.text, buffer, size);
}

}  // namespace

}  // namespace winlin::user

using namespace winlin;
using namespace winlin::user;

extern "C" {

BOOL WINAPI InsertMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
  return InsertItem(menu, position, (flags & MF_BYPOSITION) != 0, ItemOf(flags, id, text));
}
BOOL WINAPI InsertMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR text) {
  return InsertItem(menu, position, (flags & MF_BYPOSITION) != 0, ItemOf(flags, id, text));
}
BOOL WINAPI AppendMenuA(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text) {
  // (UINT)-1 is larger than any index in use, so InsertItem leaves its append default in place.
  return InsertItem(menu, (UINT)-1, true, ItemOf(flags, id, text));
}
BOOL WINAPI AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text) {
  return InsertItem(menu, (UINT)-1, true, ItemOf(flags, id, text));
}

BOOL WINAPI ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text) {
  return ModifyItem(menu, position, flags, id, text);
}
BOOL WINAPI ModifyMenuW(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCWSTR text) {
  return ModifyItem(menu, position, flags, id, text);
}

BOOL WINAPI DeleteMenu(HMENU menu, UINT position, UINT flags) { return TakeItem(menu, position, flags, true); }
// The pop-up of the removed item is left alive, so its handle can still be used, for instance in
// another menu.
BOOL WINAPI RemoveMenu(HMENU menu, UINT position, UINT flags) { return TakeItem(menu, position, flags, false); }

BOOL WINAPI InsertMenuItemA(HMENU menu, UINT position, BOOL byPosition, LPCMENUITEMINFOA info) {
  return InsertItemInfo(menu, position, byPosition, info);
}
BOOL WINAPI InsertMenuItemW(HMENU menu, UINT position, BOOL byPosition, LPCMENUITEMINFOW info) {
  return InsertItemInfo(menu, position, byPosition, info);
}
BOOL WINAPI SetMenuItemInfoA(HMENU menu, UINT position, BOOL byPosition, LPCMENUITEMINFOA info) {
  return SetItemInfo(menu, position, byPosition, info);
}
BOOL WINAPI SetMenuItemInfoW(HMENU menu, UINT position, BOOL byPosition, LPCMENUITEMINFOW info) {
  return SetItemInfo(menu, position, byPosition, info);
}
BOOL WINAPI GetMenuItemInfoA(HMENU menu, UINT position, BOOL byPosition, LPMENUITEMINFOA info) {
  // Char appears in no parameter of GetItemInfo, so it cannot be deduced and both template
  // arguments are spelled out.
  return GetItemInfo<MENUITEMINFOA, char>(menu, position, byPosition, info);
}
BOOL WINAPI GetMenuItemInfoW(HMENU menu, UINT position, BOOL byPosition, LPMENUITEMINFOW info) {
  return GetItemInfo<MENUITEMINFOW, WCHAR>(menu, position, byPosition, info);
}

int WINAPI GetMenuStringA(HMENU menu, UINT which, LPSTR buffer, int size, UINT flags) {
  return MenuString(menu, which, buffer, size, flags);
}
int WINAPI GetMenuStringW(HMENU menu, UINT which, LPWSTR buffer, int size, UINT flags) {
  return MenuString(menu, which, buffer, size, flags);
}

}  // extern "C"
