#include "utils/offsets.hpp"

#include "syntax/quote.hpp"

namespace kestvec {

OffsetChain generate_per_field_offsets(const std::vector<FieldInfo>& fields, bool fields_are_asule,
                                       const PerFieldCode& per_field) {
  static const Template kStart{"const __KESTVEC_ZERO: usize = 0;"};
  static const Template kAsUle{"<#field_ty as kestvec::ule::AsULE>::ULE"};
  static const Template kStep{
      "; const #size_ident : usize = ::core::mem::size_of::<#laid_ty>(); "
      "const #offset_ident : usize = #prev_offset + #size_ident ; #field_code ;"};

  OffsetChain out{kStart.fill({}), make_ident("__KESTVEC_ZERO")};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldInfo& field = fields[i];
    const Type& field_ty = field.field->ty;
    TokenStream laid_ty =
        fields_are_asule ? kAsUle.fill({{"field_ty", field_ty}}) : field_ty.tokens;
    Ident offset_ident = suffixed_ident("__KESTVEC_OFFSET", i, field.span());
    Ident size_ident = suffixed_ident("__KESTVEC_SIZE", i, field.span());
    TokenStream field_code = per_field(field, out.last_offset, size_ident);
    // Appending each step keeps the chain linear in the number of fields.
    extend(out.chain, kStep.fill({{"size_ident", size_ident},
                                  {"laid_ty", std::move(laid_ty)},
                                  {"offset_ident", offset_ident},
                                  {"prev_offset", out.last_offset},
                                  {"field_code", std::move(field_code)}}));
    out.last_offset = std::move(offset_ident);
  }
  return out;
}

}  // namespace kestvec
