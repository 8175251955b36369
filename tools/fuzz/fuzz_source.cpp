// Rust source text through every layer that reads it: the lexer, the
// printer (whose text must lex back to the same tokens), the parser entry
// points and both kinds of entry procedure.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "source/entry/entry.hpp"
#include "source/entry/wire.hpp"
#include "source/syntax/tokens/lexer.hpp"
#include "source/syntax/tokens/printer.hpp"
#include "source/syntax/tree/parse.hpp"

namespace {

using namespace kestvec;

// Printed generated code is Rust source again: it must lex, unless the
// generator wrapped an item already near the nesting limit in groups of
// its own (rustc takes such output; the lexer refuses it).
void check_output_lexes(const TokenStream& out, const char* what) {
  if (fuzz::group_depth(out) > kMaxNestingDepth)
    return;
  const std::string text = to_string(out);
  auto relexed = lex(text);
  fuzz::check(relexed.ok(), what, text + "\n" + (relexed ? "" : relexed.error().message));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  auto tokens = lex(source);
  if (!tokens)
    return 0;

  // The printed form lexes back to the same tokens, spacing included.
  const std::string printed = to_string(*tokens);
  auto relexed = lex(printed);
  fuzz::check(relexed.ok(), "printed tokens do not lex",
              printed + "\n" + (relexed ? "" : relexed.error().message));
  fuzz::check(fuzz::same_ignoring_spans(*tokens, *relexed, true), "print/lex round trip", printed);
  // And so do the tokens lexed back.
  const std::string reprinted = to_string(*relexed);
  auto again = lex(reprinted);
  fuzz::check(again.ok() && fuzz::same_ignoring_spans(*relexed, *again, true),
              "second print/lex round trip", reprinted);

  (void)parse_type(*tokens);
  (void)parse_ident_list(*tokens);
  (void)parse_outer_attributes(*tokens);
  // An item printed back from unchanged parts is exactly its tokens, spans
  // included.
  if (auto item = parse_derive_input(*tokens)) {
    fuzz::check(item->tokens == *tokens, "item tokens are not the input", printed);
    fuzz::check(item->to_tokens() == *tokens, "unchanged item prints other tokens", printed);
  }

  // Derive output crosses the wire intact (text spans become the call site).
  // Whatever the input, derive(ULE)'s output is items that lex back to
  // themselves, with sound errors.
  const TokenStream derived = ule_derive(*tokens);
  if (auto fault = fuzz::output_fault(derived, nullptr))
    fuzz::fail("derive(ULE) output fault", *fault);
  if (fuzz::group_depth(derived) <= kMaxNestingDepth) {
    auto decoded = decode_tokens(encode_tokens(derived));
    fuzz::check(decoded.ok() && fuzz::same_ignoring_spans(*decoded, derived),
                "derive(ULE) output does not survive the wire", to_string(derived));
  }

  // Split the tokens at the first `;` (if any) into argument and item, so
  // the argument is sometimes one identifier and the item sometimes valid.
  TokenStream attr;
  TokenStream item = *tokens;
  for (std::size_t i = 0; i < tokens->size(); ++i) {
    if ((*tokens)[i].is_punct(';')) {
      attr.assign(tokens->begin(), tokens->begin() + static_cast<std::ptrdiff_t>(i));
      item.assign(tokens->begin() + static_cast<std::ptrdiff_t>(i) + 1, tokens->end());
      break;
    }
  }
  check_output_lexes(run_macro("make_ule", attr, item), "#[make_ule] output does not lex");
  return 0;
}
