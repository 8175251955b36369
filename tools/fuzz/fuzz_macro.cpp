// One macro of the table, fuzzed from Rust source text: built once per row
// as `fuzz_ule`, `fuzz_varule`, `fuzz_make_ule` and `fuzz_make_varule`
// (`KV_FUZZ_MACRO` is the macro's name in the table, such as "make_ule"). The text is a use of the
// macro as it stands in a file: for an attribute macro a leading `#[make_ule(ARG)]` is the
// attribute (its tokens the argument; without one the argument is empty), and the rest is the item.
// The streams are numbered with host spans and encoded as the bridge does, and run through the C
// ABI with the real generators.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "source/entry/entry.hpp"
#include "source/entry/wire.hpp"
#include "source/syntax/tokens/lexer.hpp"

#ifndef KV_FUZZ_MACRO
#error "KV_FUZZ_MACRO names the macro to fuzz"
#endif

namespace {

using namespace kestvec;

// The row of `KV_FUZZ_MACRO` in the table; a name that is not there ends
// the run before the first input.
std::uint32_t row_named(std::string_view name) {
  const std::span<const MacroEntry> table = macros();
  for (std::uint32_t row = 0; row < table.size(); ++row) {
    if (table[row].name == name)
      return row;
  }
  fuzz::fail("KV_FUZZ_MACRO is no macro of the table", std::string(name));
}

const std::uint32_t kRow = row_named(KV_FUZZ_MACRO);
const MacroEntry& kMacro = macros()[kRow];

// Splits off a leading `#[NAME(...)]` of this macro.
void split_attribute(TokenStream& tokens, TokenStream& attr) {
  if (tokens.size() < 2 || !tokens[0].is_punct('#'))
    return;
  const Group* bracket = tokens[1].group();
  if (!bracket || bracket->delimiter != Delimiter::kBracket || bracket->stream.size() != 2 ||
      !bracket->stream[0].is_ident(kMacro.name))
    return;
  const Group* args = bracket->stream[1].group();
  if (!args || args->delimiter != Delimiter::kParenthesis)
    return;
  attr = args->stream;
  tokens.erase(tokens.begin(), tokens.begin() + 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto tokens = lex(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!tokens)
    return 0;
  TokenStream attr;
  if (kMacro.kind == MacroKind::kAttribute)
    split_attribute(*tokens, attr);
  // The bridge numbers the attribute's tokens first.
  assign_host_spans(*tokens, assign_host_spans(attr));
  const std::vector<std::uint8_t> attr_bytes = encode_tokens(attr);
  const std::vector<std::uint8_t> item_bytes = encode_tokens(*tokens);
  fuzz::check_expansion(kRow, attr_bytes, item_bytes);
  return 0;
}
