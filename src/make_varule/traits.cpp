#include "make_varule/traits.hpp"

#include "utils/bounds.hpp"
#include "utils/model.hpp"

namespace kestvec::plain {
namespace {

// `{conv}` below is the `KestFrom` conversion of a companion reference
// back to the user's struct, its lifetime inferred; `{serde}` is the
// runtime's re-export of serde.

// Companions order as the values they convert back to; `cmp_values` is
// `Ord::cmp` with a message, for a struct without `Ord`, that names
// `#[kestvec::skip_derive(Ord)]`.
constexpr Str kVarOrdImpls = R"KV(
  impl ::core::cmp::PartialOrd for {ule} {bounds} {
    fn partial_cmp(&self, __kestvec_other: &Self)
        -> ::core::option::Option<::core::cmp::Ordering> {
      ::core::option::Option::Some(<Self as ::core::cmp::Ord>::cmp(self, __kestvec_other))
    }
  }
  #[allow(deprecated)]
  impl ::core::cmp::Ord for {ule} {bounds} {
    fn cmp(&self, __kestvec_other: &Self) -> ::core::cmp::Ordering {
      let __kestvec_this = {conv}::kest_from(self);
      let __kestvec_other = {conv}::kest_from(__kestvec_other);
      kestvec::__kestvec_internal_reexport::cmp_values::<{name}>(&__kestvec_this, &__kestvec_other)
    }
  }
)KV";

// Equal exactly when the bytes are equal.
constexpr Str kVarEqImpls = R"KV(
  impl ::core::cmp::PartialEq for {ule} {bounds} {
    fn eq(&self, __kestvec_other: &Self) -> ::core::primitive::bool {
      <Self as kestvec::ule::VarULE>::as_bytes(self)
          == <Self as kestvec::ule::VarULE>::as_bytes(__kestvec_other)
    }
  }
  impl ::core::cmp::Eq for {ule} {bounds} {}
)KV";

constexpr Str kVarMapGlue = R"KV(
  impl<'a> kestvec::maps::KestMapKV<'a> for {ule} {bounds} {
    type Container = kestvec::VarKestVec<'a, {ule}>;
    type Slice = kestvec::VarKestSlice<{ule}>;
    type GetType = {ule};
    type OwnedType = kestvec::__kestvec_internal_reexport::boxed::Box<{ule}>;
  }
)KV";

// Human-readable formats see the user's struct, others the companion's
// bytes as one byte string.
constexpr Str kVarSerialize = R"KV(
  #[allow(deprecated)]
  impl {serde}::Serialize for {ule} {bounds} {
    fn serialize<__KestvecS>(&self, __kestvec_serializer: __KestvecS)
        -> ::core::result::Result<
            <__KestvecS as {serde}::Serializer>::Ok, <__KestvecS as {serde}::Serializer>::Error>
    where __KestvecS: {serde}::Serializer {
      if <__KestvecS as {serde}::Serializer>::is_human_readable(&__kestvec_serializer) {
        let __kestvec_this = {conv}::kest_from(self);
        <{name} as {serde}::Serialize>::serialize(&__kestvec_this, __kestvec_serializer)
      } else {
        <__KestvecS as {serde}::Serializer>::serialize_bytes(
            __kestvec_serializer, <Self as kestvec::ule::VarULE>::as_bytes(self))
      }
    }
  }
)KV";

// A box is read from a human-readable format through the user's struct and
// its encoder, from any other by borrowing the bytes and copying them. The
// encoder is the `try_` one: a value read from the input may hold a field
// too long for the index format, which is the input's error (naming the
// format that fits), never a panic. A reference can only borrow: the bytes
// are validated, and a human-readable format always fails.
constexpr Str kVarDeserialize = R"KV(
  #[allow(deprecated)]
  impl<'de> {serde}::Deserialize<'de> for kestvec::__kestvec_internal_reexport::boxed::Box<{ule}> {bounds} {
    fn deserialize<__KestvecD>(__kestvec_deserializer: __KestvecD)
        -> ::core::result::Result<Self, <__KestvecD as {serde}::Deserializer<'de>>::Error>
    where __KestvecD: {serde}::Deserializer<'de> {
      if <__KestvecD as {serde}::Deserializer<'de>>::is_human_readable(&__kestvec_deserializer) {
        let __kestvec_this =
            <{name} as {serde}::Deserialize<'de>>::deserialize(__kestvec_deserializer)?;
        ::core::result::Result::map_err(
            kestvec::ule::try_encode_varule_to_box(&__kestvec_this),
            <<__KestvecD as {serde}::Deserializer<'de>>::Error as {serde}::de::Error>::custom)
      } else {
        let __kestvec_deserialized =
            <&{ule} as {serde}::Deserialize<'de>>::deserialize(__kestvec_deserializer)?;
        ::core::result::Result::Ok(
            <{ule} as kestvec::ule::VarULE>::to_boxed(__kestvec_deserialized))
      }
    }
  }
  impl<'a, 'de: 'a> {serde}::Deserialize<'de> for &'a {ule} {bounds} {
    fn deserialize<__KestvecD>(__kestvec_deserializer: __KestvecD)
        -> ::core::result::Result<Self, <__KestvecD as {serde}::Deserializer<'de>>::Error>
    where __KestvecD: {serde}::Deserializer<'de> {
      if !<__KestvecD as {serde}::Deserializer<'de>>::is_human_readable(&__kestvec_deserializer) {
        let __kestvec_bytes =
            <&'de [::core::primitive::u8] as {serde}::Deserialize<'de>>::deserialize(
                __kestvec_deserializer)?;
        ::core::result::Result::map_err(
            <{ule} as kestvec::ule::VarULE>::parse_bytes(__kestvec_bytes),
            <<__KestvecD as {serde}::Deserializer<'de>>::Error as {serde}::de::Error>::custom)
      } else {
        ::core::result::Result::Err(
            <<__KestvecD as {serde}::Deserializer<'de>>::Error as {serde}::de::Error>::custom({msg}))
      }
    }
  }
)KV";

// A companion prints as the value it converts back to.
constexpr Str kVarDebug = R"KV(
  #[allow(deprecated)]
  impl ::core::fmt::Debug for {ule} {bounds} {
    fn fmt(&self, __kestvec_formatter: &mut ::core::fmt::Formatter<'_>) -> ::core::fmt::Result {
      let __kestvec_this = {conv}::kest_from(self);
      <{name} as ::core::fmt::Debug>::fmt(&__kestvec_this, __kestvec_formatter)
    }
  }
)KV";

constexpr Str kVarToOwned = R"KV(
  impl kestvec::__kestvec_internal_reexport::borrow::ToOwned for {ule} {bounds} {
    type Owned = kestvec::__kestvec_internal_reexport::boxed::Box<Self>;
    fn to_owned(&self) -> <Self as kestvec::__kestvec_internal_reexport::borrow::ToOwned>::Owned {
      kestvec::ule::encode_varule_to_box(self)
    }
  }
)KV";

// The bytes in one write, as equality compares them.
constexpr Str kVarHash = R"KV(
  impl ::core::hash::Hash for {ule} {bounds} {
    fn hash<__KestvecH>(&self, __kestvec_state: &mut __KestvecH)
    where __KestvecH: ::core::hash::Hasher {
      <__KestvecH as ::core::hash::Hasher>::write(
          __kestvec_state, <{ule} as kestvec::ule::VarULE>::as_bytes(self));
    }
  }
)KV";

constexpr Str kVarConv = " <{name} as kestvec::__kestvec_internal_reexport::KestFrom<{ule}>> ";

// `From` is named by path: under `#![no_implicit_prelude]` the bare name
// does not resolve, and a user's trait of that name must not take its place.
constexpr Str kVarFromImpl = R"KV(
  #[allow(deprecated)]
  impl<{lt}> ::core::convert::From<&{lt} {ule}> for {name}<{lt}> {bounds} {
    fn from(__kestvec_other: &{lt} {ule}) -> Self {
      <Self as kestvec::__kestvec_internal_reexport::KestFrom<{lt}, {ule}>>::kest_from(
          __kestvec_other)
    }
  }
)KV";

constexpr Str kVarKestFromImpl = R"KV(
  #[allow(deprecated)]
  impl<{lt}> kestvec::__kestvec_internal_reexport::KestFrom<{lt}, {ule}> for {name}<{lt}> {bounds} {
    fn kest_from(__kestvec_other: &{lt} {ule}) -> Self {
      Self {inits}
    }
  }
)KV";

// The struct as the implementations name it: `Name`, or `Name<'_>` for a
// struct with a lifetime.
void write_var_name_ty(Writer& w, const void* context) {
  const VarItem& v = var_item(context);
  w.tokens(v.name());
  if (v.has_lifetime())
    w.text("<'_> ");
}

// The same, all of it spanned at the first field that cannot borrow from
// the companion, if any.
void write_var_conv_name(Writer& w, const void* context) {
  const VarItem& v = var_item(context);
  const std::uint32_t owned = first_owned(v);
  if (owned == kNoToken) {
    write_var_name_ty(w, context);
    return;
  }
  const std::uint32_t span = first_span(v.r, v.field(owned).ty);
  const Token& name = v.r.token(v.item.name);
  w.ident(name.spelling(), span);
  if (v.has_lifetime())
    w.spanned("<'_>", span);
  w.text(" ");
}

void write_var_conv(Writer& w, const void* context) {
  w.write(kVarConv, {Fill::of_call("name", write_var_conv_name, context),
                     Fill::of_call("ule", write_var_companion_name, context)});
}

void write_var_lifetime(Writer& w, const void* context) {
  w.tokens(var_item(context).lifetime);
}

// The sized fields' initialisers, then the unsized ones', in the struct's
// braces or parentheses.
void write_var_inits(Writer& w, const void* context) {
  const VarItem& v = var_item(context);
  const bool named = v.model.style == Style::kNamed;
  w.text(named ? Str(" {") : Str(" ("));
  bool comma = false;
  for (const std::uint32_t f : v.sized) {
    const FieldModel& m = v.model_of(f);
    const Field& field = v.field(f);
    if (comma)
      w.text(",");
    comma = true;
    write_cfg(v.r, field.attrs, m.cfg_count, m.first_cfg, w);
    write_setter(field, w);
    w.text(" ");
    write_byte_form_conversion(v.r, field.ty, v.lifetime_ident, "from_unaligned", w);
    w.text("(__kestvec_other.");
    write_var_accessor(v, f, w);
    w.text(")");
  }
  for (const std::uint32_t f : v.unsized) {
    if (comma)
      w.text(",");
    comma = true;
    write_kest_from_setter(v, f, w);
  }
  w.text(named ? Str("} ") : Str(") "));
}

}  // namespace

void write_kest_from(const VarItem& v, Writer& w) {
  if (first_owned(v) != kNoToken)
    return;
  if (!v.has_lifetime()) {
    write_failure(Failure::at(v.model.first_span, v.model.last_span, Msg::kVaruleKestFromLifetime),
                  w);
    return;
  }
  const Fill fills[] = {Fill::of_call("lt", write_var_lifetime, &v),
                        Fill::of_call("ule", write_var_companion_name, &v),
                        Fill::of_tokens("name", v.name()), Fill::of_call("bounds", write_where, &v),
                        Fill::of_call("inits", write_var_inits, &v)};
  w.write(kVarKestFromImpl, fills);
  if (!v.model.options.skip_from)
    w.write(kVarFromImpl, fills);
}

void write_trait_impls(const VarItem& v, Writer& w) {
  const Options& o = v.model.options;
  const Fill ule = Fill::of_call("ule", write_var_companion_name, &v);
  const Fill bounds = Fill::of_call("bounds", write_where, &v);
  const Fill name = Fill::of_call("name", write_var_name_ty, &v);
  const Fill conv = Fill::of_call("conv", write_var_conv, &v);
  const Fill serde = Fill::of_text("serde", " kestvec::__kestvec_internal_reexport::serde");
  if (!o.skip_ord)
    w.write(kVarOrdImpls, {ule, bounds, conv, name});
  w.write(kVarEqImpls, {ule, bounds});
  if (!o.skip_kv)
    w.write(kVarMapGlue, {ule, bounds});
  if (o.serialize)
    w.write(kVarSerialize, {ule, bounds, conv, name, serde});
  if (o.deserialize) {
    Failure text;
    text.msg = Msg::kVaruleBorrowOnly;
    text.with(v.model.companion_text);
    Bytes message;
    write_message(text, message);
    Bytes literal;
    string_literal(message.view(), literal);
    w.write(kVarDeserialize, {ule, bounds, name, serde, Fill::of_literal("msg", literal.view())});
  }
  if (o.debug)
    w.write(kVarDebug, {ule, bounds, conv, name});
  if (!o.skip_toowned)
    w.write(kVarToOwned, {ule, bounds});
  if (o.hash)
    w.write(kVarHash, {ule, bounds});
}

}  // namespace kestvec::plain
