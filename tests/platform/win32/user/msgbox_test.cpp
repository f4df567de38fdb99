// Message boxes: recorded and answered from a script on the headless backend.
#include "recorder.h"

namespace {

// Checks that message boxes are recorded and answered without a user, from scripted replies or
// from a hook whose return value becomes the result of MessageBoxA.
TEST_F(UserTest, MessageBoxesAreRecordedAndAnswered) {
  winlin::testing::ScriptMessageBoxReplies({IDNO});
  EXPECT_EQ(MessageBoxA(nullptr, "Could not reset the Direct3D device.", "main", MB_ICONERROR), IDNO);
  // The single scripted reply went to the first box, so this one gets the default answer, IDYES.
  EXPECT_EQ(MessageBoxA(nullptr, "Again?", "main", MB_YESNO | MB_ICONWARNING), IDYES);
  const auto& boxes = winlin::testing::MessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "main");
  EXPECT_EQ(boxes[0].text, "Could not reset the Direct3D device.");
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, (UINT)MB_ICONERROR);
  EXPECT_EQ(boxes[0].answer, IDNO);
  EXPECT_EQ(boxes[1].type & MB_ICONMASK, (UINT)MB_ICONWARNING);
}

TEST_F(UserTest, TheWindowKeepsItsMessagesWhileABoxIsUp) {
  HWND h = Make();
  winlin::testing::PumpMessages();
  Log().clear();
  winlin::testing::SetMessageBoxHook([h](const winlin::testing::MessageBoxRecord& r) {
    EXPECT_EQ(r.owner, h);
    EXPECT_FALSE(IsWindowEnabled(h));  // the owner is disabled while its box is up
    // Disabling the owner blocks user input only; a message sent to it still reaches its
    // procedure.
    SendMessageA(h, WM_PAINT, 0, 0);
    return IDCANCEL;
  });
  EXPECT_EQ(MessageBoxA(h, "text", "caption", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(Count(WM_PAINT), 1);
  EXPECT_TRUE(IsWindowEnabled(h));
}

}  // namespace
