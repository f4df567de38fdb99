// A reader of resource scripts: a small preprocessor (#define, #undef,
// #if/#ifdef/#ifndef/#else/#elif/#endif), then the MENU, ACCELERATORS,
// DIALOG/DIALOGEX, ICON and STRINGTABLE statements with the style
// expressions and control defaults of the platform's resource compiler.
#include <cctype>
#include <cstdlib>
#include <map>
#include <string>
#include <strings.h>

#include "win32/resources/resources.h"

namespace winlin::resources {

namespace {

// Turns the text of a resource script into a Script of menus, accelerators, dialogs, strings and
// file references. ParseScript builds a Parser, whose constructor carries out the directives,
// blanks their lines and splits what remains into tokens; Run then reads statements from that
// token list by recursive descent. Macros are not replaced in the text: a name stays a token, and
// Lookup works out its value when an expression needs it. Problems are added to the Script's error
// list while parsing goes on, so a result can be partly filled and have errors too.
#define K(name) {#name, (long)(name)}
const std::map<std::string, long>& Builtins() {
  // Built once, on the first call. `#name` in K takes its argument unexpanded, so the key stays
  // "WS_POPUP" even where the header makes that name a macro, while the second use of the argument
  // expands to its value. Keys are matched with their exact case.
  static const std::map<std::string, long> table = {
      K(WS_OVERLAPPED), K(WS_POPUP), K(WS_CHILD), K(WS_MINIMIZE), K(WS_VISIBLE), K(WS_DISABLED),
      K(WS_CLIPSIBLINGS), K(WS_CLIPCHILDREN), K(WS_MAXIMIZE), K(WS_CAPTION), K(WS_BORDER), K(WS_DLGFRAME),
      K(WS_VSCROLL), K(WS_HSCROLL), K(WS_SYSMENU), K(WS_THICKFRAME), K(WS_GROUP), K(WS_TABSTOP),
      K(WS_MINIMIZEBOX), K(WS_MAXIMIZEBOX), K(WS_OVERLAPPEDWINDOW), K(WS_POPUPWINDOW), K(WS_CHILDWINDOW),
      K(WS_SIZEBOX), K(WS_TILED), K(WS_ICONIC), K(WS_TILEDWINDOW),
      K(WS_EX_DLGMODALFRAME), K(WS_EX_NOPARENTNOTIFY), K(WS_EX_TOPMOST), K(WS_EX_ACCEPTFILES),
      K(WS_EX_TRANSPARENT), K(WS_EX_TOOLWINDOW), K(WS_EX_WINDOWEDGE), K(WS_EX_CLIENTEDGE),
      K(WS_EX_CONTEXTHELP), K(WS_EX_CONTROLPARENT), K(WS_EX_STATICEDGE), K(WS_EX_APPWINDOW),
      K(DS_ABSALIGN), K(DS_SYSMODAL), K(DS_LOCALEDIT), K(DS_SETFONT), K(DS_MODALFRAME), K(DS_NOIDLEMSG),
      K(DS_SETFOREGROUND), K(DS_3DLOOK), K(DS_FIXEDSYS), K(DS_NOFAILCREATE), K(DS_CONTROL), K(DS_CENTER),
      K(DS_CENTERMOUSE), K(DS_CONTEXTHELP), K(DS_SHELLFONT),
      K(BS_PUSHBUTTON), K(BS_DEFPUSHBUTTON), K(BS_CHECKBOX), K(BS_AUTOCHECKBOX), K(BS_RADIOBUTTON),
      K(BS_3STATE), K(BS_AUTO3STATE), K(BS_GROUPBOX), K(BS_USERBUTTON), K(BS_AUTORADIOBUTTON), K(BS_PUSHBOX),
      K(BS_OWNERDRAW), K(BS_LEFTTEXT), K(BS_TEXT), K(BS_LEFT), K(BS_RIGHT), K(BS_CENTER), K(BS_TOP),
      K(BS_BOTTOM), K(BS_VCENTER), K(BS_PUSHLIKE), K(BS_MULTILINE), K(BS_NOTIFY), K(BS_FLAT),
      K(SS_LEFT), K(SS_CENTER), K(SS_RIGHT), K(SS_ICON), K(SS_BLACKRECT), K(SS_GRAYRECT), K(SS_WHITERECT),
      K(SS_SIMPLE), K(SS_LEFTNOWORDWRAP), K(SS_BITMAP), K(SS_ETCHEDFRAME), K(SS_NOPREFIX), K(SS_NOTIFY),
      K(SS_CENTERIMAGE), K(SS_SUNKEN),
      K(ES_LEFT), K(ES_CENTER), K(ES_RIGHT), K(ES_MULTILINE), K(ES_AUTOHSCROLL), K(ES_READONLY),
      K(CBS_SIMPLE), K(CBS_DROPDOWN), K(CBS_DROPDOWNLIST), K(CBS_OWNERDRAWFIXED), K(CBS_OWNERDRAWVARIABLE),
      K(CBS_AUTOHSCROLL), K(CBS_OEMCONVERT), K(CBS_SORT), K(CBS_HASSTRINGS), K(CBS_NOINTEGRALHEIGHT),
      K(CBS_DISABLENOSCROLL),
      {"LBS_NOTIFY", 0x0001}, {"LBS_SORT", 0x0002}, {"LBS_NOINTEGRALHEIGHT", 0x0100},
      {"LBS_STANDARD", 0x00A00003}, {"SBS_HORZ", 0}, {"SBS_VERT", 1},
      K(IDOK), K(IDCANCEL), K(IDABORT), K(IDRETRY), K(IDIGNORE), K(IDYES), K(IDNO), K(IDCLOSE), K(IDHELP),
      K(IDC_STATIC),
      K(VK_BACK), K(VK_TAB), K(VK_CLEAR), K(VK_RETURN), K(VK_SHIFT), K(VK_CONTROL), K(VK_MENU), K(VK_PAUSE),
      K(VK_CAPITAL), K(VK_ESCAPE), K(VK_SPACE), K(VK_PRIOR), K(VK_NEXT), K(VK_END), K(VK_HOME), K(VK_LEFT),
      K(VK_UP), K(VK_RIGHT), K(VK_DOWN), K(VK_INSERT), K(VK_DELETE), K(VK_HELP), K(VK_F1), K(VK_F2),
      K(VK_F3), K(VK_F4), K(VK_F5), K(VK_F6), K(VK_F7), K(VK_F8), K(VK_F9), K(VK_F10), K(VK_F11),
      K(VK_F12), K(VK_NUMPAD0), K(VK_NUMPAD1), K(VK_NUMPAD2), K(VK_NUMPAD3), K(VK_NUMPAD4), K(VK_NUMPAD5),
      K(VK_NUMPAD6), K(VK_NUMPAD7), K(VK_NUMPAD8), K(VK_NUMPAD9), K(VK_ADD), K(VK_SUBTRACT),
      K(VK_MULTIPLY), K(VK_DIVIDE), K(VK_DECIMAL), K(VK_SNAPSHOT), K(VK_APPS),
      {"LANG_NEUTRAL", 0}, {"SUBLANG_NEUTRAL", 0}, {"SUBLANG_DEFAULT", 1}, {"LANG_ENGLISH", 9},
      {"SUBLANG_ENGLISH_US", 1}, {"SUBLANG_SYS_DEFAULT", 2},
  };
  return table;
}
#undef K

// Punct is one character of any other kind, so braces, commas and operators each arrive as a token
// of their own. End is what Peek gives past the last token; it is not stored in the list.
enum class Tok { End, Ident, Number, String, Punct };

// For a string, `text` holds the contents with quotes removed and escapes decoded; `value` is set
// for numbers alone. `line` is a line of the source script, not of the preprocessed text, and 0
// marks the end token.
struct Token {
  Tok kind = Tok::End;
  std::string text;
  long value = 0;
  int line = 0;
};

// The constructor does all preprocessing and tokenizing before Run reads the first statement. An
// expression therefore sees the macros as they stand at the end of the script: a name defined
// twice has its last value throughout. `out` is held as a pointer and must outlive the parser.
class Parser {
 public:
  Parser(const std::string& name, const std::string& text, Script* out) : name_(name), out_(out) {
    Preprocess(text);
  }

  // Terminates because Statement takes at least one token on each call, even when it reports an
  // error.
  void Run() {
    while (Peek().kind != Tok::End) Statement();
  }

 private:
  // --- preprocessor --------------------------------------------------------
  void Preprocess(const std::string& text) {
    // One entry per open #if, above a bottom entry for text outside them. `active` says whether
    // lines at that level are kept, with the enclosing levels already counted in; `taken` says
    // whether a branch of that chain has been chosen. The bottom entry must stay, hence the size
    // tests before #elif, #else and #endif.
    std::vector<bool> active = {true};
    std::vector<bool> taken = {true};
    int line = 0;
    size_t pos = 0;
    std::string body;
    while (pos <= text.size()) {
      size_t end = text.find('\n', pos);
      std::string l = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
      // Past the last line `pos` becomes size + 1, which ends the loop. A text that ends in a
      // newline leaves `pos` equal to size and yields one more, empty line.
      pos = end == std::string::npos ? text.size() + 1 : end + 1;
      ++line;
      // Line continuations.
      while (!l.empty() && l.back() == '\\' && pos <= text.size()) {
        l.pop_back();
        size_t e2 = text.find('\n', pos);
        l += text.substr(pos, e2 == std::string::npos ? std::string::npos : e2 - pos);
        pos = e2 == std::string::npos ? text.size() + 1 : e2 + 1;
        ++line;
      }
      if (!l.empty() && l.back() == '\r') l.pop_back();
      size_t first = l.find_first_not_of(" \t");
      if (first != std::string::npos && l[first] == '#') {
        std::string d = l.substr(first + 1);
        size_t s = d.find_first_not_of(" \t");
        d = s == std::string::npos ? "" : d.substr(s);
        size_t sp = d.find_first_of(" \t(");
        std::string word = d.substr(0, sp);
        std::string rest = sp == std::string::npos ? "" : d.substr(sp);
        rest = StripComment(rest);
        bool on = active.back();
        // Conditionals are followed in excluded text too, so that a nested #endif closes its own
        // #if and not the outer one. `on &&` keeps such a nested block excluded whatever its
        // condition says. #define and #undef, in contrast, act only where `on` holds.
        if (word == "ifdef" || word == "ifndef") {
          bool def = macros_.count(Trim(rest)) > 0;
          bool cond = word == "ifdef" ? def : !def;
          active.push_back(on && cond);
          taken.push_back(cond);
        } else if (word == "if") {
          bool cond = EvalCondition(rest, line);
          active.push_back(on && cond);
          taken.push_back(cond);
        } else if (word == "elif") {
          if (active.size() > 1) {
            bool parent = active[active.size() - 2];
            // A branch is kept only if no earlier one in its chain was. With `#if 0`, `#elif 1`,
            // `#else`: `taken` starts false, the #elif sets both flags to true, and the #else then
            // finds `taken` true and turns `active` off.
            bool cond = !taken.back() && EvalCondition(rest, line);
            active.back() = parent && cond;
            if (cond) taken.back() = true;
          }
        } else if (word == "else") {
          if (active.size() > 1) {
            bool parent = active[active.size() - 2];
            active.back() = parent && !taken.back();
            taken.back() = true;
          }
        } else if (word == "endif") {
          if (active.size() > 1) {
            active.pop_back();
            taken.pop_back();
          } else {
            Error(line, "#endif without #if");
          }
        } else if (on && word == "define") {
          std::string r = Trim(rest);
          size_t e = r.find_first_of(" \t(");
          std::string key = r.substr(0, e);
          // The bracket must touch the name to make a function-like macro. `#define A(x) x` stores
          // empty text, which #ifdef sees but Lookup refuses as a value; `#define A (1)` stops at
          // the blank and stores "(1)".
          if (e != std::string::npos && r[e] == '(') {
            macros_[key] = "";  // function-like macros are only noted
          } else {
            macros_[key] = e == std::string::npos ? "" : Trim(r.substr(e));
          }
        } else if (on && word == "undef") {
          macros_.erase(Trim(rest));
        }
        // #include lines left in the text are system headers (the script's
        // own headers were inlined at build time); #pragma is ignored.
        body += '\n';
        lineOf_.push_back(line);
        continue;
      }
      if (active.back()) body += l;
      body += '\n';
      lineOf_.push_back(line);
    }
    // The bottom entry alone should be left here. The text is tokenized even after this error,
    // with whatever lines were kept.
    if (active.size() > 1) Error(line, "#if without #endif");
    Tokenize(body);
  }

  static std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
  }

  static std::string StripComment(const std::string& s) {
    size_t c = s.find("//");
    std::string r = c == std::string::npos ? s : s.substr(0, c);
    size_t b = r.find("/*");
    if (b != std::string::npos) r = r.substr(0, b);
    return r;
  }

  // Looks only at the script's own macros, not at Builtins. A macro named as the condition is
  // replaced once and its text read by strtol, so "0x10" is true; a name that is not defined does
  // not start with a number, reads as 0 and is false.
  bool EvalCondition(const std::string& expr, int line) {
    // defined(X), !defined(X), and numeric expressions of macros.
    std::string e = Trim(expr);
    bool negate = false;
    if (!e.empty() && e[0] == '!') {
      negate = true;
      e = Trim(e.substr(1));
    }
    if (e.rfind("defined", 0) == 0) {
      std::string n = e.substr(7);
      std::string name;
      for (char c : n)
        if (isalnum((unsigned char)c) || c == '_') name += c;
      bool r = macros_.count(name) > 0;
      return negate ? !r : r;
    }
    long v = 0;
    std::string t = e;
    if (macros_.count(t)) t = macros_[t];
    v = strtol(t.c_str(), nullptr, 0);
    return negate ? v == 0 : v != 0;
  }

  // --- lexer ---------------------------------------------------------------
  void Tokenize(const std::string& s) {
    size_t i = 0;
    int line = 1;
    // Maps a line of the body, counted from 1, to its source line. The fallback returns the number
    // unchanged when lineOf_ has no entry for it.
    auto srcLine = [&](int l) { return l - 1 < (int)lineOf_.size() ? lineOf_[l - 1] : l; };
    while (i < s.size()) {
      char c = s[i];
      if (c == '\n') {
        ++line;
        ++i;
        continue;
      }
      if (isspace((unsigned char)c)) {
        ++i;
        continue;
      }
      if (c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
        while (i < s.size() && s[i] != '\n') ++i;
        continue;
      }
      if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
        i += 2;
        while (i + 1 < s.size() && !(s[i] == '*' && s[i + 1] == '/')) {
          // Newlines inside a block comment must be counted as well, or the tokens after it would
          // be given too small a line number.
          if (s[i] == '\n') ++line;
          ++i;
        }
        i += 2;
        continue;
      }
      Token t;
      t.line = srcLine(line);
      // Tested before identifiers, since the L of L"text" would otherwise become a name of its
      // own. The prefix is dropped, so wide and plain strings give the same token.
      if (c == '"' || ((c == 'L' || c == 'l') && i + 1 < s.size() && s[i + 1] == '"')) {
        if (c != '"') ++i;
        ++i;
        std::string v;
        while (i < s.size()) {
          char d = s[i];
          if (d == '"') {
            // A doubled quote stands for one quote and does not end the string: "say ""hi""" gives
            // say "hi".
            if (i + 1 < s.size() && s[i + 1] == '"') {
              v += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          if (d == '\\' && i + 1 < s.size()) {
            char e = s[i + 1];
            i += 2;
            switch (e) {
              case 'n': v += '\n'; break;
              case 't': v += '\t'; break;
              case 'r': v += '\r'; break;
              case 'a': v += '\b'; break;
              case '\\': v += '\\'; break;
              case '"': v += '"'; break;
              // Adds a real NUL character to the std::string, so the text can go on after it; code
              // that treats it as a C string would see only the part before.
              case '0': v += '\0'; break;
              // An escape not listed keeps its backslash, so "C:\dir" comes through unchanged,
              // because \d has no meaning here.
              default: v += '\\'; v += e; break;
            }
            continue;
          }
          // The newline is left unread so that the main loop still counts it. The text gathered so
          // far becomes a string token, and parsing goes on with the next line.
          if (d == '\n') {
            Error(t.line, "unterminated string");
            break;
          }
          v += d;
          ++i;
        }
        t.kind = Tok::String;
        t.text = v;
      } else if (isdigit((unsigned char)c)) {
        size_t j = i;
        while (j < s.size() && (isalnum((unsigned char)s[j]))) ++j;
        t.kind = Tok::Number;
        t.text = s.substr(i, j - i);
        // Base 0 follows the C prefixes, and strtol stops at a suffix: "0x1FL" gives 31. A minus
        // sign is not part of the number; Primary applies it.
        t.value = strtol(t.text.c_str(), nullptr, 0);
        i = j;
      } else if (isalpha((unsigned char)c) || c == '_') {
        size_t j = i;
        while (j < s.size() && (isalnum((unsigned char)s[j]) || s[j] == '_')) ++j;
        t.kind = Tok::Ident;
        t.text = s.substr(i, j - i);
        i = j;
      } else {
        t.kind = Tok::Punct;
        t.text = std::string(1, c);
        ++i;
      }
      tokens_.push_back(t);
    }
  }

  // --- token stream ----------------------------------------------------------
  const Token& Peek(size_t ahead = 0) {
    static const Token end;
    return pos_ + ahead < tokens_.size() ? tokens_[pos_ + ahead] : end;
  }
  // At the end of the list this returns End again without moving, so loops that call it must test
  // for End themselves.
  Token Next() {
    Token t = Peek();
    if (pos_ < tokens_.size()) ++pos_;
    return t;
  }
  // Keywords match in either case, unlike macro and built-in names, which are looked up exactly.
  bool IsWord(const Token& t, const char* w) { return t.kind == Tok::Ident && strcasecmp(t.text.c_str(), w) == 0; }
  bool IsPunct(const Token& t, char c) { return t.kind == Tok::Punct && t.text[0] == c; }
  bool IsBegin(const Token& t) { return IsWord(t, "BEGIN") || IsPunct(t, '{'); }
  bool IsEnd(const Token& t) { return IsWord(t, "END") || IsPunct(t, '}'); }
  // Commas between arguments are optional here, so `10 20` reads as two numbers. `10 -5` without a
  // comma is one expression, though, and gives 5.
  void SkipComma() {
    if (IsPunct(Peek(), ',')) Next();
  }
  int Line() { return Peek().line ? Peek().line : (tokens_.empty() ? 0 : tokens_.back().line); }

  void Error(int line, const std::string& message) {
    out_->errors.push_back(name_ + "(" + std::to_string(line) + "): " + message);
  }

  // Skips a BEGIN ... END block (nested).
  void SkipBlock() {
    int depth = 0;
    while (Peek().kind != Tok::End) {
      Token t = Next();
      if (IsBegin(t)) ++depth;
      else if (IsEnd(t) && --depth <= 0) return;
    }
  }

  // --- expressions -------------------------------------------------------------
  bool Lookup(const std::string& name, long* value, int depth = 0) {
    auto m = macros_.find(name);
    if (m != macros_.end() && depth < 16) {
      std::string v = Trim(m->second);
      // A macro without text, such as an include guard, has no value. The built-in table is not
      // tried for it either.
      if (v.empty()) return false;
      // A macro's text is an expression of its own.
      Script scratch;
      // A second parser reads the macro's text alone, so its value is complete before the outer
      // operator applies. With `#define A 1+2`, `2*A` is 2*3 = 6, where pasting the text in would
      // give 2*1+2 = 4. Its errors go to `scratch` and are dropped; the caller decides what to
      // report.
      Parser sub(name_, "", &scratch);
      sub.macros_ = macros_;
      sub.Tokenize(v);
      bool ok = true;
      long r = sub.Expression(0, &ok, depth + 1);
      // The whole text has to form one expression. Anything left over, as in "5 6", means the
      // macro is not a number.
      if (ok && sub.Peek().kind == Tok::End) {
        *value = r;
        return true;
      }
      return false;
    }
    auto b = Builtins().find(name);
    if (b != Builtins().end()) {
      *value = b->second;
      return true;
    }
    return false;
  }

  // Reads one operand and takes its token even when that token is wrong, which keeps the callers'
  // loops moving. A sign or `~` binds to the next operand alone: `-2+5` is 3. On failure it clears
  // `*ok` and gives 0.
  long Primary(bool* ok, int depth) {
    Token t = Next();
    if (t.kind == Tok::Number) return t.value;
    if (IsPunct(t, '(')) {
      long v = Expression(0, ok, depth);
      if (IsPunct(Peek(), ')')) Next();
      else *ok = false;
      return v;
    }
    if (IsPunct(t, '-')) return -Primary(ok, depth);
    if (IsPunct(t, '~')) return ~Primary(ok, depth);
    if (IsPunct(t, '!')) return !Primary(ok, depth);
    if (t.kind == Tok::Ident) {
      long v = 0;
      if (Lookup(t.text, &v, depth)) return v;
      Error(t.line, "unknown name '" + t.text + "'");
      *ok = false;
      return 0;
    }
    Error(t.line, "expected a number, found '" + t.text + "'");
    *ok = false;
    return 0;
  }

  // Binary operators | & + - * / (the resource compiler's set); `NOT x`
  // clears x's bits from the value so far.
  long Expression(long start, bool* ok, int depth = 0) {
    long value = start;
    bool first = true;
    for (;;) {
      if (IsWord(Peek(), "NOT")) {
        Next();
        long v = Primary(ok, depth);
        value &= ~v;
        first = false;
      } else if (first) {
        value = Primary(ok, depth);
        first = false;
      }
      const Token& op = Peek();
      if (op.kind != Tok::Punct) {
        // NOT needs no operator before it: `A NOT B` clears B's bits from A, just as `A | NOT B`
        // does.
        if (IsWord(op, "NOT")) continue;
        return value;
      }
      char c = op.text[0];
      if (c != '|' && c != '&' && c != '+' && c != '-' && c != '*' && c != '/') return value;
      Next();
      if (IsWord(Peek(), "NOT")) {
        Next();
        value &= ~Primary(ok, depth);
        continue;
      }
      long rhs = Primary(ok, depth);
      switch (c) {
        case '|': value |= rhs; break;
        case '&': value &= rhs; break;
        case '+': value += rhs; break;
        case '-': value -= rhs; break;
        case '*': value *= rhs; break;
        // Dividing by zero gives 0 instead of stopping the program.
        case '/': value = rhs ? value / rhs : 0; break;
      }
    }
  }

  // For arguments whose failure needs no special handling: Primary has already reported a wrong
  // operand, and the failed operand counts as 0.
  long Number() {
    bool ok = true;
    long v = Expression(0, &ok);
    return v;
  }
  // A style argument: added to the statement's default style.
  long Style(long defaults) {
    bool ok = true;
    long value = defaults;
    for (;;) {
      if (IsWord(Peek(), "NOT")) {
        Next();
        value &= ~Primary(&ok, 0);
      } else {
        value |= Primary(&ok, 0);
      }
      if (IsPunct(Peek(), '|')) {
        Next();
        continue;
      }
      if (IsWord(Peek(), "NOT")) continue;
      return value;
    }
  }
  bool AtArgument() {
    const Token& t = Peek();
    return t.kind == Tok::Number || (t.kind == Tok::Ident && !IsBegin(t) && !IsEnd(t)) || IsPunct(t, '(') ||
           IsPunct(t, '-') || IsPunct(t, '~');
  }

  // --- statements ------------------------------------------------------------
  void Statement() {
    Token nameTok = Next();
    if (IsWord(nameTok, "LANGUAGE")) {
      Number();
      SkipComma();
      Number();
      return;
    }
    if (IsWord(nameTok, "STRINGTABLE")) {
      while (Peek().kind != Tok::End && !IsBegin(Peek())) Next();
      Next();
      while (Peek().kind != Tok::End && !IsEnd(Peek())) {
        long id = Number();
        SkipComma();
        Token s = Next();
        if (s.kind != Tok::String) {
          Error(s.line, "expected a string in STRINGTABLE");
          // The wrong token has been taken already, so the loop tries the next one as a new id.
          continue;
        }
        out_->strings.push_back({(UINT)id, s.text});
      }
      Next();
      return;
    }
    if (nameTok.kind == Tok::Punct || nameTok.kind == Tok::String) {
      Error(nameTok.line, "unexpected '" + nameTok.text + "'");
      return;
    }
    Script::Named name;
    name.name = nameTok.text;
    long numeric = 0;
    if (nameTok.kind == Tok::Number) name.id = (int)nameTok.value;
    else if (Lookup(nameTok.text, &numeric)) name.id = (int)numeric;
    Token type = Next();
    if (IsWord(type, "MENU") || IsWord(type, "MENUEX")) {
      SkipOptions();
      MenuNode root;
      root.flags = 0;
      if (!IsBegin(Peek())) {
        Error(Line(), "expected BEGIN after MENU");
        return;
      }
      Next();
      MenuItems(&root);
      out_->menus.push_back({name, root});
    } else if (IsWord(type, "ACCELERATORS")) {
      SkipOptions();
      if (!IsBegin(Peek())) {
        Error(Line(), "expected BEGIN after ACCELERATORS");
        return;
      }
      Next();
      std::vector<AccelEntry> table;
      while (Peek().kind != Tok::End && !IsEnd(Peek())) Accelerator(&table);
      Next();
      out_->accelerators.push_back({name, table});
    } else if (IsWord(type, "DIALOG") || IsWord(type, "DIALOGEX")) {
      Dialog(name, IsWord(type, "DIALOGEX"));
    } else if (IsWord(type, "ICON") || IsWord(type, "CURSOR") || IsWord(type, "BITMAP") ||
               IsWord(type, "RCDATA") || IsWord(type, "HTML") || IsWord(type, "MANIFEST") ||
               IsWord(type, "MESSAGETABLE") ||
               (type.kind == Tok::Number && Peek().kind == Tok::String)) {
      // All of these types share one form, a file name or a block. Files of types with no list
      // below, such as CURSOR, are read and dropped, and a block given in place of a file is
      // skipped.
      SkipOptions();
      if (Peek().kind == Tok::String) {
        Token file = Next();
        if (IsWord(type, "ICON")) out_->icons.push_back({name, file.text});
        if (IsWord(type, "RCDATA")) out_->rcdata.push_back({name, file.text});
        if (IsWord(type, "BITMAP")) out_->bitmaps.push_back({name, file.text});
        // The message compiler's binary, by keyword or by its type number.
        if (IsWord(type, "MESSAGETABLE") || (type.kind == Tok::Number && type.text == "11"))
          out_->messageTables.push_back({name, file.text});
      } else if (IsBegin(Peek())) {
        SkipBlock();
      }
    } else if (IsWord(type, "VERSIONINFO") || IsWord(type, "TEXTINCLUDE") || IsWord(type, "DESIGNINFO") ||
               IsWord(type, "TOOLBAR") || IsWord(type, "DLGINIT") || IsWord(type, "AFX_DIALOG_LAYOUT")) {
      while (Peek().kind != Tok::End && !IsBegin(Peek())) Next();
      SkipBlock();
    } else {
      Error(type.line, "unknown resource type '" + type.text + "'");
      // Resynchronise at the next block or line of its own.
      while (Peek().kind != Tok::End && !IsBegin(Peek()) && Peek().line == type.line) Next();
      if (IsBegin(Peek())) SkipBlock();
    }
  }

  // Memory options and common statements between the header and BEGIN.
  void SkipOptions() {
    static const char* words[] = {"DISCARDABLE", "MOVEABLE", "FIXED", "PURE", "IMPURE", "PRELOAD", "LOADONCALL",
                                  "SHARED", "NONSHARED"};
    // Repeats until a whole pass finds nothing to skip, so the options may come in any order and
    // more than once. Their values are read and dropped.
    for (;;) {
      bool skipped = false;
      for (const char* w : words)
        if (IsWord(Peek(), w)) {
          Next();
          skipped = true;
        }
      if (IsWord(Peek(), "LANGUAGE")) {
        Next();
        Number();
        SkipComma();
        Number();
        skipped = true;
      }
      if (IsWord(Peek(), "CHARACTERISTICS") || IsWord(Peek(), "VERSION")) {
        Next();
        Number();
        skipped = true;
      }
      if (!skipped) return;
    }
  }

  // Called after the BEGIN has been taken, and takes the matching END itself. Each POPUP recurses
  // for its own block, so the nesting of the script becomes the nesting of `children`.
  void MenuItems(MenuNode* parent) {
    while (Peek().kind != Tok::End && !IsEnd(Peek())) {
      Token t = Next();
      if (IsWord(t, "POPUP")) {
        MenuNode node;
        node.flags = MF_POPUP;
        Token text = Next();
        node.text = text.text;
        MenuOptions(&node);
        if (!IsBegin(Peek())) {
          Error(Line(), "expected BEGIN after POPUP");
          return;
        }
        Next();
        MenuItems(&node);
        // The node is added only once its children are filled in, because push_back stores a copy.
        parent->children.push_back(node);
      } else if (IsWord(t, "MENUITEM")) {
        MenuNode node;
        if (IsWord(Peek(), "SEPARATOR")) {
          Next();
          node.flags = MF_SEPARATOR;
        } else {
          Token text = Next();
          if (text.kind != Tok::String) Error(text.line, "expected the item's text");
          node.text = text.text;
          SkipComma();
          node.id = (UINT)Number();
          MenuOptions(&node);
        }
        parent->children.push_back(node);
      } else {
        Error(t.line, "unexpected '" + t.text + "' in MENU");
      }
    }
    Next();
  }

  // Collects option words, with or without commas, and leaves the first other token for the
  // caller. Each option adds its flag to those already set.
  void MenuOptions(MenuNode* node) {
    for (;;) {
      SkipComma();
      const Token& t = Peek();
      if (IsWord(t, "GRAYED")) node->flags |= MF_GRAYED;
      else if (IsWord(t, "INACTIVE")) node->flags |= MF_DISABLED;
      else if (IsWord(t, "CHECKED")) node->flags |= MF_CHECKED;
      else if (IsWord(t, "MENUBARBREAK")) node->flags |= MF_MENUBARBREAK;
      else if (IsWord(t, "MENUBREAK")) node->flags |= MF_MENUBREAK;
      else if (IsWord(t, "HELP")) node->flags |= MF_RIGHTJUSTIFY;
      else return;
      Next();
    }
  }

  void Accelerator(std::vector<AccelEntry>* table) {
    Token key = Next();
    AccelEntry e = {0, 0, 0};
    bool ascii = false;
    long keyValue = 0;
    if (key.kind == Tok::String) {
      if (key.text.size() >= 2 && key.text[0] == '^') {
        // "^C" gives 'C' - 'A' + 1 = 3; toupper makes "^c" the same. A lone "^" is too short for
        // this case and stands for the character itself.
        keyValue = toupper((unsigned char)key.text[1]) - 'A' + 1;  // control character
      } else if (!key.text.empty()) {
        keyValue = (unsigned char)key.text[0];
      }
      ascii = true;
    } else if (key.kind == Tok::Number) {
      keyValue = key.value;
    } else if (key.kind == Tok::Ident) {
      if (!Lookup(key.text, &keyValue)) Error(key.line, "unknown key '" + key.text + "'");
    }
    SkipComma();
    e.command = (WORD)Number();
    // A key counts as a character unless VIRTKEY is given; if both VIRTKEY and ASCII appear, the
    // later one wins.
    bool virt = false;
    while (IsPunct(Peek(), ',')) {
      Next();
      const Token& t = Peek();
      if (IsWord(t, "VIRTKEY")) virt = true;
      else if (IsWord(t, "ASCII")) virt = false;
      else if (IsWord(t, "ALT")) e.flags |= FALT;
      else if (IsWord(t, "SHIFT")) e.flags |= FSHIFT;
      else if (IsWord(t, "CONTROL")) e.flags |= FCONTROL;
      else if (IsWord(t, "NOINVERT")) e.flags |= FNOINVERT;
      else {
        Error(t.line, "unknown accelerator option '" + t.text + "'");
      }
      Next();
    }
    if (virt) {
      e.flags |= FVIRTKEY;
      // A letter given as a string is its virtual key, which is upper case.
      if (ascii && keyValue >= 'a' && keyValue <= 'z') keyValue -= 'a' - 'A';
    }
    e.key = (WORD)keyValue;
    table->push_back(e);
  }

  void Dialog(const Script::Named& name, bool extended) {
    DialogTemplate d;
    SkipOptions();
    d.x = (int)Number();
    SkipComma();
    d.y = (int)Number();
    SkipComma();
    d.cx = (int)Number();
    SkipComma();
    d.cy = (int)Number();
    if (extended && IsPunct(Peek(), ',')) {
      Next();
      Number();  // help id
    }
    bool haveStyle = false;
    // Holds only when there is no STYLE statement, because STYLE replaces the whole value and does
    // not add to it.
    d.style = WS_POPUP | WS_BORDER | WS_SYSMENU;
    while (Peek().kind != Tok::End && !IsBegin(Peek())) {
      Token t = Next();
      if (IsWord(t, "STYLE")) {
        bool ok = true;
        d.style = (DWORD)Expression(0, &ok);
        haveStyle = true;
      } else if (IsWord(t, "EXSTYLE")) {
        bool ok = true;
        d.exStyle = (DWORD)Expression(0, &ok);
      } else if (IsWord(t, "CAPTION")) {
        d.caption = Next().text;
      } else if (IsWord(t, "FONT")) {
        d.fontPoints = (int)Number();
        SkipComma();
        d.fontFace = Next().text;
        if (IsPunct(Peek(), ',')) {
          Next();
          d.fontWeight = (int)Number();
          // A weight of 0 means no preference, so the normal weight is stored.
          if (d.fontWeight == 0) d.fontWeight = FW_NORMAL;
        }
        if (IsPunct(Peek(), ',')) {
          Next();
          d.fontItalic = Number() != 0;
        }
        if (IsPunct(Peek(), ',')) {
          Next();
          Number();
        }
      } else if (IsWord(t, "MENU")) {
        // The name is kept as written, without asking Lookup, so a macro name or a number stays
        // text here.
        d.menu = Next().text;
      } else if (IsWord(t, "CLASS")) {
        d.className = Next().text;
      } else if (IsWord(t, "LANGUAGE")) {
        Number();
        SkipComma();
        Number();
      } else if (IsWord(t, "CHARACTERISTICS") || IsWord(t, "VERSION")) {
        Number();
      } else {
        Error(t.line, "unknown dialog statement '" + t.text + "'");
      }
    }
    // Done after the loop because CAPTION, FONT and STYLE may come in any order. A caption adds
    // the title bar only where the script gave no style of its own, while a font sets DS_SETFONT
    // in both cases.
    if (!d.caption.empty() && !haveStyle) d.style |= WS_CAPTION;
    if (!d.fontFace.empty()) d.style |= DS_SETFONT;
    if (!IsBegin(Peek())) {
      Error(Line(), "expected BEGIN in DIALOG");
      return;
    }
    Next();
    while (Peek().kind != Tok::End && !IsEnd(Peek())) Control(&d, extended);
    Next();
    out_->dialogs.push_back({name, d});
  }

  // One control keyword: the window class it creates, the style it adds to WS_CHILD | WS_VISIBLE,
  // and whether a text comes before the id.
  struct ControlKind {
    const char* word;
    const char* className;
    DWORD style;
    bool hasText;
  };

  // Two argument orders meet here. CONTROL has text, id, class, style, then geometry; the keyword
  // forms have text if `hasText`, id, geometry, then an optional style. Both end in FinishControl.
  void Control(DialogTemplate* d, bool extended) {
    static const ControlKind kinds[] = {
        {"LTEXT", "STATIC", SS_LEFT | WS_GROUP, true},
        {"RTEXT", "STATIC", SS_RIGHT | WS_GROUP, true},
        {"CTEXT", "STATIC", SS_CENTER | WS_GROUP, true},
        {"PUSHBUTTON", "BUTTON", BS_PUSHBUTTON | WS_TABSTOP, true},
        {"DEFPUSHBUTTON", "BUTTON", BS_DEFPUSHBUTTON | WS_TABSTOP, true},
        {"PUSHBOX", "BUTTON", BS_PUSHBOX | WS_TABSTOP, true},
        {"GROUPBOX", "BUTTON", BS_GROUPBOX, true},
        {"CHECKBOX", "BUTTON", BS_CHECKBOX | WS_TABSTOP, true},
        {"AUTOCHECKBOX", "BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP, true},
        {"STATE3", "BUTTON", BS_3STATE | WS_TABSTOP, true},
        {"AUTO3STATE", "BUTTON", BS_AUTO3STATE | WS_TABSTOP, true},
        {"RADIOBUTTON", "BUTTON", BS_RADIOBUTTON, true},
        {"AUTORADIOBUTTON", "BUTTON", BS_AUTORADIOBUTTON, true},
        {"ICON", "STATIC", SS_ICON, true},
        {"COMBOBOX", "COMBOBOX", CBS_SIMPLE | WS_TABSTOP, false},
        {"LISTBOX", "LISTBOX", 0x0001 /* LBS_NOTIFY */ | WS_BORDER | WS_VSCROLL, false},
        {"EDITTEXT", "EDIT", ES_LEFT | WS_BORDER | WS_TABSTOP, false},
        {"SCROLLBAR", "SCROLLBAR", 0, false},
    };
    Token t = Next();
    DialogControl c;
    const DWORD base = WS_CHILD | WS_VISIBLE;
    if (IsWord(t, "CONTROL")) {
      Token text = Next();
      c.text = text.kind == Tok::String ? text.text : "";
      // A number in place of the text is marked with "#", so 101 becomes "#101" and can be told
      // from a caption of digits.
      if (text.kind == Tok::Number) c.text = "#" + text.text;
      SkipComma();
      c.id = (int)Number();
      SkipComma();
      Token cls = Next();
      c.className = cls.text;
      // Upper case matches the class names in the table above, so "Button" and PUSHBUTTON both end
      // with the class BUTTON.
      for (auto& ch : c.className) ch = (char)toupper((unsigned char)ch);
      SkipComma();
      c.style = (DWORD)Style(base);
      SkipComma();
      Geometry(&c);
      FinishControl(d, &c, extended);
      return;
    }
    for (const ControlKind& k : kinds) {
      if (!IsWord(t, k.word)) continue;
      c.className = k.className;
      if (k.hasText) {
        Token text = Next();
        c.text = text.kind == Tok::String ? text.text : text.text;
        SkipComma();
      }
      c.id = (int)Number();
      SkipComma();
      bool icon = IsWord(t, "ICON");
      if (icon) {
        c.x = (int)Number();
        SkipComma();
        c.y = (int)Number();
        // The size is optional for ICON, but a style can follow only after it: the third number is
        // read as the width.
        if (IsPunct(Peek(), ',')) {
          Next();
          c.cx = (int)Number();
          SkipComma();
          c.cy = (int)Number();
        }
      } else {
        Geometry(&c);
      }
      c.style = base | k.style;
      if (IsPunct(Peek(), ',')) {
        Next();
        // The control's own defaults are the starting value, so a PUSHBUTTON with `NOT WS_TABSTOP`
        // keeps its other bits and loses the tab stop.
        c.style = (DWORD)Style((long)c.style);
      }
      FinishControl(d, &c, extended);
      return;
    }
    Error(t.line, "unknown control '" + t.text + "'");
    int line = t.line;
    while (Peek().kind != Tok::End && !IsEnd(Peek()) && Peek().line == line) Next();
  }

  // The optional extended style and (in DIALOGEX) help id that end a
  // control statement.
  void FinishControl(DialogTemplate* d, DialogControl* c, bool extended) {
    if (IsPunct(Peek(), ',')) {
      Next();
      c->exStyle = (DWORD)Number();
    }
    if (extended && IsPunct(Peek(), ',')) {
      Next();
      Number();
    }
    d->controls.push_back(*c);
  }

  void Geometry(DialogControl* c) {
    c->x = (int)Number();
    SkipComma();
    c->y = (int)Number();
    SkipComma();
    c->cx = (int)Number();
    SkipComma();
    c->cy = (int)Number();
  }

  std::string name_;
  Script* out_;
  // Names and their raw text, filled by Preprocess. Lookup copies the map into the parser it makes
  // for a macro's text.
  std::map<std::string, std::string> macros_;
  std::vector<int> lineOf_;
  std::vector<Token> tokens_;
  // Index of the next token to read; Next alone moves it, and only forward.
  size_t pos_ = 0;
};

}  // namespace

// Does not fail as such: the caller has to look at `errors` in the result. Errors of the
// preprocessor and lexer come first in that list, before those of the statements, so it is not
// sorted by line.
Script ParseScript(const std::string& name, const std::string& text) {
  Script s;
  s.name = name;
  Parser p(name, text, &s);
  p.Run();
  return s;
}

}  // namespace winlin::resources
