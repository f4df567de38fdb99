// A modal dialog from the script, driven like a user would.
#include "recorder.h"

namespace {

// What TestDialogProc saw, for the test to check after the dialog has closed. Notifications are
// kept in order of arrival, so a test can compare the whole list and catch extra ones.
struct DialogRun {
  std::vector<std::pair<int, int>> notifications;  // control id, code
  int initCount = 0;
  HWND dialog = nullptr;
};
// The dialog procedure is a plain function without access to the fixture, so it records through
// this pointer. SetUp aims it at the running test's state before a dialog is shown.
DialogRun* run = nullptr;

INT_PTR CALLBACK TestDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG: {
      run->dialog = dlg;
      ++run->initCount;
      const char* colours[] = {"Red", "Green", "Blue"};
      HWND combo = GetDlgItem(dlg, 1000);
      for (int i = 0; i < 3; ++i) {
        // CB_ADDSTRING returns the new item's index, which ties the data to the right item: 100
        // for Red, 101 for Green, 102 for Blue.
        int at = (int)SendMessageA(combo, CB_ADDSTRING, 0, (LPARAM)colours[i]);
        SendMessageA(combo, CB_SETITEMDATA, at, 100 + i);
      }
      // Setting the selection from the program notifies nothing.
      SendMessageA(combo, CB_SETCURSEL, 1, 0);
      // Checks 1016 and clears the rest of the range up to 1018.
      CheckRadioButton(dlg, 1016, 1018, 1016);
      // The disabled combo box gives the tests a control that refuses a user's pick and that Tab
      // passes over.
      EnableWindow(GetDlgItem(dlg, 1001), FALSE);
      // TRUE leaves the first focus to the dialog manager.
      return TRUE;
    }
    case WM_COMMAND:
      // The low word of wParam is the control's id, the high word the notification code.
      run->notifications.push_back({LOWORD(wp), HIWORD(wp)});
      // EndDialog's second argument becomes the result of DialogBoxParamA, so Show returns the id
      // of the button that closed the dialog.
      if (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL) EndDialog(dlg, LOWORD(wp));
      return TRUE;
    default: return FALSE;
  }
}

class DialogTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    run = &state;
    owner = Make();
  }
  // Does not return until the dialog has ended, so whatever should happen inside it must be set
  // with SetDialogHook first.
  INT_PTR Show() {
    return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(144), owner, TestDialogProc, 0);
  }
  DialogRun state;
  HWND owner = nullptr;
};

TEST_F(DialogTest, ComboPickNotifiesAndOkEndsTheDialog) {
  int selected = -1;
  LRESULT data = 0;
  UINT small = 9, large = 9;
  std::vector<std::string> items;
  bool sizeEnabled = true;
  // The hook runs while Show is waiting, so it may capture the locals by reference. What it reads
  // from the controls is stored for later, as the window is gone once Show returns.
  winlin::testing::SetDialogHook([&](HWND dlg) {
    EXPECT_FALSE(IsWindowEnabled(owner));  // modal: the owner is disabled
    items = winlin::testing::ComboItems(dlg, 1000);
    sizeEnabled = IsWindowEnabled(GetDlgItem(dlg, 1001));
    EXPECT_FALSE(winlin::testing::ChooseComboItem(dlg, 1001, 0));  // disabled
    EXPECT_FALSE(winlin::testing::ChooseComboItem(dlg, 1000, 7));  // no such item
    // This pick acts as the user's and so notifies, unlike the CB_SETCURSEL at initialization.
    EXPECT_TRUE(winlin::testing::ChooseComboItem(dlg, 1000, 2));
    HWND combo = GetDlgItem(dlg, 1000);
    selected = (int)SendMessageA(combo, CB_GETCURSEL, 0, 0);
    data = SendMessageA(combo, CB_GETITEMDATA, selected, 0);
    // Clicking one radio button clears the checked one of its group, which is why 1016 is read
    // again below.
    EXPECT_TRUE(winlin::testing::ClickButton(dlg, 1018));
    small = IsDlgButtonChecked(dlg, 1016);
    large = IsDlgButtonChecked(dlg, 1018);
    winlin::testing::ClickButton(dlg, IDOK);
  });
  EXPECT_EQ(Show(), IDOK);
  EXPECT_EQ(state.initCount, 1);
  EXPECT_EQ(items, (std::vector<std::string>{"Red", "Green", "Blue"}));
  EXPECT_FALSE(sizeEnabled);
  EXPECT_EQ(selected, 2);
  EXPECT_EQ(data, 102);
  EXPECT_EQ(small, (UINT)BST_UNCHECKED);
  EXPECT_EQ(large, (UINT)BST_CHECKED);
  // Exactly three entries: the two refused picks and the setup in WM_INITDIALOG have left none.
  std::vector<std::pair<int, int>> want = {{1000, CBN_SELCHANGE}, {1018, BN_CLICKED}, {IDOK, BN_CLICKED}};
  EXPECT_EQ(state.notifications, want);
  EXPECT_FALSE(IsWindow(state.dialog));
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_EQ(winlin::testing::DialogsStarted(), 1);
}

TEST_F(DialogTest, EscapeAndTheCloseButtonCancel) {
  for (int route = 0; route < 2; ++route) {
    // Clears what the first round recorded; run still points at this same object.
    state = {};
    winlin::testing::SetDialogHook([route](HWND dlg) {
      // Route 0 is the Escape key, route 1 the close button. Both have to arrive as an IDCANCEL
      // command, which the procedure answers by ending the dialog.
      if (route == 0) winlin::testing::KeyPress(VK_ESCAPE);
      else winlin::testing::CloseButton(dlg);
    });
    EXPECT_EQ(Show(), IDCANCEL) << route;
    ASSERT_FALSE(state.notifications.empty());
    EXPECT_EQ(state.notifications.back().first, IDCANCEL);
  }
}

TEST_F(DialogTest, EnterPressesTheDefaultButtonAndNobodyMeansCancel) {
  winlin::testing::SetDialogHook([](HWND) { winlin::testing::KeyPress(VK_RETURN); });
  EXPECT_EQ(Show(), IDOK);
  // With no hook there is nobody to answer the dialog, and it ends as cancelled instead of waiting
  // forever.
  winlin::testing::SetDialogHook(nullptr);
  EXPECT_EQ(Show(), IDCANCEL);
}

TEST_F(DialogTest, TabWalksTheTabStopsAndPostedMessagesReachTheDialog) {
  std::vector<int> focusIds;
  int step = 0;
  // The hook is called again and again while the dialog is up. It notes the focus first and then
  // acts, so each entry shows the result of the step before.
  winlin::testing::SetDialogHook([&](HWND dlg) {
    HWND f = winlin::testing::DialogFocus(dlg);
    focusIds.push_back(f ? GetDlgCtrlID(f) : 0);
    // Five Tabs, then a posted message on the sixth call, then the end on the seventh, which makes
    // seven focus entries.
    if (++step <= 5) {
      winlin::testing::KeyPress(VK_TAB);
    } else if (step == 6) {
      // A message posted to the dialog is handled by its own loop.
      PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(1000, CBN_SELCHANGE), 0);
    } else {
      EndDialog(dlg, 42);
    }
  });
  EXPECT_EQ(Show(), 42);
  // Colour combo, (size combo disabled), the checked radio, the check box,
  // OK, Cancel, then round again.
  std::vector<int> want = {1000, 1016, 1020, IDOK, IDCANCEL, 1000, 1000};
  // The fifth Tab comes back to 1000. The last entry repeats it because the posted message does
  // not move the focus.
  EXPECT_EQ(focusIds, want);
  EXPECT_EQ(state.notifications.back(), std::make_pair(1000, (int)CBN_SELCHANGE));
}

TEST_F(DialogTest, TemplateFontGivesTheDialogUnits) {
  RECT client = {};
  RECT okRect = {};
  LONG style = 0;
  winlin::testing::SetDialogHook([&](HWND dlg) {
    GetClientRect(dlg, &client);
    GetWindowRect(GetDlgItem(dlg, IDOK), &okRect);
    style = GetWindowLongA(dlg, GWL_STYLE);
    RECT r = {0, 0, 4, 8};
    // A rectangle of 4 x 8 dialog units comes back as the width and height of one base unit in
    // pixels.
    MapDialogRect(dlg, &r);
    // One horizontal base unit is 4 dialog units, one vertical 8.
    EXPECT_GE(r.right, 5);
    EXPECT_LE(r.right, 8);
    EXPECT_GE(r.bottom, 12);
    EXPECT_LE(r.bottom, 16);
    EndDialog(dlg, IDOK);
  });
  Show();
  // 200 x 120 dialog units at 8-point "MS Shell Dlg" (6 x 13 pixel base units
  // on the platform; the metric-compatible face lands within a unit).
  EXPECT_NEAR(client.right, 300, 40);
  // The expected sizes are 200 * 6 / 4 = 300, 120 * 13 / 8 = 195 and, for a button 50 units wide,
  // 50 * 6 / 4 = 75.
  EXPECT_NEAR(client.bottom, 195, 20);
  EXPECT_NEAR(okRect.right - okRect.left, 75, 10);
  EXPECT_TRUE(style & WS_CAPTION);
  // There is no template 999, so no dialog starts and the result is -1, which no button id can be
  // confused with.
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(999), owner, TestDialogProc, 0), -1);
}

// The system's dialog base units are those of its dialog font ("MS Shell
// Dlg" 8 points), measured: a template without a font is laid out in
// them, and a template naming that font in the same.
TEST_F(DialogTest, DialogBaseUnitsAreTheSystemDialogFontsAndLayOutDialogsWithoutAFont) {
  LONG units = GetDialogBaseUnits();
  // The low word is the horizontal base unit, the high word the vertical one.
  int x = LOWORD(units), y = HIWORD(units);
  EXPECT_GE(x, 5);
  EXPECT_LE(x, 7);
  EXPECT_GE(y, 11);
  EXPECT_LE(y, 14);
  struct Case {
    int dialog;
    int width, height;  // the template's size in dialog units
  } cases[] = {{145 /* no font */, 160, 80}, {144 /* "MS Shell Dlg" 8 */, 200, 120}};
  for (const Case& c : cases) {
    RECT unit = {}, client = {}, ok = {};
    // Sets the hook anew in each round, because it captures that round's own rectangles.
    winlin::testing::SetDialogHook([&](HWND dlg) {
      unit = {0, 0, 4, 8};
      MapDialogRect(dlg, &unit);
      GetClientRect(dlg, &client);
      GetWindowRect(GetDlgItem(dlg, IDOK), &ok);
      EndDialog(dlg, IDOK);
    });
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(c.dialog), owner, TestDialogProc, 0), IDOK);
    EXPECT_EQ(unit.right, x) << "dialog " << c.dialog;
    EXPECT_EQ(unit.bottom, y) << "dialog " << c.dialog;
    // Unlike the test above, this one allows no tolerance: the size must follow from the measured
    // units with MulDiv's rounding. With units of 6 x 13, dialog 145 would be 160 * 6 / 4 = 240 by
    // 80 * 13 / 8 = 130.
    EXPECT_EQ(client.right, MulDiv(c.width, x, 4)) << "dialog " << c.dialog;
    EXPECT_EQ(client.bottom, MulDiv(c.height, y, 8)) << "dialog " << c.dialog;
    EXPECT_EQ(ok.right - ok.left, MulDiv(50, x, 4)) << "dialog " << c.dialog;
  }
}

TEST_F(DialogTest, ComboMessagesFollowThePlatform) {
  winlin::testing::SetDialogHook([&](HWND dlg) {
    // The procedure fills only 1000, so this combo box starts empty. Being disabled keeps the user
    // out, not messages.
    HWND c = GetDlgItem(dlg, 1001);
    EXPECT_EQ(SendMessageA(c, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessageA(c, CB_ADDSTRING, 0, (LPARAM) "640 by 480"), 0);
    EXPECT_EQ(SendMessageA(c, CB_ADDSTRING, 0, (LPARAM) "1024 by 768"), 1);
    // The length leaves out the terminating zero: "1024 by 768" has 11 characters.
    EXPECT_EQ(SendMessageA(c, CB_GETLBTEXTLEN, 1, 0), 11);
    char text[32];
    EXPECT_EQ(SendMessageA(c, CB_GETLBTEXT, 1, (LPARAM)text), 11);
    EXPECT_STREQ(text, "1024 by 768");
    EXPECT_EQ(SendMessageA(c, CB_GETLBTEXT, 5, (LPARAM)text), CB_ERR);
    EXPECT_EQ(SendMessageA(c, CB_GETITEMDATA, 5, 0), CB_ERR);
    // An index past the end is an error and leaves nothing selected.
    EXPECT_EQ(SendMessageA(c, CB_SETCURSEL, 9, 0), CB_ERR);
    EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), CB_ERR);
    EXPECT_EQ(SendMessageA(c, CB_SETCURSEL, 1, 0), 1);
    // Resetting removes the selection along with the items, as the two checks after it show.
    EXPECT_EQ(SendMessageA(c, CB_RESETCONTENT, 0, 0), CB_OKAY);
    EXPECT_EQ(SendMessageA(c, CB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(SendMessageA(c, CB_GETCURSEL, 0, 0), CB_ERR);
    EndDialog(dlg, IDCANCEL);
  });
  Show();
  // The program's own calls made no notifications.
  EXPECT_TRUE(state.notifications.empty());
}

}  // namespace

namespace {

TEST_F(DialogTest, HeadlessDialogShowsItsControls) {
  std::vector<uint32_t> px;
  int w = 0, h = 0;
  RECT okRect = {}, comboRect = {};
  winlin::testing::SetDialogHook([&](HWND dlg) {
    // The pixels and rectangles must be read inside the hook, while the window still exists.
    winlin::testing::ReadClient(dlg, &px, &w, &h);
    auto clientRectOf = [dlg](int id, RECT* r) {
      GetWindowRect(GetDlgItem(dlg, id), r);
      // GetWindowRect gives screen coordinates. The two corners are mapped as two points into the
      // client area, where the pixels were read.
      MapWindowPoints(nullptr, dlg, (POINT*)r, 2);
    };
    clientRectOf(IDOK, &okRect);
    clientRectOf(1000, &comboRect);
    EndDialog(dlg, IDOK);
  });
  Show();
  ASSERT_GT(w, 0);
  // Counts pixels whose lowest byte is below 100, as a sign of drawn text. The rectangle is
  // clipped to the client area first, so the index stays inside px.
  auto dark = [&](RECT r) {
    int n = 0;
    for (int y = std::max<int>(0, r.top); y < std::min<int>(h, r.bottom); ++y)
      for (int x = std::max<int>(0, r.left); x < std::min<int>(w, r.right); ++x) n += (px[(size_t)y * w + x] & 0xFF) < 100;
    return n;
  };
  // The OK button's caption and the selected colour "Green" are drawn.
  EXPECT_GT(dark(okRect), 20);
  EXPECT_GT(dark({comboRect.left + 2, comboRect.top + 2, comboRect.right - 20, comboRect.bottom - 2}), 20);
  // Between the controls, the dialog's face colour.
  EXPECT_EQ(px[(size_t)(h - 2) * w + 2], 0xF0F0F0u);
}

}  // namespace
