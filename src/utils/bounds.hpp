// Bounds that keep one failed trait bound of a field type from cascading.
//
// A field type without the trait the generated code needs (a `String` in a
// #[make_ule] struct, a `Vec<String>` in a #[make_varule] one) makes every
// generated item that names it fail with the same unsatisfied bound, far
// from the field. Two pieces cut that down:
//
//   - `check_bounds`: one function whose where clause holds each bound, each
//     spanned at its field's type. It is the error at the field, reported
//     first, with the trait's own advice;
//   - `where_for_all`: the same bounds for every generated item, each under a
//     `for<'__kestvec>` binder. When a bound holds, it changes nothing. When
//     it does not, the binder keeps the compiler from reporting it as a
//     trivially false bound, and the items are checked as if it held, so
//     they add no error of their own.
//
// Soundness does not rest on either: a bound that fails still fails the
// build, at the check.
#pragma once

#include <vector>

#include "syntax/token.hpp"

namespace kestvec {

// `#ty: #trait_path`, reported at `span`.
struct TypeBound {
  TokenStream ty;
  TokenStream trait_path;
  Span span;
};

// `where for<'__kestvec> #ty: #trait_path, ...`; empty for no bounds.
TokenStream where_for_all(const std::vector<TypeBound>& bounds);

// `const _: () = { fn __kestvec_fields_have_byte_forms() where #ty: #trait_path, ... {} };`;
// empty for no bounds.
TokenStream check_bounds(const std::vector<TypeBound>& bounds);

}  // namespace kestvec
