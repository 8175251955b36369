// Tokens as flat records, decoded from the input wire (src/entry/c_api.h
// describes its bytes).
//
// A stream is one array in pre-order: a group is its `kOpen` record, its
// contents, and a `kClose` record, and each of the two holds the index of
// the other in `match`. Text is a view of the wire buffer, which must
// outlive the tokens: nothing is copied. `span` is the id the bridge gave
// the token (`kCallSite` for the call site); a `kClose` carries its group's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "syntax/messages.hpp"
#include "syntax/support.hpp"

namespace kestvec::plain {

// Deepest nesting of groups, or of types inside types, that is read.
inline constexpr int kMaxDepth = 256;

enum class Kind : std::uint8_t { kIdent, kPunct, kLiteral, kOpen, kClose };
enum class Delim : std::uint8_t { kParen, kBrace, kBracket, kNone };

struct Token {
  Kind kind;
  // kPunct: the character; kOpen and kClose: the `Delim`.
  std::uint8_t ch;
  // kPunct: joint to the next character.
  bool joint;
  // kIdent: written `r#name` (`text` is then `name`).
  bool raw;
  // The bridge can hand the token back by its span id: the ids of the
  // whole stream run on in pre-order, as the bridge numbers what it sends.
  // A stream the bridge did not make may break that; its tokens are then
  // spelled out when written back, so that no id names a token the core
  // did not mean.
  bool numbered;
  std::uint32_t span;
  // kOpen and kClose: the index of the other delimiter.
  std::uint32_t match;
  // kIdent (without `r#`) and kLiteral.
  const char* text;
  std::uint32_t len;

  Str str() const { return Str(text, len); }
  // kIdent: as written, `r#` included (the wire's text has it before
  // `text`).
  Str spelling() const { return raw ? Str(text - 2, len + 2) : str(); }
  bool is_open(Delim d) const { return kind == Kind::kOpen && ch == static_cast<std::uint8_t>(d); }
  // A none-delimited group's delimiters: an invisible group a
  // `macro_rules!` fragment arrives in.
  bool is_invisible() const {
    return (kind == Kind::kOpen || kind == Kind::kClose) &&
           ch == static_cast<std::uint8_t>(Delim::kNone);
  }
  bool is_punct(char c) const { return kind == Kind::kPunct && ch == static_cast<std::uint8_t>(c); }
  // A plain (not raw) identifier with this text: keywords are matched this way.
  bool is_word(Str word) const { return kind == Kind::kIdent && !raw && str() == word; }
};

// Decodes an input stream into `out` (cleared first). Fails on anything but
// a well-formed stream, nested at most `kMaxDepth` deep.
bool decode(const std::uint8_t* bytes, std::size_t size, Array<Token>& out, Failure& failure);

// Sets `numbered` on every token of a decoded stream (see Token): on all
// of them when their ids run on from `first` in pre-order, else on none.
// Returns which. `decode` takes the first token's own id; the entries set
// the item's again once they know how many ids the argument took.
bool mark_numbered(Array<Token>& tokens, std::uint32_t first);

// The number of ids a stream's tokens take: one per token, a group one.
std::uint32_t id_count(const Array<Token>& tokens);

// Whether the `n` bytes at `s` are well-formed UTF-8.
bool is_utf8(const std::uint8_t* s, std::size_t n);

// Rust's keywords that no plain identifier may be, in any edition (`_`
// excluded); and `crate`, `self`, `super`, `Self`, which paths may use.
bool is_keyword(Str text);
bool is_path_keyword(Str text);

}  // namespace kestvec::plain
