/*
 * Accepts an attribute whose arguments stand in parentheses and passes their tokens to the
 * identifier-list parser; another form fails across the whole attribute.
 */
#include "utils/ident_list.hpp"

#include "syntax/tree/parse.hpp"

namespace kestvec {

Expected<IdentListAttribute> IdentListAttribute::parse(const Attribute& attr) {
  if (attr.kind != Attribute::Kind::kList || !attr.args ||
      attr.args->delimiter != Delimiter::kParenthesis) {
    return Error(attr.first_span(), attr.last_span(), "expected parentheses");
  }
  KV_TRY_ASSIGN(idents, parse_ident_list(attr.args->stream));
  return IdentListAttribute{std::move(idents)};
}

}  // namespace kestvec
