/*
 * Turns one source buffer into a flat token list that closes with an End token. Tokenize builds a
 * Lexer for a single call to Run, which classifies each token by its first character and hands
 * numbers to LexNumber. Run and LexNumber share one cursor, pos_, with loc_ kept in step by
 * Advance. Advance also jumps over any backslash-newline it lands on, so code that reads
 * src_[pos_] after it sees the joined line. Errors go to diags and scanning goes on to the end of
 * the buffer.
 */
#include "d3dx9/hlsl/lexer.h"

#include <cctype>
#include <cstring>

namespace winlin::hlsl {

namespace {

const char* const kPuncts3[] = {"<<=", ">>=", "..."};
const char* const kPuncts2[] = {"<<", ">>", "==", "!=", "<=", ">=", "&&", "||", "++", "--", "+=", "-=",
                                "*=", "/=", "%=", "&=", "|=", "^=", "->", "::", "##"};
const char kPuncts1[] = "{}[]()<>;:,.?+-*/%&|^!~=#";

class Lexer {
 public:
  Lexer(const std::string& src, const std::string* file, Diagnostics& diags) : src_(src), diags_(diags) {
    // Tokens copy this pointer with their position, not the text, so the file name must outlive
    // the tokens.
    loc_.file = file;
    loc_.line = 1;
    loc_.col = 1;
  }

  std::vector<Token> Run() {
    std::vector<Token> out;
    bool lineStart = true, space = false;
    while (true) {
      // Advance skips splices after each character, so this call matters for a splice at the very
      // start of the buffer.
      SkipSplices();
      if (pos_ >= src_.size()) break;
      char c = src_[pos_];
      if (c == '\n') {
        Advance();
        lineStart = true;
        space = false;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        Advance();
        space = true;
        continue;
      }
      if (c == '/' && Peek(1) == '/') {
        while (pos_ < src_.size() && src_[pos_] != '\n') Advance();
        // The newline is left for the next turn, which sets lineStart. A splice at the end of the
        // comment carries it on to the next line.
        space = true;
        continue;
      }
      if (c == '/' && Peek(1) == '*') {
        SourceLoc start = loc_;
        Advance();
        Advance();
        bool closed = false;
        while (pos_ < src_.size()) {
          if (src_[pos_] == '*' && Peek(1) == '/') {
            Advance();
            Advance();
            closed = true;
            break;
          }
          Advance();
        }
        if (!closed) diags_.Error(start, 1001, "unterminated comment");
        // lineStart is left alone: a token after a leading comment still starts its line, and
        // newlines inside the comment start none.
        space = true;
        continue;
      }
      Token t;
      t.loc = loc_;
      t.lineStart = lineStart;
      t.spaceBefore = space;
      lineStart = false;
      space = false;
      if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        t.kind = Tok::Identifier;
        while (pos_ < src_.size() && (std::isalnum(static_cast<unsigned char>(src_[pos_])) || src_[pos_] == '_'))
          t.text += Take();
      } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                 (c == '.' && std::isdigit(static_cast<unsigned char>(Peek(1))))) {
        LexNumber(t);
      } else if (c == '"') {
        t.kind = Tok::String;
        Advance();
        bool closed = false;
        // A string may go on over line ends, as the reference reads it.
        while (pos_ < src_.size()) {
          char d = Take();
          if (d == '"') {
            closed = true;
            break;
          }
          // Any escape other than n, t and 0 stands for the character itself, so \" adds a quote
          // without closing the string.
          if (d == '\\' && pos_ < src_.size()) {
            char e = Take();
            switch (e) {
              case 'n': d = '\n'; break;
              case 't': d = '\t'; break;
              case '0': d = '\0'; break;
              default: d = e; break;
            }
          }
          t.text += d;
        }
        if (!closed) diags_.Error(t.loc, 1002, "unterminated string");
      } else {
        t.kind = Tok::Punct;
        bool found = false;
        // Longest first, or "<<=" would split into "<<" and "=". compare() cuts its range at the
        // end of the buffer, so a short tail just fails to match.
        for (const char* p : kPuncts3)
          if (src_.compare(pos_, 3, p) == 0) {
            t.text = p;
            found = true;
            break;
          }
        if (!found)
          for (const char* p : kPuncts2)
            if (src_.compare(pos_, 2, p) == 0) {
              t.text = p;
              found = true;
              break;
            }
        // strchr also matches the terminating zero, so a NUL character must be ruled out first.
        if (!found && c != '\0' && std::strchr(kPuncts1, c)) {
          t.text = std::string(1, c);
          found = true;
        }
        if (!found) {
          char buf[64];
          std::snprintf(buf, sizeof buf, "unexpected character '%c' (0x%02x)",
                        std::isprint(static_cast<unsigned char>(c)) ? c : '?', static_cast<unsigned char>(c));
          diags_.Error(loc_, 1003, buf);
          Advance();
          continue;
        }
        for (size_t i = 0; i < t.text.size(); ++i) Advance();
      }
      out.push_back(std::move(t));
    }
    Token end;
    end.kind = Tok::End;
    end.loc = loc_;
    // End counts as a line start, so a scan that runs to the next line start stops here too.
    end.lineStart = true;
    out.push_back(end);
    return out;
  }

 private:
  // Peek(0) is the current character and '\0' means past the end. With a, a splice and b at the
  // cursor, Peek(1) gives b.
  char Peek(size_t ahead) const {
    // Looks past line splices, so "/\<newline>/" is still a comment.
    size_t p = pos_;
    for (size_t n = 0;; ++n) {
      while (p + 1 < src_.size() && src_[p] == '\\' && (src_[p + 1] == '\n' || src_[p + 1] == '\r')) {
        p += src_[p + 1] == '\r' && p + 2 < src_.size() && src_[p + 2] == '\n' ? 3 : 2;
      }
      if (p >= src_.size()) return '\0';
      if (n == ahead) return src_[p];
      ++p;
    }
  }
  void SkipSplices() {
    while (pos_ + 1 < src_.size() && src_[pos_] == '\\' && (src_[pos_ + 1] == '\n' || src_[pos_ + 1] == '\r')) {
      pos_ += src_[pos_ + 1] == '\r' && pos_ + 2 < src_.size() && src_[pos_ + 2] == '\n' ? 3 : 2;
      ++loc_.line;
      loc_.col = 1;
    }
  }
  void Advance() {
    if (pos_ >= src_.size()) return;
    if (src_[pos_] == '\n') {
      ++loc_.line;
      loc_.col = 1;
    } else {
      ++loc_.col;
    }
    ++pos_;
    SkipSplices();
  }
  char Take() {
    char c = src_[pos_];
    Advance();
    return c;
  }
  bool At(char c) const { return pos_ < src_.size() && src_[pos_] == c; }
  bool AtDigit() const { return pos_ < src_.size() && std::isdigit(static_cast<unsigned char>(src_[pos_])); }

  // The kind starts as integer and turns to float on a point, an exponent or an f/h suffix:
  // "1.5e-3f" gives the text "1.5e-3" as a float, "10u" gives "10" with unsignedSuffix set.
  void LexNumber(Token& t) {
    t.kind = Tok::IntNumber;
    if (At('0') && (Peek(1) == 'x' || Peek(1) == 'X')) {
      t.text += Take();
      t.text += Take();
      while (pos_ < src_.size() && std::isxdigit(static_cast<unsigned char>(src_[pos_]))) t.text += Take();
    } else {
      while (AtDigit()) t.text += Take();
      if (At('.')) {
        t.kind = Tok::FloatNumber;
        t.text += Take();
        while (AtDigit()) t.text += Take();
      }
      if (At('e') || At('E')) {
        // The e is an exponent only if a digit follows, with or without a sign. In "1ex" it is
        // not, and the last block keeps the whole text as one token.
        char n1 = Peek(1), n2 = Peek(2);
        if (std::isdigit(static_cast<unsigned char>(n1)) ||
            ((n1 == '+' || n1 == '-') && std::isdigit(static_cast<unsigned char>(n2)))) {
          t.kind = Tok::FloatNumber;
          t.text += Take();
          if (At('+') || At('-')) t.text += Take();
          while (AtDigit()) t.text += Take();
        }
      }
    }
    // Suffixes: f/h mark floats, u/l integers. They are dropped from the text.
    while (pos_ < src_.size()) {
      char c = src_[pos_];
      if (c == 'f' || c == 'F' || c == 'h' || c == 'H') {
        // In a hex number f was already read as a digit and h is no suffix, so "0x1h" stays whole.
        if (t.text.rfind("0x", 0) == 0 || t.text.rfind("0X", 0) == 0) break;
        t.kind = Tok::FloatNumber;
        Advance();
      } else if (c == 'u' || c == 'U' || c == 'l' || c == 'L') {
        if (c == 'u' || c == 'U') t.unsignedSuffix = true;
        Advance();
      } else {
        break;
      }
    }
    if (pos_ < src_.size() && (std::isalnum(static_cast<unsigned char>(src_[pos_])) || src_[pos_] == '_')) {
      // A preprocessing number such as 2D: kept whole (it may be pasted
      // into an identifier); the parser rejects it as a number.
      while (pos_ < src_.size() && (std::isalnum(static_cast<unsigned char>(src_[pos_])) || src_[pos_] == '_'))
        t.text += Take();
    }
  }

  const std::string& src_;
  Diagnostics& diags_;
  size_t pos_ = 0;
  SourceLoc loc_;
};

}  // namespace

std::vector<Token> Tokenize(const std::string& source, const std::string* file, Diagnostics& diags) {
  return Lexer(source, file, diags).Run();
}

}  // namespace winlin::hlsl
