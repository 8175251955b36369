// The model of a plain-bytes struct: what the validators, the offset chain
// and the layout proofs read of a struct whose fields are all byte forms.
//
// The derives make it from the user's item; the attribute macros make it
// directly for the companion they declare, from the same tokens they put in
// the declaration, so the code generated from it is what a derive on the
// declared companion would generate.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "syntax/ast.hpp"
#include "utils/fields.hpp"

namespace kestvec {

// One field of a plain-bytes struct.
struct PlainField {
  // What follows a dot to reach the field (utils/fields.hpp).
  TokenStream accessor;
  // The field's name; absent in a tuple struct.
  std::optional<Ident> ident;
  // The field's position in its struct, counted from 0.
  std::size_t index = 0;
  // The type the field is laid out and validated as.
  TokenStream ty;
  // The condition of the field's `#[cfg(...)]` attributes, if any.
  std::optional<TokenStream> cfg;
  // The span identifiers made from this field carry.
  Span span;

  // The field of `info`, laid out as `ty`; `span` as its declaration
  // begins.
  static PlainField of(const FieldInfo& info, TokenStream ty, Span span);
  // The field as declared in the user's item.
  static PlainField of(const FieldInfo& info);
  // The field at `index` of a struct a macro declares, named `ident` (or
  // reached by position), laid out as `ty`, under `cfg`, with the
  // visibility `vis`.
  static PlainField declared(std::size_t index, std::optional<Ident> ident, TokenStream ty,
                             std::optional<TokenStream> cfg, const TokenStream& vis);

  // The prefix naming the field in a struct literal or pattern: `name :`,
  // or nothing.
  TokenStream setter() const;
  // `field `a``, or `field 0` in a tuple struct.
  std::string name_phrase() const;
};

struct PlainBytesStruct {
  Ident name;
  // Named or tuple fields; never a unit struct.
  Fields::Style style = Fields::Style::kNamed;
  // The fields in declaration order; for a dynamically sized struct, all
  // but the last.
  std::vector<PlainField> fields;
  // The dynamically sized last field.
  std::optional<PlainField> tail;

  // The model of `item`, which the derive's checks have accepted; with
  // `with_tail`, its last field is the tail.
  static PlainBytesStruct of_item(const DeriveInput& item, bool with_tail);
};

}  // namespace kestvec
