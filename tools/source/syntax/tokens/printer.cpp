// Printing walks the trees with an explicit stack, so it needs no more stack
// for a deep tree than for a flat one.
#include "source/syntax/tokens/printer.hpp"

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace kestvec {
namespace {

// Both helpers return a NUL for a group without delimiters. It never reaches the text, because
// `print` skips `open` and `close` for such groups.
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

}  // namespace

template <class Buffer>
BasicTextPrinter<Buffer>::BasicTextPrinter(Buffer& out)
    : out_(out), start_(out.size()), end_(out.size()) {}

template <class Buffer>
BasicTextPrinter<Buffer>::~BasicTextPrinter() {
  // Cuts off the unwritten room, so the buffer has its final size only once the printer is gone,
  // and it must outlive the printer.
  out_.resize(end_);
}

template <class Buffer>
void BasicTextPrinter<Buffer>::print(std::span<const TokenTree> tokens) {
  const std::size_t base = stack_.size();
  stack_.push_back({tokens, 0, Delimiter::kNone});
  while (stack_.size() > base) {
    // This reference dangles once a group's level is pushed below, so `next` is advanced first and
    // `level` is not used after the push.
    Level& level = stack_.back();
    if (level.next == level.tokens.size()) {
      // A group without delimiters leaves `last_` and `joint_` alone, so a joint `:` ending it
      // still glues to a `:` that follows the group.
      if (level.delimiter != Delimiter::kNone)
        close(level.delimiter);
      stack_.pop_back();
      continue;
    }
    const TokenTree& token = level.tokens[level.next++];
    if (const Group* g = token.group()) {
      if (g->delimiter != Delimiter::kNone)
        open(g->delimiter);
      stack_.push_back({g->stream, 0, g->delimiter});
    } else if (const Punct* p = token.punct()) {
      char* at = room(2);
      at = atom(at, Atom::kPunct, p->ch);
      *at++ = p->ch;
      done(at);
      // Must come after `atom`, which reads the previous token's `joint_` and then clears it.
      joint_ = p->spacing == Spacing::kJoint;
    } else if (const Ident* id = token.ident()) {
      const std::string& text = id->text.str();
      // Three covers a separating space and `r#`; `room` must count the worst case, since the
      // writes that follow are unchecked.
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

template <class Buffer>
void BasicTextPrinter<Buffer>::write(char c) {
  char* at = room(1);
  *at++ = c;
  done(at);
  last_ = Atom::kNothing;
  last_ch_ = 0;
  joint_ = false;
}

template <class Buffer>
void BasicTextPrinter<Buffer>::guard_shebang() {
  const std::string_view printed = text(start_, end_);
  if (printed.starts_with("#!") && !printed.starts_with("#! [") && !printed.starts_with("#![")) {
    // Dropping the spare room first means the insert shifts only text. Offsets past the start that
    // were taken from `end()` earlier are then one too low.
    out_.resize(end_);
    out_.insert(out_.begin() + static_cast<std::ptrdiff_t>(start_), ' ');
    ++end_;
  }
}

template <class Buffer>
void BasicTextPrinter<Buffer>::rewind(std::size_t to) {
  // The buffer keeps its size; the dropped bytes simply become room to overwrite.
  end_ = std::max(to, start_);
  stack_.clear();
  last_ = Atom::kNothing;
  last_ch_ = 0;
  joint_ = false;
}

template <class Buffer>
void BasicTextPrinter<Buffer>::grow(std::size_t n) {
  // Half as much again: the room is zero-filled, so every byte of it is
  // memory in use until the text is done, and doubling would leave up to
  // as much again unused at the end of a long text.
  out_.resize(std::max(out_.size() + out_.size() / 2, end_ + n + 256));
}

template <class Buffer>
char* BasicTextPrinter<Buffer>::atom(char* at, Atom kind, char ch) {
  // For `a`, a joint `:`, an alone `:` and `b`, only the second `:` is glued, giving `a :: b`.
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

template <class Buffer>
void BasicTextPrinter<Buffer>::open(Delimiter d) {
  char* at = room(2);
  at = atom(at, Atom::kOpen, 0);
  *at++ = open_char(d);
  done(at);
}

template <class Buffer>
void BasicTextPrinter<Buffer>::close(Delimiter d) {
  // `last_` is still `kOpen` only if nothing was printed since the open delimiter.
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

// The member templates are defined only in this source file, so another buffer type needs its own
// instantiation here.
template class BasicTextPrinter<std::string>;
template class BasicTextPrinter<std::vector<std::uint8_t>>;

namespace {

std::string print_alone(std::span<const TokenTree> tokens) {
  std::string out;
  {
    // The inner scope destroys the printer, and so trims `out`, before it is returned.
    TextPrinter printer(out);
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

}  // namespace kestvec
