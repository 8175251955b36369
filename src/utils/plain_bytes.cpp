#include "utils/plain_bytes.hpp"

#include <string>
#include <utility>

#include "syntax/quote.hpp"

namespace kestvec {

PlainField PlainField::of(const FieldInfo& info, TokenStream ty, Span span) {
  return PlainField{info.accessor, info.field->ident, info.index, std::move(ty), info.cfg(), span};
}

PlainField PlainField::of(const FieldInfo& info) {
  return of(info, to_tokens(info.field->ty), info.span());
}

PlainField PlainField::declared(std::size_t index, std::optional<Ident> ident, TokenStream ty,
                                std::optional<TokenStream> cfg, const TokenStream& vis) {
  // Identifiers made from the field carry the span of its declaration's
  // first token after its attributes, as for a field of a parsed struct.
  Span span = Span::call_site();
  if (!vis.empty())
    span = vis.front().span();
  else if (ident)
    span = ident->span;
  else if (!ty.empty())
    span = ty.front().span();
  TokenStream accessor = ident ? to_tokens(*ident) : to_tokens(make_int_literal(index, "", span));
  return PlainField{std::move(accessor), std::move(ident), index,
                    std::move(ty),       std::move(cfg),   span};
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
  PlainBytesStruct out{item.ident, item.fields.style, {}, std::nullopt};
  const std::vector<FieldInfo> infos = FieldInfo::make_list(item.fields.fields);
  const std::size_t sized = with_tail ? infos.size() - 1 : infos.size();
  out.fields.reserve(sized);
  for (std::size_t i = 0; i < sized; ++i)
    out.fields.push_back(PlainField::of(infos[i]));
  if (with_tail)
    out.tail = PlainField::of(infos.back());
  return out;
}

}  // namespace kestvec
