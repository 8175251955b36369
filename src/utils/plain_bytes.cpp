/*
 * Builds the model of a plain-bytes struct and turns it back into the tokens of a declaration. A
 * model starts from a user's item, its fields taken as declared, or as a companion, its fields
 * replaced by their byte forms. `companion` sets no tail, so a caller that needs one must add it
 * before `body`, which prints the tail after the sized fields.
 */
#include "utils/plain_bytes.hpp"

#include <string>
#include <utility>

#include "syntax/quote/quote.hpp"
#include "utils/bounds.hpp"
#include "utils/cfg.hpp"
#include "utils/repr.hpp"

namespace kestvec {

PlainField PlainField::of(const FieldInfo& info) {
  const Field& field = *info.field;
  return PlainField{info.accessor,       field.ident, info.index, to_tokens(field.vis),
                    to_tokens(field.ty), info.cfg(),  info.span()};
}

PlainField PlainField::declared(std::size_t index, TokenStream vis, std::optional<Ident> ident,
                                TokenStream ty, std::optional<TokenStream> cfg) {
  // The first token present gives the span: for `pub a: T` that is `pub`, for `a: T` it is `a`,
  // and for a bare tuple type its first token. The call site remains only when all three are
  // absent.
  Span span = Span::call_site();
  if (!vis.empty())
    span = vis.front().span();
  else if (ident)
    span = ident->span;
  else if (!ty.empty())
    span = ty.front().span();
  // Built before `ident` is moved from below. The empty suffix makes field 0 read `0`, since
  // `.0usize` is no field access.
  TokenStream accessor = ident ? to_tokens(*ident) : to_tokens(make_int_literal(index, "", span));
  return PlainField{std::move(accessor), std::move(ident), index, std::move(vis),
                    std::move(ty),       std::move(cfg),   span};
}

PlainField PlainField::byte_form(const FieldInfo& info, std::size_t index,
                                 const std::optional<Lifetime>& lt) {
  const Field& field = *info.field;
  return declared(index, to_tokens(field.vis), field.ident, byte_form_of(field.ty, lt), info.cfg());
}

TokenStream PlainField::declaration() const {
  TokenStream out = cfg_attribute(cfg);
  extend(out, vis);
  extend(out, setter());
  extend(out, ty);
  return out;
}

TokenStream PlainField::setter() const {
  if (!ident)
    return {};
  return {*ident, make_punct(':')};
}

std::string PlainField::name_phrase() const {
  return ident ? "field `" + ident->text + "`" : "field " + std::to_string(index);
}

PlainBytesStruct PlainBytesStruct::of_item(const DeriveInput& item, bool with_tail) {
  PlainBytesStruct out{
      item.ident, item.fields.style, ReprInfo::compute(item.attrs).transparent, {}, std::nullopt};
  const std::vector<FieldInfo> infos = FieldInfo::make_list(item.fields.fields);
  // With a tail the item needs at least one field, or the subtraction wraps. Of three fields, 0
  // and 1 become `fields` and 2 the tail.
  const std::size_t sized = with_tail ? infos.size() - 1 : infos.size();
  out.fields.reserve(sized);
  for (std::size_t i = 0; i < sized; ++i)
    out.fields.push_back(PlainField::of(infos[i]));
  if (with_tail)
    out.tail = PlainTail{PlainField::of(infos.back()), {}};
  return out;
}

PlainBytesStruct PlainBytesStruct::companion(Ident name, const Fields& item_fields,
                                             const std::vector<FieldInfo>& sized,
                                             const std::optional<Lifetime>& lt) {
  // Transparency counts the item's fields, not `sized`: a lone tail leaves `sized` empty yet is
  // transparent, while one sized field plus a tail is packed.
  PlainBytesStruct out{
      std::move(name), item_fields.style, item_fields.fields.size() == 1, {}, std::nullopt};
  out.fields.reserve(sized.size());
  for (std::size_t i = 0; i < sized.size(); ++i)
    out.fields.push_back(PlainField::byte_form(sized[i], i, lt));
  return out;
}

TokenStream PlainBytesStruct::repr() const {
  if (transparent)
    return {make_ident("transparent")};
  return {make_ident("C"), make_punct(','), make_ident("packed")};
}

TokenStream PlainBytesStruct::body() const {
  std::vector<TokenStream> decls;
  decls.reserve(fields.size() + 1);
  for (const PlainField& field : fields)
    decls.push_back(field.declaration());
  if (tail)
    decls.push_back(tail->field.declaration());
  TokenStream out = wrap_field_inits(decls, style);
  if (style == Fields::Style::kUnnamed)
    out.emplace_back(make_punct(';'));
  return out;
}

}  // namespace kestvec
