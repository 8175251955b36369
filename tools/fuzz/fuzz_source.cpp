// Rust source text through every layer that reads it: the lexer, the
// printer (whose text must lex back to the same tokens), the parser entry
// points and both kinds of entry procedure.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "entry/entry.hpp"
#include "fuzz_check.hpp"
#include "syntax/lexer.hpp"
#include "syntax/parse.hpp"
#include "syntax/printer.hpp"

namespace {

using namespace kestvec;

// The attribute generator of the entry tests: the parsed item back as
// tokens, then the name.
TokenStream echo_generator(Ident name, DeriveInput input) {
  TokenStream out = input.to_tokens();
  out.emplace_back(std::move(name));
  return out;
}

// Printed generated code is Rust source again: it must lex.
void check_output_lexes(const TokenStream& out, const char* what) {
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
  fuzz::check(fuzz::same_ignoring_spans(*tokens, *relexed), "print/lex round trip", printed);
  fuzz::check(to_string(*relexed) == printed, "printing is not stable", printed);

  (void)parse_type(*tokens);
  (void)parse_ident_list(*tokens);
  (void)parse_outer_attributes(*tokens);
  if (auto item = parse_derive_input(*tokens))
    check_output_lexes(item->to_tokens(), "printed item does not lex");

  check_output_lexes(ule_derive(*tokens), "derive(ULE) output does not lex");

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
  check_output_lexes(attribute_entry(attr, item, echo_generator),
                     "attribute entry output does not lex");
  return 0;
}
