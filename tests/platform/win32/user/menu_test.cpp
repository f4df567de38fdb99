// Menus and accelerators from the resource script.
#include "recorder.h"

namespace {

// Loads the menus and the accelerator table of the resource script and checks which commands they
// produce. Menu choices go through the testing driver, and the recorded log shows the menu loop's
// messages and the posted WM_COMMAND. Accelerator keys are pressed through the driver and drained
// by CommandsFor, which installs a temporary handler to collect the commands. Window tests pump
// and clear the log or queue first, so that creation and first paint do not mix with the results.
TEST_F(UserTest, MenuFromTheScript) {
  HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(141));
  ASSERT_TRUE(menu);
  ASSERT_EQ(GetMenuItemCount(menu), 1);
  char text[64];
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
  // Destroying a menu destroys its submenus too, so the popup's handle is dead as well.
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
  // Both choices run the whole menu loop, the grayed one too, but only the first yields a command.
  // It comes last because it is posted and waits for the pump after both loops.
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
  for (auto& r : Log()) keyMenu |= r.message == WM_SYSCOMMAND && r.wParam == SC_KEYMENU;
  EXPECT_TRUE(keyMenu);
}

// Runs the program's loop step: accelerators first, then the usual dispatch.
std::vector<WPARAM> CommandsFor(HWND h, HACCEL table) {
  std::vector<WPARAM> commands;
  // Returning false lets default handling go on. The handler holds a reference to the local
  // vector, so it must be removed before the function returns.
  Handler() = [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT*) {
    if (m == WM_COMMAND) commands.push_back(w);
    return false;
  };
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // A translated key has already been sent to the window as WM_COMMAND, so it must not be
    // dispatched as a key as well.
    if (TranslateAcceleratorA(h, table, &msg)) continue;
    // Character entries match WM_CHAR, which exists only once this has translated the key press;
    // Ctrl+Q is found on a later pass of the loop.
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  Handler() = nullptr;
  return commands;
}

TEST_F(UserTest, AcceleratorsMatchKeysWithTheirModifiers) {
  HWND h = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 512, 512, LoadMenuA(nullptr, MAKEINTRESOURCE(141)));
  HACCEL table = LoadAcceleratorsA(nullptr, MAKEINTRESOURCE(113));
  ASSERT_TRUE(table);
  ACCEL entries[8];
  ASSERT_EQ(CopyAcceleratorTableA(table, entries, 8), 5);
  EXPECT_EQ(entries[3].key, 'X');
  EXPECT_EQ(entries[3].fVirt, FVIRTKEY | FALT | FNOINVERT);
  winlin::testing::PumpMessages();
  struct Case {
    std::vector<UINT> modifiers;
    UINT key;
    // The high word 1 marks a command as coming from an accelerator; the same command from the
    // menu has 0 there.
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
    // A case may name at most one modifier.
    if (c.modifiers.empty()) winlin::testing::KeyPress(c.key);
    else if (c.modifiers.size() == 1) winlin::testing::KeyChord({c.modifiers[0]}, c.key);
    EXPECT_EQ(CommandsFor(h, table), c.commands) << "key " << c.key;
  }
  EXPECT_TRUE(DestroyAcceleratorTable(table));
  EXPECT_FALSE(DestroyAcceleratorTable(table));
}

}  // namespace
