// Printing walks the trees with an explicit stack, so it needs no more stack
// for a deep tree than for a flat one.
#include "syntax/printer.hpp"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace kestvec {
namespace {

char close_char(Delimiter d) {
  switch (d) {
    case Delimiter::kParenthesis:
      return ')';
    case Delimiter::kBrace:
      return '}';
    case Delimiter::kBracket:
      return ']';
    case Delimiter::kNone:
      break;
  }
  return '\0';
}

char open_char(Delimiter d) {
  switch (d) {
    case Delimiter::kParenthesis:
      return '(';
    case Delimiter::kBrace:
      return '{';
    case Delimiter::kBracket:
      return '[';
    case Delimiter::kNone:
      break;
  }
  return '\0';
}

// Appends to a string it was given. Text is written through a pointer
// into the string's own buffer, grown ahead of need, rather than by one
// `std::string` call per character: the core is built with little
// inlining inside the compiler, where a call per character costs more than
// the printing itself.
class Printer {
 public:
  explicit Printer(std::string& out) : out_(out), start_(out.size()), end_(out.size()) {}
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;
  ~Printer() { out_.resize(end_); }

  void print(std::span<const TokenTree> tokens) {
    struct Level {
      std::span<const TokenTree> tokens;
      std::size_t next;
      Delimiter delimiter;
    };
    std::vector<Level> stack{{tokens, 0, Delimiter::kNone}};
    while (!stack.empty()) {
      Level& level = stack.back();
      if (level.next == level.tokens.size()) {
        if (level.delimiter != Delimiter::kNone)
          close(level.delimiter);
        stack.pop_back();
        continue;
      }
      const TokenTree& token = level.tokens[level.next++];
      if (const Group* g = token.group()) {
        if (g->delimiter != Delimiter::kNone)
          open(g->delimiter);
        stack.push_back({g->stream, 0, g->delimiter});
      } else if (const Punct* p = token.punct()) {
        char* at = room(2);
        at = atom(at, Atom::kPunct, p->ch);
        *at++ = p->ch;
        done(at);
        joint_ = p->spacing == Spacing::kJoint;
      } else if (const Ident* id = token.ident()) {
        const std::string& text = id->text.str();
        char* at = room(3 + text.size());
        at = atom(at, Atom::kIdent, 0);
        if (id->raw) {
          *at++ = 'r';
          *at++ = '#';
        }
        done(put(at, text));
      } else if (const Literal* lit = token.literal()) {
        char* at = room(1 + lit->text.size());
        at = atom(at, Atom::kOther, 0);
        done(put(at, lit->text));
      }
    }
  }

  // Makes the text printed so far start so that it lexes as tokens: text
  // starting with `#!` but no `[` would lex as a shebang line.
  void guard_shebang() {
    const std::string_view text = std::string_view(out_).substr(start_, end_ - start_);
    if (text.starts_with("#!") && !text.starts_with("#! [") && !text.starts_with("#![")) {
      out_.resize(end_);
      out_.insert(out_.begin() + static_cast<std::ptrdiff_t>(start_), ' ');
      ++end_;
    }
  }

 private:
  enum class Atom { kNothing, kOpen, kPunct, kIdent, kOther };

  // A pointer to the end of the text, with room for `n` more characters.
  char* room(std::size_t n) {
    if (out_.size() - end_ < n)
      out_.resize(std::max(2 * out_.size(), end_ + n + 256));
    return out_.data() + end_;
  }

  static char* put(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
  }

  // Ends the text at `at`.
  void done(const char* at) { end_ = static_cast<std::size_t>(at - out_.data()); }

  // Writes at `at` the separator between the previous atom and one of
  // `kind` (for a punctuation character, `ch`), then makes it the previous
  // atom. Returns the end of what it wrote.
  char* atom(char* at, Atom kind, char ch) {
    bool glue = last_ == Atom::kNothing;
    if (last_ == Atom::kPunct) {
      if (last_ch_ == '\'') {
        glue = kind == Atom::kIdent;
      } else if (kind == Atom::kPunct && joint_) {
        // Glued, `//` and `/*` would start a comment, and a punctuation
        // character before a lifetime lexes alone anyway.
        glue = ch != '\'' && !(last_ch_ == '/' && (ch == '/' || ch == '*'));
      }
    }
    if (!glue)
      *at++ = ' ';
    last_ = kind;
    last_ch_ = ch;
    joint_ = false;
    return at;
  }

  void open(Delimiter d) {
    char* at = room(2);
    at = atom(at, Atom::kOpen, 0);
    *at++ = open_char(d);
    done(at);
  }

  void close(Delimiter d) {
    char* at = room(2);
    // An empty group prints as `()`.
    if (last_ != Atom::kOpen)
      *at++ = ' ';
    *at++ = close_char(d);
    done(at);
    last_ = Atom::kOther;
    last_ch_ = 0;
    joint_ = false;
  }

  std::string& out_;
  // Where this printer's text starts in `out_`, and where it ends: past
  // `end_`, `out_` holds room not yet written.
  std::size_t start_;
  std::size_t end_;
  Atom last_ = Atom::kNothing;
  char last_ch_ = 0;
  bool joint_ = false;
};

std::string print_alone(std::span<const TokenTree> tokens) {
  std::string out;
  {
    Printer printer(out);
    printer.print(tokens);
    printer.guard_shebang();
  }
  return out;
}

}  // namespace

std::string to_string(const TokenStream& tokens) {
  return print_alone(tokens);
}

std::string to_string(std::span<const TokenTree> tokens) {
  return print_alone(tokens);
}

std::string to_string(const TokenRange& tokens) {
  return print_alone(std::span<const TokenTree>(tokens.data(), tokens.size()));
}

std::string to_string(const TokenTree& token) {
  return print_alone(std::span<const TokenTree>(&token, 1));
}

void append_text(std::string& out, std::span<const TokenTree> tokens) {
  Printer printer(out);
  printer.print(tokens);
}

}  // namespace kestvec
