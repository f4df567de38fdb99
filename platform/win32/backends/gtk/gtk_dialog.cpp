// Native dialogs: a GTK window with one widget per control of the dialog,
// placed at the control's pixel rectangle. Widgets report the user's acts
// to the core (a click, a pick in a list), which notifies the dialog as the
// platform's controls do; the core's changes (items, selection, checks,
// enabled state) are shown back on the widgets.
#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include "win32/backends/gtk/gtk_backend.h"
#include "win32/gdi/objects.h"
#include "win32/user/controls.h"

namespace winlin::user::gtk {

namespace {

// Set while the backend itself changes a widget, so that its signal is not
// taken for the user's act.
bool updating = false;

bool IsClass(const Window& w, const char* name) { return w.cls && strcasecmp(w.cls->name.c_str(), name) == 0; }

void OnClicked(GtkButton*, gpointer data) {
  if (!updating) ClickControl((HWND)data);
}

void OnToggled(GtkToggleButton* b, gpointer data) {
  if (updating) return;
  HWND h = (HWND)data;
  auto w = FindWindowObject(h);
  if (!w || !w->control) return;
  bool active = gtk_toggle_button_get_active(b);
  UINT type = ButtonType(*w);
  // A radio button that goes off follows the one that came on.
  if ((type == BS_AUTORADIOBUTTON || type == BS_RADIOBUTTON) && !active) return;
  if ((w->control->check == BST_CHECKED) != active || type == BS_RADIOBUTTON || type == BS_CHECKBOX) ClickControl(h);
  // The core may refuse (a plain check box changes only when the program says).
  UpdateControl(*(NativeWindow*)g_object_get_data(G_OBJECT(b), "winlin-native"), *w);
}

void OnComboChanged(GtkComboBox* combo, gpointer data) {
  if (updating) return;
  int index = gtk_combo_box_get_active(combo);
  if (index >= 0) PickComboItem((HWND)data, index);
}

void OnFocusIn(GtkWidget*, GdkEvent*, gpointer data) {
  if (!updating && GetFocus() != (HWND)data) SetFocus((HWND)data);
}

// A drop-down list's chosen text is cut at the box's edge instead of
// making the box as wide as its longest item.
void EllipsizeItems(GtkWidget* combo) {
  GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(combo));
  for (GList* c = cells; c; c = c->next)
    if (GTK_IS_CELL_RENDERER_TEXT(c->data)) g_object_set(c->data, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
  g_list_free(cells);
}

GtkWidget* MakeWidget(Window& c, GtkWidget* previousRadio) {
  if (IsClass(c, "BUTTON")) {
    std::string label = Mnemonic(c.text);
    switch (ButtonType(c)) {
      case BS_GROUPBOX: {
        GtkWidget* frame = gtk_frame_new(nullptr);
        GtkWidget* l = gtk_label_new_with_mnemonic(label.c_str());
        gtk_frame_set_label_widget(GTK_FRAME(frame), l);
        return frame;
      }
      case BS_AUTORADIOBUTTON:
      case BS_RADIOBUTTON: {
        bool startsGroup = (c.style & WS_GROUP) || !previousRadio;
        return startsGroup ? gtk_radio_button_new_with_mnemonic(nullptr, label.c_str())
                           : gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(previousRadio),
                                                                           label.c_str());
      }
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX:
      case BS_3STATE:
      case BS_AUTO3STATE: return gtk_check_button_new_with_mnemonic(label.c_str());
      default: return gtk_button_new_with_mnemonic(label.c_str());
    }
  }
  if (IsClass(c, "STATIC")) {
    GtkWidget* l = (c.style & SS_NOPREFIX) ? gtk_label_new(c.text.c_str())
                                           : gtk_label_new_with_mnemonic(Mnemonic(c.text).c_str());
    DWORD align = c.style & SS_TYPEMASK;
    gtk_label_set_xalign(GTK_LABEL(l), align == SS_CENTER ? 0.5f : align == SS_RIGHT ? 1.0f : 0.0f);
    gtk_label_set_yalign(GTK_LABEL(l), 0.0f);
    gtk_label_set_line_wrap(GTK_LABEL(l), align != SS_LEFTNOWORDWRAP && align != SS_SIMPLE);
    return l;
  }
  if (IsClass(c, "COMBOBOX")) {
    GtkWidget* combo = gtk_combo_box_text_new();
    EllipsizeItems(combo);
    return combo;
  }
  if (IsClass(c, "EDIT")) {
    GtkWidget* e = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(e), c.text.c_str());
    return e;
  }
  return gtk_label_new(c.text.c_str());
}

// Native widgets come with more padding than the platform's controls; the
// dialog's widgets are made compact so that they fit the rectangles the
// template gives them.
void ApplyCompactStyle(GtkWidget* window) {
  static GtkCssProvider* css = [] {
    GtkCssProvider* p = gtk_css_provider_new();
    gtk_css_provider_load_from_data(p,
                                    ".winlin-dialog button, .winlin-dialog entry {"
                                    "  min-height: 0; padding-top: 0; padding-bottom: 0; }"
                                    ".winlin-dialog combobox button { padding-left: 4px; }"
                                    ".winlin-dialog check, .winlin-dialog radio { min-height: 12px; min-width: 12px; }",
                                    -1, nullptr);
    return p;
  }();
  gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  gtk_style_context_add_class(gtk_widget_get_style_context(window), "winlin-dialog");
}

// The dialog's widgets show their text in the dialog's own font, the one
// whose average character width and height gave the dialog units: text
// then takes the room the template gave it, as the platform's controls do.
void ApplyDialogFont(GtkWidget* window, HFONT font) {
  std::string family;
  int pixels = 0, weight = FW_NORMAL;
  bool italic = false;
  if (!font || !gdi::ResolvedFace(font, &family, &pixels, &weight, &italic) || pixels <= 0) return;
  static std::map<std::string, std::string> classes;  // rule -> its class
  char rule[256];
  snprintf(rule, sizeof rule, "font-family: \"%s\"; font-size: %dpx; font-weight: %d; font-style: %s;",
           family.c_str(), pixels, std::clamp(weight, 100, 900) / 100 * 100, italic ? "italic" : "normal");
  auto it = classes.find(rule);
  if (it == classes.end()) {
    std::string name = "winlin-font-" + std::to_string(classes.size());
    std::string css = "." + name + ", ." + name + " * { " + rule + " }";
    GtkCssProvider* p = gtk_css_provider_new();
    gtk_css_provider_load_from_data(p, css.c_str(), -1, nullptr);
    // Above the compact style, so that the font is the dialog's.
    gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window), GTK_STYLE_PROVIDER(p),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    it = classes.emplace(rule, name).first;
  }
  gtk_style_context_add_class(gtk_widget_get_style_context(window), it->second.c_str());
}

// A control draws inside its own rectangle only, whatever room its native
// widget would like: the widget's drawing is clipped to the control's size.
gboolean ClipToControl(GtkWidget* widget, cairo_t* cr, gpointer) {
  int width = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), "winlin-width"));
  int height = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), "winlin-height"));
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_clip(cr);
  return FALSE;
}


}  // namespace

void BuildDialog(NativeWindow& n, Window& dialog) {
  gtk_window_set_title(GTK_WINDOW(n.window), dialog.text.c_str());
  ApplyCompactStyle(n.window);
  ApplyDialogFont(n.window, dialog.font);
  GtkWidget* previousRadio = nullptr;
  GtkWidget* lastLabel = nullptr;
  for (HWND h : dialog.children) {
    auto c = FindWindowObject(h);
    if (!c) continue;
    GtkWidget* widget = MakeWidget(*c, previousRadio);
    bool radio = IsClass(*c, "BUTTON") && (ButtonType(*c) == BS_AUTORADIOBUTTON || ButtonType(*c) == BS_RADIOBUTTON);
    previousRadio = radio ? widget : nullptr;
    g_object_set_data(G_OBJECT(widget), "winlin-native", &n);
    int width = c->rect.right - c->rect.left, height = c->rect.bottom - c->rect.top;
    gtk_widget_set_size_request(widget, std::max(1, width), std::max(1, height));
    g_object_set_data(G_OBJECT(widget), "winlin-width", GINT_TO_POINTER(std::max(1, width)));
    g_object_set_data(G_OBJECT(widget), "winlin-height", GINT_TO_POINTER(std::max(1, height)));
    g_signal_connect(widget, "draw", G_CALLBACK(ClipToControl), nullptr);
    gtk_fixed_put(GTK_FIXED(n.fixed), widget, c->rect.left, c->rect.top);
    if (GTK_IS_TOGGLE_BUTTON(widget)) g_signal_connect(widget, "toggled", G_CALLBACK(OnToggled), h);
    else if (GTK_IS_BUTTON(widget)) g_signal_connect(widget, "clicked", G_CALLBACK(OnClicked), h);
    if (GTK_IS_COMBO_BOX(widget)) g_signal_connect(widget, "changed", G_CALLBACK(OnComboChanged), h);
    g_signal_connect(widget, "focus-in-event", G_CALLBACK(OnFocusIn), h);
    // A label's mnemonic moves to the control after it.
    if (lastLabel && !GTK_IS_LABEL(widget) && !GTK_IS_FRAME(widget)) {
      gtk_label_set_mnemonic_widget(GTK_LABEL(lastLabel), widget);
      lastLabel = nullptr;
    }
    if (GTK_IS_LABEL(widget)) lastLabel = widget;
    if (IsClass(*c, "BUTTON") && c->id == (int)LOWORD(SendMessageA(dialog.hwnd(), DM_GETDEFID, 0, 0))) {
      gtk_widget_set_can_default(widget, TRUE);
      gtk_window_set_default(GTK_WINDOW(n.window), widget);
    }
    n.controls[h] = widget;
    UpdateControl(n, *c);
  }
  if (HWND f = GetFocus())
    if (GtkWidget* w = n.controls.count(f) ? n.controls[f] : nullptr) gtk_widget_grab_focus(w);
}

void UpdateControl(NativeWindow& n, Window& c) {
  auto it = n.controls.find(c.hwnd());
  if (it == n.controls.end()) return;
  GtkWidget* w = it->second;
  updating = true;
  gtk_widget_set_sensitive(w, !(c.style & WS_DISABLED));
  gtk_widget_set_visible(w, (c.style & WS_VISIBLE) != 0);
  if (c.control) {
    if (GTK_IS_COMBO_BOX_TEXT(w)) {
      GtkComboBoxText* combo = GTK_COMBO_BOX_TEXT(w);
      gtk_combo_box_text_remove_all(combo);
      for (auto& item : c.control->items) gtk_combo_box_text_append_text(combo, item.first.c_str());
      gtk_combo_box_set_active(GTK_COMBO_BOX(w), c.control->selection);
    } else if (GTK_IS_TOGGLE_BUTTON(w)) {
      gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), c.control->check == BST_CHECKED);
      gtk_toggle_button_set_inconsistent(GTK_TOGGLE_BUTTON(w), c.control->check == BST_INDETERMINATE);
    } else if (GTK_IS_ENTRY(w)) {
      if (c.text != gtk_entry_get_text(GTK_ENTRY(w))) gtk_entry_set_text(GTK_ENTRY(w), c.text.c_str());
    }
  }
  if (GTK_IS_LABEL(w)) gtk_label_set_text_with_mnemonic(GTK_LABEL(w), Mnemonic(c.text).c_str());
  else if (GTK_IS_BUTTON(w) && !GTK_IS_COMBO_BOX(w)) gtk_button_set_label(GTK_BUTTON(w), Mnemonic(c.text).c_str());
  if (GetFocus() == c.hwnd() && gtk_widget_get_can_focus(w) && !gtk_widget_has_focus(w)) gtk_widget_grab_focus(w);
  updating = false;
}

}  // namespace winlin::user::gtk
