// Keys, the pointer and the clipboard from GDK: a key's virtual key and set-1
// scan code come from its position on the keyboard (the XKB key code is
// the kernel's key code plus 8, and the kernel numbers the main block as
// set 1 does), letters from the layout; its character from the layout with
// the modifiers held. Buttons, the wheel and the pointer's leaving reach
// the core's mouse handling.
#include <gdk/gdkkeysyms.h>

#include <cstring>

#include "win32/backends/gtk/gtk_backend.h"
#include "win32/user/input.h"

namespace winlin::user::gtk {

namespace {

// The set-1 scan code of a kernel key code (extended keys flagged).
bool ScanOfKernelCode(int code, UINT* scan, bool* extended) {
  *extended = false;
  // Codes 1 to 88 pass straight through, so kernel code 30 gives scan 0x1E unextended. 84 and 85
  // are held back and, having no row in the table below, end up as unknown.
  if (code >= 1 && code <= 88 && code != 84 && code != 85) {
    *scan = (UINT)code;
    return true;
  }
  // Each row pairs a kernel code with the low byte of its scan code; the flag stands for the E0
  // prefix. Kernel code 103 becomes 0x48 extended, which keeps it apart from kernel code 72, the
  // same 0x48 without the flag.
  static const struct {
    int code;
    UINT scan;
    bool extended;
  } kCodes[] = {
      {96, 0x1C, true},  {97, 0x1D, true},  {98, 0x35, true},  {99, 0x37, true},  {100, 0x38, true},
      {102, 0x47, true}, {103, 0x48, true}, {104, 0x49, true}, {105, 0x4B, true}, {106, 0x4D, true},
      {107, 0x4F, true}, {108, 0x50, true}, {109, 0x51, true}, {110, 0x52, true}, {111, 0x53, true},
      {113, 0x20, true}, {114, 0x2E, true}, {115, 0x30, true}, {119, 0x45, false}, {125, 0x5B, true},
      {126, 0x5C, true}, {127, 0x5D, true}, {128, 0x68, true}, {155, 0x6C, true}, {156, 0x66, true},
      {158, 0x6A, true}, {159, 0x69, true}, {163, 0x19, true}, {164, 0x22, true}, {165, 0x10, true},
      {166, 0x24, true}, {172, 0x32, true}, {173, 0x67, true}, {183, 0x64, false}, {184, 0x65, false},
      {185, 0x66, false}, {186, 0x67, false}, {187, 0x68, false}, {188, 0x69, false}, {189, 0x6A, false},
      {190, 0x6B, false}, {191, 0x6C, false}, {192, 0x6D, false}, {193, 0x6E, false}, {194, 0x76, false},
      {217, 0x65, true},
  };
  for (auto& c : kCodes)
    if (c.code == code) {
      *scan = c.scan;
      *extended = c.extended;
      return true;
    }
  // On failure *scan is left as the caller set it, while *extended has already been cleared.
  return false;
}

// Virtual keys of the keypad's key values (they follow Num Lock) and of
// keys without a known position.
UINT KeyOfKeyval(guint keyval) {
  // Virtual keys of letters and digits equal their ASCII capitals and digits, so both cases of a
  // letter meet in one key: GDK_KEY_c gives 'A' + 2 = 'C'.
  if (keyval >= GDK_KEY_a && keyval <= GDK_KEY_z) return 'A' + (keyval - GDK_KEY_a);
  if (keyval >= GDK_KEY_A && keyval <= GDK_KEY_Z) return 'A' + (keyval - GDK_KEY_A);
  if (keyval >= GDK_KEY_0 && keyval <= GDK_KEY_9) return '0' + (keyval - GDK_KEY_0);
  if (keyval >= GDK_KEY_F1 && keyval <= GDK_KEY_F24) return VK_F1 + (keyval - GDK_KEY_F1);
  // With Num Lock on, a keypad key arrives as KP_0 to KP_9 and becomes a VK_NUMPAD key. With it
  // off, the same key arrives as KP_Home, KP_Left and so on, and the switch turns it into the
  // navigation key.
  if (keyval >= GDK_KEY_KP_0 && keyval <= GDK_KEY_KP_9) return VK_NUMPAD0 + (keyval - GDK_KEY_KP_0);
  switch (keyval) {
    case GDK_KEY_Escape: return VK_ESCAPE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter: return VK_RETURN;
    case GDK_KEY_Tab:
    // Shift+Tab commonly arrives as this key value, so it has to map to the same key as a plain
    // Tab.
    case GDK_KEY_ISO_Left_Tab: return VK_TAB;
    case GDK_KEY_BackSpace: return VK_BACK;
    case GDK_KEY_space: return VK_SPACE;
    case GDK_KEY_Left: case GDK_KEY_KP_Left: return VK_LEFT;
    case GDK_KEY_Right: case GDK_KEY_KP_Right: return VK_RIGHT;
    case GDK_KEY_Up: case GDK_KEY_KP_Up: return VK_UP;
    case GDK_KEY_Down: case GDK_KEY_KP_Down: return VK_DOWN;
    case GDK_KEY_Home: case GDK_KEY_KP_Home: return VK_HOME;
    case GDK_KEY_End: case GDK_KEY_KP_End: return VK_END;
    case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: return VK_PRIOR;
    case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: return VK_NEXT;
    case GDK_KEY_Insert: case GDK_KEY_KP_Insert: return VK_INSERT;
    case GDK_KEY_Delete: case GDK_KEY_KP_Delete: return VK_DELETE;
    case GDK_KEY_KP_Begin: return VK_CLEAR;
    case GDK_KEY_Shift_L: return VK_LSHIFT;
    case GDK_KEY_Shift_R: return VK_RSHIFT;
    case GDK_KEY_Control_L: return VK_LCONTROL;
    case GDK_KEY_Control_R: return VK_RCONTROL;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Meta_L: return VK_LMENU;
    case GDK_KEY_Alt_R:
    case GDK_KEY_Meta_R:
    case GDK_KEY_ISO_Level3_Shift: return VK_RMENU;
    case GDK_KEY_Super_L: return VK_LWIN;
    case GDK_KEY_Super_R: return VK_RWIN;
    case GDK_KEY_Caps_Lock: return VK_CAPITAL;
    case GDK_KEY_Num_Lock: return VK_NUMLOCK;
    case GDK_KEY_Scroll_Lock: return VK_SCROLL;
    case GDK_KEY_Pause: return VK_PAUSE;
    case GDK_KEY_Print: return VK_SNAPSHOT;
    case GDK_KEY_Menu: return VK_APPS;
    // From here to the quotes, the plain and the shifted character of a US key share one case, so
    // holding Shift doesn't change the virtual key.
    case GDK_KEY_minus: case GDK_KEY_underscore: return VK_OEM_MINUS;
    case GDK_KEY_equal: case GDK_KEY_plus: return VK_OEM_PLUS;
    case GDK_KEY_comma: case GDK_KEY_less: return VK_OEM_COMMA;
    case GDK_KEY_period: case GDK_KEY_greater: return VK_OEM_PERIOD;
    case GDK_KEY_semicolon: case GDK_KEY_colon: return VK_OEM_1;
    case GDK_KEY_slash: case GDK_KEY_question: return VK_OEM_2;
    case GDK_KEY_grave: case GDK_KEY_asciitilde: return VK_OEM_3;
    case GDK_KEY_bracketleft: case GDK_KEY_braceleft: return VK_OEM_4;
    case GDK_KEY_backslash: case GDK_KEY_bar: return VK_OEM_5;
    case GDK_KEY_bracketright: case GDK_KEY_braceright: return VK_OEM_6;
    case GDK_KEY_apostrophe: case GDK_KEY_quotedbl: return VK_OEM_7;
    case GDK_KEY_KP_Add: return VK_ADD;
    case GDK_KEY_KP_Subtract: return VK_SUBTRACT;
    case GDK_KEY_KP_Multiply: return VK_MULTIPLY;
    case GDK_KEY_KP_Divide: return VK_DIVIDE;
    case GDK_KEY_KP_Decimal:
    case GDK_KEY_KP_Separator: return VK_DECIMAL;
    // 0 means no virtual key; TranslateKey then drops the event.
    default: return 0;
  }
}

// The spacing accent of a dead key, or 0.
char32_t DeadAccent(guint keyval) {
  // A dead key that isn't listed gives 0, and TranslateKey goes on to treat it like an ordinary
  // key.
  switch (keyval) {
    case GDK_KEY_dead_grave: return U'`';
    case GDK_KEY_dead_acute: return U'\u00B4';
    case GDK_KEY_dead_circumflex: return U'^';
    case GDK_KEY_dead_tilde: return U'~';
    case GDK_KEY_dead_diaeresis: return U'\u00A8';
    case GDK_KEY_dead_cedilla: return U'\u00B8';
    default: return 0;
  }
}

// The extended flag matters here: 0x48 without it is 8 on the keypad, with it the separate Up
// arrow, which doesn't depend on Num Lock.
bool IsKeypadScan(UINT scan, bool extended) { return !extended && scan >= 0x47 && scan <= 0x53; }

}  // namespace

// Settles the virtual key first, trying the layout's letter, then the position, then the key
// value, and afterwards the character. Returns false only when no virtual key is found, with *key
// reset to its defaults; a key without a character still returns true.
bool TranslateKey(const GdkEventKey* e, KeyStroke* key) {
  *key = KeyStroke();
  UINT scan = 0;
  bool extended = false;
  // Key code 38 is kernel code 30, scan 0x1E. A key code below 9 gives zero or a negative number,
  // which matches nothing and leaves the key without a position.
  bool positioned = ScanOfKernelCode((int)e->hardware_keycode - 8, &scan, &extended);
  UINT vk = 0;
  // Keypad keys skip this block because their position can't tell the Num Lock state; the key
  // value below does. 0x37 is excluded with or without the extended flag, so keypad multiply and
  // Print Screen are also told apart by key value.
  if (positioned && !IsKeypadScan(scan, extended) && scan != 0x37 && scan != 0x4A && scan != 0x4E) {
    // Letters follow the layout (its key with no modifier); everything
    // else keeps its place.
    guint base = 0;
    GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(e->window));
    // Translating with no modifiers but with the event's own group gives the key's base letter. On
    // a French layout the key at scan 0x10 yields 'a', so the virtual key is 'A' while the scan
    // code stays 0x10. A Cyrillic letter falls outside both ranges and leaves the choice to the
    // position.
    if (gdk_keymap_translate_keyboard_state(keymap, e->hardware_keycode, (GdkModifierType)0, e->group, &base,
                                            nullptr, nullptr, nullptr) &&
        ((base >= GDK_KEY_a && base <= GDK_KEY_z) || (base >= GDK_KEY_A && base <= GDK_KEY_Z)))
      vk = KeyOfKeyval(base);
    if (!vk) vk = KeyOfScanCode(scan, extended);
    // Whichever key the layout uses as AltGr counts as right Alt, overriding what its position
    // gave.
    if (e->keyval == GDK_KEY_ISO_Level3_Shift) vk = VK_RMENU;
  }
  // Reached by keypad keys, by keys without a position, and by positions for which KeyOfScanCode
  // gave 0. The key value here includes the modifiers held, Num Lock among them.
  if (!vk) vk = KeyOfKeyval(e->keyval);
  if (!vk) return false;
  key->virtualKey = vk;
  key->altGr = e->keyval == GDK_KEY_ISO_Level3_Shift;
  if (positioned) {
    key->scanCode = scan;
    key->extended = extended;
  }
  // Returns before the Ctrl rule below, so a dead key carries its accent even with Ctrl held.
  if (char32_t accent = DeadAccent(e->keyval)) {
    key->character = accent;
    key->hasCharacter = true;
    key->dead = true;
    return true;
  }
  // The layout's character; with Ctrl (and no AltGr) the layer's rule for
  // control characters decides.
  bool ctrl = (e->state & GDK_CONTROL_MASK) && !(e->state & GDK_MOD5_MASK);
  guint32 c = gdk_keyval_to_unicode(e->keyval);
  // A key value with no character gives 0 and fails the same test as the control characters below
  // 0x20; 0x7F is shut out separately. Such keys are reported by virtual key alone.
  if (!ctrl && c >= 0x20 && c != 0x7F) {
    key->character = c;
    key->hasCharacter = true;
  }
  return true;
}

namespace {

// Adds the client area's screen origin to the event's position and drops fractions: origin (100,
// 50) and event (12.7, 3.2) give (112, 53). Without a window object the origin counts as (0, 0).
POINT ScreenOf(NativeWindow* n, double x, double y) {
  auto w = FindWindowObject(n->hwnd);
  POINT o = w ? ClientOrigin(*w) : POINT{0, 0};
  return {o.x + (LONG)x, o.y + (LONG)y};
}

gboolean OnButton(GtkWidget*, GdkEventButton* e, gpointer data) {
  auto* n = (NativeWindow*)data;
  // GDK's own double and triple presses follow plain ones: the core makes
  // its double clicks from those.
  if (e->type != GDK_BUTTON_PRESS && e->type != GDK_BUTTON_RELEASE) return TRUE;
  MouseButton b;
  // GDK numbers the side buttons 8 and 9, since X uses 4 to 7 for scrolling. Any other button
  // returns FALSE, leaving the event to other handlers.
  switch (e->button) {
    case 1: b = MouseButton::Left; break;
    case 2: b = MouseButton::Middle; break;
    case 3: b = MouseButton::Right; break;
    case 8: b = MouseButton::X1; break;
    case 9: b = MouseButton::X2; break;
    default: return FALSE;
  }
  if (e->type == GDK_BUTTON_PRESS && n->area) gtk_widget_grab_focus(n->area);
  MouseButtonEvent(n->hwnd, ScreenOf(n, e->x, e->y), b, e->type == GDK_BUTTON_PRESS);
  return TRUE;
}

// Positive amounts mean up on the vertical wheel and right on the horizontal one, in both the
// stepped and the smooth cases.
gboolean OnScroll(GtkWidget*, GdkEventScroll* e, gpointer data) {
  auto* n = (NativeWindow*)data;
  POINT p = ScreenOf(n, e->x, e->y);
  switch (e->direction) {
    case GDK_SCROLL_UP: MouseWheelEvent(n->hwnd, p, WHEEL_DELTA, false); break;
    case GDK_SCROLL_DOWN: MouseWheelEvent(n->hwnd, p, -WHEEL_DELTA, false); break;
    case GDK_SCROLL_LEFT: MouseWheelEvent(n->hwnd, p, -WHEEL_DELTA, true); break;
    case GDK_SCROLL_RIGHT: MouseWheelEvent(n->hwnd, p, WHEEL_DELTA, true); break;
    default: {
      // A touchpad's smooth scroll: WHEEL_DELTA per unit, in parts.
      double dx = 0, dy = 0;
      gdk_event_get_scroll_deltas((GdkEvent*)e, &dx, &dy);
      // GDK counts downward as positive, hence the sign change for dy only: with WHEEL_DELTA at
      // 120, dy = 0.25 sends -30 and dx = 0.25 sends 30. One event may send both.
      if (dy) MouseWheelEvent(n->hwnd, p, (int)(-dy * WHEEL_DELTA), false);
      if (dx) MouseWheelEvent(n->hwnd, p, (int)(dx * WHEEL_DELTA), true);
      break;
    }
  }
  return TRUE;
}

gboolean OnCrossing(GtkWidget*, GdkEventCrossing* e, gpointer data) {
  auto* n = (NativeWindow*)data;
  // Grabs and ungrabs also produce leave events, with another mode; the pointer hasn't really gone
  // then, so they are ignored. Entering counts as a move in any mode.
  if (e->type == GDK_LEAVE_NOTIFY && e->mode == GDK_CROSSING_NORMAL) MouseLeftWindows();
  else if (e->type == GDK_ENTER_NOTIFY) MouseMoveEvent(n->hwnd, ScreenOf(n, e->x, e->y));
  return FALSE;
}

gboolean OnMotion(GtkWidget*, GdkEventMotion* e, gpointer data) {
  auto* n = (NativeWindow*)data;
  POINT screen = ScreenOf(n, e->x, e->y);
  // Acts only while the pointer is captured and a clip rectangle is set. It takes the point by
  // value, so the move reported below keeps the event's own position even when the pointer is
  // warped back.
  KeepPointerInClip(screen);
  MouseMoveEvent(n->hwnd, screen);
  return FALSE;
}

}  // namespace

namespace {

// The program's offer while the desktop holds it, and the object that
// owns GTK's clipboard for it.
ClipboardOffer offered;
// Created at the first offer and reused for later ones; its identity is how DesktopClipboardIsOurs
// recognises the program's own offer.
GObject* clipboardOwner = nullptr;
// These are the info numbers GTK hands back to GiveClipboard. Named formats count up from 16, so
// the one at index 2 has 18 and can't collide with text or image.
enum Target : guint { kText = 1, kImage = 2, kNamed = 16 };

// The caller owns the returned reference and must release it; null means the pixbuf couldn't be
// allocated.
GdkPixbuf* PixbufOf(const RgbaImage& image) {
  GdkPixbuf* p = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, image.width, image.height);
  if (!p) return nullptr;
  int stride = gdk_pixbuf_get_rowstride(p);
  guchar* pixels = gdk_pixbuf_get_pixels(p);
  // Copied row by row because the pixbuf may pad its rows, while the image's rows are packed at
  // width * 4 bytes.
  for (int y = 0; y < image.height; ++y)
    memcpy(pixels + (size_t)y * stride, &image.rgba[(size_t)y * image.width * 4], (size_t)image.width * 4);
  return p;
}

bool ImageOf(GdkPixbuf* p, RgbaImage* image) {
  // Refuses other formats before touching *image, so the loop can rely on one byte per channel.
  if (gdk_pixbuf_get_colorspace(p) != GDK_COLORSPACE_RGB || gdk_pixbuf_get_bits_per_sample(p) != 8) return false;
  int channels = gdk_pixbuf_get_n_channels(p), stride = gdk_pixbuf_get_rowstride(p);
  image->width = gdk_pixbuf_get_width(p);
  image->height = gdk_pixbuf_get_height(p);
  image->rgba.resize((size_t)image->width * image->height * 4);
  const guchar* pixels = gdk_pixbuf_get_pixels(p);
  for (int y = 0; y < image->height; ++y)
    for (int x = 0; x < image->width; ++x) {
      // The source steps by its own stride and channel count, the result by 4 packed bytes. With 3
      // channels, stride 12 and width 3, pixel (2, 1) is read at 12 + 6 = 18 and written at (3 +
      // 2) * 4 = 20.
      const guchar* in = pixels + (size_t)y * stride + (size_t)x * channels;
      uint8_t* out = &image->rgba[((size_t)y * image->width + x) * 4];
      // A picture without an alpha channel becomes fully opaque.
      out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = channels == 4 ? in[3] : 255;
    }
  return true;
}

// Another program asks for one of the offered targets.
void GiveClipboard(GtkClipboard*, GtkSelectionData* data, guint info, gpointer) {
  if (info == kText) {
    gtk_selection_data_set_text(data, offered.text.c_str(), (gint)offered.text.size());
  } else if (info == kImage) {
    if (GdkPixbuf* p = PixbufOf(offered.image)) {
      gtk_selection_data_set_pixbuf(data, p);
      g_object_unref(p);
    }
  } else if (info >= kNamed && info - kNamed < offered.named.size()) {
    // The index was checked against the offer held now, so a number beyond its list gets no data.
    const auto& [name, bytes] = offered.named[info - kNamed];
    gtk_selection_data_set(data, gdk_atom_intern(name.c_str(), FALSE), 8, bytes.data(), (gint)bytes.size());
  }
}

// Nothing is released when the clipboard passes on: the stored offer stays until the next one
// replaces it, and ownership is looked up when asked for.
void ClipboardTaken(GtkClipboard*, gpointer) {}

GtkClipboard* Clipboard() { return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD); }

}  // namespace

bool OfferDesktopClipboard(const ClipboardOffer& offer) {
  GtkClipboard* c = Clipboard();
  if (!c) return false;
  if (!clipboardOwner) clipboardOwner = (GObject*)g_object_new(G_TYPE_OBJECT, nullptr);
  // GTK fetches the data later, through GiveClipboard, so the offer has to be copied and must be
  // in place before the targets are announced.
  offered = offer;
  GtkTargetList* list = gtk_target_list_new(nullptr, 0);
  if (offer.hasText) gtk_target_list_add_text_targets(list, kText);
  if (offer.image.width > 0) gtk_target_list_add_image_targets(list, kImage, TRUE);
  for (size_t i = 0; i < offer.named.size(); ++i)
    gtk_target_list_add(list, gdk_atom_intern(offer.named[i].first.c_str(), FALSE), 0, (guint)(kNamed + i));
  int n = 0;
  GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &n);
  bool set = n > 0 ? gtk_clipboard_set_with_owner(c, targets, (guint)n, GiveClipboard, ClipboardTaken, clipboardOwner)
                   : false;
  // An offer with nothing in it clears the clipboard instead, and counts as success in the return
  // value.
  if (n == 0) gtk_clipboard_clear(c);
  gtk_target_table_free(targets, n);
  gtk_target_list_unref(list);
  return set || n == 0;
}

bool DesktopClipboardIsOurs() {
  GtkClipboard* c = Clipboard();
  // Also true when there is no clipboard or the program has never offered anything; otherwise the
  // current owner must be the object used for the offer.
  return !c || !clipboardOwner || gtk_clipboard_get_owner(c) == clipboardOwner;
}

// Another program's text is asked for and waited on (GTK runs the main
// loop meanwhile); none gives an empty text.
bool DesktopClipboard(std::string* text) {
  GtkClipboard* c = Clipboard();
  if (!c) return false;
  gchar* t = gtk_clipboard_wait_for_text(c);
  *text = t ? t : "";
  // The text is a copy that belongs to the caller; g_free accepts null, so the case without text
  // needs no branch.
  g_free(t);
  return true;
}

bool DesktopClipboardImage(RgbaImage* image) {
  GtkClipboard* c = Clipboard();
  if (!c) return false;
  // A null image only asks whether a picture is available, without fetching it.
  if (!image) return gtk_clipboard_wait_is_image_available(c);
  GdkPixbuf* p = gtk_clipboard_wait_for_image(c);
  if (!p) return false;
  bool ok = ImageOf(p, image);
  g_object_unref(p);
  return ok;
}

bool DesktopClipboardNamed(const std::string& name, std::vector<uint8_t>* bytes) {
  GtkClipboard* c = Clipboard();
  if (!c) return false;
  GdkAtom target = gdk_atom_intern(name.c_str(), FALSE);
  // As with images, a null destination only tests whether the format is there.
  if (!bytes) return gtk_clipboard_wait_is_target_available(c, target);
  GtkSelectionData* data = gtk_clipboard_wait_for_contents(c, target);
  if (!data) return false;
  gint length = gtk_selection_data_get_length(data);
  const guchar* p = gtk_selection_data_get_data(data);
  // GTK reports a failed transfer as a negative length; a length of 0 is a valid, empty result.
  bool ok = length >= 0;
  // The bytes live inside the selection data, so they are copied before it is freed.
  if (ok) bytes->assign(p, p + length);
  gtk_selection_data_free(data);
  return ok;
}

// The handlers keep the address of n as their data, so n must stay in place for as long as they
// are connected. The event mask is widened first, because a widget receives only the kinds of
// event it has asked for.
void ConnectPointer(NativeWindow& n) {
  gtk_widget_add_events(n.area, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                    GDK_SCROLL_MASK | GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
  g_signal_connect(n.area, "motion-notify-event", G_CALLBACK(OnMotion), &n);
  g_signal_connect(n.area, "button-press-event", G_CALLBACK(OnButton), &n);
  g_signal_connect(n.area, "button-release-event", G_CALLBACK(OnButton), &n);
  g_signal_connect(n.area, "scroll-event", G_CALLBACK(OnScroll), &n);
  g_signal_connect(n.area, "enter-notify-event", G_CALLBACK(OnCrossing), &n);
  g_signal_connect(n.area, "leave-notify-event", G_CALLBACK(OnCrossing), &n);
}

}  // namespace winlin::user::gtk
