#include "utils/repr.hpp"

#include <optional>

namespace kestvec {
namespace {

// `tokens` with the groups without delimiters that a `macro_rules!`
// fragment (`$r:ident`) arrives in replaced by their tokens, as they read in
// the source.
void flatten_invisible(const TokenStream& tokens, std::vector<const TokenTree*>& out) {
  for (const TokenTree& token : tokens) {
    const Group* group = token.group();
    if (group != nullptr && group->delimiter == Delimiter::kNone)
      flatten_invisible(group->stream, out);
    else
      out.push_back(&token);
  }
}

// `packed(1)` is the layout of `packed`: alignment 1, no padding.
bool is_packed_1(const Ident& word, const TokenTree* next) {
  const Group* group = next != nullptr ? next->group() : nullptr;
  if (word.text != "packed" || group == nullptr || group->delimiter != Delimiter::kParenthesis)
    return false;
  std::vector<const TokenTree*> argument;
  flatten_invisible(group->stream, argument);
  const Literal* literal = argument.size() == 1 ? argument.front()->literal() : nullptr;
  return literal != nullptr && literal->text == "1";
}

// The words of `#[repr(...)]`, comma-separated identifiers with an optional
// trailing comma, `packed(1)` read as `packed`; nullopt for any other
// argument.
std::optional<std::vector<const Ident*>> repr_words(const Attribute& attr) {
  if (attr.kind != Attribute::Kind::kList || attr.args == nullptr ||
      attr.args->delimiter != Delimiter::kParenthesis) {
    return std::nullopt;
  }
  std::vector<const TokenTree*> tokens;
  flatten_invisible(attr.args->stream, tokens);
  std::vector<const Ident*> words;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const Ident* word = tokens[i]->ident();
    if (word == nullptr)
      return std::nullopt;
    words.push_back(word);
    if (is_packed_1(*word, i + 1 < tokens.size() ? tokens[i + 1] : nullptr))
      ++i;
    if (i + 1 < tokens.size() && !tokens[++i]->is_punct(','))
      return std::nullopt;
  }
  return words;
}

}  // namespace

ReprInfo ReprInfo::compute(const std::vector<Attribute>& attrs) {
  ReprInfo info;
  for (const Attribute& attr : attrs) {
    if (attr.inner || !attr.path.is_ident("repr"))
      continue;
    auto words = repr_words(attr);
    if (!words)
      continue;
    for (const Ident* word : *words) {
      if (word->text == "C" || word->text == "c") {
        info.c = true;
      } else if (word->text == "transparent") {
        info.transparent = true;
      } else if (word->text == "packed") {
        info.packed = true;
      } else if (word->text == "u8") {
        info.u8 = true;
      }
    }
  }
  return info;
}

}  // namespace kestvec
