// Compile-time proofs that a struct is laid out the way generated code reads
// it.
//
// A macro sees the tokens of an item, not the layout the compiler gives it.
// An attribute macro applied after a derive may drop `#[repr(C, packed)]` or
// change a field's type before the struct is compiled, and names in the
// user's scope decide what the field types mean. So generated code never
// trusts the tokens about layout. Every generator that reads or writes a
// struct's fields at offsets it computed also emits, beside that code,
// constants that rustc evaluates in every build (`cargo check` included):
//
//   - each field starts where the fields before it end (`offset_of!`);
//   - each field has the type the code reads it as;
//   - a sized struct's size is the end of its last field, its alignment 1.
//
// A mismatch is a compile error that names the field and the likely cause.
//
// Two more rules hold for every template, so that generated code means the
// same in any user scope: prelude names and macros are written with their
// full `::core::` paths (`::core::result::Result::Ok`,
// `::core::assert!`), and every name a template declares or binds
// (constants, `let` and pattern bindings, closure and function parameters)
// is one no user item would have: `__KESTVEC_…` for constants, `__kestvec_…`
// for bindings. A user constant that a template's binding could collide with
// would otherwise turn the binding into a constant pattern.
#pragma once

#include <string_view>

#include "syntax/token.hpp"
#include "utils/fields.hpp"

namespace kestvec {

class LayoutProof {
 public:
  // `macro` names the macro as its messages do (`derive(ULE)`); `name` is the
  // struct whose layout is proven.
  LayoutProof(std::string_view macro, const Ident& name) : macro_(macro), name_(name) {}

  // Items asserting that `field` starts at the offset constant `start` and
  // has its declared type. They may stand wherever `start` is in scope.
  TokenStream field(const FieldInfo& field, const Ident& start) const;

  // Items asserting that the struct's alignment is 1 and its size is the
  // offset constant `end`.
  TokenStream size_and_alignment(const Ident& end) const;

  // The message of a failed assertion, for proofs a generator writes
  // itself: `what` differs, then the likely cause.
  Literal message(std::string_view what) const;

 private:
  std::string_view macro_;
  const Ident& name_;
};

}  // namespace kestvec
