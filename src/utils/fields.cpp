#include "utils/fields.hpp"

#include "syntax/quote/quote.hpp"
#include "syntax/tokens/internal_error.hpp"
#include "utils/cfg.hpp"

namespace kestvec {

FieldInfo FieldInfo::new_for_field(const Field& field, std::size_t index) {
  FieldInfo info;
  info.field = &field;
  info.index = index;
  if (field.ident) {
    info.accessor = to_tokens(*field.ident);
  } else {
    info.accessor = to_tokens(make_int_literal(index, "", field.first_span()));
  }
  return info;
}

std::vector<FieldInfo> FieldInfo::make_list(const Field* begin, const Field* end) {
  std::vector<FieldInfo> list;
  list.reserve(static_cast<std::size_t>(end - begin));
  for (const Field* f = begin; f != end; ++f) {
    list.push_back(new_for_field(*f, list.size()));
  }
  return list;
}

std::vector<FieldInfo> FieldInfo::make_list(const std::vector<Field>& fields) {
  return make_list(fields.data(), fields.data() + fields.size());
}

TokenStream FieldInfo::getter() const {
  if (field->ident)
    return to_tokens(*field->ident);
  return to_tokens(suffixed_ident("field", index, span()));
}

TokenStream FieldInfo::setter() const {
  if (!field->ident)
    return {};
  return {*field->ident, make_punct(':')};
}

std::string FieldInfo::getter_doc_name() const {
  if (field->ident)
    return "the unsized `" + field->ident->spelling() + "` field";
  return "tuple struct field #" + std::to_string(index);
}

std::optional<TokenStream> FieldInfo::cfg() const {
  return cfg_condition(field->attrs);
}

Ident suffixed_ident(std::string_view name, std::size_t number, Span span) {
  std::string text(name);
  text += '_';
  text += std::to_string(number);
  return make_ident(text, span);
}

TokenStream wrap_field_inits(const std::vector<TokenStream>& items, const Fields& fields) {
  return wrap_field_inits(items, fields.style);
}

TokenStream wrap_field_inits(const std::vector<TokenStream>& items, Fields::Style style) {
  Delimiter delimiter;
  switch (style) {
    case Fields::Style::kNamed:
      delimiter = Delimiter::kBrace;
      break;
    case Fields::Style::kUnnamed:
      delimiter = Delimiter::kParenthesis;
      break;
    case Fields::Style::kUnit:
    default:
      internal_error(
          "entered unreachable code: #[make_(var)ule] should have already checked that there "
          "are fields");
  }
  return {make_group(delimiter, join_with_commas(items))};
}

}  // namespace kestvec
