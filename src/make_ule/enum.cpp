#include <bitset>
#include <cstdint>
#include <optional>
#include <string>

#include "make_ule/make_ule.hpp"
#include "syntax/quote/quote.hpp"
#include "syntax/quote/render.hpp"
#include "syntax/tokens/token.hpp"
#include "utils/cfg.hpp"
#include "utils/repr.hpp"

namespace kestvec::make_ule {
namespace {

// A variant's span runs from its first attribute (or its name) to its last
// token, as the variant is written.
Error variant_error(const Variant& variant, std::string_view message) {
  const Span first =
      variant.attrs.empty() ? variant.ident.span : variant.attrs.front().first_span();
  const Span last = variant.tokens.empty() ? variant.ident.span : variant.tokens.back().span();
  return Error(first, last, message);
}

// A discriminant the validator will accept, and the variant declaring it.
struct Discriminant {
  const Variant* variant = nullptr;
  std::uint8_t value = 0;
  // The variant's `#[cfg(...)]` condition: every generated piece naming
  // the variant exists exactly where it does.
  std::optional<TokenStream> cfg;
};

// The checks, in order; the first failure ends the call. On success, one
// entry per variant, in declaration order.
Expected<std::vector<Discriminant>> check_byte_enum(const Expansion& expansion) {
  const std::vector<Variant>& variants = expansion.item.variants;
  if (!ReprInfo::compute(expansion.item.attrs).u8)
    return expansion.item_error("#[make_ule] can only be applied to #[repr(u8)] enums");
  if (variants.empty())
    return expansion.item_error("#[make_ule] cannot be applied to empty enums");
  std::vector<Discriminant> discriminants;
  for (const Variant& variant : variants) {
    if (auto error = check_cfg_attr(variant.attrs, "#[make_ule]"))
      return std::move(*error);
    if (variant.fields.style != Fields::Style::kUnit) {
      return variant_error(variant,
                           "#[make_ule] can only be applied to enums with dataless variants");
    }
    if (!variant.discriminant) {
      return variant_error(variant,
                           "#[make_ule] must be applied to enums with explicit discriminants");
    }
    const std::optional<std::uint64_t> value = get_expr_int(*variant.discriminant);
    if (!value) {
      return error_spanning(
          *variant.discriminant,
          "#[make_ule] must be applied to enums with explicit integer discriminants");
    }
    if (*value > 255)
      return variant_error(variant, "#[make_ule] only supports discriminants from 0 to 255");
    discriminants.push_back(
        {&variant, static_cast<std::uint8_t>(*value), cfg_condition(variant.attrs)});
  }
  return discriminants;
}

const Template kMakeUleEnumAcceptArm = quote<"#values => {}">();

const Template kMakeUleEnumCfgAcceptArm = quote<"#cfg #value => {}">();

// `0u8 | 1u8 | 5u8 => {}`: every value of a variant without `#[cfg]` once,
// ascending, in one arm; then one arm under its `#[cfg]` for each variant
// that has one (unless an unconditional variant has its value already).
TokenStream match_arms(const std::vector<Discriminant>& discriminants) {
  std::bitset<256> set;
  for (const Discriminant& d : discriminants) {
    if (!d.cfg)
      set.set(d.value);
  }
  TokenStream values;
  for (std::size_t value = 0; value < set.size(); ++value) {
    if (!set.test(value))
      continue;
    if (!values.empty())
      values.emplace_back(make_punct('|'));
    values.emplace_back(make_int_literal(value, "u8"));
  }
  TokenStream arms;
  if (!values.empty())
    arms = kMakeUleEnumAcceptArm.fill({{"values", std::move(values)}});
  for (const Discriminant& d : discriminants) {
    if (d.cfg && !set.test(d.value)) {
      extend(arms, kMakeUleEnumCfgAcceptArm.fill({{"cfg", cfg_attribute(d.cfg)},
                                                  {"value", make_int_literal(d.value, "u8")}}));
    }
  }
  return arms;
}

const Template kMakeUleEnumStoredAs = quote<
    "#cfg const _: () = ::core::assert!("
    "unsafe { ::core::mem::transmute::<#name, ::core::primitive::u8>(#name::#variant) } "
    "== #value, #message);">();

// `from_unaligned` reinterprets an accepted byte as the enum. That is sound
// only if each accepted byte is how the compiler stores the variant that
// declared it, which the tokens alone cannot promise: an attribute applied
// after ours may change the representation or the discriminants. So each
// variant's stored byte is compared, at compile time, with the value the
// validator accepts for it.
TokenStream discriminant_proof(const Ident& name, const std::vector<Discriminant>& discriminants) {
  TokenStream proof;
  for (const Discriminant& d : discriminants) {
    const std::string message =
        "#[make_ule]: variant `" + d.variant->ident.text + "` of `" + name.text +
        "` is not stored as the byte " + std::to_string(d.value) +
        "; an attribute applied after #[make_ule] may have changed the enum's "
        "representation or discriminants";
    extend(proof, kMakeUleEnumStoredAs.fill({{"cfg", cfg_attribute(d.cfg)},
                                             {"name", name},
                                             {"variant", d.variant->ident},
                                             {"value", make_int_literal(d.value, "u8")},
                                             {"message", make_string_literal(message)}}));
  }
  return proof;
}

}  // namespace

// The companion holds the byte; the derives are named by path, so that a
// user's macro of the same name cannot stand in for them.
const Template kMakeUleEnumCompanion = quote<R"(
  #[repr(transparent)]
  #[derive(::core::marker::Copy, ::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq)]
  #ord_derive
  #hash_derive
  #[doc = #doc]
  #vis struct #ule_name(::core::primitive::u8);
)">();

const Template kMakeUleEnumOrdDerive =
    quote<"#[derive(::core::cmp::Ord, ::core::cmp::PartialOrd)]">();

const Template kMakeUleEnumHashDerive = quote<"#[derive(::core::hash::Hash)]">();

// One match over every accepted byte; the empty slice is valid.
const Template kMakeUleEnumUle = quote<R"(
  unsafe impl kestvec::ule::ULE for #ule_name {
    #[inline]
    fn validate_bytes(__kestvec_bytes: &[::core::primitive::u8]) -> ::core::result::Result<(), kestvec::ule::UleError> {
      for __kestvec_byte in __kestvec_bytes {
        match *__kestvec_byte {
          #arms
          _ => return ::core::result::Result::Err(kestvec::ule::UleError::parse::<Self>()),
        }
      }
      ::core::result::Result::Ok(())
    }
  }
)">();

// `from_unaligned` maps each accepted byte to the variant that declared it.
// It does not reinterpret the byte: safe code in the enum's own module can
// build the companion from any byte (its field is private to the module,
// not to us), and such a byte must not become an invalid enum value. A
// byte that is no discriminant panics; through the validator or
// `to_unaligned` none arrives, and the proof shows at compile time that the
// bytes `to_unaligned` stores are the ones matched here.
const Template kMakeUleEnumAsUle = quote<R"(
  #[allow(deprecated)]
  impl kestvec::ule::AsULE for #name #bounds {
    type ULE = #ule_name;
    fn to_unaligned(self) -> Self::ULE {
      #ule_name(self as ::core::primitive::u8)
    }
    fn from_unaligned(__kestvec_unaligned: Self::ULE) -> Self {
      #discriminant_proof
      #variant_set_proof
      match __kestvec_unaligned.0 {
        #from_arms
        _ => ::core::panic!(#invalid_message),
      }
    }
  }
)">();

namespace {

// The proofs above cover the variants this macro saw; an attribute applied
// after it may add one, whose byte the validator would refuse. A match over
// the enum that lists exactly those variants, with no wildcard, compiles
// only while they are all there is.
const Template kMakeUleEnumVariantSet = quote<
    "const _: fn(#name) -> ::core::primitive::u8 = |__kestvec_value| match __kestvec_value { "
    "#arms };">();

const Template kMakeUleEnumVariantArm = quote<"#cfg #name::#variant => #value,">();

TokenStream variant_set_proof(const Ident& name, const std::vector<Discriminant>& discriminants) {
  TokenStream arms;
  for (const Discriminant& d : discriminants) {
    extend(arms, kMakeUleEnumVariantArm.fill({{"cfg", cfg_attribute(d.cfg)},
                                              {"name", name},
                                              {"variant", d.variant->ident},
                                              {"value", make_int_literal(d.value, "u8")}}));
  }
  return kMakeUleEnumVariantSet.fill({{"name", name}, {"arms", std::move(arms)}});
}

}  // namespace

const Template kMakeUleEnumFromArm = quote<"#cfg #value => Self::#variant,">();

// `0u8 => Self::A, 5u8 => Self::C,`: one arm per variant.
TokenStream from_arms(const std::vector<Discriminant>& discriminants) {
  TokenStream arms;
  for (const Discriminant& d : discriminants) {
    extend(arms, kMakeUleEnumFromArm.fill({{"cfg", cfg_attribute(d.cfg)},
                                           {"value", make_int_literal(d.value, "u8")},
                                           {"variant", d.variant->ident}}));
  }
  return arms;
}

// `dead_code` is allowed: a crate that never builds its enum from a byte
// must still compile warning-free.
const Template kMakeUleEnumNewFromU8 = quote<R"(
  #[allow(deprecated)]
  impl #name #bounds {
    #[doc = r" Attempt to construct the value from its corresponding integer,"]
    #[doc = r" returning `None` if not possible"]
    #[allow(dead_code)]
    pub(crate) fn new_from_u8(__kestvec_value: ::core::primitive::u8) -> ::core::option::Option<Self> {
      if ::core::result::Result::is_ok(
          &<#ule_name as kestvec::ule::ULE>::validate_bytes(&[__kestvec_value])) {
        ::core::option::Option::Some(kestvec::ule::AsULE::from_unaligned(#ule_name(__kestvec_value)))
      } else {
        ::core::option::Option::None
      }
    }
  }
)">();

TokenStream make_ule_enum_impl(const Expansion& expansion) {
  const Ident& name = expansion.item.ident;
  const Ident& ule_name = expansion.ule_name;
  const KestVecAttrs& attrs = expansion.options;
  auto discriminants = check_byte_enum(expansion);
  if (!discriminants)
    return render_error(discriminants.error());

  const Literal doc = make_string_literal("[`ULE`](kestvec::ule::ULE) type for " + name.text);
  // An enum without `Copy` has no `AsULE` implementation: the check alone
  // reports it.
  const TokenStream bounds = item_bounds(expansion.item);
  TokenStream out = copy_check(name);
  extend(out, kMakeUleEnumCompanion.fill(
                  {{"ord_derive", attrs.skip_ord ? TokenStream{} : kMakeUleEnumOrdDerive.fill({})},
                   {"hash_derive", attrs.hash ? kMakeUleEnumHashDerive.fill({}) : TokenStream{}},
                   {"doc", doc},
                   {"vis", expansion.item.vis},
                   {"ule_name", ule_name}}));
  extend(out, kMakeUleEnumUle.fill({{"ule_name", ule_name}, {"arms", match_arms(*discriminants)}}));
  extend(
      out,
      kMakeUleEnumAsUle.fill(
          {{"name", name},
           {"bounds", bounds},
           {"ule_name", ule_name},
           {"discriminant_proof", discriminant_proof(name, *discriminants)},
           {"variant_set_proof", variant_set_proof(name, *discriminants)},
           {"from_arms", from_arms(*discriminants)},
           {"invalid_message", make_string_literal("`" + ule_name.text +
                                                   "` holds a byte that is no discriminant of `" +
                                                   name.text + "`")}}));
  extend(out,
         kMakeUleEnumNewFromU8.fill({{"name", name}, {"bounds", bounds}, {"ule_name", ule_name}}));
  return out;
}

}  // namespace kestvec::make_ule
