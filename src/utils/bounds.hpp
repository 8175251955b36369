// Keeping one failed trait bound of a field type from cascading.
//
// A field type without the trait the generated code needs (a `String` in a
// #[make_ule] struct, a `Vec<String>` in a #[make_varule] one) makes every
// generated item that names it fail with the same unsatisfied bound, far
// from the field.
//
// A sized field's byte form and its conversions are named through the
// runtime's `FieldForm`, whose constant argument holds the check: where the
// type has none, that check is the one error, at the field, and the form
// and the conversions are error types everywhere else, so nothing that
// names them adds another, and the items need no bound of their own. The
// type is written without the struct's lifetime where none is in scope
// (`byte_form_of`), so that a field such as `id: Id<'a>` builds.
//
// For the other bounds (a #[make_varule] field holding a sequence of sized
// values):
//
//   - `where_for_all`: the bounds for every generated item, each under a
//     `for<'__kestvec>` binder. When a bound holds, it changes nothing. When
//     it does not, the binder keeps the compiler from reporting it as a
//     trivially false bound, and the items are checked as if it held, so
//     they add no error of their own;
//   - `check_bounds`: one function whose where clause holds the bounds that
//     nothing else reports, each spanned at its field's type: the error at
//     the field, with the trait's own advice.
//
// Soundness does not rest on either: a bound that fails still fails the
// build.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "syntax/tokens/token.hpp"
#include "syntax/tree/ast.hpp"
#include "utils/fields.hpp"

namespace kestvec {

// `#ty: #trait_path`, reported at `span`.
struct TypeBound {
  TokenStream ty;
  TokenStream trait_path;
  Span span;
};

// The byte form of `ty`, `<#ty as kestvec::ule::AsULE>::ULE`, as generated
// code names it: `<#ty as FieldForm<{ has_byte_form::<#ty>() }>>::ULE`
// (runtime/src/ule/mod.rs), spanned at the type. `lt` is the struct's
// lifetime, if any: it is written `'static` in the form, which must name
// no lifetime (the companion has none, and a constant in a body cannot
// name the body's), and `'_` in the check. Where `ty` has no byte form,
// the check is the one error, at the type, and the compiler takes the form
// for an error type, so nothing that names it adds another.
TokenStream byte_form_of(const Type& ty, const std::optional<Lifetime>& lt = std::nullopt);

// `<#ty as kestvec::ule::AsULE>::ULE`, the lifetime `lt` written `'static`:
// the byte form as the documentation shows it, where nothing is compiled.
TokenStream documented_byte_form_of(const Type& ty, const std::optional<Lifetime>& lt);

// `<#ty as FieldForm<{ has_byte_form::<#ty>() }>>::#method`: `to_unaligned`
// or `from_unaligned` of `ty` as written, for a body where its lifetime
// `lt` (if any) is in scope; the check as in `byte_form_of`.
TokenStream byte_form_conversion(const Type& ty, const std::optional<Lifetime>& lt,
                                 std::string_view method);

// `#field_ty: kestvec::ule::AsULE` for each field, spanned at its type. A
// field under `#[cfg]` has none: a bound cannot carry the condition.
std::vector<TypeBound> byte_form_bounds(const std::vector<FieldInfo>& fields);

// `where for<'__kestvec> #ty: #trait_path, ...`, each bound once however
// many fields need it; empty for no bounds.
TokenStream where_for_all(const std::vector<TypeBound>& bounds);

// `const _: () = { fn __kestvec_fields_have_byte_forms() where #ty: #trait_path, ... {} };`;
// empty for no bounds.
TokenStream check_bounds(const std::vector<TypeBound>& bounds);

}  // namespace kestvec
