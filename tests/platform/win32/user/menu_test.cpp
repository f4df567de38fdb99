// Menus and accelerators from the resource script.
#include "recorder.h"

namespace {

// Loads a menu and an accelerator table from the program's resources, reads them back, and checks
// how choosing an item or pressing a key turns into WM_COMMAND. The menu tests pump the queue and
// read the shared log; the accelerator test instead runs CommandsFor, a small message loop that
// collects commands through the shared Handler. The last test needs no window: it edits one menu
// step by step, each check relying on the items the steps before it left.
TEST_F(UserTest, MenuFromTheScript) {
  HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(141));
  ASSERT_TRUE(menu);
  ASSERT_EQ(GetMenuItemCount(menu), 1);
  char text[64];
  // MF_BYPOSITION makes the 0 an index; by command it would be looked up as an item's identifier.
  GetMenuStringA(menu, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "&File");
  HMENU file = GetSubMenu(menu, 0);
  ASSERT_EQ(GetMenuItemCount(file), 4);
  EXPECT_EQ(GetMenuItemID(file, 0), 40002u);
  GetMenuStringA(file, 40002, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&Settings...\tF2");
  EXPECT_TRUE(GetMenuState(file, 1, MF_BYPOSITION) & MF_SEPARATOR);
  EXPECT_TRUE(GetMenuState(file, 40007, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_EQ(LoadMenuA(nullptr, MAKEINTRESOURCE(999)), nullptr);
  EXPECT_TRUE(DestroyMenu(menu));
  // Destroying the bar destroys its pop-ups as well, so the handle got from GetSubMenu dies with
  // it.
  EXPECT_FALSE(IsMenu(file));
}

TEST_F(UserTest, ChoosingAMenuItemRunsTheMenuLoopAndPostsTheCommand) {
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 512, 512, LoadMenuA(nullptr, MAKEINTRESOURCE(141)));
  winlin::testing::PumpMessages();
  Log().clear();
  EXPECT_TRUE(winlin::testing::ChooseMenuItem(h, 40006));
  EXPECT_FALSE(winlin::testing::ChooseMenuItem(h, 40007));  // grayed
  winlin::testing::PumpMessages();
  std::vector<UINT> m = Messages(h);
  // Both choices go through the full menu loop, even the grayed one that fails. The one WM_COMMAND
  // is posted, not sent, so it arrives only when the queue is pumped, after both loops have ended.
  std::vector<UINT> want = {WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_EXITMENULOOP,
                            WM_ENTERMENULOOP, WM_INITMENU, WM_INITMENUPOPUP, WM_EXITMENULOOP, WM_COMMAND};
  EXPECT_EQ(m, want);
  EXPECT_EQ(Log().back().wParam, (WPARAM)40006);
}

TEST_F(UserTest, AltAloneOpensAndClosesTheMenuBar) {
  Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 512, 512, LoadMenuA(nullptr, MAKEINTRESOURCE(141)));
  winlin::testing::PumpMessages();
  Log().clear();
  winlin::testing::KeyPress(VK_MENU);
  winlin::testing::PumpMessages();
  EXPECT_EQ(Count(WM_ENTERMENULOOP), 1);
  EXPECT_EQ(Count(WM_EXITMENULOOP), 1);
  bool keyMenu = false;
  // Searches the log instead of comparing all of it, because the key messages of Alt are in there
  // too.
  for (auto& r : Log()) keyMenu |= r.message == WM_SYSCOMMAND && r.wParam == SC_KEYMENU;
  EXPECT_TRUE(keyMenu);
}

// Runs the program's loop step: accelerators first, then the usual dispatch.
std::vector<WPARAM> CommandsFor(HWND h, HACCEL table) {
  std::vector<WPARAM> commands;
  // Returning false only observes the message and leaves its normal handling in place.
  Handler() = [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT*) {
    if (m == WM_COMMAND) commands.push_back(w);
    return false;
  };
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A key that matched has already sent its WM_COMMAND to h and must not be translated or
    // dispatched as well.
    if (TranslateAcceleratorA(h, table, &msg)) continue;
    // The character entry depends on this: Ctrl+Q becomes a WM_CHAR here, and a later round of the
    // loop matches that against the table.
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // The handler refers to the local vector, so it must be gone before the function returns; a
  // later message would write into a dead object.
  Handler() = nullptr;
  return commands;
}

TEST_F(UserTest, AcceleratorsMatchKeysWithTheirModifiers) {
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 512, 512, LoadMenuA(nullptr, MAKEINTRESOURCE(141)));
  HACCEL table = LoadAcceleratorsA(nullptr, MAKEINTRESOURCE(113));
  ASSERT_TRUE(table);
  ACCEL entries[8];
  // The buffer has room for eight, so a table with more than the five expected entries would be
  // noticed.
  ASSERT_EQ(CopyAcceleratorTableA(table, entries, 8), 5);
  EXPECT_EQ(entries[3].key, 'X');
  EXPECT_EQ(entries[3].fVirt, FVIRTKEY | FALT | FNOINVERT);
  winlin::testing::PumpMessages();
  // The high word 1 in the expected wParam marks a command from an accelerator; a menu choice has
  // 0 there.
  struct Case {
    std::vector<UINT> modifiers;
    UINT key;
    std::vector<WPARAM> commands;
  } cases[] = {
      {{}, VK_ESCAPE, {MAKEWPARAM(40006, 1)}},
      {{}, VK_F2, {MAKEWPARAM(40002, 1)}},
      {{VK_MENU}, VK_RETURN, {MAKEWPARAM(40003, 1)}},
      {{VK_MENU}, 'X', {MAKEWPARAM(40006, 1)}},
      {{}, VK_RETURN, {}},      // Enter without Alt
      {{}, 'X', {}},            // X without Alt
      {{VK_CONTROL}, VK_F2, {}},  // an extra modifier
      {{VK_CONTROL}, 'Q', {MAKEWPARAM(40006, 1)}},  // the character entry "^Q"
  };
  for (auto& c : cases) {
    // Rows have no modifier or one. A row with two would press no key at all and get an empty
    // list.
    if (c.modifiers.empty()) winlin::testing::KeyPress(c.key);
    else if (c.modifiers.size() == 1) winlin::testing::KeyChord({c.modifiers[0]}, c.key);
    EXPECT_EQ(CommandsFor(h, table), c.commands) << "key " << c.key;
  }
  EXPECT_TRUE(DestroyAcceleratorTable(table));
  // The handle is no longer valid after the first call, so destroying it again fails.
  EXPECT_FALSE(DestroyAcceleratorTable(table));
}

// Items inserted, changed and taken out by position or command, with the
// MENUITEMINFO calls and the W forms.
TEST_F(UserTest, MenuItemsChangeInPlaceByPositionOrCommand) {
  HMENU menu = CreatePopupMenu();
  ASSERT_TRUE(AppendMenuW(menu, MF_STRING, 10, L"\u00D6ffnen"));
  ASSERT_TRUE(InsertMenuW(menu, 0, MF_BYPOSITION | MF_STRING, 9, L"Neu"));
  ASSERT_TRUE(InsertMenuA(menu, 10, MF_BYCOMMAND | MF_SEPARATOR, 0, nullptr));  // before item 10
  ASSERT_TRUE(InsertMenuA(menu, (UINT)-1, MF_BYPOSITION | MF_STRING, 12, "Ende"));  // appended
  ASSERT_EQ(GetMenuItemCount(menu), 4);
  EXPECT_EQ(GetMenuItemID(menu, 0), 9u);
  EXPECT_TRUE(GetMenuState(menu, 1, MF_BYPOSITION) & MF_SEPARATOR);
  EXPECT_EQ(GetMenuItemID(menu, 2), 10u);
  EXPECT_EQ(GetMenuItemID(menu, 3), 12u);
  WCHAR wide[32];
  // The count is in characters without the terminating null; with no buffer, as in the next call,
  // it is just the length needed.
  EXPECT_EQ(GetMenuStringW(menu, 10, wide, 32, MF_BYCOMMAND), 6);
  EXPECT_STREQ(wide, L"\u00D6ffnen");
  EXPECT_EQ(GetMenuStringW(menu, 10, nullptr, 0, MF_BYCOMMAND), 6);
  char narrow[32];
  EXPECT_EQ(GetMenuStringA(menu, 10, narrow, sizeof narrow, MF_BYCOMMAND), 7);  // UTF-8 bytes
  // The item keeps its position but changes its identifier, so from here on it is found as 11 and
  // no longer as 10.
  ASSERT_TRUE(ModifyMenuW(menu, 10, MF_BYCOMMAND | MF_STRING | MF_CHECKED, 11, L"Schlie\u00DFen"));
  EXPECT_EQ(GetMenuItemID(menu, 2), 11u);
  EXPECT_TRUE(GetMenuState(menu, 11, MF_BYCOMMAND) & MF_CHECKED);

  // MENUITEMINFO: the text's length first, then the text; state and data.
  MENUITEMINFOW info = {sizeof info, MIIM_STRING | MIIM_STATE | MIIM_ID | MIIM_FTYPE};
  ASSERT_TRUE(GetMenuItemInfoW(menu, 2, TRUE, &info));
  EXPECT_EQ(info.cch, 9u);
  EXPECT_EQ(info.wID, 11u);
  EXPECT_EQ(info.fState, (UINT)MFS_CHECKED);
  EXPECT_EQ(info.fType, (UINT)MFT_STRING);
  info.dwTypeData = wide;
  // The size given includes the terminating null: room for 5 holds 4 characters, and cch comes
  // back as 4.
  info.cch = 5;
  ASSERT_TRUE(GetMenuItemInfoW(menu, 11, FALSE, &info));
  EXPECT_EQ(info.cch, 4u);
  EXPECT_STREQ(wide, L"Schl");
  // Only the fields named in the mask are written, so text and identifier stay. The state is
  // replaced as a whole, which is why the check mark is gone below.
  MENUITEMINFOA set = {sizeof set, MIIM_STATE | MIIM_DATA | MIIM_FTYPE};
  set.fState = MFS_GRAYED | MFS_DEFAULT;
  set.fType = MFT_RADIOCHECK;
  set.dwItemData = 0x1234;
  ASSERT_TRUE(SetMenuItemInfoA(menu, 11, FALSE, &set));
  MENUITEMINFOA got = {sizeof got, MIIM_STATE | MIIM_DATA | MIIM_FTYPE};
  ASSERT_TRUE(GetMenuItemInfoA(menu, 11, FALSE, &got));
  EXPECT_EQ(got.fState, (UINT)(MFS_GRAYED | MFS_DEFAULT));
  EXPECT_EQ(got.fType, (UINT)MFT_RADIOCHECK);
  EXPECT_EQ(got.dwItemData, (ULONG_PTR)0x1234);
  EXPECT_TRUE(GetMenuState(menu, 11, MF_BYCOMMAND) & MF_GRAYED);

  // A pop-up put in by MENUITEMINFO, found through it by command.
  HMENU sub = CreatePopupMenu();
  AppendMenuA(sub, MF_STRING, 20, "Inner");
  MENUITEMINFOW popup = {sizeof popup, MIIM_SUBMENU | MIIM_STRING};
  popup.hSubMenu = sub;
  popup.dwTypeData = (LPWSTR)L"Mehr";
  ASSERT_TRUE(InsertMenuItemW(menu, 0, TRUE, &popup));
  EXPECT_EQ(GetSubMenu(menu, 0), sub);
  // The search by command goes down into pop-ups: item 20 belongs to sub, yet it is changed
  // through menu.
  EXPECT_TRUE(ModifyMenuA(menu, 20, MF_BYCOMMAND | MF_STRING, 21, "Inner two"));
  EXPECT_EQ(GetMenuItemID(sub, 0), 21u);

  // RemoveMenu keeps the pop-up, DeleteMenu destroys it.
  ASSERT_TRUE(RemoveMenu(menu, 0, MF_BYPOSITION));
  EXPECT_TRUE(IsMenu(sub));
  // Possible only because RemoveMenu left the pop-up alive; attaching it again lets DeleteMenu
  // show the difference.
  ASSERT_TRUE(InsertMenuA(menu, 0, MF_BYPOSITION | MF_POPUP, (UINT_PTR)sub, "Again"));
  ASSERT_TRUE(DeleteMenu(menu, 0, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(sub));
  EXPECT_EQ(GetMenuItemCount(menu), 4);

  // Errors: no such item, no such menu, a record of unknown size.
  SetLastError(0);
  EXPECT_FALSE(DeleteMenu(menu, 99, MF_BYCOMMAND));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_MENU_ITEM_NOT_FOUND);
  EXPECT_FALSE(InsertMenuA(menu, 99, MF_BYCOMMAND | MF_STRING, 1, "x"));
  EXPECT_FALSE(ModifyMenuA((HMENU)(uintptr_t)0x4444, 0, MF_BYPOSITION, 1, "x"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_MENU_HANDLE);
  // Four bytes more than the structure has, a size that fits no known form of the record.
  MENUITEMINFOA bad = {sizeof bad + 4, MIIM_ID};
  EXPECT_FALSE(GetMenuItemInfoA(menu, 0, TRUE, &bad));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(DestroyMenu(menu));
}

}  // namespace
