// Printing walks the trees with an explicit stack, so it needs no more stack
// for a deep tree than for a flat one.
#include "syntax/tokens/printer.hpp"

#include <span>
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

class Printer {
 public:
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
        atom(Atom::kPunct, p->ch);
        out_ += p->ch;
        joint_ = p->spacing == Spacing::kJoint;
      } else if (const Ident* id = token.ident()) {
        atom(Atom::kIdent, 0);
        if (id->raw)
          out_ += "r#";
        out_ += id->text;
      } else if (const Literal* lit = token.literal()) {
        atom(Atom::kOther, 0);
        out_ += lit->text;
      }
    }
  }

  std::string take() {
    // Text starting with `#!` but no `[` would lex as a shebang line.
    if (out_.starts_with("#!") && !out_.starts_with("#! [") && !out_.starts_with("#![")) {
      out_.insert(out_.begin(), ' ');
    }
    return std::move(out_);
  }

 private:
  enum class Atom { kNothing, kOpen, kPunct, kIdent, kOther };

  // Writes the separator between the previous atom and one of `kind` (for a
  // punctuation character, `ch`), then makes it the previous atom.
  void atom(Atom kind, char ch) {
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
      out_ += ' ';
    last_ = kind;
    last_ch_ = ch;
    joint_ = false;
  }

  void open(Delimiter d) {
    atom(Atom::kOpen, 0);
    out_ += open_char(d);
  }

  void close(Delimiter d) {
    // An empty group prints as `()`.
    if (last_ != Atom::kOpen)
      out_ += ' ';
    out_ += close_char(d);
    last_ = Atom::kOther;
    last_ch_ = 0;
    joint_ = false;
  }

  std::string out_;
  Atom last_ = Atom::kNothing;
  char last_ch_ = 0;
  bool joint_ = false;
};

}  // namespace

std::string to_string(const TokenStream& tokens) {
  Printer printer;
  printer.print(tokens);
  return printer.take();
}

std::string to_string(std::span<const TokenTree> tokens) {
  Printer printer;
  printer.print(tokens);
  return printer.take();
}

std::string to_string(const TokenRange& tokens) {
  return to_string(std::span<const TokenTree>(tokens.data(), tokens.size()));
}

std::string to_string(const TokenTree& token) {
  Printer printer;
  printer.print(std::span<const TokenTree>(&token, 1));
  return printer.take();
}

}  // namespace kestvec
