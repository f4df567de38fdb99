/*
 * Turns HLSL source text into one flat token list with directives obeyed and macros expanded, and
 * can print such a list back as text. Run walks a stack of open files and gathers plain tokens
 * into a chunk. A directive or the end of a file first flushes that chunk through Expand, so text
 * is expanded with the macros in force where it stands. Conditionals are a second stack, with a
 * base recorded per file. Expand and Substitute call each other to handle arguments, and #if
 * expressions go through Expand before a small recursive parser evaluates them.
 */
#include "d3dx9/hlsl/preprocessor.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>

namespace winlin::hlsl {

namespace {

// Compared with the number of open files, the main file included, so 31 includes can be open below
// it.
constexpr int kMaxIncludeDepth = 32;

// For a variadic macro the last entry of params is the name __VA_ARGS__, so the trailing arguments
// are substituted like an ordinary parameter.
struct Macro {
  bool functionLike = false;
  bool variadic = false;
  std::vector<std::string> params;
  std::vector<Token> body;
  SourceLoc loc;
};

// The tokens keep their physical lines. shownFile and lineDelta are applied to copies as they are
// read, while name stays what the file was opened as, whatever #line says.
struct FileState {
  std::vector<Token> tokens;
  size_t index = 0;
  std::string name;
  const std::string* shownFile = nullptr;  // changed by #line
  int lineDelta = 0;
};

// One entry per open #if group. parentActive is fixed when the group opens, so no #elif or #else
// can switch text on inside a skipped region.
struct Conditional {
  bool active;       // this branch's text is kept
  bool anyTaken;     // some branch of the group was taken
  bool parentActive;
  bool sawElse;
  SourceLoc loc;
};

// A name in a token's hide set has already been expanded on the way to that token and must not be
// expanded again.
bool HasHide(const Token& t, const std::string& name) {
  return std::find(t.hideSet.begin(), t.hideSet.end(), name) != t.hideSet.end();
}

class Preprocessor {
 public:
  Preprocessor(IncludeSource* includes, Diagnostics& diags) : includes_(includes), diags_(diags) {}

  PreprocessResult Run(const std::string& source, const std::string& fileName,
                       const std::vector<std::pair<std::string, std::string>>& defines) {
    // Command-line definitions become object-like macros before any source is read. A later pair
    // with the same name replaces the earlier one.
    const std::string* cmdFile = diags_.InternFile("command line");
    for (const auto& d : defines) {
      Macro m;
      std::vector<Token> toks = Tokenize(d.second, cmdFile, diags_);
      // Tokenize ends its list with an End token, which must not become part of the macro body.
      toks.pop_back();
      m.body = std::move(toks);
      macros_[d.first] = std::move(m);
    }
    PushFile(source, fileName);
    PreprocessResult result;
    std::vector<Token> chunk;
    while (!files_.empty()) {
      // This reference does not survive Directive: an #include pushes onto files_ and may move its
      // elements. Nothing below the Directive call uses it.
      FileState& f = files_.back();
      Token t = f.tokens[f.index];
      if (t.kind == Tok::End) {
        // Flushing here means a macro call cannot take its arguments from the file that included
        // this one.
        Flush(chunk, result.tokens);
        EndFile();
        continue;
      }
      if (t.lineStart && t.Is("#")) {
        // The text before a directive has to be expanded first, or a following #define or #undef
        // would change the meaning of tokens that precede it.
        Flush(chunk, result.tokens);
        ++f.index;
        std::vector<Token> line = RestOfLine();
        // Directives are handled in skipped text too, since nested #if and #endif lines must still
        // be matched there.
        Directive(t, line, result.tokens);
        continue;
      }
      ++f.index;
      if (!Active()) continue;
      Relocate(t);
      chunk.push_back(std::move(t));
    }
    Flush(chunk, result.tokens);
    Token end;
    end.kind = Tok::End;
    end.loc = lastLoc_;
    result.tokens.push_back(end);
    return result;
  }

 private:
  bool Active() const { return conds_.empty() || conds_.back().active; }

  void PushFile(const std::string& text, const std::string& name) {
    FileState f;
    f.name = name;
    f.shownFile = diags_.InternFile(name);
    f.tokens = Tokenize(text, f.shownFile, diags_);
    f.index = 0;
    // Remembers how many conditionals the including files have open, so that this file can neither
    // close nor continue one of theirs.
    condBase_.push_back(conds_.size());
    files_.push_back(std::move(f));
  }

  void EndFile() {
    size_t base = condBase_.back();
    condBase_.pop_back();
    if (conds_.size() > base) {
      // Tolerated, as the reference tolerates it: the file's end closes it.
      diags_.Warning(conds_.back().loc, 1501, "#if without #endif at the end of the file");
      conds_.resize(base);
    }
    lastLoc_ = files_.back().tokens.back().loc;
    files_.pop_back();
  }

  // Gives a copied token its position as changed by #line. The stored token stays as it was, so a
  // token must go through here just once.
  void Relocate(Token& t) {
    const FileState& f = files_.back();
    t.loc.file = f.shownFile;
    t.loc.line += f.lineDelta;
    lastLoc_ = t.loc;
  }

  // Takes tokens up to the next one that starts a line, leaving index on it. An #include can
  // therefore push a new file and reading later resumes after the directive.
  std::vector<Token> RestOfLine() {
    FileState& f = files_.back();
    std::vector<Token> line;
    while (f.tokens[f.index].kind != Tok::End && !f.tokens[f.index].lineStart) {
      Token t = f.tokens[f.index++];
      Relocate(t);
      line.push_back(std::move(t));
    }
    return line;
  }

  void Flush(std::vector<Token>& chunk, std::vector<Token>& out) {
    if (chunk.empty()) return;
    std::deque<Token> work(chunk.begin(), chunk.end());
    chunk.clear();
    Expand(work, out);
  }

  // Fully expands the tokens of `work` into `out`.
  void Expand(std::deque<Token>& work, std::vector<Token>& out, int depth = 0) {
    while (!work.empty()) {
      Token t = std::move(work.front());
      work.pop_front();
      if (t.kind != Tok::Identifier) {
        out.push_back(std::move(t));
        continue;
      }
      // Tested before the macro table, so a #define of either name does not affect expansion.
      // Inside a macro body the line is that of the use, because replaced tokens take the location
      // of the call.
      if (t.text == "__LINE__" || t.text == "__FILE__") {
        Token r = t;
        if (t.text == "__LINE__") {
          r.kind = Tok::IntNumber;
          r.text = std::to_string(t.loc.line);
        } else {
          r.kind = Tok::String;
          r.text = t.loc.file ? *t.loc.file : "";
        }
        out.push_back(std::move(r));
        continue;
      }
      auto it = macros_.find(t.text);
      if (it == macros_.end() || HasHide(t, t.text)) {
        out.push_back(std::move(t));
        continue;
      }
      const Macro& m = it->second;
      std::vector<Token> replaced;
      if (!m.functionLike) {
        replaced = Substitute(m, {}, t);
      } else {
        // A function-like name without a following parenthesis is an ordinary identifier.
        if (work.empty() || !work.front().Is("(")) {
          out.push_back(std::move(t));
          continue;
        }
        std::vector<std::vector<Token>> args;
        // With an unclosed argument list CollectArgs has reported the error and used up the
        // remaining tokens, so nothing is emitted for the call.
        if (!CollectArgs(work, t, &args)) continue;
        // CollectArgs returns one empty argument for "f()". That is right for a macro with one
        // parameter, but has to count as none for a macro without parameters.
        if (args.size() == 1 && args[0].empty() && m.params.empty()) args.clear();
        size_t fixed = m.params.size() - (m.variadic ? 1 : 0);
        if (m.variadic ? args.size() < fixed : args.size() != m.params.size()) {
          diags_.Error(t.loc, 1509, "wrong number of arguments to macro '" + t.text + "': " +
                                        std::to_string(args.size()) + " given, " +
                                        std::to_string(m.params.size()) + " expected");
          continue;
        }
        // Folds the surplus arguments into one, with their commas put back. For params (a, ...)
        // fixed is 1, so a call with x, 1, 2 ends with the two arguments "x" and "1,2"; a call
        // with x alone gets an empty second one.
        if (m.variadic) {
          std::vector<Token> rest;
          for (size_t i = fixed; i < args.size(); ++i) {
            if (i > fixed) {
              Token comma;
              comma.kind = Tok::Punct;
              comma.text = ",";
              comma.loc = t.loc;
              rest.push_back(comma);
            }
            rest.insert(rest.end(), args[i].begin(), args[i].end());
          }
          args.resize(fixed);
          args.push_back(std::move(rest));
        }
        replaced = Substitute(m, args, t);
      }
      // Each replaced token inherits the hide set of the call plus the macro's own name, which
      // stops recursion: with f defined as "f + 1", the inner f comes back hidden and is emitted
      // as it is. The location becomes that of the call, so diagnostics point to the use.
      for (Token& r : replaced) {
        r.hideSet.insert(r.hideSet.end(), t.hideSet.begin(), t.hideSet.end());
        r.hideSet.push_back(t.text);
        r.loc = t.loc;
      }
      if (!replaced.empty()) replaced[0].spaceBefore = t.spaceBefore;
      // The replacement goes back in front of the unread tokens and is scanned with them, so a
      // body ending in a function-like name can take its arguments from the text that follows the
      // call.
      work.insert(work.begin(), replaced.begin(), replaced.end());
      // The count runs over the whole preprocessing run, nested argument expansion included. Hide
      // sets stop endless recursion, but macros that each double the previous one could still grow
      // without a useful bound.
      if (++expansions_ > 1000000) {
        diags_.Error(t.loc, 1510, "macro expansion too deep or too long");
        return;
      }
    }
  }

  // Expects the opening parenthesis at the front of `work`. Commas split arguments only outside
  // inner parentheses, so "((a, b), c)" gives the two arguments "(a, b)" and "c". On failure
  // `work` is left empty.
  bool CollectArgs(std::deque<Token>& work, const Token& name, std::vector<std::vector<Token>>* args) {
    work.pop_front();  // (
    int depth = 0;
    args->emplace_back();
    while (!work.empty()) {
      Token t = std::move(work.front());
      work.pop_front();
      if (t.Is("(")) ++depth;
      if (t.Is(")")) {
        if (depth == 0) return true;
        --depth;
      }
      if (t.Is(",") && depth == 0) {
        args->emplace_back();
        continue;
      }
      args->back().push_back(std::move(t));
    }
    diags_.Error(name.loc, 1004, "unexpected end of file in the arguments of macro '" + name.text + "'");
    return false;
  }

  int ParamIndex(const Macro& m, const Token& t) const {
    if (t.kind != Tok::Identifier) return -1;
    for (size_t i = 0; i < m.params.size(); ++i)
      if (m.params[i] == t.text) return static_cast<int>(i);
    return -1;
  }

  // Builds the replacement in two passes: parameters and # first, then ## over the result. It
  // needs one entry in args for each parameter, which Expand ensures. Nested expansion does not
  // change macros_, so the reference to the macro stays valid throughout.
  std::vector<Token> Substitute(const Macro& m, const std::vector<std::vector<Token>>& args, const Token& use) {
    std::vector<Token> out;
    const std::vector<Token>& body = m.body;
    for (size_t i = 0; i < body.size(); ++i) {
      const Token& b = body[i];
      // The # operator uses the argument as written, without expanding it. String tokens hold
      // their text without quotes, so the quotes are put back here.
      if (m.functionLike && b.Is("#") && i + 1 < body.size() && ParamIndex(m, body[i + 1]) >= 0) {
        Token s;
        s.kind = Tok::String;
        s.loc = use.loc;
        const std::vector<Token>& arg = args[ParamIndex(m, body[i + 1])];
        for (size_t k = 0; k < arg.size(); ++k) {
          if (k && arg[k].spaceBefore) s.text += ' ';
          s.text += arg[k].kind == Tok::String ? "\"" + arg[k].text + "\"" : arg[k].text;
        }
        out.push_back(std::move(s));
        ++i;
        continue;
      }
      int p = ParamIndex(m, b);
      if (p >= 0) {
        // Operands of ## are inserted unexpanded, so the paste joins the spelling at the call.
        // Elsewhere an argument is fully expanded on its own before it enters the body.
        bool pasted = (i + 1 < body.size() && body[i + 1].Is("##")) || (i > 0 && body[i - 1].Is("##"));
        if (pasted) {
          out.insert(out.end(), args[p].begin(), args[p].end());
        } else {
          std::deque<Token> work(args[p].begin(), args[p].end());
          std::vector<Token> expanded;
          Expand(work, expanded);
          if (!expanded.empty()) expanded[0].spaceBefore = b.spaceBefore;
          out.insert(out.end(), expanded.begin(), expanded.end());
        }
        continue;
      }
      out.push_back(b);
    }
    // Token pasting.
    std::vector<Token> pasted;
    for (size_t i = 0; i < out.size(); ++i) {
      // Takes the last token already produced as the left operand, so chains work from the left: a
      // ## b ## c makes "ab" and then "abc".
      if (out[i].Is("##") && !pasted.empty() && i + 1 < out.size()) {
        std::string text = pasted.back().text + out[i + 1].text;
        std::vector<Token> relexed = Tokenize(text, use.loc.file, diags_);
        relexed.pop_back();
        // The joined text must read as a single token, as "x" and "1" give "x1". Otherwise an
        // error is reported and the separate tokens are kept.
        if (relexed.size() != 1) {
          diags_.Error(use.loc, 1511, "pasting '" + pasted.back().text + "' and '" + out[i + 1].text +
                                          "' does not give a valid token");
        }
        pasted.pop_back();
        for (Token& r : relexed) pasted.push_back(std::move(r));
        ++i;
        continue;
      }
      pasted.push_back(out[i]);
    }
    return pasted;
  }

  // --- directives -------------------------------------------------------

  void Directive(const Token& hash, std::vector<Token>& line, std::vector<Token>& out) {
    if (line.empty()) return;  // the null directive
    const Token& d = line[0];
    std::string name = d.kind == Tok::Identifier ? d.text : d.text;
    if (name == "if" || name == "ifdef" || name == "ifndef") {
      bool parent = Active();
      bool value = false;
      // In skipped text the condition is not evaluated, so it gives no errors, but the entry is
      // still pushed to pair with its #endif.
      if (parent) {
        if (name == "if") {
          value = EvalCondition(line, d);
        } else if (line.size() < 2 || line[1].kind != Tok::Identifier) {
          diags_.Error(d.loc, 1507, "#" + name + " needs a macro name");
        } else {
          value = macros_.count(line[1].text) > 0;
          if (name == "ifndef") value = !value;
        }
      }
      conds_.push_back({parent && value, value, parent, false, d.loc});
      return;
    }
    if (name == "elif" || name == "else" || name == "endif") {
      // Compares with the base of the current file, so an #endif in an included file cannot close
      // an #if of its includer.
      if (conds_.size() <= condBase_.back()) {
        diags_.Error(d.loc, 1502, "#" + name + " without #if");
        return;
      }
      Conditional& c = conds_.back();
      if (name == "endif") {
        conds_.pop_back();
        return;
      }
      if (c.sawElse) {
        diags_.Error(d.loc, 1503, "#" + name + " after #else");
        return;
      }
      if (name == "else") {
        c.sawElse = true;
        c.active = c.parentActive && !c.anyTaken;
        c.anyTaken = true;
      } else {
        // Once a branch has been taken, later #elif conditions are not evaluated at all, and
        // errors in them go unreported.
        bool value = c.parentActive && !c.anyTaken && EvalCondition(line, d);
        c.active = value;
        c.anyTaken = c.anyTaken || value;
      }
      return;
    }
    // The conditionals above must come before this test, since they can end a skipped region.
    // Everything below, #error included, is ignored inside one.
    if (!Active()) return;
    if (name == "define") return Define(line, d);
    if (name == "undef") {
      if (line.size() < 2 || line[1].kind != Tok::Identifier)
        diags_.Error(d.loc, 1507, "#undef needs a macro name");
      else
        macros_.erase(line[1].text);
      return;
    }
    if (name == "include") return Include(line, d);
    if (name == "error") {
      std::string text;
      for (size_t i = 1; i < line.size(); ++i) {
        if (i > 1 && line[i].spaceBefore) text += ' ';
        text += line[i].kind == Tok::String ? "\"" + line[i].text + "\"" : line[i].text;
      }
      diags_.Error(d.loc, 1503, "#error " + text);
      return;
    }
    if (name == "line") {
      if (line.size() < 2 || line[1].kind != Tok::IntNumber) {
        diags_.Error(d.loc, 1507, "#line needs a line number");
        return;
      }
      FileState& f = files_.back();
      int next = std::atoi(line[1].text.c_str());
      // The line after the directive is line `next`.
      int physical = d.loc.line - f.lineDelta + 1;
      f.lineDelta = next - physical;
      if (line.size() > 2 && line[2].kind == Tok::String) f.shownFile = diags_.InternFile(line[2].text);
      return;
    }
    if (name == "pragma") return Pragma(line, d, out);
    diags_.Error(d.loc, 1505, "unknown preprocessor directive '#" + name + "'");
    (void)hash;
  }

  void Define(const std::vector<Token>& line, const Token& d) {
    if (line.size() < 2 || line[1].kind != Tok::Identifier) {
      diags_.Error(d.loc, 1507, "#define needs a macro name");
      return;
    }
    Macro m;
    m.loc = line[1].loc;
    size_t i = 2;
    // Spacing decides the kind of macro: "A(x)" starts a parameter list, while "A (x)" defines an
    // object-like macro whose body begins with the parenthesis.
    if (i < line.size() && line[i].Is("(") && !line[i].spaceBefore) {
      m.functionLike = true;
      ++i;
      bool ok = false;
      while (i < line.size()) {
        if (line[i].Is(")")) {
          ok = true;
          ++i;
          break;
        }
        if (line[i].Is("...")) {
          m.variadic = true;
          m.params.push_back("__VA_ARGS__");
        } else if (line[i].kind == Tok::Identifier) {
          m.params.push_back(line[i].text);
        } else {
          break;
        }
        ++i;
        if (i < line.size() && line[i].Is(",")) ++i;
      }
      if (!ok) {
        diags_.Error(line[1].loc, 1508, "bad parameter list in the definition of macro '" + line[1].text + "'");
        return;
      }
    }
    m.body.assign(line.begin() + static_cast<long>(i), line.end());
    // A second definition of the same name replaces the first without a diagnostic.
    macros_[line[1].text] = std::move(m);
  }

  void Include(const std::vector<Token>& line, const Token& d) {
    std::string name;
    bool system = false;
    if (line.size() >= 2 && line[1].kind == Tok::String) {
      name = line[1].text;
    } else if (line.size() >= 2 && line[1].Is("<")) {
      system = true;
      size_t i = 2;
      for (; i < line.size() && !line[i].Is(">"); ++i) name += line[i].text;
      // Without a closing ">" the name is cleared, so the error below reports it.
      if (i == line.size()) name.clear();
    }
    if (name.empty()) {
      diags_.Error(d.loc, 1507, "#include needs a file name in quotes or angle brackets");
      return;
    }
    if (files_.size() >= kMaxIncludeDepth) {
      diags_.Error(d.loc, 1508, "#include nested too deeply (limit " + std::to_string(kMaxIncludeDepth) + ")");
      return;
    }
    std::string text, shown;
    // The includer is identified by the name it was opened under, not by the one #line shows.
    // Without an include source every #include fails here.
    if (!includes_ || !includes_->Open(system, name, files_.back().name, &text, &shown)) {
      diags_.Error(d.loc, 1507, "failed to open source file: '" + name + "'");
      return;
    }
    PushFile(text, shown);
  }

  void Pragma(const std::vector<Token>& line, const Token& d, std::vector<Token>& out) {
    if (line.size() < 2) return;
    const Token& what = line[1];
    if (what.IsIdent("pack_matrix")) {
      if (line.size() >= 5 && line[2].Is("(") && line[4].Is(")") &&
          (line[3].IsIdent("row_major") || line[3].IsIdent("column_major"))) {
        // The packing change is passed on as a marker token followed by the chosen order. Run has
        // already flushed the earlier text, so the marker lands at its exact place between
        // declarations.
        Token p;
        p.kind = Tok::Punct;
        p.text = "#pragma_pack_matrix";
        p.loc = what.loc;
        out.push_back(p);
        out.push_back(line[3]);
      } else {
        diags_.Error(what.loc, 1519, "#pragma pack_matrix needs (row_major) or (column_major)");
      }
      return;
    }
    if (what.IsIdent("warning")) {
      // warning(disable: n m ...)
      bool disable = false;
      for (size_t i = 2; i < line.size(); ++i) {
        if (line[i].IsIdent("disable")) disable = true;
        else if (line[i].kind == Tok::Identifier) disable = false;
        else if (disable && line[i].kind == Tok::IntNumber) diags_.DisableWarning(std::atoi(line[i].text.c_str()));
      }
      return;
    }
    if (what.IsIdent("once")) return;  // every include here is read once per use anyway
    diags_.Warning(what.loc, 3568, "'" + what.text + "' : unknown pragma ignored");
    (void)d;
  }

  // --- #if expressions ----------------------------------------------------

  bool EvalCondition(const std::vector<Token>& line, const Token& d) {
    std::deque<Token> work;
    for (size_t i = 1; i < line.size(); ++i) {
      // "defined" is resolved before expansion; otherwise its operand would be replaced by the
      // macro's body and the wrong name, or none, would be looked up.
      if (line[i].IsIdent("defined")) {
        size_t j = i + 1;
        bool paren = j < line.size() && line[j].Is("(");
        if (paren) ++j;
        if (j >= line.size() || line[j].kind != Tok::Identifier) {
          diags_.Error(line[i].loc, 1507, "'defined' needs a macro name");
          return false;
        }
        Token v = line[i];
        v.kind = Tok::IntNumber;
        v.text = macros_.count(line[j].text) ? "1" : "0";
        work.push_back(v);
        i = j;
        if (paren) {
          if (i + 1 >= line.size() || !line[i + 1].Is(")")) {
            diags_.Error(line[i].loc, 1507, "missing ')' after 'defined'");
            return false;
          }
          ++i;
        }
        continue;
      }
      work.push_back(line[i]);
    }
    std::vector<Token> expanded;
    Expand(work, expanded);
    if (expanded.empty()) {
      diags_.Error(d.loc, 1507, "#" + d.text + " needs an expression");
      return false;
    }
    // The parser methods read the condition through these fields. cond_ points to a local vector
    // and is valid only until this call returns.
    cond_ = &expanded;
    condPos_ = 0;
    condOk_ = true;
    uint32_t v = CondTernary();
    // The parser stops at the first token it cannot continue with, so anything left over, as in "1
    // 2", makes the condition false with an error.
    if (condOk_ && condPos_ < expanded.size()) {
      diags_.Error(expanded[condPos_].loc, 1512, "unexpected '" + expanded[condPos_].text + "' in #" + d.text);
      return false;
    }
    if (!condOk_) diags_.Error(d.loc, 1512, "invalid expression in #" + d.text);
    return condOk_ && v != 0;
  }

  const Token* CPeek() const { return condPos_ < cond_->size() ? &(*cond_)[condPos_] : nullptr; }
  bool CAccept(const char* p) {
    if (CPeek() && CPeek()->Is(p)) {
      ++condPos_;
      return true;
    }
    return false;
  }
  // The arithmetic of #if is that of 32-bit unsigned integers; longer
  // literals keep their low 32 bits.
  static uint32_t ParseInteger(const std::string& text) {
    uint64_t v = 0;
    size_t i = 0;
    int base = 10;
    if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) base = 16, i = 2;
    else if (text.size() > 1 && text[0] == '0') base = 8, i = 1;
    for (; i < text.size(); ++i) {
      char ch = text[i];
      int d = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : 99;
      if (d >= base) break;
      v = (v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d)) & 0xFFFFFFFFull;
    }
    return static_cast<uint32_t>(v);
  }
  uint32_t CondTernary() {
    uint32_t c = CondBinary(0);
    if (CAccept("?")) {
      uint32_t a = CondTernary();
      if (!CAccept(":")) condOk_ = false;
      uint32_t b = CondTernary();
      return c ? a : b;
    }
    return c;
  }
  // Higher numbers bind tighter. The -1 for other tokens ends the loop in CondBinary at ")", "?"
  // and ":".
  static int Prec(const Token& t) {
    static const std::pair<const char*, int> table[] = {
        {"||", 1}, {"&&", 2}, {"|", 3},  {"^", 4},  {"&", 5},  {"==", 6}, {"!=", 6}, {"<", 7},  {">", 7},
        {"<=", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9},  {"-", 9},  {"*", 10}, {"/", 10}, {"%", 10}};
    if (t.kind != Tok::Punct) return -1;
    for (const auto& e : table)
      if (t.text == e.first) return e.second;
    return -1;
  }
  // Precedence climbing. The right side takes only operators that bind tighter than the current
  // one: "1 + 2 * 3" reads 2 * 3 as the right side, while "8 - 2 - 1" stops after the 2 and gives
  // 6, then 5. Comparisons are unsigned, so "-1 < 0" is false.
  uint32_t CondBinary(int minPrec) {
    uint32_t lhs = CondUnary();
    while (CPeek() && Prec(*CPeek()) > minPrec) {
      std::string op = CPeek()->text;
      int p = Prec(*CPeek());
      ++condPos_;
      uint32_t rhs = CondBinary(p);
      if (op == "||") lhs = lhs || rhs;
      else if (op == "&&") lhs = lhs && rhs;
      else if (op == "|") lhs |= rhs;
      else if (op == "^") lhs ^= rhs;
      else if (op == "&") lhs &= rhs;
      else if (op == "==") lhs = lhs == rhs;
      else if (op == "!=") lhs = lhs != rhs;
      else if (op == "<") lhs = lhs < rhs;
      else if (op == ">") lhs = lhs > rhs;
      else if (op == "<=") lhs = lhs <= rhs;
      else if (op == ">=") lhs = lhs >= rhs;
      else if (op == "<<") lhs = rhs < 32 ? lhs << rhs : 0;
      else if (op == ">>") lhs = rhs < 32 ? lhs >> rhs : 0;
      else if (op == "+") lhs += rhs;
      else if (op == "-") lhs -= rhs;
      else if (op == "*") lhs *= rhs;
      else if (op == "/" || op == "%") {
        // Division by zero marks the whole condition invalid instead of faulting in the compiler.
        if (rhs == 0) {
          condOk_ = false;
          return 0;
        }
        lhs = op == "/" ? lhs / rhs : lhs % rhs;
      }
    }
    return lhs;
  }
  uint32_t CondUnary() {
    const Token* t = CPeek();
    if (!t) {
      condOk_ = false;
      return 0;
    }
    if (CAccept("!")) return !CondUnary();
    if (CAccept("~")) return ~CondUnary();
    if (CAccept("-")) return 0u - CondUnary();
    if (CAccept("+")) return CondUnary();
    if (CAccept("(")) {
      uint32_t v = CondTernary();
      if (!CAccept(")")) condOk_ = false;
      return v;
    }
    ++condPos_;
    if (t->kind == Tok::IntNumber) return ParseInteger(t->text);
    if (t->kind == Tok::FloatNumber) {
      // Only integers are allowed in #if.
      diags_.Error(t->loc, 1512, "floating-point constant '" + t->text + "' in a preprocessor expression");
      condOk_ = false;
      return 0;
    }
    // This also covers a function-like macro's name used without arguments, which Expand leaves in
    // place.
    if (t->kind == Tok::Identifier) return 0;  // an undefined name
    condOk_ = false;
    return 0;
  }

  IncludeSource* includes_;
  Diagnostics& diags_;
  std::map<std::string, Macro> macros_;
  std::vector<FileState> files_;
  std::vector<Conditional> conds_;
  // Parallel to files_: the size of conds_ when each file was opened. PushFile and EndFile keep
  // the two stacks in step.
  std::vector<size_t> condBase_;
  SourceLoc lastLoc_;
  long expansions_ = 0;
  const std::vector<Token>* cond_ = nullptr;
  size_t condPos_ = 0;
  bool condOk_ = true;
};

}  // namespace

// Each call uses a fresh Preprocessor, so macros and open conditionals do not carry over from one
// source to the next.
PreprocessResult Preprocess(const std::string& source, const std::string& fileName,
                            const std::vector<std::pair<std::string, std::string>>& defines,
                            IncludeSource* includes, Diagnostics& diags) {
  return Preprocessor(includes, diags).Run(source, fileName, defines);
}

std::string TokensToText(const std::vector<Token>& tokens) {
  std::string text;
  int line = -1;
  const std::string* file = nullptr;
  for (const Token& t : tokens) {
    if (t.kind == Tok::End) break;
    if (t.loc.file != file || t.loc.line != line) {
      if (!text.empty()) text += '\n';
      if (t.loc.file != file || t.loc.line != line + 1) {
        text += "#line " + std::to_string(t.loc.line) + " \"" + (t.loc.file ? *t.loc.file : "") + "\"\n";
      }
      file = t.loc.file;
      line = t.loc.line;
    } else if (t.spaceBefore) {
      text += ' ';
    }
    if (t.kind == Tok::String) text += "\"" + t.text + "\"";
    else if (t.Is("#pragma_pack_matrix")) text += "#pragma pack_matrix";
    else text += t.text;
  }
  text += '\n';
  return text;
}

}  // namespace winlin::hlsl
