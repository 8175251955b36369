// Keeping one failed trait bound of a field type from cascading (the plain
// core's counterpart of utils/bounds.hpp).
//
// A sized field's byte form and its conversions are named through the
// runtime's `FieldForm`, whose constant argument holds the check: where the
// type has none, that check is the one error, at the field, and the form
// and the conversions are error types everywhere else, so nothing that
// names them adds another. The type is written without the struct's
// lifetime where none is in scope, so that a field such as `id: Id<'a>`
// builds.
//
// For the other bounds: `write_where_for_all` writes them for every
// generated item, each under a `for<'__kestvec>` binder (a bound that does
// not hold is then not reported as trivially false, and the items add no
// error of their own), and `write_check_bounds` one function whose where
// clause holds them, each spanned at its field's type: the error at the
// field, with the trait's own advice.
//
// Made tokens of these writers carry the span of the type's first token
// (or the bound's span); the user's tokens keep theirs.
#pragma once

#include <cstdint>

#include "syntax/reader.hpp"
#include "syntax/support.hpp"
#include "syntax/writer.hpp"

namespace kestvec::plain {

// `<ty as kestvec::__kestvec_internal_reexport::FieldForm<{
// kestvec::__kestvec_internal_reexport::has_byte_form::<ty>() }>>::ULE`
// for the user's type `ty`: the item's lifetime `lifetime` (the identifier
// after its `'`, kNoToken for none) written `'static` in the form and
// `'_` in the check.
void write_byte_form(const Reader& r, Range ty, std::uint32_t lifetime, Writer& w);

// `<ty as kestvec::ule::AsULE>::ULE`, the lifetime written `'static`: the
// byte form as the documentation shows it.
void write_documented_byte_form(const Reader& r, Range ty, std::uint32_t lifetime, Writer& w);

// `<ty as FieldForm<{ has_byte_form::<ty>() }>>::method` (`to_unaligned`,
// `from_unaligned`) for a body where the lifetime is in scope: `ty` as
// written in the form, `'_` for the lifetime in the check.
void write_byte_form_conversion(const Reader& r, Range ty, std::uint32_t lifetime, Str method,
                                Writer& w);

// `ty: trait_path`, reported at `span`.
struct TypeBound {
  // The user's type, or when `ty_call` is set, a made type it writes
  // (`ty_call(w, ty_context)`), its made tokens spanned at `span`.
  Range ty;
  Fill::Call ty_call = nullptr;
  const void* ty_context = nullptr;
  // The trait's path as text, written spanned at `span`
  // (`kestvec::ule::AsULE`).
  Str trait_path;
  std::uint32_t span = kCallSite;
  // What tells the bound apart from another of the same type and trait:
  // for a made type, its text as the caller gives it (any text that is
  // equal exactly for equal types); empty for the user's type, whose
  // printed tokens are used.
  Str key;
};

// The bounds every item of an attribute macro carries, worked out once.
struct Bounds {
  const Reader* reader = nullptr;
  Array<TypeBound> bounds;
  // Per bound, after `prepare_bounds`: a bound of the same text comes
  // before it, so the where clause leaves it out.
  Array<bool> repeated;
};

// `ty: kestvec::ule::AsULE` for each of the reader's fields `fields`
// (indices into `r.fields`) without `#[cfg]` (a bound cannot carry the
// condition), spanned at its type; appended to `out.bounds`.
void byte_form_bounds(const Reader& r, Range fields, Bounds& out);

// Marks each bound whose text an earlier one has: call once, after the
// bounds are all in, before writing.
void prepare_bounds(Bounds& bounds);

// `Fill::Call`s, their context a `const Bounds*`:
// `where for<'__kestvec> ty: trait_path, ...`, each bound once in the
// bounds' order, nothing for no bounds;
void write_where_for_all(Writer& w, const void* bounds);
// `const _: () = { fn __kestvec_fields_have_byte_forms() where ty: trait,
// ... {} };` for every bound, nothing for no bounds.
void write_check_bounds(Writer& w, const void* bounds);

}  // namespace kestvec::plain
