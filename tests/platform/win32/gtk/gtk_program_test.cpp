// The program's own resources on the gtk backend, on a virtual display: the
// "Direct3D Settings" dialog laid out from its template (no control draws
// outside its rectangle or over another, every label fits), the window
// icon from the class icon, and, where a window manager can be started, the
// dialog's frame and the window's placement across a fullscreen round trip.
#include <windows.h>

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "resources/resource.h"
#include "win32/backends/gtk/gtk_backend.h"
#include "winlin/testing.h"

namespace {

void Settle(int milliseconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  MSG m;
  while (std::chrono::steady_clock::now() < end) {
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* f = popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
    pclose(f);
  }
  return out;
}

// Every box of the settings dialog gets one long item, chosen, as the
// program's own texts are ("winlin Direct3D 9 software rasterizer (15
// threads)", "D3DPRESENT_INTERVAL_IMMEDIATE").
INT_PTR CALLBACK SettingsProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_INITDIALOG) {
    for (int id = IDC_DEVICE_COMBO; id <= IDC_MULTISAMPLE_QUALITY_COMBO; ++id) {
      if (id == 1001) continue;
      SendDlgItemMessageA(dlg, id, CB_ADDSTRING, 0, (LPARAM) "winlin Direct3D 9 software rasterizer (15 threads)");
      SendDlgItemMessageA(dlg, id, CB_SETCURSEL, 0, 0);
    }
    CheckRadioButton(dlg, IDC_WINDOWED_RADIO, IDC_FULLSCREEN_RADIO, IDC_WINDOWED_RADIO);
    return TRUE;
  }
  if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    EndDialog(dlg, LOWORD(wp));
    return TRUE;
  }
  return FALSE;
}

// What a control's widget puts on the screen: each pixel it inks, in the
// dialog's client coordinates.
struct Drawn {
  std::string what;
  bool group = false;
  RECT rect = {};  // the control's rectangle from the template
  RECT box = {};   // the bounds of what it inked
  std::vector<bool> ink;
};

Drawn DrawControl(GtkWidget* widget, GtkWidget* fixed, int width, int height) {
  Drawn d;
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(widget, fixed, 0, 0, &x, &y);
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(s);
  cairo_translate(cr, x, y);
  gtk_widget_draw(widget, cr);
  cairo_destroy(cr);
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  int stride = cairo_image_surface_get_stride(s);
  d.ink.assign((size_t)width * height, false);
  d.box = {width, height, 0, 0};
  for (int py = 0; py < height; ++py)
    for (int px = 0; px < width; ++px) {
      uint32_t p = *(const uint32_t*)(data + (size_t)py * stride + px * 4);
      if ((p >> 24) < 16) continue;
      d.ink[(size_t)py * width + px] = true;
      d.box.left = std::min<LONG>(d.box.left, px);
      d.box.top = std::min<LONG>(d.box.top, py);
      d.box.right = std::max<LONG>(d.box.right, px + 1);
      d.box.bottom = std::max<LONG>(d.box.bottom, py + 1);
    }
  cairo_surface_destroy(s);
  return d;
}

// The labels a widget shows its text with (itself, or a frame's, a
// button's or a radio button's label).
void Labels(GtkWidget* w, std::vector<GtkLabel*>* out) {
  if (GTK_IS_LABEL(w)) out->push_back(GTK_LABEL(w));
  if (GTK_IS_FRAME(w))
    if (GtkWidget* l = gtk_frame_get_label_widget(GTK_FRAME(w))) Labels(l, out);
  if (GTK_IS_BIN(w) && !GTK_IS_COMBO_BOX(w))
    if (GtkWidget* c = gtk_bin_get_child(GTK_BIN(w))) Labels(c, out);
}

std::string Describe(RECT r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

bool Inside(RECT inner, RECT outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

TEST(GtkProgram, SettingsDialogControlsStayInTheirRectanglesAndLabelsFit) {
  if (winlin::testing::IsHeadless()) GTEST_SKIP() << "the gtk backend cannot run here";
  std::vector<Drawn> drawn;
  std::vector<std::string> labelFaults;
  winlin::testing::SetDialogHook([&](HWND dlg) {
    if (!drawn.empty()) return;
    Settle(500);
    auto* n = winlin::user::gtk::Native(dlg);
    ASSERT_NE(n, nullptr);
    RECT client;
    GetClientRect(dlg, &client);
    for (HWND h : winlin::user::FindWindowObject(dlg)->children) {
      GtkWidget* w = n->controls.count(h) ? n->controls[h] : nullptr;
      ASSERT_NE(w, nullptr);
      char text[256] = "", cls[64] = "";
      GetWindowTextA(h, text, sizeof text);
      GetClassNameA(h, cls, sizeof cls);
      Drawn d = DrawControl(w, n->fixed, client.right, client.bottom);
      d.what = std::string(cls) + " \"" + text + "\" id " + std::to_string(GetDlgCtrlID(h));
      d.group = GTK_IS_FRAME(w);
      GetWindowRect(h, &d.rect);
      MapWindowPoints(nullptr, dlg, (POINT*)&d.rect, 2);
      // Each label shows its whole text on one line inside the control.
      std::vector<GtkLabel*> labels;
      Labels(w, &labels);
      for (GtkLabel* l : labels) {
        PangoLayout* layout = gtk_label_get_layout(l);
        PangoRectangle ink, logical;
        pango_layout_get_pixel_extents(layout, &ink, &logical);
        int ox = 0, oy = 0, fx = 0, fy = 0;
        gtk_label_get_layout_offsets(l, &ox, &oy);
        // The offsets are in the label's window coordinates; the fixed's
        // origin in the same coordinates makes them the dialog's.
        gtk_widget_translate_coordinates(n->fixed, gtk_widget_get_toplevel(GTK_WIDGET(l)), 0, 0, &fx, &fy);
        int wx = 0, wy = 0;
        gtk_widget_translate_coordinates(GTK_WIDGET(l), gtk_widget_get_toplevel(GTK_WIDGET(l)), 0, 0, &wx, &wy);
        GtkAllocation a;
        gtk_widget_get_allocation(GTK_WIDGET(l), &a);
        // Layout offsets are relative to the label's GdkWindow, whose origin is
        // the allocation's parent origin (the label has no window of its own).
        int baseX = wx - a.x, baseY = wy - a.y;
        RECT text = {baseX + ox + logical.x - fx, baseY + oy + ink.y - fy, baseX + ox + logical.x + logical.width - fx,
                     baseY + oy + ink.y + ink.height - fy};
        std::string what = d.what + " label \"" + gtk_label_get_text(l) + "\"";
        if (pango_layout_is_ellipsized(layout)) labelFaults.push_back(what + " is cut short");
        if (pango_layout_get_line_count(layout) != 1) labelFaults.push_back(what + " wraps");
        if (!Inside(text, d.rect))
          labelFaults.push_back(what + " at " + Describe(text) + " leaves its control " + Describe(d.rect));
      }
      drawn.push_back(std::move(d));
    }
    EndDialog(dlg, IDOK);
  });
  ASSERT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(IDD_DEVICE_SETTINGS), nullptr, SettingsProc, 0), IDOK);
  winlin::testing::SetDialogHook(nullptr);
  ASSERT_EQ(drawn.size(), 29u);
  for (auto& l : labelFaults) ADD_FAILURE() << l;
  int width = 0;
  for (auto& d : drawn) width = std::max<int>(width, d.rect.right + 10);
  for (auto& d : drawn) {
    EXPECT_LT(d.box.left, d.box.right) << d.what << " draws nothing";
    EXPECT_TRUE(Inside(d.box, d.rect)) << d.what << " draws at " << Describe(d.box) << ", outside its rectangle "
                                       << Describe(d.rect);
  }
  // No two controls ink the same pixel; outside group boxes, their drawn
  // boxes do not even meet.
  for (size_t i = 0; i < drawn.size(); ++i)
    for (size_t j = i + 1; j < drawn.size(); ++j) {
      const Drawn &a = drawn[i], &b = drawn[j];
      RECT both;
      bool meet = IntersectRect(&both, &a.box, &b.box);
      if (!a.group && !b.group) {
        EXPECT_FALSE(meet) << a.what << " " << Describe(a.box) << " and " << b.what << " " << Describe(b.box);
        continue;
      }
      size_t shared = 0;
      for (size_t k = 0; k < a.ink.size(); ++k) shared += a.ink[k] && b.ink[k];
      EXPECT_EQ(shared, 0u) << a.what << " and " << b.what << " draw over each other";
    }
}

// The settings dialog's layout as this process's backend makes it: the
// base units, the client size and every control's rectangle.
std::string SettingsDialogLayout() {
  std::string out = "base units " + std::to_string(LOWORD(GetDialogBaseUnits())) + "x" +
                    std::to_string(HIWORD(GetDialogBaseUnits())) + "\n";
  winlin::testing::SetDialogHook([&](HWND dlg) {
    RECT r = {0, 0, 4, 8};
    MapDialogRect(dlg, &r);
    out += "dialog units " + Describe(r) + "\n";
    GetClientRect(dlg, &r);
    out += "client " + Describe(r) + "\n";
    for (HWND h : winlin::user::FindWindowObject(dlg)->children) {
      GetWindowRect(h, &r);
      MapWindowPoints(nullptr, dlg, (POINT*)&r, 2);
      out += "control " + std::to_string(GetDlgCtrlID(h)) + " " + Describe(r) + "\n";
    }
    EndDialog(dlg, IDOK);
  });
  DialogBoxParamA(nullptr, MAKEINTRESOURCE(IDD_DEVICE_SETTINGS), nullptr, SettingsProc, 0);
  winlin::testing::SetDialogHook(nullptr);
  return out;
}

// Run by the test below in a child process on the headless backend.
TEST(GtkProgram, DISABLED_PrintSettingsDialogLayout) { printf("layout:\n%s.\n", SettingsDialogLayout().c_str()); }

// The headless backend lays dialogs out from the same font metrics as the
// gtk backend: tests that measure a dialog on one hold on the other.
TEST(GtkProgram, TheSettingsDialogIsLaidOutAsOnTheHeadlessBackend) {
  if (winlin::testing::IsHeadless()) GTEST_SKIP() << "the gtk backend cannot run here";
  std::string here = SettingsDialogLayout();
  char self[4096] = "";
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(length, 0);
  self[length] = 0;
  std::string child = Output(std::string("WINLIN_BACKEND=headless '") + self +
                             "' --gtest_also_run_disabled_tests --gtest_filter=GtkProgram.DISABLED_PrintSettingsDialogLayout");
  size_t from = child.find("layout:\n"), to = child.find(".\n", from);
  ASSERT_NE(from, std::string::npos) << child;
  ASSERT_NE(to, std::string::npos) << child;
  EXPECT_EQ(here, child.substr(from + 8, to - from - 8));
  EXPECT_NE(here.find("base units 6x12"), std::string::npos) << here;
}

// The X window of a visible top-level window with this title.
std::string XWindow(const std::string& title) {
  std::string id = Output("xdotool search --sync --onlyvisible --name '^" + title + "$' | head -n 1");
  while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
  return id;
}

// The window's client area on the screen, as the X server has it.
POINT XClientOrigin(const std::string& id) {
  std::string info = Output("xwininfo -id " + id);
  POINT p = {-1, -1};
  size_t x = info.find("Absolute upper-left X:"), y = info.find("Absolute upper-left Y:");
  if (x != std::string::npos) p.x = atoi(info.c_str() + x + 22);
  if (y != std::string::npos) p.y = atoi(info.c_str() + y + 22);
  return p;
}

HWND IconWindow(const char* title, int x, int y) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hIcon = LoadIconA(wc.hInstance, MAKEINTRESOURCE(IDI_APP_ICON));
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = "GtkProgramWindow";
  RegisterClassA(&wc);
  RECT rc = {0, 0, 512, 512};
  AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, TRUE);
  return CreateWindowExA(0, "GtkProgramWindow", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, rc.right - rc.left,
                         rc.bottom - rc.top, nullptr, LoadMenuA(wc.hInstance, MAKEINTRESOURCE(IDM_APP_MENU)),
                         wc.hInstance, nullptr);
}

INT_PTR CALLBACK EndAtOnce(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
  if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
    EndDialog(dlg, LOWORD(wp));
    return TRUE;
  }
  return msg == WM_INITDIALOG;
}

// The class icon (group 101) reaches the desktop as the window's icon, in a
// small and a large size, and the settings dialog shows its owner's.
TEST(GtkProgram, TheClassIconIsTheWindowsAndItsDialogsIcon) {
  if (winlin::testing::IsHeadless()) GTEST_SKIP() << "the gtk backend cannot run here";
  HWND h = IconWindow("icon test", 60, 60);
  ASSERT_TRUE(h);
  Settle(500);
  std::string icon = Output("xprop -id " + XWindow("icon test") + " _NET_WM_ICON");
  EXPECT_NE(icon.find("Icon (16 x 16)"), std::string::npos) << icon.substr(0, 200);
  EXPECT_NE(icon.find("Icon (32 x 32)"), std::string::npos) << icon.substr(0, 200);
  std::string dialogIcon;
  winlin::testing::SetDialogHook([&](HWND dlg) {
    if (!dialogIcon.empty()) return;
    Settle(300);
    dialogIcon = Output("xprop -id " + XWindow("Direct3D Settings") + " _NET_WM_ICON");
    EndDialog(dlg, IDOK);
  });
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(IDD_DEVICE_SETTINGS), h, EndAtOnce, 0), IDOK);
  winlin::testing::SetDialogHook(nullptr);
  EXPECT_NE(dialogIcon.find("Icon (32 x 32)"), std::string::npos) << dialogIcon.substr(0, 200);
  DestroyWindow(h);
  Settle(100);
}

// A window manager (IceWM, which honours the frame hints an application
// gives) for the tests that need one; they are skipped where it is not
// installed.
class WithWindowManager : public ::testing::Test {
 protected:
  void SetUp() override {
    if (winlin::testing::IsHeadless()) GTEST_SKIP() << "the gtk backend cannot run here";
    if (system("command -v icewm >/dev/null 2>&1") != 0) GTEST_SKIP() << "icewm is not installed";
    pid_ = fork();
    if (pid_ == 0) {
      execlp("icewm", "icewm", (char*)nullptr);
      _exit(127);
    }
    // Managing: the root window names the manager.
    for (int i = 0; i < 100; ++i) {
      if (Output("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    FAIL() << "icewm did not start";
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid_ = -1;
};

// A dialog frame has no minimize or maximize button; the main window has.
TEST_F(WithWindowManager, TheDialogFrameHasNoMinimizeOrMaximize) {
  HWND h = IconWindow("frame test", 80, 80);
  ASSERT_TRUE(h);
  Settle(500);
  std::string mainActions = Output("xprop -id " + XWindow("frame test") + " _NET_WM_ALLOWED_ACTIONS");
  EXPECT_NE(mainActions.find("_NET_WM_ACTION_MINIMIZE"), std::string::npos) << mainActions;
  EXPECT_NE(mainActions.find("_NET_WM_ACTION_MAXIMIZE_HORZ"), std::string::npos) << mainActions;
  std::string actions;
  winlin::testing::SetDialogHook([&](HWND dlg) {
    if (!actions.empty()) return;
    Settle(500);
    actions = Output("xprop -id " + XWindow("Direct3D Settings") + " _NET_WM_ALLOWED_ACTIONS");
    EndDialog(dlg, IDOK);
  });
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(IDD_DEVICE_SETTINGS), h, EndAtOnce, 0), IDOK);
  winlin::testing::SetDialogHook(nullptr);
  EXPECT_NE(actions.find("_NET_WM_ACTION_CLOSE"), std::string::npos) << actions;
  EXPECT_NE(actions.find("_NET_WM_ACTION_MOVE"), std::string::npos) << actions;
  EXPECT_EQ(actions.find("_NET_WM_ACTION_MINIMIZE"), std::string::npos) << actions;
  EXPECT_EQ(actions.find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos) << actions;
  DestroyWindow(h);
  Settle(100);
}

// A message box's frame is a dialog frame too: moved and closed only.
TEST_F(WithWindowManager, TheMessageBoxFrameHasNoMinimizeOrMaximize) {
  std::string actions;
  std::thread user([&] {
    std::string id = XWindow("box frame");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    actions = Output("xprop -id " + id + " _NET_WM_ALLOWED_ACTIONS");
    for (int i = 0; i < 20 && !Output("xdotool search --onlyvisible --name '^box frame$'").empty(); ++i) {
      Output("xdotool windowfocus --sync " + id + " key Return");
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  EXPECT_EQ(MessageBoxA(nullptr, "Could not load required media.", "box frame", MB_ICONERROR), IDOK);
  user.join();
  EXPECT_NE(actions.find("_NET_WM_ACTION_CLOSE"), std::string::npos) << actions;
  EXPECT_NE(actions.find("_NET_WM_ACTION_MOVE"), std::string::npos) << actions;
  EXPECT_EQ(actions.find("_NET_WM_ACTION_MINIMIZE"), std::string::npos) << actions;
  EXPECT_EQ(actions.find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos) << actions;
  EXPECT_EQ(actions.find("_NET_WM_ACTION_RESIZE"), std::string::npos) << actions;
}

// Fullscreen and back, as the program's Alt+Enter does it (a popup over
// the display, then the old style at the old window rectangle), three
// times: the window comes back exactly where it was, frame and all.
TEST_F(WithWindowManager, AFullscreenRoundTripReturnsTheWindowWhereItWas) {
  HWND h = IconWindow("placement test", 120, 90);
  ASSERT_TRUE(h);
  Settle(800);
  std::string id = XWindow("placement test");
  RECT bounds;
  GetWindowRect(h, &bounds);
  POINT before = XClientOrigin(id);
  POINT clientBefore = {0, 0};
  ClientToScreen(h, &clientBefore);
  for (int round = 0; round < 3; ++round) {
    SetWindowLongA(h, GWL_STYLE, (LONG)(WS_POPUP | WS_SYSMENU | WS_VISIBLE));
    SetWindowPos(h, HWND_TOPMOST, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                 SWP_SHOWWINDOW);
    Settle(700);
    SetWindowLongA(h, GWL_STYLE, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    SetWindowPos(h, HWND_NOTOPMOST, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
                 SWP_SHOWWINDOW);
    Settle(700);
    POINT after = XClientOrigin(id);
    EXPECT_EQ(after.x, before.x) << "round " << round;
    EXPECT_EQ(after.y, before.y) << "round " << round;
    RECT now;
    GetWindowRect(h, &now);
    EXPECT_TRUE(EqualRect(&now, &bounds)) << "round " << round << ": " << Describe(now) << " was " << Describe(bounds);
    POINT client = {0, 0};
    ClientToScreen(h, &client);
    EXPECT_EQ(client.x, clientBefore.x);
    EXPECT_EQ(client.y, clientBefore.y);
  }
  DestroyWindow(h);
  Settle(100);
}


bool XWindowVisible(const std::string& title) {
  return !Output("xdotool search --onlyvisible --name '^" + title + "$'").empty();
}

// Pixels of a picture file near a colour (ImageMagick counts them).
int PixelsOfColour(const std::string& file, const char* colour) {
  std::string n = Output(std::string("convert ") + file + " -alpha off -fuzz 6% -fill black -opaque '" + colour +
                         "' -fill white +opaque black -colorspace gray -format '%[fx:round((1-mean)*w*h)]' info:");
  return atoi(n.c_str());
}

struct Geometry {
  int x = -1, y = -1, width = 0, height = 0;
};
Geometry XGeometry(const std::string& id) {
  std::string info = Output("xwininfo -id " + id);
  Geometry g;
  auto read = [&](const char* key, int* out) {
    size_t at = info.find(key);
    if (at != std::string::npos) *out = atoi(info.c_str() + at + strlen(key));
  };
  read("Absolute upper-left X:", &g.x);
  read("Absolute upper-left Y:", &g.y);
  read("Width:", &g.width);
  read("Height:", &g.height);
  return g;
}

// A message box shows the icon its flags ask for (the layer's red error
// sign for MB_ICONERROR) and opens centred on its owner window.
TEST(GtkProgram, MessageBoxesShowTheirIconCentredOnTheOwner) {
  if (winlin::testing::IsHeadless()) GTEST_SKIP() << "the gtk backend cannot run here";
  HWND owner = IconWindow("box owner", 300, 200);
  ASSERT_TRUE(owner);
  Settle(500);
  Geometry o = XGeometry(XWindow("box owner"));
  Geometry box;
  std::string shot = "/tmp/winlin-box-" + std::to_string(getpid()) + ".png";
  std::thread user([&] {
    std::string id = XWindow("box caption");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    box = XGeometry(id);
    Output("import -window " + id + " " + shot);
    // Enter answers the box; tried again until it has gone.
    for (int i = 0; i < 20 && XWindowVisible("box caption"); ++i) {
      Output("xdotool windowfocus --sync " + id + " key Return");
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  EXPECT_EQ(MessageBoxA(owner, "Could not reset the Direct3D device.", "box caption", MB_ICONERROR), IDOK);
  user.join();
  ASSERT_GT(box.width, 0);
  EXPECT_NEAR(box.x + box.width / 2, o.x + o.width / 2, 2);
  EXPECT_NEAR(box.y + box.height / 2, o.y + o.height / 2, 2);
  EXPECT_GT(PixelsOfColour(shot, "#D03030"), 300) << "the error sign in " << shot;
  unlink(shot.c_str());
  DestroyWindow(owner);
  Settle(100);
}

std::vector<std::pair<WPARAM, LPARAM>>& Sizes() {
  static std::vector<std::pair<WPARAM, LPARAM>> sizes;
  return sizes;
}

// The device resets of a program that resets at the end of a size-move
// loop when its client area changed size (as the demo does), outside its
// own changes of window mode.
struct ResetModel {
  SIZE client = {512, 512};
  bool ownChange = false;
  int resets = 0;
};
ResetModel& Resets() {
  static ResetModel model;
  return model;
}

LRESULT CALLBACK SizeRecordingProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_SIZE) Sizes().push_back({w, l});
  if (m == WM_EXITSIZEMOVE && !Resets().ownChange) {
    RECT r;
    GetClientRect(h, &r);
    if (r.right != Resets().client.cx || r.bottom != Resets().client.cy) {
      ++Resets().resets;
      Resets().client = {r.right, r.bottom};
    }
  }
  return DefWindowProcA(h, m, w, l);
}

HWND SizeRecordingWindow(const char* title) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = SizeRecordingProc;
  wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
  wc.lpszClassName = "GtkProgramSizes";
  RegisterClassA(&wc);
  RECT rc = {0, 0, 512, 512};
  AdjustWindowRect(&rc, WS_OVERLAPPEDWINDOW, TRUE);
  return CreateWindowExA(0, "GtkProgramSizes", title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, rc.right - rc.left,
                         rc.bottom - rc.top, nullptr, LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCE(IDM_APP_MENU)),
                         nullptr, nullptr);
}

// Maximized by the desktop, the window's client area changes size once:
// one WM_SIZE, SIZE_MAXIMIZED, of the size the desktop gave it (a program
// that resets its device on each size change resets it once).
TEST_F(WithWindowManager, MaximizingChangesTheClientSizeOnce) {
  HWND h = SizeRecordingWindow("maximize test");
  ASSERT_TRUE(h);
  Settle(800);
  Sizes().clear();
  gtk_window_maximize(GTK_WINDOW(winlin::user::gtk::Native(h)->window));
  Settle(1500);
  ASSERT_EQ(Sizes().size(), 1u);
  EXPECT_EQ(Sizes()[0].first, (WPARAM)SIZE_MAXIMIZED);
  GtkAllocation a;
  gtk_widget_get_allocation(winlin::user::gtk::Native(h)->area, &a);
  EXPECT_EQ(LOWORD(Sizes()[0].second), a.width);
  EXPECT_EQ(HIWORD(Sizes()[0].second), a.height);
  EXPECT_GT(a.width, 512);
  Sizes().clear();
  gtk_window_unmaximize(GTK_WINDOW(winlin::user::gtk::Native(h)->window));
  Settle(1500);
  ASSERT_EQ(Sizes().size(), 1u);
  EXPECT_EQ(Sizes()[0].first, (WPARAM)SIZE_RESTORED);
  EXPECT_EQ(Sizes()[0].second, MAKELPARAM(512, 512));
  DestroyWindow(h);
  Settle(100);
}

// Alt+Enter as the program does it, there and back: the style and menu
// changed, the device reset, the window placed. On the way back the
// window manager first gives the window the size it remembers (the popup's,
// frame and all): the sizes it passes through are not the user's, so no
// extra reset follows and the client area ends at its own size.
TEST_F(WithWindowManager, LeavingFullscreenResetsNoMoreThanOnce) {
  HWND h = SizeRecordingWindow("fullscreen sizes test");
  ASSERT_TRUE(h);
  Settle(800);
  HMENU menu = GetMenu(h);
  RECT bounds;
  GetWindowRect(h, &bounds);
  Resets() = {};
  // The reset draws the loading text (which reaches the desktop at once)
  // and computes for a while without taking a message.
  auto reset = [](HWND window) {
    HDC dc = GetDC(window);
    TextOutA(dc, 10, 10, "Loading... Please wait", 22);
    ReleaseDC(window, dc);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  };
  for (int round = 0; round < 2; ++round) {
    Resets().ownChange = true;
    SetWindowLongA(h, GWL_STYLE, (LONG)(WS_POPUP | WS_SYSMENU | WS_VISIBLE));
    SetMenu(h, nullptr);
    reset(h);
    SetWindowPos(h, nullptr, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                 SWP_NOZORDER | SWP_NOACTIVATE);
    Settle(300);
    Resets().ownChange = false;
    Settle(1000);
    Resets().ownChange = true;
    SetWindowLongA(h, GWL_STYLE, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    SetMenu(h, menu);
    reset(h);
    Sizes().clear();
    SetWindowPos(h, HWND_NOTOPMOST, bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
                 SWP_SHOWWINDOW);
    Resets().ownChange = false;
    Settle(2000);
    EXPECT_EQ(Resets().resets, 0) << "round " << round;
    for (auto& [type, size] : Sizes())
      EXPECT_EQ(size, MAKELPARAM(512, 512)) << "round " << round << ": WM_SIZE " << type << " of " << LOWORD(size)
                                            << "x" << HIWORD(size);
    RECT client;
    GetClientRect(h, &client);
    EXPECT_EQ(client.right, 512) << "round " << round;
    EXPECT_EQ(client.bottom, 512) << "round " << round;
    GtkAllocation a;
    gtk_widget_get_allocation(winlin::user::gtk::Native(h)->area, &a);
    EXPECT_EQ(a.width, 512) << "round " << round;
    EXPECT_EQ(a.height, 512) << "round " << round;
  }
  DestroyWindow(h);
  Settle(100);
}

// While the program's thread computes for seconds without taking a desktop
// event, a window that another window passed over still shows its last
// picture, not what was drawn over it.
TEST(GtkProgram, ABusyProgramsWindowKeepsItsPicture) {
  if (winlin::testing::IsHeadless()) GTEST_SKIP() << "the gtk backend cannot run here";
  HWND h = IconWindow("busy test", 40, 40);
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.hbrBackground = CreateSolidBrush(RGB(255, 0, 255));
  wc.lpszClassName = "GtkProgramCover";
  RegisterClassA(&wc);
  HWND cover = CreateWindowExA(0, "GtkProgramCover", "cover", WS_POPUP | WS_VISIBLE, 700, 40, 400, 500, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_TRUE(h && cover);
  Settle(500);
  HDC dc = GetDC(h);
  RECT band = {20, 180, 300, 220};
  FillRect(dc, &band, (HBRUSH)GetStockObject(BLACK_BRUSH));
  ReleaseDC(h, dc);
  Settle(300);
  std::string id = XWindow("busy test");
  std::string shot = "/tmp/winlin-busy-" + std::to_string(getpid()) + ".png";
  std::string coverId = XWindow("cover");
  std::thread desktop([&] {
    Output("xdotool windowmove --sync " + coverId + " 60 60");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Output("xdotool windowmove --sync " + coverId + " 700 40");
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    Output("import -window " + id + " " + shot);
  });
  // Busy: no message taken, no desktop event handled.
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  desktop.join();
  Settle(200);
  POINT client = {0, 0};
  ClientToScreen(h, &client);
  Geometry g = XGeometry(id);
  // The shot is of the whole top-level window; the client area is at its
  // bottom (the menu bar above it).
  int top = g.height - 512;
  std::string crop = "/tmp/winlin-busy-band-" + std::to_string(getpid()) + ".png";
  Output("convert " + shot + " -crop 240x20+40+" + std::to_string(top + 190) + " +repage " + crop);
  EXPECT_EQ(PixelsOfColour(crop, "#000000"), 240 * 20) << shot;
  Output("convert " + shot + " -crop 240x40+40+" + std::to_string(top + 20) + " +repage " + crop);
  EXPECT_EQ(PixelsOfColour(crop, "#FFFFFF"), 240 * 40) << shot;
  unlink(crop.c_str());
  unlink(shot.c_str());
  DestroyWindow(cover);
  DestroyWindow(h);
  Settle(100);
}

}  // namespace
