// Checks shared by the fuzz targets: a failed property aborts, so libFuzzer
// records the input as a crash and prints what went wrong.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "entry/c_api.h"
#include "entry/entry.hpp"
#include "entry/wire.hpp"
#include "syntax/tokens/printer.hpp"
#include "syntax/tokens/token.hpp"

namespace kestvec::fuzz {

[[noreturn]] inline void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "fuzz property failed: %s\n%s\n", what, detail.c_str());
  std::abort();
}

inline void check(bool ok, const char* what, const std::string& detail = {}) {
  if (!ok)
    fail(what, detail);
}

// The target that fuzzes one macro of the table: `fuzz_make_ule` for
// `make_ule`, `fuzz_ule` for `ULE`.
inline std::string target_name(std::string_view macro) {
  std::string name = "fuzz_";
  for (char c : macro)
    name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// `fuzz_wire`'s header: the first byte picks the row of the table, the
// second is the length of the encoded attribute argument that follows.
// Bytes 0xF0 to 0xFE name rows past the table's end and 0xFF the largest
// row number, so the unknown-row path is reached too; every other byte is
// one of the table's rows.
inline std::uint32_t wire_row(std::uint8_t header, std::size_t rows) {
  if (header == 0xFF)
    return 0xFFFFFFFF;
  if (header >= 0xF0)
    return header;
  return header % rows;
}
inline constexpr std::uint8_t kUnknownRowHeaders[] = {0xF0, 0xFF};

// The name a row stands for across the C ABI: the table's own name, and for
// a row past its end a name the core does not know.
inline std::string row_name(std::uint32_t row) {
  const std::span<const MacroEntry> table = macros();
  if (row < table.size())
    return std::string(table[row].name);
  return "NoMacroAtRow" + std::to_string(row);
}
inline constexpr std::size_t kMaxWireAttrLen = 0xFF;

// True when a decoded macro output holds a literal of the core's own (not
// one of the user's tokens of `input`, passed back) about an internal
// failure: no input may reach a broken invariant.
inline bool mentions_internal_error(const TokenStream& tokens, const HostTokens& input) {
  for (const TokenTree& token : tokens) {
    if (const Literal* literal = token.literal()) {
      if (literal->text.find("internal error") != std::string::npos && !input.is_received(token))
        return true;
    } else if (const Group* group = token.group()) {
      if (mentions_internal_error(group->stream, input))
        return true;
    }
  }
  return false;
}

// A literal as the lexer reads it back from printed text: a CR before a line
// feed (only possible in the blanks after a string's line continuation) is
// part of the line break.
// Each lexing drops one CR of a run, so the pass does not look back.
inline std::string relexed_literal(std::string text) {
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;)
    text.erase(at, 1);
  return text;
}

// Token equality without spans: the same kinds, text, characters, spacing,
// delimiters and nesting. With `relexed`, `b` is `a` printed and lexed
// again, so literals of `a` are compared as they lex back.
inline bool same_ignoring_spans(const TokenStream& a, const TokenStream& b, bool relexed = false);

inline bool same_ignoring_spans(const TokenTree& a, const TokenTree& b, bool relexed) {
  if (a.value.index() != b.value.index())
    return false;
  if (const Ident* x = a.ident()) {
    const Ident* y = b.ident();
    return x->text == y->text && x->raw == y->raw;
  }
  if (const Punct* x = a.punct()) {
    const Punct* y = b.punct();
    return x->ch == y->ch && x->spacing == y->spacing;
  }
  if (const Literal* x = a.literal())
    return (relexed ? relexed_literal(x->text) : x->text) == b.literal()->text;
  const Group* x = a.group();
  const Group* y = b.group();
  return x->delimiter == y->delimiter && same_ignoring_spans(x->stream, y->stream, relexed);
}

inline bool same_ignoring_spans(const TokenStream& a, const TokenStream& b, bool relexed) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!same_ignoring_spans(a[i], b[i], relexed))
      return false;
  }
  return true;
}

// Runs the macro of `row` on encoded streams through the C ABI, as the
// bridge does. The call must succeed (status 0, which includes a user's
// compile error), its output must decode as the bridge would read it and,
// when the input decodes, be the macro's own stream without an internal
// error in it.
inline void check_expansion(std::uint32_t row, std::span<const std::uint8_t> attr,
                            std::span<const std::uint8_t> item) {
  const std::string name = row_name(row);
  std::uint8_t* out = nullptr;
  std::size_t out_len = 0;
  const std::int32_t status = kestvec_derive_expand(
      name.data(), name.size(), attr.empty() ? nullptr : attr.data(), attr.size(),
      item.empty() ? nullptr : item.data(), item.size(), &out, &out_len);
  if (status != 0) {
    fail(status == 1 ? "internal failure" : "status",
         status == 1 ? std::string(reinterpret_cast<const char*>(out), out_len)
                     : std::to_string(status));
  }
  // Output may nest deeper than input is allowed to (the generator wraps an
  // item that is already at the limit in groups of its own); the bridge
  // takes any depth, our lexer does not.
  auto attr_tokens = decode_tokens(attr);
  auto item_tokens = decode_tokens(item);
  const bool decoded_input = attr_tokens && item_tokens;
  const HostTokens handles =
      decoded_input ? HostTokens({&*attr_tokens, &*item_tokens}) : HostTokens();
  auto result = decode_output({out, out_len}, handles);
  kestvec_derive_free(out, out_len);
  check(result.ok() || result.error().message.find("nesting too deep") != std::string::npos,
        "output does not decode", result ? "" : result.error().message);
  if (result && decoded_input) {
    check(*result == run_macro(name, *attr_tokens, *item_tokens),
          "output differs from the macro's stream");
    check(!mentions_internal_error(*result, handles), "internal error in the output",
          to_string(*result));
  }
}

}  // namespace kestvec::fuzz
