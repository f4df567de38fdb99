// The program's resources on the layer: its resource scripts (.rc text, as
// a Windows resource compiler reads it), embedded at build time and parsed
// at first use into menus, accelerator tables, dialog templates, icons and
// string tables.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace winlin::resources {

struct MenuNode {
  std::string text;
  UINT id = 0;
  UINT flags = 0;  // MF_POPUP, MF_SEPARATOR, MF_GRAYED, MF_CHECKED, ...
  std::vector<MenuNode> children;
};

struct AccelEntry {
  BYTE flags;  // FVIRTKEY, FALT, FCONTROL, FSHIFT, FNOINVERT
  WORD key;
  WORD command;
};

struct DialogControl {
  std::string className;  // "BUTTON", "STATIC", "COMBOBOX", "EDIT", "LISTBOX", ...
  std::string text;
  int id = 0;
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
};

struct DialogTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  std::string caption;
  std::string menu;
  std::string className;
  std::string fontFace;  // empty: the system font
  int fontPoints = 0;
  int fontWeight = FW_NORMAL;
  bool fontItalic = false;
  std::vector<DialogControl> controls;
};

// A script as embedded at build time (its #include "..." files already
// inlined), and the files its ICON/CURSOR/BITMAP statements name.
void RegisterScript(const char* name, const unsigned char* text, size_t size);
void RegisterFile(const char* script, const char* fileName, const unsigned char* data, size_t size);

// Lookups by MAKEINTRESOURCE(n), "#n" or name; null when absent.
const MenuNode* FindMenu(LPCSTR name);
const std::vector<AccelEntry>* FindAccelerators(LPCSTR name);
const DialogTemplate* FindDialog(LPCSTR name);
// The bytes of the file an ICON statement names (an .ico file), or null
// when the statement is there but its file was not embedded.
bool HasIcon(LPCSTR name);
const std::vector<uint8_t>* FindIconFile(LPCSTR name);
const std::string* FindString(UINT id);
// The bytes of the file an RCDATA statement names, or null.
const std::vector<uint8_t>* FindRcData(LPCSTR name);
// The bytes of the .bmp file a BITMAP statement names, or null.
const std::vector<uint8_t>* FindBitmapFile(LPCSTR name);

// Parses a script's text; used by the lookups, and by tests on their own
// fixtures. Errors are "file(line): message" lines; parsing goes on after
// an error where it can.
struct Script {
  std::string name;
  struct Named {
    std::string name;  // as written: the number's text or the identifier
    int id = -1;       // the numeric id when the name is a number
  };
  std::vector<std::pair<Named, MenuNode>> menus;
  std::vector<std::pair<Named, std::vector<AccelEntry>>> accelerators;
  std::vector<std::pair<Named, DialogTemplate>> dialogs;
  std::vector<std::pair<Named, std::string>> icons;  // the file name
  std::vector<std::pair<Named, std::string>> rcdata;  // the file name
  std::vector<std::pair<Named, std::string>> bitmaps;  // the file name
  std::vector<std::pair<Named, std::string>> messageTables;  // the file name
  std::vector<std::pair<UINT, std::string>> strings;
  std::vector<std::string> errors;
};
Script ParseScript(const std::string& name, const std::string& text);

// Parse errors of the registered scripts (also written to standard error).
std::vector<std::string> ScriptErrors();

}  // namespace winlin::resources
