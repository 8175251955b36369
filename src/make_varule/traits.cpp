#include <string>

#include "make_varule/make_varule.hpp"
#include "syntax/quote/quote.hpp"

namespace kestvec::make_varule {
namespace {

// `#conv` below is the `KestFrom` conversion of a companion reference back
// to the user's struct; its lifetime is inferred. `#serde` is the runtime's
// re-export of serde.

// Companions order as the values they convert back to; `cmp_values` is
// `Ord::cmp` with a message, for a struct without `Ord`, that names
// `#[kestvec::skip_derive(Ord)]`.
const Template kVarOrdImpls = quote<R"(
  impl ::core::cmp::PartialOrd for #ule_name #bounds {
    fn partial_cmp(&self, __kestvec_other: &Self)
        -> ::core::option::Option<::core::cmp::Ordering> {
      ::core::option::Option::Some(<Self as ::core::cmp::Ord>::cmp(self, __kestvec_other))
    }
  }
  #[allow(deprecated)]
  impl ::core::cmp::Ord for #ule_name #bounds {
    fn cmp(&self, __kestvec_other: &Self) -> ::core::cmp::Ordering {
      let __kestvec_this = #conv::kest_from(self);
      let __kestvec_other = #conv::kest_from(__kestvec_other);
      kestvec::__kestvec_internal_reexport::cmp_values::<#name>(&__kestvec_this, &__kestvec_other)
    }
  }
)">();

// Equal exactly when the bytes are equal.
const Template kVarEqImpls = quote<R"(
  impl ::core::cmp::PartialEq for #ule_name #bounds {
    fn eq(&self, __kestvec_other: &Self) -> ::core::primitive::bool {
      <Self as kestvec::ule::VarULE>::as_bytes(self)
          == <Self as kestvec::ule::VarULE>::as_bytes(__kestvec_other)
    }
  }
  impl ::core::cmp::Eq for #ule_name #bounds {}
)">();

const Template kVarMapGlue = quote<R"(
  impl<'a> kestvec::maps::KestMapKV<'a> for #ule_name #bounds {
    type Container = kestvec::VarKestVec<'a, #ule_name>;
    type Slice = kestvec::VarKestSlice<#ule_name>;
    type GetType = #ule_name;
    type OwnedType = kestvec::__kestvec_internal_reexport::boxed::Box<#ule_name>;
  }
)">();

// Human-readable formats see the user's struct, others the companion's
// bytes as one byte string.
const Template kVarSerialize = quote<R"(
  #[allow(deprecated)]
  impl #serde::Serialize for #ule_name #bounds {
    fn serialize<__KestvecS>(&self, __kestvec_serializer: __KestvecS)
        -> ::core::result::Result<
            <__KestvecS as #serde::Serializer>::Ok, <__KestvecS as #serde::Serializer>::Error>
    where __KestvecS: #serde::Serializer {
      if <__KestvecS as #serde::Serializer>::is_human_readable(&__kestvec_serializer) {
        let __kestvec_this = #conv::kest_from(self);
        <#name as #serde::Serialize>::serialize(&__kestvec_this, __kestvec_serializer)
      } else {
        <__KestvecS as #serde::Serializer>::serialize_bytes(
            __kestvec_serializer, <Self as kestvec::ule::VarULE>::as_bytes(self))
      }
    }
  }
)">();

// A box is read from a human-readable format through the user's struct and
// its encoder, from any other by borrowing the bytes and copying them. The
// encoder is the `try_` one: a value read from the input may hold a field
// too long for the index format, which is the input's error (naming the
// format that fits), never a panic. A reference can only borrow: the bytes
// are validated, and a human-readable format always fails.
const Template kVarDeserialize = quote<R"(
  #[allow(deprecated)]
  impl<'de> #serde::Deserialize<'de> for kestvec::__kestvec_internal_reexport::boxed::Box<#ule_name> #bounds {
    fn deserialize<__KestvecD>(__kestvec_deserializer: __KestvecD)
        -> ::core::result::Result<Self, <__KestvecD as #serde::Deserializer<'de>>::Error>
    where __KestvecD: #serde::Deserializer<'de> {
      if <__KestvecD as #serde::Deserializer<'de>>::is_human_readable(&__kestvec_deserializer) {
        let __kestvec_this =
            <#name as #serde::Deserialize<'de>>::deserialize(__kestvec_deserializer)?;
        ::core::result::Result::map_err(
            kestvec::ule::try_encode_varule_to_box(&__kestvec_this),
            <<__KestvecD as #serde::Deserializer<'de>>::Error as #serde::de::Error>::custom)
      } else {
        let __kestvec_deserialized =
            <&#ule_name as #serde::Deserialize<'de>>::deserialize(__kestvec_deserializer)?;
        ::core::result::Result::Ok(
            <#ule_name as kestvec::ule::VarULE>::to_boxed(__kestvec_deserialized))
      }
    }
  }
  impl<'a, 'de: 'a> #serde::Deserialize<'de> for &'a #ule_name #bounds {
    fn deserialize<__KestvecD>(__kestvec_deserializer: __KestvecD)
        -> ::core::result::Result<Self, <__KestvecD as #serde::Deserializer<'de>>::Error>
    where __KestvecD: #serde::Deserializer<'de> {
      if !<__KestvecD as #serde::Deserializer<'de>>::is_human_readable(&__kestvec_deserializer) {
        let __kestvec_bytes =
            <&'de [::core::primitive::u8] as #serde::Deserialize<'de>>::deserialize(
                __kestvec_deserializer)?;
        ::core::result::Result::map_err(
            <#ule_name as kestvec::ule::VarULE>::parse_bytes(__kestvec_bytes),
            <<__KestvecD as #serde::Deserializer<'de>>::Error as #serde::de::Error>::custom)
      } else {
        ::core::result::Result::Err(
            <<__KestvecD as #serde::Deserializer<'de>>::Error as #serde::de::Error>::custom(#msg))
      }
    }
  }
)">();

// A companion prints as the value it converts back to.
const Template kVarDebug = quote<R"(
  #[allow(deprecated)]
  impl ::core::fmt::Debug for #ule_name #bounds {
    fn fmt(&self, __kestvec_formatter: &mut ::core::fmt::Formatter<'_>) -> ::core::fmt::Result {
      let __kestvec_this = #conv::kest_from(self);
      <#name as ::core::fmt::Debug>::fmt(&__kestvec_this, __kestvec_formatter)
    }
  }
)">();

const Template kVarToOwned = quote<R"(
  impl kestvec::__kestvec_internal_reexport::borrow::ToOwned for #ule_name #bounds {
    type Owned = kestvec::__kestvec_internal_reexport::boxed::Box<Self>;
    fn to_owned(&self) -> <Self as kestvec::__kestvec_internal_reexport::borrow::ToOwned>::Owned {
      kestvec::ule::encode_varule_to_box(self)
    }
  }
)">();

// The bytes in one write, as equality compares them.
const Template kVarHash = quote<R"(
  impl ::core::hash::Hash for #ule_name #bounds {
    fn hash<__KestvecH>(&self, __kestvec_state: &mut __KestvecH)
    where __KestvecH: ::core::hash::Hasher {
      <__KestvecH as ::core::hash::Hasher>::write(
          __kestvec_state, <#ule_name as kestvec::ule::VarULE>::as_bytes(self));
    }
  }
)">();

const Template kElidedLtArgs = quote<"<'_>">();

const Template kSerdePath = quote<"kestvec::__kestvec_internal_reexport::serde">();

const Template kConvPath =
    quote<"<#name as kestvec::__kestvec_internal_reexport::KestFrom<#ule_name>>">();

}  // namespace

TokenStream make_trait_impls(const VarExpansion& var) {
  const Ident& ule_name = var.ule_name();
  const KestVecAttrs& attrs = var.expansion.options;
  const Type* owned_field = var.unsized.first_owned_type();
  const TokenStream& bounds = var.bounds;
  TokenStream name_ty = to_tokens(var.name());
  if (var.lt)
    extend(name_ty, kElidedLtArgs.fill({}));
  // The conversions name the struct at the field that cannot borrow, so
  // that a missing `KestFrom` is reported there.
  TokenStream conv_name = name_ty;
  if (owned_field != nullptr && !conv_name.empty()) {
    const Span at_field = owned_field->first_span();
    conv_name = spanned_at(std::move(conv_name), at_field);
    if (auto* ident = std::get_if<Ident>(&conv_name.front().value))
      ident->span = at_field;
  }
  const TokenStream conv = kConvPath.fill({{"name", conv_name}, {"ule_name", ule_name}});
  TokenStream out;
  if (!attrs.skip_ord)
    extend(out,
           kVarOrdImpls.fill(
               {{"bounds", bounds}, {"ule_name", ule_name}, {"conv", conv}, {"name", name_ty}}));
  extend(out, kVarEqImpls.fill({{"bounds", bounds}, {"ule_name", ule_name}}));
  if (!attrs.skip_kv)
    extend(out, kVarMapGlue.fill({{"bounds", bounds}, {"ule_name", ule_name}}));
  if (attrs.serialize) {
    extend(out, kVarSerialize.fill({{"bounds", bounds},
                                    {"serde", kSerdePath.fill({})},
                                    {"ule_name", ule_name},
                                    {"conv", conv},
                                    {"name", name_ty}}));
  }
  if (attrs.deserialize) {
    extend(out, kVarDeserialize.fill(
                    {{"bounds", bounds},
                     {"serde", kSerdePath.fill({})},
                     {"ule_name", ule_name},
                     {"name", name_ty},
                     {"msg", make_string_literal("&" + ule_name.text +
                                                 " can only deserialize in zero-copy ways")}}));
  }
  if (attrs.debug)
    extend(out,
           kVarDebug.fill(
               {{"bounds", bounds}, {"ule_name", ule_name}, {"conv", conv}, {"name", name_ty}}));
  if (!attrs.skip_toowned)
    extend(out, kVarToOwned.fill({{"bounds", bounds}, {"ule_name", ule_name}}));
  if (attrs.hash)
    extend(out, kVarHash.fill({{"bounds", bounds}, {"ule_name", ule_name}}));
  return out;
}

}  // namespace kestvec::make_varule
