// The printer: token trees back to Rust source text.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "source/syntax/tokens/token.hpp"

namespace kestvec {

// Source text for `tokens`, in one normalised form that tests compare:
//
//   - tokens are separated by single spaces;
//   - a joint punctuation character is glued to a following punctuation
//     character (`::`, `+=`, `..=`) other than a lifetime's `'`, and a `'`
//     to a following identifier (`'a`, `'r#try`), whatever its spacing;
//   - a group prints its open delimiter, a space, its stream, a space and its
//     close delimiter (`( a , b )`); an empty group prints as `()`, `[]` or
//     `{}`; a group without delimiters prints just its stream.
//
// The text lexes back to the same tokens, spacing included, for every stream
// the lexer produces. Other streams may lose two things: a joint `/` before
// `/` or `*` is printed with a space (glued, it would start a comment), as is
// a joint punctuation character before a `'` or before anything but
// punctuation, so those lex back alone; and a group without delimiters lexes
// back as its stream. Text that would start with a shebang-like `#!` not
// followed by `[` gets a leading space, so it lexes as tokens. One literal
// text never survives, as with rustc: a carriage return before a line feed
// (it can only come from a lone CR in the blanks after a string's line
// continuation); lexing reads the pair as one line feed (one CR of a run
// per round), leaving the value of the literal unchanged.
std::string to_string(const TokenStream& tokens);
std::string to_string(const TokenTree& token);
std::string to_string(std::span<const TokenTree> tokens);
std::string to_string(const TokenRange& tokens);

// Prints into a buffer it was given, after what the buffer holds: text
// made of many pieces (the runs of the bridge's output) is written into
// one buffer, and the output's wire buffer takes its text in place, behind
// its header. Text goes through a pointer into the buffer's own storage,
// grown ahead of need, rather than by one call per character: the core is
// built with little inlining inside the compiler, where a call per
// character costs more than the printing itself. The buffer holds room
// past the text until the printer is destroyed. `Buffer` is `std::string`
// or `std::vector<std::uint8_t>`.
template <class Buffer>
class BasicTextPrinter {
 public:
  explicit BasicTextPrinter(Buffer& out);
  BasicTextPrinter(const BasicTextPrinter&) = delete;
  BasicTextPrinter& operator=(const BasicTextPrinter&) = delete;
  ~BasicTextPrinter();

  // Prints `tokens` as `to_string` does, separated from the tokens printed
  // before as if they were one stream.
  void print(std::span<const TokenTree> tokens);
  // Writes `c` as it is; the next token is printed right after it.
  void write(char c);
  // Gives the text printed so far the leading space `to_string` gives a
  // shebang-like start.
  void guard_shebang();

  // Where the text ends in the buffer: the offset the next character goes
  // to.
  std::size_t end() const { return end_; }
  // The buffer's text from offset `from` to `to`, valid until the next
  // character is printed.
  std::string_view text(std::size_t from, std::size_t to) const {
    return std::string_view(reinterpret_cast<const char*>(out_.data()) + from, to - from);
  }
  // Drops the text from offset `to` (not before where this printer started)
  // on; the next token is printed right after what is left.
  void rewind(std::size_t to);

 private:
  enum class Atom : std::uint8_t { kNothing, kOpen, kPunct, kIdent, kOther };
  struct Level {
    std::span<const TokenTree> tokens;
    std::size_t next;
    Delimiter delimiter;
  };

  // A pointer to the end of the text, with room for `n` more characters.
  // Defined here, with the helpers below, so that they are inlined where
  // the core is built with little optimisation.
  char* room(std::size_t n) {
    if (out_.size() - end_ < n)
      grow(n);
    return reinterpret_cast<char*>(out_.data()) + end_;
  }
  void grow(std::size_t n);
  static char* put(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
  }
  // Ends the text at `at`.
  void done(const char* at) {
    end_ = static_cast<std::size_t>(at - reinterpret_cast<const char*>(out_.data()));
  }
  // Writes at `at` the separator between the previous atom and one of
  // `kind` (for a punctuation character, `ch`), then makes it the previous
  // atom. Returns the end of what it wrote.
  char* atom(char* at, Atom kind, char ch);
  void open(Delimiter d);
  void close(Delimiter d);

  Buffer& out_;
  // Where this printer's text starts in `out_`, and where it ends: past
  // `end_`, `out_` holds room not yet written.
  std::size_t start_;
  std::size_t end_;
  Atom last_ = Atom::kNothing;
  char last_ch_ = 0;
  bool joint_ = false;
  // The groups being printed, kept from one `print` to the next.
  std::vector<Level> stack_;
};

using TextPrinter = BasicTextPrinter<std::string>;

extern template class BasicTextPrinter<std::string>;
extern template class BasicTextPrinter<std::vector<std::uint8_t>>;

}  // namespace kestvec
