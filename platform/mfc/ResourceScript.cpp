// SPDX-License-Identifier: GPL-3.0-or-later
#include "ResourceScript.h"

#include <cctype>
#include <fstream>
#include <functional>
#include <sstream>

namespace twmfc::rc {

namespace {

// Symbols every script may use without including anything.
const std::map<std::string, std::int64_t>& builtinSymbols() {
  // The values are 64-bit so that WS_POPUP (0x80000000) stays positive through the parser's
  // arithmetic. A script's own #define of the same name takes precedence, see symbol().
  static const std::map<std::string, std::int64_t> symbols = {
      {"IDOK", 1}, {"IDCANCEL", 2}, {"IDC_STATIC", -1}, {"VS_VERSION_INFO", 1},
      {"WS_POPUP", 0x80000000}, {"WS_CHILD", 0x40000000}, {"WS_VISIBLE", 0x10000000},
      {"WS_DISABLED", 0x08000000}, {"WS_CAPTION", 0x00C00000}, {"WS_BORDER", 0x00800000},
      {"WS_DLGFRAME", 0x00400000}, {"WS_VSCROLL", 0x00200000}, {"WS_HSCROLL", 0x00100000},
      {"WS_SYSMENU", 0x00080000}, {"WS_GROUP", 0x00020000}, {"WS_TABSTOP", 0x00010000},
      {"WS_EX_CLIENTEDGE", 0x200}, {"WS_EX_STATICEDGE", 0x20000},
      {"DS_3DLOOK", 0x4}, {"DS_SETFONT", 0x40}, {"DS_MODALFRAME", 0x80}, {"DS_CENTER", 0x800},
      {"BS_PUSHBUTTON", 0}, {"BS_DEFPUSHBUTTON", 1},
      {"SS_LEFT", 0}, {"SS_CENTER", 1}, {"SS_RIGHT", 2}, {"SS_CENTERIMAGE", 0x200},
      {"SS_SUNKEN", 0x1000},
      {"ES_LEFT", 0}, {"ES_MULTILINE", 4}, {"ES_AUTOVSCROLL", 0x40}, {"ES_AUTOHSCROLL", 0x80},
      {"ES_READONLY", 0x800},
      {"LBS_NOTIFY", 1}, {"LBS_SORT", 2}, {"LBS_NOINTEGRALHEIGHT", 0x100},
      {"CBS_SIMPLE", 1}, {"CBS_DROPDOWN", 2}, {"CBS_DROPDOWNLIST", 3}, {"CBS_AUTOHSCROLL", 0x40},
      {"CBS_SORT", 0x100},
      {"LANG_NEUTRAL", 0}, {"LANG_ENGLISH", 9}, {"SUBLANG_NEUTRAL", 0},
      {"SUBLANG_DEFAULT", 1}, {"SUBLANG_ENGLISH_US", 1}, {"SUBLANG_ENGLISH_UK", 2},
      {"VS_FFI_FILEFLAGSMASK", 0x3F}, {"VS_FF_DEBUG", 1}, {"VOS_NT_WINDOWS32", 0x40004},
      {"VOS__WINDOWS32", 4}, {"VFT_APP", 1}, {"VFT_DLL", 2}, {"VFT2_UNKNOWN", 0},
  };
  return symbols;
}

// WS_CHILD | WS_VISIBLE, the bits each control starts with before its script style is applied. A
// script takes one away with NOT, as in NOT WS_VISIBLE.
constexpr std::uint32_t kChildVisible = 0x40000000u | 0x10000000u;

// Keywords have no kind of their own: they are Ident tokens told apart by their text, and braces
// become the words BEGIN and END.
enum class Tok { End, Ident, Number, String, Comma, Bar, LParen, RParen, Minus };

// text holds an identifier or a string with its escapes already decoded, value is set for numbers
// only, and line serves the error messages.
struct Token {
  Tok kind = Tok::End;
  std::string text;
  std::int64_t value = 0;
  int line = 0;
};

using IncludeReader = std::function<bool(const std::string& name, std::string& text)>;

// Works in two passes: tokenize() flattens the script into tokens_ and collects the #defines of it
// and its headers, then script() walks the tokens by recursive descent. Each step returns false on
// failure after fail() has recorded the reason, and callers just pass the false upwards. An object
// serves one run.
class Parser {
 public:
  // The result is held by reference and filled as resources are completed, so after a failure it
  // may already hold the dialogs parsed before the error.
  Parser(IncludeReader reader, Script& out) : reader_(std::move(reader)), out_(out) {}

  bool run(const std::string& text, const std::string& file) {
    if (!tokenize(text, file, 0)) return false;
    // The closing End token is what peek() and next() rely on to stay inside the vector. It
    // carries the last line so that an error at the end of the script still names a place.
    tokens_.push_back(Token{Tok::End, "", 0, lastLine_});
    return script();
  }

  std::string error;

 private:
  // ---- lexing and directives ----

  bool fail(int line, const std::string& what) {
    // The first message wins, being the one nearest the cause. The prefix is the text being read
    // at that moment, so an error in a header names the header.
    if (error.empty()) error = file_ + ":" + std::to_string(line) + ": " + what;
    return false;
  }

  // Depth is 0 for the script itself and one more for each nested header. Headers come back
  // through here by way of directive(), and can add symbols but no tokens.
  bool tokenize(const std::string& text, const std::string& file, int depth) {
    std::string saved = file_;
    file_ = file;
    size_t i = 0;
    int line = 1;
    // True until the first token of a line. Blanks and comments leave it alone, so an indented #
    // still starts a directive, while one after a token is an unexpected character.
    bool lineStart = true;
    bool ok = true;
    while (ok && i < text.size()) {
      char c = text[i];
      if (c == '\n') {
        ++line;
        ++i;
        lineStart = true;
        continue;
      }
      if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
        ++i;
        continue;
      }
      if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
        while (i < text.size() && text[i] != '\n') ++i;
        continue;
      }
      if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
        size_t end = text.find("*/", i + 2);
        if (end == std::string::npos) return fail(line, "unterminated comment");
        // Newlines inside the comment are jumped over by the main loop, so they are counted here
        // to keep later line numbers right.
        for (size_t k = i; k < end; ++k)
          if (text[k] == '\n') ++line;
        i = end + 2;
        continue;
      }
      if (c == '#' && lineStart) {
        size_t end = text.find('\n', i);
        if (end == std::string::npos) end = text.size();
        // The directive gets the text between # and the newline. The newline itself is left for
        // the main loop, which counts it and sets lineStart again.
        ok = directive(text.substr(i + 1, end - i - 1), line, depth);
        i = end;
        continue;
      }
      lineStart = false;
      // Directives, blanks and comments were consumed above, so whatever gets here in a header is
      // resource text.
      if (depth > 0) return fail(line, "an included header may only hold #define lines");
      Token t;
      t.line = line;
      if (c == '"') {
        t.kind = Tok::String;
        ++i;
        bool closed = false;
        while (i < text.size()) {
          char d = text[i];
          // A string cannot run over a line end; stopping here leaves closed false and reports it
          // as unterminated.
          if (d == '\n') break;
          if (d == '"') {
            // A doubled quote stands for one quote: "say ""hi""" becomes say "hi".
            if (i + 1 < text.size() && text[i + 1] == '"') {
              t.text += '"';
              i += 2;
              continue;
            }
            closed = true;
            ++i;
            break;
          }
          if (d == '\\' && i + 1 < text.size()) {
            char e = text[i + 1];
            i += 2;
            switch (e) {
              case 'n': t.text += '\n'; break;
              case 't': t.text += '\t'; break;
              case '\\': t.text += '\\'; break;
              case '"': t.text += '"'; break;
              // Appends a real NUL byte, which std::string keeps; versionText() later strips such
              // bytes from the end of version values.
              case '0': t.text += '\0'; break;
              default: return fail(line, std::string("unknown escape \\") + e);
            }
            continue;
          }
          t.text += d;
          ++i;
        }
        if (!closed) return fail(line, "unterminated string");
      } else if (std::isdigit(static_cast<unsigned char>(c))) {
        size_t used = 0;
        // A short slice is enough for a literal and saves copying the rest of the script for each
        // number.
        if (!number(text.substr(i, 24), t.value, used)) return fail(line, "bad number");
        t.kind = Tok::Number;
        i += used;
      } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
        t.kind = Tok::Ident;
        while (i < text.size() &&
               (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
          t.text += text[i++];
      } else {
        switch (c) {
          case ',': t.kind = Tok::Comma; break;
          case '|': t.kind = Tok::Bar; break;
          case '(': t.kind = Tok::LParen; break;
          case ')': t.kind = Tok::RParen; break;
          case '-': t.kind = Tok::Minus; break;
          // Braces are turned into the words here, so the grammar has just one spelling of a block
          // to check.
          case '{': t.kind = Tok::Ident; t.text = "BEGIN"; break;
          case '}': t.kind = Tok::Ident; t.text = "END"; break;
          default: return fail(line, std::string("unexpected character '") + c + "'");
        }
        ++i;
      }
      tokens_.push_back(std::move(t));
    }
    lastLine_ = line;
    // Back in the including text, errors must carry its name again. At depth 0 the name stays,
    // because the grammar pass still reports errors with it.
    if (ok && depth > 0) file_ = saved;
    return ok;
  }

  // Reads a decimal or 0x literal with optional L and U suffixes, and sets value and used only on
  // success. "0x1Fu," gives 31 with 5 characters used; "0x" alone fails for lack of digits. A
  // leading zero does not mean octal: "010" is 10.
  static bool number(const std::string& s, std::int64_t& value, size_t& used) {
    size_t i = 0;
    int base = 10;
    if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
      base = 16;
      i = 2;
    }
    std::int64_t v = 0;
    size_t digits = 0;
    for (; i < s.size(); ++i) {
      int d;
      char c = s[i];
      if (c >= '0' && c <= '9') d = c - '0';
      else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else break;
      v = v * base + d;
      // Checked after each digit, so v is at most 0xFFFFFFFF before the next multiplication and
      // cannot overflow 64 bits.
      if (v > 0xFFFFFFFFll) return false;
      ++digits;
    }
    if (digits == 0) return false;
    while (i < s.size() && (s[i] == 'L' || s[i] == 'l' || s[i] == 'U' || s[i] == 'u')) ++i;
    // A literal running straight into a letter or underscore, as in "12ab", is an error and not a
    // number followed by a name.
    if (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '_'))
      return false;
    value = v;
    used = i;
    return true;
  }

  bool directive(const std::string& body, int line, int depth) {
    std::istringstream in(body);
    std::string word;
    in >> word;
    if (word == "pragma" || word.empty()) return true;
    if (word == "include") {
      std::string rest;
      std::getline(in, rest);
      size_t a = rest.find('"'), b = rest.rfind('"');
      // The name lies between the first and the last quote of the line; angle brackets have no
      // quote and fail here, as does a single quote mark.
      if (a == std::string::npos || b == a) return fail(line, "#include needs a quoted name");
      std::string name = rest.substr(a + 1, b - a - 1);
      // Ends the recursion of a header that includes itself, which nothing else would stop since
      // include guards are not supported.
      if (depth >= 8) return fail(line, "includes nested too deeply");
      std::string text;
      if (!reader_(name, text)) return fail(line, "cannot read " + name);
      int savedLine = lastLine_;
      if (!tokenize(text, name, depth + 1)) return false;
      lastLine_ = savedLine;
      return true;
    }
    if (word == "define") {
      std::string name, rest;
      in >> name;
      std::getline(in, rest);
      if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
        return fail(line, "#define needs a name");
      std::int64_t v = 0;
      if (!defineValue(rest, v)) return fail(line, "#define " + name + " needs a number");
      // A repeated #define replaces the earlier value. As all directives are read before the
      // grammar starts, the last value holds for the whole script, even for uses above it.
      defines_[name] = v;
      return true;
    }
    return fail(line, "unsupported directive #" + word);
  }

  // Value of a #define: a number, optionally negative and in parentheses.
  bool defineValue(const std::string& s, std::int64_t& v) {
    // Blanks and parentheses go first, then a trailing // comment: "(-1) // none" becomes
    // "-1//none", then "-1", and yields -1. What is left must be one literal, so an empty value or
    // another symbol's name is refused.
    std::string t;
    for (char c : s)
      if (c != ' ' && c != '\t' && c != '\r' && c != '(' && c != ')') t += c;
    size_t slash = t.find("//");
    if (slash != std::string::npos) t.resize(slash);
    bool negative = !t.empty() && t[0] == '-';
    if (negative) t.erase(0, 1);
    size_t used = 0;
    if (!number(t, v, used) || used != t.size()) return false;
    if (negative) v = -v;
    return true;
  }

  // ---- grammar ----

  const Token& peek() const { return tokens_[pos_]; }
  // Returns the current token and steps on, but stays on End once there. References to tokens
  // remain valid while parsing, because tokens_ no longer grows after run() has added End.
  const Token& next() { return tokens_[pos_ < tokens_.size() - 1 ? pos_++ : pos_]; }
  bool isWord(const char* w) const { return peek().kind == Tok::Ident && peek().text == w; }

  // Consumes the token only if it matches, so the error names the line of the token that was found
  // instead.
  bool expect(Tok kind, const char* what) {
    if (peek().kind != kind) return fail(peek().line, std::string("expected ") + what);
    next();
    return true;
  }

  bool expectWord(const char* w) {
    if (!isWord(w)) return fail(peek().line, std::string("expected ") + w);
    next();
    return true;
  }

  bool symbol(const std::string& name, std::int64_t& v) {
    // The script's own symbols are looked up first and so hide built-in ones of the same name.
    auto d = defines_.find(name);
    if (d != defines_.end()) {
      v = d->second;
      return true;
    }
    auto b = builtinSymbols().find(name);
    if (b != builtinSymbols().end()) {
      v = b->second;
      return true;
    }
    return false;
  }

  // expr := term ('|' term)* ; term := ['NOT'] ['-'] primary
  // NOT clears its bits from what the expression has collected so far,
  // defaults included.
  bool expr(std::int64_t& v, std::int64_t base = 0) {
    v = base;
    for (;;) {
      bool clear = false;
      if (isWord("NOT")) {
        next();
        clear = true;
      }
      std::int64_t t = 0;
      if (!primary(t)) return false;
      // With PUSHBUTTON's defaults 0x50010000 as base, "NOT WS_TABSTOP | WS_GROUP" first gives
      // 0x50000000 and then 0x50020000.
      if (clear) v &= ~t;
      else v |= t;
      if (peek().kind != Tok::Bar) return true;
      next();
    }
  }

  bool primary(std::int64_t& v) {
    const Token& t = peek();
    if (t.kind == Tok::Minus) {
      next();
      if (!primary(v)) return false;
      v = -v;
      return true;
    }
    if (t.kind == Tok::Number) {
      v = next().value;
      return true;
    }
    if (t.kind == Tok::LParen) {
      next();
      // Parentheses start again from 0, not from the outer base, so a NOT inside them cannot clear
      // a default style.
      if (!expr(v)) return false;
      return expect(Tok::RParen, "')'");
    }
    if (t.kind == Tok::Ident) {
      if (!symbol(t.text, v)) return fail(t.line, "unknown symbol " + t.text);
      next();
      return true;
    }
    return fail(t.line, "expected a number or a symbol");
  }

  bool intArg(int& out) {
    // Taken before expr() moves on, so a range error points at the start of the value.
    int line = peek().line;
    std::int64_t v = 0;
    if (!expr(v)) return false;
    // Admits both signed and unsigned 16-bit values. They are not folded together: -1 and 65535
    // remain different ids.
    if (v < -32768 || v > 65535) return fail(line, "value out of range");
    out = static_cast<int>(v);
    return true;
  }

  bool comma() { return expect(Tok::Comma, "','"); }

  bool rect(int& x, int& y, int& cx, int& cy) {
    // The && chain consumes the tokens from left to right and stops at the first failure, so the
    // order of the terms is the syntax.
    return intArg(x) && comma() && intArg(y) && comma() && intArg(cx) && comma() && intArg(cy);
  }

  bool string(std::string& s) {
    if (peek().kind != Tok::String) return fail(peek().line, "expected a quoted text");
    s = next().text;
    return true;
  }

  bool script() {
    while (peek().kind != Tok::End) {
      if (isWord("LANGUAGE")) {
        next();
        int lang = 0, sub = 0;
        if (!intArg(lang) || !comma() || !intArg(sub)) return false;
        // Packs a Windows language id, primary language in the low 10 bits and sublanguage above:
        // LANG_ENGLISH (9) with SUBLANG_ENGLISH_US (1) gives 9 | 1024 = 1033. It applies to the
        // dialogs that follow until the next LANGUAGE.
        language_ = static_cast<std::uint16_t>((lang & 0x3FF) | (sub << 10));
        continue;
      }
      int id = 0;
      const Token& name = peek();
      if (name.kind == Tok::Number || name.kind == Tok::Ident) {
        std::int64_t v = 0;
        if (name.kind == Tok::Number) v = name.value;
        else if (!symbol(name.text, v)) return fail(name.line, "unknown resource id " + name.text);
        next();
        id = static_cast<int>(v);
      } else {
        return fail(name.line, "expected a resource");
      }
      if (isWord("DIALOG") || isWord("DIALOGEX")) {
        next();
        if (!dialog(id)) return false;
      } else if (isWord("VERSIONINFO")) {
        next();
        // The resource's id had to be a number or a known symbol, but it is not stored.
        if (!versionInfo()) return false;
      } else {
        return fail(peek().line, "unsupported resource type");
      }
    }
    return true;
  }

  // These words are accepted in any order and number for old scripts and have no effect on the
  // result.
  void memoryOptions() {
    while (isWord("DISCARDABLE") || isWord("MOVEABLE") || isWord("PURE") || isWord("PRELOAD") ||
           isWord("LOADONCALL") || isWord("FIXED") || isWord("IMPURE"))
      next();
  }

  bool dialog(int id) {
    // Ids must be unique whatever the LANGUAGE, since generateCpp() names each dialog's control
    // array after its id.
    for (const Dialog& d : out_.dialogs)
      if (d.id == id) return fail(peek().line, "dialog " + std::to_string(id) + " defined twice");
    // Built locally and added to the result only after its END, so a dialog that fails halfway
    // does not show up there.
    Dialog d;
    d.id = id;
    d.language = language_;
    memoryOptions();
    if (!rect(d.x, d.y, d.cx, d.cy)) return false;
    std::int64_t style = 0x80000000ll | 0x00800000ll | 0x00080000ll;  // popup, border, sysmenu
    bool hasCaption = false, hasFont = false;
    for (;;) {
      if (isWord("STYLE")) {
        next();
        // The expression starts from 0, so a STYLE statement replaces the default style instead of
        // adding to it.
        if (!expr(style)) return false;
      } else if (isWord("EXSTYLE")) {
        next();
        std::int64_t ex = 0;
        if (!expr(ex)) return false;
        d.exStyle = static_cast<std::uint32_t>(ex);
      } else if (isWord("CAPTION")) {
        next();
        if (!string(d.caption)) return false;
        hasCaption = true;
      } else if (isWord("FONT")) {
        next();
        if (!intArg(d.fontSize) || !comma() || !string(d.fontName)) return false;
        // DIALOGEX fonts may carry weight, italic and character set.
        while (peek().kind == Tok::Comma) {
          next();
          int ignored = 0;
          if (!intArg(ignored)) return false;
        }
        hasFont = true;
      } else {
        break;
      }
    }
    // Done after all statements so that a STYLE following CAPTION or FONT cannot drop these bits:
    // CAPTION and then STYLE WS_POPUP gives 0x80C00000 without a font.
    if (hasCaption) style |= 0x00C00000ll;
    if (hasFont) style |= 0x40;
    d.style = static_cast<std::uint32_t>(style);
    if (!expectWord("BEGIN")) return false;
    while (!isWord("END")) {
      if (peek().kind == Tok::End) return fail(peek().line, "missing END");
      Control c;
      if (!control(c)) return false;
      // Ids must differ within a dialog because controls are looked up by id; -1 (IDC_STATIC) is
      // exempt, as labels commonly share it.
      for (const Control& o : d.controls)
        if (c.id != -1 && o.id == c.id)
          return fail(peek().line, "control id " + std::to_string(c.id) + " used twice");
      d.controls.push_back(std::move(c));
    }
    next();
    out_.dialogs.push_back(std::move(d));
    return true;
  }

  // Optional ", style [, exstyle]" after a control's rectangle.
  bool trailingStyles(Control& c, std::int64_t defaults) {
    // Without a style the defaults stand. With one, the expression begins from them, so it adds
    // bits and needs NOT to remove any.
    std::int64_t style = defaults;
    if (peek().kind == Tok::Comma) {
      next();
      if (!expr(style, defaults)) return false;
      if (peek().kind == Tok::Comma) {
        next();
        std::int64_t ex = 0;
        if (!expr(ex)) return false;
        c.exStyle = static_cast<std::uint32_t>(ex);
      }
    }
    c.style = static_cast<std::uint32_t>(style);
    return true;
  }

  // Three statement shapes are tried: text kinds give a text before the id, plain kinds start with
  // the id, and CONTROL names its class and style ahead of the rectangle.
  bool control(Control& c) {
    const Token& kw = peek();
    if (kw.kind != Tok::Ident) return fail(kw.line, "expected a control");
    std::string k = next().text;
    struct TextKind {
      const char* word;
      const char* cls;
      std::int64_t style;
    };
    // 0x00020000 is WS_GROUP and 0x00010000 is WS_TABSTOP: labels start a group, buttons are tab
    // stops. The low digit is the alignment or the button type.
    static const TextKind textKinds[] = {
        {"LTEXT", "STATIC", 0x0 | 0x00020000},
        {"RTEXT", "STATIC", 0x2 | 0x00020000},
        {"CTEXT", "STATIC", 0x1 | 0x00020000},
        {"PUSHBUTTON", "BUTTON", 0x0 | 0x00010000},
        {"DEFPUSHBUTTON", "BUTTON", 0x1 | 0x00010000},
    };
    for (const TextKind& t : textKinds) {
      if (k != t.word) continue;
      c.windowClass = t.cls;
      if (!string(c.text) || !comma() || !intArg(c.id) || !comma() ||
          !rect(c.x, c.y, c.cx, c.cy))
        return false;
      return trailingStyles(c, kChildVisible | t.style);
    }
    struct PlainKind {
      const char* word;
      const char* cls;
      std::int64_t style;
    };
    // A list box gets LBS_NOTIFY (0x1) by default; without that bit Win32Session::select() sends
    // its dialog no selection change.
    static const PlainKind plainKinds[] = {
        {"EDITTEXT", "EDIT", 0x0 | 0x00800000 | 0x00010000},
        {"COMBOBOX", "COMBOBOX", 0x1 | 0x00010000},
        {"LISTBOX", "LISTBOX", 0x1 | 0x00800000},
    };
    for (const PlainKind& p : plainKinds) {
      if (k != p.word) continue;
      c.windowClass = p.cls;
      if (!intArg(c.id) || !comma() || !rect(c.x, c.y, c.cx, c.cy)) return false;
      return trailingStyles(c, kChildVisible | p.style);
    }
    if (k == "CONTROL") {
      std::int64_t style = 0;
      // The style is required here and starts from child and visible only, so a tab stop or border
      // has to be written out.
      if (!string(c.text) || !comma() || !intArg(c.id) || !comma() || !string(c.windowClass) ||
          !comma() || !expr(style, kChildVisible) || !comma() || !rect(c.x, c.y, c.cx, c.cy))
        return false;
      c.style = static_cast<std::uint32_t>(style);
      if (peek().kind == Tok::Comma) {
        next();
        std::int64_t ex = 0;
        if (!expr(ex)) return false;
        c.exStyle = static_cast<std::uint32_t>(ex);
      }
      // Window class names ignore case, so the name is stored in capitals to match the table
      // below. The unsigned char cast keeps toupper() defined for bytes above 0x7F.
      for (char& ch : c.windowClass) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      static const char* known[] = {"BUTTON", "STATIC", "EDIT", "LISTBOX", "COMBOBOX"};
      for (const char* n : known)
        if (c.windowClass == n) return true;
      return fail(kw.line, "unknown control class " + c.windowClass);
    }
    return fail(kw.line, "unsupported control " + k);
  }

  // All four numbers are required. intArg() already limits them to 65535, so after the check for
  // negatives the 16-bit cast loses nothing.
  bool versionNumbers(std::uint16_t (&v)[4]) {
    for (int i = 0; i < 4; ++i) {
      int n = 0;
      if (i > 0 && !comma()) return false;
      if (!intArg(n)) return false;
      if (n < 0) return fail(peek().line, "version numbers are not negative");
      v[i] = static_cast<std::uint16_t>(n);
    }
    return true;
  }

  // For flag words that may use all 32 bits and would fail intArg()'s range; the cast keeps the
  // low 32 bits.
  bool dword(std::uint32_t& out) {
    std::int64_t v = 0;
    if (!expr(v)) return false;
    out = static_cast<std::uint32_t>(v);
    return true;
  }

  // Removes the terminating "\0" that version strings usually carry.
  static std::string versionText(std::string s) {
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
  }

  bool versionInfo() {
    if (out_.version.present) return fail(peek().line, "second VERSIONINFO");
    Version& v = out_.version;
    // Set before the body is read, and the fields are written in place, so a failed parse can
    // leave a partly filled version.
    v.present = true;
    for (;;) {
      if (isWord("FILEVERSION")) {
        next();
        if (!versionNumbers(v.fileVersion)) return false;
      } else if (isWord("PRODUCTVERSION")) {
        next();
        if (!versionNumbers(v.productVersion)) return false;
      } else if (isWord("FILEFLAGSMASK")) {
        next();
        if (!dword(v.fileFlagsMask)) return false;
      } else if (isWord("FILEFLAGS")) {
        next();
        if (!dword(v.fileFlags)) return false;
      } else if (isWord("FILEOS")) {
        next();
        if (!dword(v.fileOS)) return false;
      } else if (isWord("FILETYPE")) {
        next();
        if (!dword(v.fileType)) return false;
      } else if (isWord("FILESUBTYPE")) {
        next();
        if (!dword(v.fileSubtype)) return false;
      } else {
        break;
      }
    }
    if (!expectWord("BEGIN")) return false;
    while (!isWord("END")) {
      std::string block;
      if (!expectWord("BLOCK") || !string(block) || !expectWord("BEGIN")) return false;
      if (block == "StringFileInfo") {
        // The inner block's name is kept as text and not interpreted; generateCpp() writes it out
        // unchanged.
        if (!expectWord("BLOCK") || !string(v.stringBlock) || !expectWord("BEGIN")) return false;
        while (!isWord("END")) {
          std::string key, value;
          if (!expectWord("VALUE") || !string(key) || !comma() || !string(value)) return false;
          // "1.0\0" arrives as four bytes and is stored as "1.0". Pairs keep the script's order,
          // and repeated keys are not merged.
          v.strings.emplace_back(key, versionText(value));
        }
        next();
        // The END just consumed closed the inner string block; this one closes StringFileInfo, so
        // one such block fits inside it.
        if (!expectWord("END")) return false;
      } else if (block == "VarFileInfo") {
        while (!isWord("END")) {
          std::string key;
          int lang = 0, cp = 0;
          if (!expectWord("VALUE") || !string(key) || !comma() || !intArg(lang) || !comma() ||
              !intArg(cp))
            return false;
          // The key is read but not compared, and with several VALUE lines the last pair remains.
          v.translationLanguage = static_cast<std::uint16_t>(lang);
          v.translationCodePage = static_cast<std::uint16_t>(cp);
        }
        next();
      } else {
        return fail(peek().line, "unknown version block " + block);
      }
    }
    next();
    return true;
  }

  IncludeReader reader_;
  Script& out_;
  std::vector<Token> tokens_;
  size_t pos_ = 0;
  std::map<std::string, std::int64_t> defines_;
  // The LANGUAGE in force, copied into each dialog as it starts; 0 is language-neutral.
  std::uint16_t language_ = 0;
  std::string file_;
  int lastLine_ = 1;
};

bool readFile(const std::string& path, std::string& text) {
  // Binary mode delivers the bytes unchanged; the tokenizer skips the carriage returns of CRLF
  // files itself. An empty file is a success with empty text.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  text = s.str();
  return true;
}

}  // namespace

bool parse(const std::string& text, const std::string& fileName,
           const std::vector<std::string>& includeDirs, Script& out, std::string& error) {
  Parser p(
      [&](const std::string& name, std::string& t) {
        // Names with ".." anywhere or a leading slash are refused and end up as a "cannot read"
        // error. Others are tried in each directory in order and the first readable file wins; the
        // including file's own directory is not searched unless listed.
        if (name.find("..") != std::string::npos || (!name.empty() && name[0] == '/'))
          return false;
        for (const std::string& dir : includeDirs)
          if (readFile(dir + "/" + name, t)) return true;
        return false;
      },
      out);
  // Dialogs are appended to out, which is not cleared first, so ones already there count for the
  // duplicate check. error is overwritten in either case and is empty on success.
  bool ok = p.run(text, fileName);
  error = p.error;
  return ok;
}

// The same parse with headers from memory: an include name must equal a map key exactly, and no
// path rules apply.
bool parse(const std::string& text, const std::string& fileName,
           const std::map<std::string, std::string>& includes, Script& out, std::string& error) {
  Parser p(
      [&](const std::string& name, std::string& t) {
        auto it = includes.find(name);
        if (it == includes.end()) return false;
        t = it->second;
        return true;
      },
      out);
  bool ok = p.run(text, fileName);
  error = p.error;
  return ok;
}

}  // namespace twmfc::rc
