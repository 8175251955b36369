#include "make_ule/make_ule.hpp"
#include "syntax/internal_error.hpp"
#include "syntax/parse.hpp"
#include "syntax/quote.hpp"
#include "syntax/render.hpp"
#include "ule/derive.hpp"
#include "utils/bounds.hpp"
#include "utils/fields.hpp"

namespace kestvec::make_ule {
namespace {

const Template kMakeUleStructTo{
    "#setter <#field_ty as kestvec::ule::AsULE>::to_unaligned(self.#accessor)",
    {"setter", "field_ty", "accessor"}};

const Template kMakeUleStructFrom{
    "#setter <#field_ty as kestvec::ule::AsULE>::from_unaligned(__kestvec_unaligned.#accessor)",
    {"setter", "field_ty", "accessor"}};

// `#setter <#field_ty as kestvec::ule::AsULE>::#method(#receiver.#accessor)`
// for each field: the initialisers of one direction of the conversion.
std::vector<TokenStream> conversions(const std::vector<FieldInfo>& fields,
                                     std::string_view direction) {
  const Template& conversion = direction == "to" ? kMakeUleStructTo : kMakeUleStructFrom;
  std::vector<TokenStream> items;
  items.reserve(fields.size());
  for (const FieldInfo& field : fields) {
    items.push_back(conversion.fill(
        {{"setter", field.setter()}, {"field_ty", field.field->ty}, {"accessor", field.accessor}}));
  }
  return items;
}

}  // namespace

// Derive macros are named by path, so that a user's macro of the same
// name cannot stand in for them. They copy the struct's where clause, the
// field bounds.
const Template kMakeUleStructCompanion{
    R"(
  #[repr(#repr)]
  #[derive(::core::marker::Copy, ::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq)]
  #[doc = #doc]
  #[allow(missing_docs)]
  #vis struct #ule_name #braced_bounds #ule_body #tuple_bounds #semi
)",
    {"repr", "doc", "vis", "ule_name", "braced_bounds", "ule_body", "tuple_bounds", "semi"}};

const Template kMakeUleStructAsUle{R"(
  #[allow(deprecated)]
  impl kestvec::ule::AsULE for #name #bounds {
    type ULE = #ule_name;
    fn to_unaligned(self) -> Self::ULE {
      #ule_name #to_body
    }
    fn from_unaligned(__kestvec_unaligned: Self::ULE) -> Self {
      Self #from_body
    }
  }
)",
                                   {"name", "ule_name", "bounds", "to_body", "from_body"}};

// Companions order as the values they convert back to.
const Template kMakeUleStructOrd{R"(
  impl ::core::cmp::PartialOrd for #ule_name #bounds {
    fn partial_cmp(&self, __kestvec_other: &Self) -> ::core::option::Option<::core::cmp::Ordering> {
      ::core::option::Option::Some(<Self as ::core::cmp::Ord>::cmp(self, __kestvec_other))
    }
  }
  #[allow(deprecated)]
  impl ::core::cmp::Ord for #ule_name #bounds {
    fn cmp(&self, __kestvec_other: &Self) -> ::core::cmp::Ordering {
      let __kestvec_this = <#name as kestvec::ule::AsULE>::from_unaligned(*self);
      let __kestvec_other = <#name as kestvec::ule::AsULE>::from_unaligned(*__kestvec_other);
      <#name as ::core::cmp::Ord>::cmp(&__kestvec_this, &__kestvec_other)
    }
  }
)",
                                 {"ule_name", "name", "bounds"}};

// The hash of a companion is the hash of its bytes, in one write; equal
// companions have equal bytes.
const Template kMakeUleStructHash{R"(
  impl ::core::hash::Hash for #ule_name #bounds {
    fn hash<H>(&self, __kestvec_state: &mut H) where H: ::core::hash::Hasher {
      ::core::hash::Hasher::write(__kestvec_state, <#ule_name as kestvec::ule::ULE>::slice_as_bytes(&[*self]));
    }
  }
)",
                                  {"ule_name", "bounds"}};

namespace {

const Template kAsUleTrait{"kestvec::ule::AsULE", {}};
const Template kEqTrait{"::core::cmp::Eq", {}};
const Template kAsUleForm{"<#field_ty as kestvec::ule::AsULE>::ULE", {"field_ty"}};

// Each field type has a byte form and, `with_equality`, the byte form has
// the equality the companion derives.
std::vector<TypeBound> field_type_bounds(const Fields& fields, bool with_equality) {
  std::vector<TypeBound> bounds;
  for (const Field& field : fields.fields) {
    const Span span = field.ty.first_span();
    bounds.push_back({field.ty.tokens, kAsUleTrait.fill({}), span});
    if (with_equality)
      bounds.push_back({kAsUleForm.fill({{"field_ty", field.ty}}), kEqTrait.fill({}), span});
  }
  return bounds;
}

}  // namespace

TokenStream field_bounds(const Fields& fields) {
  return where_for_all(field_type_bounds(fields, /*with_equality=*/true));
}

TokenStream make_ule_struct_impl(const Ident& name, const Ident& ule_name, const DeriveInput& input,
                                 const Fields& fields, const KestVecAttrs& attrs) {
  if (fields.empty()) {
    return render_error(Error(input.first_span(), input.last_span(),
                              "#[make_ule] must be applied to a non-empty struct"));
  }
  const std::vector<FieldInfo> infos = FieldInfo::make_list(fields.fields);

  const TokenStream bounds = field_bounds(fields);
  const bool braced = fields.style == Fields::Style::kNamed;
  const TokenStream companion_tokens = kMakeUleStructCompanion.fill(
      {{"repr", repr_for(fields)},
       {"doc", make_string_literal("[`ULE`](kestvec::ule::ULE) type for [`" + name.text + "`]")},
       {"vis", input.vis},
       {"ule_name", ule_name},
       {"braced_bounds", braced ? bounds : TokenStream{}},
       {"ule_body", wrap_field_inits(ule::make_ule_fields(infos), fields)},
       {"tuple_bounds", braced ? TokenStream{} : bounds},
       {"semi", semi_for(fields)}});
  auto companion = parse_derive_input(companion_tokens);
  if (!companion)
    internal_error("the companion struct of #[make_ule] does not parse: " +
                   companion.error().message);

  // Only the byte forms need checking: every byte form has equality.
  TokenStream out = check_bounds(field_type_bounds(fields, /*with_equality=*/false));
  extend(out, kMakeUleStructAsUle.fill(
                  {{"name", name},
                   {"bounds", bounds},
                   {"ule_name", ule_name},
                   {"to_body", wrap_field_inits(conversions(infos, "to"), fields)},
                   {"from_body", wrap_field_inits(conversions(infos, "from"), fields)}}));
  extend(out, companion_tokens);
  extend(out, ule::derive_impl(*companion, bounds));

  if (!attrs.skip_ord)
    extend(out,
           kMakeUleStructOrd.fill({{"name", name}, {"ule_name", ule_name}, {"bounds", bounds}}));

  if (attrs.hash)
    extend(out, kMakeUleStructHash.fill({{"ule_name", ule_name}, {"bounds", bounds}}));
  return out;
}

}  // namespace kestvec::make_ule
