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
#include "syntax/ast.hpp"
#include "utils/attrs.hpp"
#include "utils/fields.hpp"

namespace kestvec::make_varule {

// The whole output of the macro for `input`, companion named `ule_name`.
TokenStream make_varule_impl(Ident ule_name, DeriveInput input);

// `KestFrom<'lt, Companion>` for the item, then `From<&'lt Companion>`
// unless `skip_from`; nothing when some unsized field cannot be borrowed
// back; the missing-lifetime error (spanning `first`..`last`) when `lt` is
// absent.
TokenStream make_kf_and_from_impl(const std::vector<FieldInfo>& sized, const UnsizedFields& unsized,
                                  const DeriveInput& item, const Ident& name, const Ident& ule_name,
                                  const std::optional<Lifetime>& lt, Span first, Span last,
                                  bool skip_from, const TokenStream& bounds = {});

// The companion's trait implementations after its `VarULE` implementation,
// in output order, as `attrs` switch them. `name_ty` is the user's struct as
// a type, its lifetime (if any) written as `'_` (`Name<'_>`): a path that
// hides a lifetime is rejected under `rust_2018_idioms`. `owned_field` is the
// type of a field that cannot borrow from the companion, or nullptr: the
// implementations that convert a companion back through `KestFrom` name the
// struct there, so that its missing `KestFrom` is reported at that field.
TokenStream make_trait_impls(const TokenStream& name_ty, const Ident& ule_name,
                             const KestVecAttrs& attrs, const Type* owned_field,
                             const TokenStream& bounds = {});

}  // namespace kestvec::make_varule
