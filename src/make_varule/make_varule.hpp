// `#[make_varule(FooULE)]`: a companion variable-length type for a struct
// whose fields include strings, slices, vectors or nested variable-length
// types.
//
// The driver keeps the item (without its `kestvec` option attributes) and
// adds the companion `FooULE`: the sized fields in their `ULE` form, then
// all variable-length data as one tail. Around it come the accessors of a
// multi-field tail, the encoder (`EncodeAsVarULE`), the conversions back to
// the item (`KestFrom`, `From`), the companion's `VarULE` implementation and
// the trait implementations the options ask for. An error of the checks is
// the whole output; only the missing-lifetime error of the conversions
// stands in their place inside an otherwise complete output.
//
// Every impl that names the user's struct has `#[allow(deprecated)]`, since
// the struct may itself be deprecated.
#pragma once

#include <optional>
#include <vector>

#include "make_varule/unsized_fields.hpp"
#include "syntax/tree/ast.hpp"
#include "utils/expansion.hpp"
#include "utils/fields.hpp"
#include "utils/plain_bytes.hpp"

namespace kestvec::make_varule {

// The whole output of the macro for `input`, companion named `ule_name`.
TokenStream make_varule_impl(Ident ule_name, DeriveInput input);

// One expansion past its checks: what the generators of the encoder, the
// conversions and the trait implementations share. The references point
// into the driver's records, which outlive it.
struct VarExpansion {
  // The companion's name, the item (without its option attributes), the
  // item's span as written, and the options.
  const Expansion& expansion;
  // The struct's lifetime, if it has one.
  std::optional<Lifetime> lt;
  // The sized fields in declaration order, and the unsized ones.
  const std::vector<FieldInfo>& sized;
  const UnsizedFields& unsized;
  // The companion as declared: the sized fields as their byte forms, then
  // the tail.
  const PlainBytesStruct& companion;
  // The where clause every item carries (utils/bounds.hpp).
  TokenStream bounds;

  const Ident& name() const { return expansion.item.ident; }
  const Ident& ule_name() const { return expansion.ule_name; }
};

// The lifetime parameter of `item`, if any.
std::optional<Lifetime> lifetime_of(const DeriveInput& item);

// `KestFrom<'lt, Companion>` for the item, then `From<&'lt Companion>`
// unless `skip_derive(From)`; nothing when some unsized field cannot be
// borrowed back; the missing-lifetime error, spanning the item, when the
// struct has no lifetime.
TokenStream make_kf_and_from_impl(const VarExpansion& var);

// The companion's trait implementations after its `VarULE` implementation,
// in output order, as the options switch them. They name the user's struct
// with its lifetime (if any) written as `'_` (`Name<'_>`): a path that
// hides a lifetime is rejected under `rust_2018_idioms`. The
// implementations that convert a companion back through `KestFrom` name the
// struct at the first field that cannot borrow from the companion, if any,
// so that its missing `KestFrom` is reported at that field.
TokenStream make_trait_impls(const VarExpansion& var);

}  // namespace kestvec::make_varule
