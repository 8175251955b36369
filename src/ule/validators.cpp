#include "syntax/quote.hpp"
#include "ule/derive.hpp"
#include "utils/bounds.hpp"
#include "utils/cfg.hpp"

namespace kestvec::ule {
namespace {

const Template kFieldCheck = quote<
    "if let ::core::option::Option::Some(__kestvec_field_bytes) = "
    "__kestvec_bytes_one.get(#prev_offset..#prev_offset + #size_ident) { "
    "<#field_ty as kestvec::ule::ULE>::validate_bytes(__kestvec_field_bytes)?; "
    "} else { return ::core::result::Result::Err(kestvec::ule::UleError::parse::<Self>()); }">();

}  // namespace

OffsetChain generate_ule_validators(const std::vector<PlainField>& fields) {
  return generate_per_field_offsets(
      fields, [&](std::size_t i, const Ident& prev_offset, const Ident& size_ident) {
        return kFieldCheck.fill(
            {{"prev_offset", prev_offset}, {"size_ident", size_ident}, {"field_ty", fields[i].ty}});
      });
}

std::vector<TokenStream> make_ule_fields(const std::vector<FieldInfo>& fields) {
  std::vector<TokenStream> decls;
  decls.reserve(fields.size());
  for (const FieldInfo& field : fields) {
    // The field's own attributes stay behind, except its `#[cfg]`: the
    // declaration exists exactly where the field does.
    decls.push_back(cfg_attribute(field.cfg()));
    extend(decls.back(), field.field->vis.tokens);
    extend(decls.back(), field.setter());
    extend(decls.back(), byte_form_of(field.field->ty));
  }
  return decls;
}

}  // namespace kestvec::ule
