/*
 * Turns the `#[cfg(...)]` attributes of a field or variant into one optional condition, then wraps
 * generated tokens in it through quoted templates. `cfg_condition` comes first, and its result
 * feeds the attribute, statement and size helpers, which add nothing when it is empty.
 * `check_cfg_attr` works apart from them on the raw attributes, since a condition applied through
 * `cfg_attr` is not collected here.
 */
#include "utils/cfg.hpp"

#include <string>

#include "syntax/quote/quote.hpp"

namespace kestvec {
namespace {

const Template kCfgAttribute = quote<"#[cfg(#cond)]">();

const Template kCfgNotAttribute = quote<"#[cfg(not(#cond))]">();

const Template kCfgAll = quote<"all(#conds)">();

const Template kCfgStatement = quote<"#[cfg(#cond)] { #tokens }">();

// A block's items are its own: the constant's name cannot meet a user's.
// The parentheses keep the block an expression where it starts a statement.
const Template kCfgSize = quote<
    "({ #[cfg(#cond)] const __KESTVEC_FIELD_SIZE: ::core::primitive::usize = #size; "
    "#[cfg(not(#cond))] const __KESTVEC_FIELD_SIZE: ::core::primitive::usize = 0; "
    "__KESTVEC_FIELD_SIZE })">();

// Requiring a parenthesised list with arguments is what lets `cfg_condition` dereference `args`
// unchecked.
bool is_cfg(const Attribute& attr) {
  return !attr.inner && attr.path.is_ident("cfg") && attr.kind == Attribute::Kind::kList &&
         attr.args && attr.args->delimiter == Delimiter::kParenthesis;
}

// Whether the attributes that a `cfg_attr` applies (everything after its
// predicate) include `cfg` or `cfg_attr` at their top level.
bool applies_cfg(const Attribute& attr) {
  if (!attr.args)
    return false;
  bool after_predicate = false;
  for (const TokenTree& token : attr.args->stream) {
    // Commas within a predicate such as `all(a, b)` sit inside its group and are not seen here, so
    // the first comma met ends the predicate. In `cfg_attr(unix, cfg(a))`, `cfg` counts only
    // because that comma came before it.
    if (token.is_punct(',')) {
      after_predicate = true;
      continue;
    }
    const Ident* ident = token.ident();
    if (after_predicate && ident != nullptr && (ident->text == "cfg" || ident->text == "cfg_attr"))
      return true;
  }
  return false;
}

}  // namespace

const Attribute* first_cfg(const std::vector<Attribute>& attrs) {
  for (const Attribute& attr : attrs) {
    if (is_cfg(attr))
      return &attr;
  }
  return nullptr;
}

std::optional<TokenStream> cfg_condition(const std::vector<Attribute>& attrs) {
  std::vector<TokenStream> conds;
  for (const Attribute& attr : attrs) {
    if (is_cfg(attr))
      conds.push_back(attr.args->stream);
  }
  if (conds.empty())
    return std::nullopt;
  // A lone predicate stays bare; `#[cfg(a)] #[cfg(b)]` becomes `all(a, b)`, as both must hold.
  if (conds.size() == 1)
    return std::move(conds.front());
  return kCfgAll.fill({{"conds", std::move(conds), ','}});
}

TokenStream cfg_attribute(const std::optional<TokenStream>& cond) {
  return cond ? kCfgAttribute.fill({{"cond", *cond}}) : TokenStream{};
}

TokenStream cfg_not_attribute(const std::optional<TokenStream>& cond) {
  return cond ? kCfgNotAttribute.fill({{"cond", *cond}}) : TokenStream{};
}

TokenStream cfg_statement(const std::optional<TokenStream>& cond, TokenStream tokens) {
  if (!cond)
    return tokens;
  // The braces open a scope, so a `let` in `tokens` is not visible after the statement when there
  // is a condition.
  return kCfgStatement.fill({{"cond", *cond}, {"tokens", std::move(tokens)}});
}

TokenStream cfg_size(const std::optional<TokenStream>& cond, TokenStream size) {
  if (!cond)
    return size;
  // Exactly one of the two constants survives: a `size` of 4 yields 4 or 0.
  return kCfgSize.fill({{"cond", *cond}, {"size", std::move(size)}});
}

std::optional<Error> check_cfg_attr(const std::vector<Attribute>& attrs, std::string_view macro) {
  for (const Attribute& attr : attrs) {
    if (!attr.inner && attr.path.is_ident("cfg_attr") && applies_cfg(attr)) {
      return Error(attr.first_span(), attr.last_span(),
                   std::string(macro) +
                       " does not support #[cfg] inside #[cfg_attr] on a field or variant; write "
                       "the condition as one #[cfg(...)]");
    }
  }
  return std::nullopt;
}

}  // namespace kestvec
