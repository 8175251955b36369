// The text writer: generated code written as text, filled straight into the
// output wire's runs (src/entry/c_api.h describes its bytes).
//
// Text goes into the current run; a hole (`{name}`) takes the fill of that
// name: more text, the user's tokens, or an identifier made with a user's
// span. The user's tokens go back as Handles records naming the tokens the
// bridge gave us, so their spans stay; a made identifier with a span is an
// Ident record; a group of the text that holds either becomes an Open
// record, what it holds, and a Close record, and the text around them
// becomes runs of their own, each distinct run written once; a Handles or
// Ident record that recurs is written once too, and named again after.
// Everything else keeps the call-site span.
//
// Text must hold whole groups and lex back to itself (the brackets in its
// string literals are text); a character literal must not hold `"`; a punctuation
// character right before a hole ends its run, so it is read as alone.
// A `{` that does not start the name of a fill given is text.
#pragma once

#include <cstdint>

#include "syntax/reader.hpp"
#include "syntax/support.hpp"
#include "syntax/tokens.hpp"

namespace kestvec::plain {

class Writer;

struct Fill {
  enum class Kind : std::uint8_t { kText, kLiteral, kTokens, kIdent, kCall };
  using Call = void (*)(Writer& w, const void* context);
  Str name;
  Kind kind;
  // kText: the text; kLiteral: one whole literal, written as it is
  // (its brackets no group's); kIdent: the identifier.
  Str text;
  // kTokens: input tokens.
  Range tokens;
  // kIdent: its span.
  std::uint32_t span;
  // kCall: what writes the fill, and what it writes it from.
  Call call = nullptr;
  const void* context = nullptr;

  static Fill of_text(Str name, Str text) { return Fill{name, Kind::kText, text, {}, kCallSite}; }
  static Fill of_literal(Str name, Str text) {
    return Fill{name, Kind::kLiteral, text, {}, kCallSite};
  }
  static Fill of_tokens(Str name, Range r) { return Fill{name, Kind::kTokens, {}, r, kCallSite}; }
  static Fill of_ident(Str name, Str text, std::uint32_t span) {
    return Fill{name, Kind::kIdent, text, {}, span};
  }
  // A fill written by `call(w, context)` where its hole is.
  static Fill of_call(Str name, Call call, const void* context) {
    return Fill{name, Kind::kCall, {}, {}, kCallSite, call, context};
  }
};

// The distinct byte strings among pieces of a buffer, each named by the
// index of its first: an open-addressing table of indices by hash, kept at
// most half full.
class Distinct {
 public:
  // The index of the bytes `at` to `at + size` of `buffer`, and whether
  // they are new (then they must stay where they are in the buffer).
  std::uint32_t find_or_add(const Bytes& buffer, std::size_t at, std::size_t size, bool& added);
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::size_t at;
    std::size_t size;
    std::uint32_t hash;
  };
  static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;
  Array<Entry> entries_;
  Array<std::uint32_t> slots_;
};

class Writer {
 public:
  // `input` holds the tokens that Handles records may name.
  explicit Writer(const Array<Token>& input) : input_(input.data()) {}

  // `tmpl` with its holes filled from `fills`.
  void write(Str tmpl, const Fill* fills, std::size_t count);
  template <std::size_t N>
  void write(Str tmpl, const Fill (&fills)[N]) {
    write(tmpl, fills, N);
  }
  // Text as it is, no holes.
  void text(Str text);
  // The input tokens of `r`, as the user wrote them.
  void tokens(Range r);
  // An identifier with `span`: text at the call site, else a record.
  void ident(Str name, std::uint32_t span);
  // A punctuation character and a literal with `span`, as records.
  void punct(char c, bool joint, std::uint32_t span);
  void literal(Str text, std::uint32_t span);
  // Text whose every token, group and all, takes `span`: identifiers,
  // punctuation, lifetimes and groups only (no literals). The groups close
  // in this text or in text written later.
  void spanned(Str text, std::uint32_t span);
  // Opens a group like the input's group at `open` (its delimiter and
  // span), as a record; text written later closes it.
  void open(std::uint32_t open);

  // The output wire bytes. Fails (false) when the text left a group open
  // or closed one it did not open.
  bool finish(Bytes& out);

 private:
  struct OpenDelim {
    // Where the delimiter is in `pending_`, while it is still text.
    std::size_t at;
    char close;
    bool record;
  };

  void text_char(char c);
  // Makes every group still open in the text a record, so that a record
  // can go inside them.
  void open_records();
  // Ends the current run with the text of `pending_` from `from` to `to`.
  void run(std::size_t from, std::size_t to);
  void flush() {
    run(0, pending_.size());
    pending_.clear();
  }
  void handles(std::uint32_t first, std::uint32_t count);
  void open_record(std::uint8_t delim, std::uint32_t span);
  // An Ident or Literal record.
  void text_record(std::uint8_t tag, Str text, std::uint32_t span);
  void token_record(std::uint32_t i);

  const Token* input_;
  void name_recurring_records();

  // The distinct runs so far, each once, in parentheses, and where each
  // one's last Run record is.
  Bytes text_;
  Distinct runs_;
  Array<std::size_t> last_named_;
  Bytes records_;
  // The text of the current run, and the groups open in the text.
  Bytes pending_;
  Array<OpenDelim> open_;
  // The Handles record being written, which the next tokens may extend.
  std::size_t handles_at_ = 0;
  std::uint32_t handles_next_ = kCallSite;
  // Inside a string literal of the text, and right after its `\`: its
  // brackets are no group's.
  bool in_string_ = false;
  bool escape_ = false;
  bool ok_ = true;
};

}  // namespace kestvec::plain
