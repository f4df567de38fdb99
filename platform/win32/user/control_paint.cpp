// How the built-in controls look where the layer draws them itself (the
// headless backend, and any window without native widgets): flat boxes,
// borders and the control's text in the dialog's font.
#include <algorithm>
#include <strings.h>

#include "win32/user/controls.h"

namespace winlin::user {

namespace {

// Paints a control in one pass from its window record and ControlData, using only filled
// rectangles and text. PaintControl picks the look by class name and, for buttons, by type; Frame
// builds borders out of Fill, and Text draws over what was filled before it, so the order of calls
// is the stacking order. Painting reads the control's state and changes none of it.
void Fill(HDC dc, RECT r, COLORREF color) {
  HBRUSH b = CreateSolidBrush(color);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// Draws `width` nested one-pixel rings, shrinking its own copy of the rectangle after each. Right
// and bottom are exclusive: for 0..10 and width 2 the vertical lines fall on columns 0 and 9, then
// 1 and 8.
void Frame(HDC dc, RECT r, COLORREF color, int width = 1) {
  for (int i = 0; i < width; ++i) {
    Fill(dc, {r.left, r.top, r.right, r.top + 1}, color);
    Fill(dc, {r.left, r.bottom - 1, r.right, r.bottom}, color);
    Fill(dc, {r.left, r.top, r.left + 1, r.bottom}, color);
    Fill(dc, {r.right - 1, r.top, r.right, r.bottom}, color);
    InflateRect(&r, -1, -1);
  }
}

void Text(HDC dc, const std::string& text, RECT r, UINT format, bool enabled, COLORREF back) {
  SetTextColor(dc, enabled ? GetSysColor(COLOR_BTNTEXT) : GetSysColor(COLOR_GRAYTEXT));
  SetBkColor(dc, back);
  // Only the glyphs are drawn, so the caller must have filled the area already.
  SetBkMode(dc, TRANSPARENT);
  DrawTextA(dc, text.c_str(), -1, &r, format);
}

}  // namespace

void PaintControl(HWND hwnd) {
  auto w = FindWindowObject(hwnd);
  if (!w) return;
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  // Without a font of its own the control keeps the DC's current one, and there is then nothing to
  // restore at the end.
  HGDIOBJ oldFont = w->font ? SelectObject(dc, w->font) : nullptr;
  RECT r = {0, 0, w->ClientWidth(), w->ClientHeight()};
  bool enabled = !(w->style & WS_DISABLED);
  COLORREF face = GetSysColor(COLOR_BTNFACE), shadow = GetSysColor(COLOR_BTNSHADOW), white = RGB(255, 255, 255);
  const std::string& name = w->cls ? w->cls->name : "";
  ControlData* d = w->control.get();
  if (strcasecmp(name.c_str(), "BUTTON") == 0) {
    UINT type = ButtonType(*w);
    if (type == BS_GROUPBOX) {
      TEXTMETRICA tm = {};
      GetTextMetricsA(dc, &tm);
      // The frame starts half a text line down so that the caption sits across it: with a height
      // of 16 the line is at y = 8 and the caption covers 0 to 16. The inside is not filled, which
      // would paint over the controls in the group.
      Frame(dc, {r.left, r.top + tm.tmHeight / 2, r.right, r.bottom}, shadow);
      SIZE s = {0, 0};
      GetTextExtentPoint32A(dc, w->text.c_str(), (int)w->text.size(), &s);
      RECT t = {r.left + 8, r.top, r.left + 12 + s.cx, r.top + tm.tmHeight};
      // Blanks the piece of the frame line behind the caption, 4 pixels wider than the text.
      Fill(dc, t, face);
      Text(dc, w->text, t, DT_LEFT | DT_TOP | DT_SINGLELINE, enabled, face);
    } else if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) {
      Fill(dc, r, face);
      Frame(dc, r, type == BS_DEFPUSHBUTTON ? RGB(0, 120, 215) : shadow, type == BS_DEFPUSHBUTTON ? 2 : 1);
      Text(dc, w->text, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE, enabled, face);
    } else {
      // Check boxes and radio buttons: a box, its mark, the text beside it.
      Fill(dc, r, face);
      // Centres the box vertically: in a control 21 high, top is 4 and the box covers rows 4 to
      // 16.
      int size = 13, top = (r.bottom - size) / 2;
      RECT box = {0, top, size, top + size};
      Fill(dc, box, enabled ? white : face);
      Frame(dc, box, RGB(51, 51, 51));
      if (d && d->check == BST_CHECKED) {
        RECT mark = box;
        InflateRect(&mark, -3, -3);
        Fill(dc, mark, enabled ? RGB(0, 0, 0) : shadow);
      }
      Text(dc, w->text, {size + 4, 0, r.right, r.bottom}, DT_LEFT | DT_VCENTER | DT_SINGLELINE, enabled, face);
    }
  } else if (strcasecmp(name.c_str(), "STATIC") == 0) {
    DWORD align = w->style & SS_TYPEMASK;
    UINT format = align == SS_CENTER ? DT_CENTER : align == SS_RIGHT ? DT_RIGHT : DT_LEFT;
    if (align != SS_LEFTNOWORDWRAP && align != SS_SIMPLE) format |= DT_WORDBREAK;
    if (w->style & SS_NOPREFIX) format |= DT_NOPREFIX;
    Fill(dc, r, face);
    Text(dc, w->text, r, format, enabled, face);
  } else if (strcasecmp(name.c_str(), "COMBOBOX") == 0 || strcasecmp(name.c_str(), "EDIT") == 0 ||
             strcasecmp(name.c_str(), "LISTBOX") == 0) {
    bool combo = strcasecmp(name.c_str(), "COMBOBOX") == 0;
    Fill(dc, r, enabled ? white : face);
    Frame(dc, r, FocusWindow() == hwnd ? RGB(0, 120, 215) : shadow);
    std::string text = w->text;
    // Lists show the selected item from ControlData, because choosing one does not update the
    // window text. No selection gives an empty string.
    if (d && (combo || strcasecmp(name.c_str(), "LISTBOX") == 0))
      text = d->selection >= 0 && d->selection < (int)d->items.size() ? d->items[d->selection].first : "";
    RECT t = {r.left + 4, r.top, r.right - (combo ? 18 : 2), r.bottom};
    Text(dc, text, t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, enabled, white);
    if (combo) {
      // The drop-down arrow.
      int cx = r.right - 10, cy = r.bottom / 2 - 1;
      // Four rows, each a pixel shorter at both ends, make a triangle 9, 7, 5 and 3 pixels wide.
      // It lies within the 18 pixels kept free of text above.
      for (int i = 0; i < 4; ++i) Fill(dc, {cx - 4 + i, cy + i, cx + 5 - i, cy + i + 1}, enabled ? RGB(0, 0, 0) : shadow);
    }
  }
  // The font must leave the DC before EndPaint gives the DC back.
  if (oldFont) SelectObject(dc, oldFont);
  EndPaint(hwnd, &ps);
}

}  // namespace winlin::user
