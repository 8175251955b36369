#include "expand.hpp"

#include "entry/entry.hpp"
#include "syntax/lexer.hpp"
#include "syntax/parse.hpp"
#include "syntax/render.hpp"

namespace kestvec::expand {
namespace {

// One use of a macro found in the file.
struct MacroUse {
  std::uint32_t row = 0;
  TokenStream attr;
  TokenStream item;
  Span position;
};

bool is_attribute_start(const TokenStream& tokens, std::size_t i) {
  return i + 1 < tokens.size() && tokens[i].is_punct('#') && tokens[i + 1].group() != nullptr &&
         tokens[i + 1].group()->delimiter == Delimiter::kBracket;
}

// The last identifier of a path such as `kestvec_derive::ULE`, when the
// tokens are exactly a path.
const Ident* path_last_ident(const TokenStream& path) {
  const Ident* last = nullptr;
  for (const TokenTree& token : path) {
    if (token.ident() != nullptr) {
      last = token.ident();
    } else if (!token.is_punct(':')) {
      return nullptr;
    }
  }
  return last;
}

// Splits `a, b::c, d` at top-level commas.
std::vector<TokenStream> split_commas(const TokenStream& tokens) {
  std::vector<TokenStream> parts(1);
  for (const TokenTree& token : tokens) {
    if (token.is_punct(',')) {
      parts.emplace_back();
    } else {
      parts.back().push_back(token);
    }
  }
  return parts;
}

std::optional<std::uint32_t> row_of(MacroKind kind, std::string_view name) {
  for (std::uint32_t row = 0; row < kMacros.size(); ++row) {
    if (kMacros[row].kind == kind && kMacros[row].name == name)
      return row;
  }
  return std::nullopt;
}

// For `#[derive(A, B)]`: the row of the first of our derives it names.
std::optional<std::uint32_t> derive_row(const TokenStream& attr_body) {
  if (attr_body.size() != 2 || !attr_body[0].is_ident("derive") ||
      attr_body[1].group() == nullptr) {
    return std::nullopt;
  }
  for (const TokenStream& path : split_commas(attr_body[1].group()->stream)) {
    if (const Ident* last = path_last_ident(path)) {
      if (auto row = row_of(MacroKind::kDerive, last->text))
        return row;
    }
  }
  return std::nullopt;
}

// For `#[make_ule(Foo)]` or `#[kestvec_derive::make_ule(Foo)]`.
std::optional<std::uint32_t> attribute_row(const TokenStream& attr_body, TokenStream& args) {
  if (attr_body.empty())
    return std::nullopt;
  TokenStream path(attr_body.begin(), attr_body.end() - 1);
  const Group* group = attr_body.back().group();
  if (group == nullptr || group->delimiter != Delimiter::kParenthesis) {
    path = attr_body;
    group = nullptr;
  }
  const Ident* last = path_last_ident(path);
  if (last == nullptr)
    return std::nullopt;
  auto row = row_of(MacroKind::kAttribute, last->text);
  if (row)
    args = group != nullptr ? group->stream : TokenStream{};
  return row;
}

// An item ends with a `;` or with a brace group.
bool may_end_item(const TokenTree& token) {
  const Group* group = token.group();
  return token.is_punct(';') || (group != nullptr && group->delimiter == Delimiter::kBrace);
}

// The shortest run of tokens from `begin` that parses as an item, ending at
// a brace group or a `;`.
std::optional<std::size_t> item_end(const TokenStream& tokens, std::size_t begin,
                                    const TokenStream& attrs) {
  for (std::size_t end = begin; end < tokens.size(); ++end) {
    if (!may_end_item(tokens[end]))
      continue;
    TokenStream item = attrs;
    item.insert(item.end(), tokens.begin() + static_cast<std::ptrdiff_t>(begin),
                tokens.begin() + static_cast<std::ptrdiff_t>(end) + 1);
    if (parse_derive_input(item))
      return end + 1;
  }
  return std::nullopt;
}

// Searches `tokens` in document order, descending into brace groups (module
// bodies), for the first item carrying one of our macros. Depth is bounded
// by the lexer.
std::optional<MacroUse> find_use(const TokenStream& tokens) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (const Group* group = tokens[i].group(); group && group->delimiter == Delimiter::kBrace) {
      if (auto use = find_use(group->stream))
        return use;
      continue;
    }
    if (!is_attribute_start(tokens, i))
      continue;
    // Gather the run of outer attributes starting here.
    std::size_t j = i;
    while (is_attribute_start(tokens, j))
      j += 2;
    std::optional<MacroUse> use;
    TokenStream kept;
    for (std::size_t a = i; a < j; a += 2) {
      const TokenStream& body = tokens[a + 1].group()->stream;
      std::optional<std::uint32_t> row;
      TokenStream args;
      if (!use) {
        row = derive_row(body);
        if (!row)
          row = attribute_row(body, args);
      }
      if (row) {
        use = MacroUse{*row, std::move(args), {}, tokens[a].span()};
      } else {
        kept.push_back(tokens[a]);
        kept.push_back(tokens[a + 1]);
      }
    }
    if (!use) {
      i = j - 1;
      continue;
    }
    use->item = std::move(kept);
    if (auto end = item_end(tokens, j, use->item)) {
      use->item.insert(use->item.end(), tokens.begin() + static_cast<std::ptrdiff_t>(j),
                       tokens.begin() + static_cast<std::ptrdiff_t>(*end));
      return use;
    }
    // Not a struct, enum or union: hand the macro what follows up to the next
    // `;` or brace group, so that it reports its own error.
    for (std::size_t k = j; k < tokens.size(); ++k) {
      use->item.push_back(tokens[k]);
      if (may_end_item(tokens[k]))
        break;
    }
    return use;
  }
  return std::nullopt;
}

Diagnostic diagnostic_at(Span span, Span fallback, std::string message) {
  const Span at = span.kind() == Span::Kind::kText ? span : fallback;
  if (at.kind() != Span::Kind::kText)
    return Diagnostic{0, 0, std::move(message)};
  return Diagnostic{at.line(), at.column(), std::move(message)};
}

// The compile errors among the top-level tokens of `output`.
std::vector<Diagnostic> find_errors(const TokenStream& output, Span fallback) {
  std::vector<Diagnostic> errors;
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (auto error = read_rendered_error(output, i)) {
      errors.push_back(diagnostic_at(error->start, fallback, std::move(error->message)));
      i += 7;
    }
  }
  return errors;
}

}  // namespace

Result expand_source(std::string_view source) {
  auto tokens = lex(source);
  if (!tokens) {
    const Error& error = tokens.error();
    return {std::nullopt, diagnostic_at(error.start, Span::call_site(), error.message)};
  }
  std::optional<MacroUse> use = find_use(*tokens);
  if (!use) {
    return {std::nullopt,
            Diagnostic{0, 0, "no item uses #[derive(ULE)] or another kestvec-derive macro"}};
  }
  Expansion expansion;
  expansion.output = run_macro(use->row, use->attr, use->item);
  expansion.errors = find_errors(expansion.output, use->position);
  return {std::move(expansion), std::nullopt};
}

}  // namespace kestvec::expand
