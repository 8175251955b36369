// `#[make_ule(FooULE)]`: a companion plain-bytes type for a struct of
// fixed-size fields or for a field-less `#[repr(u8)]` enum.
//
// The driver keeps the item (without its `kestvec` option attributes) and
// adds the companion type `FooULE`, its `ULE` implementation, the `AsULE`
// conversion between the two and, as the options ask, ordering, hashing,
// `Debug` and the `KestMapKV` glue. Errors of the driver (generics, option
// attributes, a union) are the whole output; an error of the struct or enum
// generator stands in place of that generator's items, after the item and
// before the shared items, so the item itself still compiles.
//
// What the generated code assumes about the layout is proven at compile
// time: the ULE derive's code generates the companion's validator, with
// its layout proof, from the model the companion is declared from, and the
// enum conversion checks that every discriminant it accepts is the byte
// the compiler stores for its variant.
#pragma once

#include <vector>

#include "syntax/tree/ast.hpp"
#include "utils/expansion.hpp"

namespace kestvec::make_ule {

// The whole output of the macro for `input`, companion named `ule_name`.
TokenStream make_ule_impl(Ident ule_name, DeriveInput input);

// The companion struct of a struct, its `ULE` implementation, the `AsULE`
// conversion and the ordering and hash items `attrs` ask for; or the
// non-empty-struct error.
TokenStream make_ule_struct_impl(const Expansion& expansion);

// The where clause every item made for `item` carries (utils/bounds.hpp):
// for a struct, `T: AsULE` for each field type `T`, spanned at the field's
// type; for both kinds, the item's own `Copy` (which `AsULE` requires),
// spanned at its name. An item without `Copy` then has no `AsULE`
// implementation, and only `copy_check` reports it.
TokenStream item_bounds(const DeriveInput& item);

// The one report of an item `name` without `Copy`, at its name, with the
// runtime's message saying what to derive.
TokenStream copy_check(const Ident& name);

// The one-byte companion of a `#[repr(u8)]` enum, its `ULE` implementation
// over the declared discriminants, the `AsULE` conversion and
// `new_from_u8`; or the first error of the checks.
TokenStream make_ule_enum_impl(const Expansion& expansion);

}  // namespace kestvec::make_ule
