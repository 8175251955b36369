// The model of a plain-bytes struct: what the validators, the offset chain,
// the layout proofs and the encoder read of a struct whose fields are all
// byte forms, the last one possibly dynamically sized.
//
// The derives make it from the user's item, after their checks. The
// attribute macros make it directly for the companion they declare, and
// print the companion's declaration from it (`PlainField::declaration`,
// `PlainBytesStruct::repr`, `PlainBytesStruct::body`), so what the
// generated code assumes of the companion is what the compiler is given:
// the field's name, position, type and condition, and the span its
// identifiers carry, are each taken once, here.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "syntax/tree/ast.hpp"
#include "utils/fields.hpp"

namespace kestvec {

// One field of a plain-bytes struct.
struct PlainField {
  // What follows a dot to reach the field: its name, or its position as an
  // unsuffixed integer literal.
  TokenStream accessor;
  // The field's name; absent in a tuple struct.
  std::optional<Ident> ident;
  // The field's position in its struct, counted from 0.
  std::size_t index = 0;
  // The visibility it is declared with.
  TokenStream vis;
  // The type the field is declared, laid out and validated as.
  TokenStream ty;
  // The condition of the field's `#[cfg(...)]` attributes, if any.
  std::optional<TokenStream> cfg;
  // The span identifiers made from this field carry: that of its
  // declaration's first token after its attributes, as `Field::first_span`
  // gives for a parsed field.
  Span span;

  // The field as declared in the user's item.
  static PlainField of(const FieldInfo& info);
  // The field at `index` of a struct a macro declares: `#cfg #vis #ident:
  // #ty`, or without `#ident:` in a tuple struct.
  static PlainField declared(std::size_t index, TokenStream vis, std::optional<Ident> ident,
                             TokenStream ty, std::optional<TokenStream> cfg);
  // The field of a companion that holds the field `info` of the user's
  // item as its byte form (`byte_form_of`, utils/bounds.hpp, with the
  // item's lifetime `lt`), at `index` of the companion; of the field's
  // attributes only its `#[cfg]` comes along, so the declaration exists
  // exactly where the field does.
  static PlainField byte_form(const FieldInfo& info, std::size_t index,
                              const std::optional<Lifetime>& lt);

  // `#[cfg(#cfg)] #vis #setter #ty`: the field's declaration.
  TokenStream declaration() const;
  // The prefix naming the field in a struct literal or pattern: `name :`,
  // or nothing.
  TokenStream setter() const;
  // `field `a``, or `field 0` in a tuple struct.
  std::string name_phrase() const;
};

// The names derive(VarULE)'s validator binds for the check of the tail.
struct TailBindings {
  // A `&[u8]` holding every byte after the sized fields.
  Ident bytes;
  // The `kestvec::ule::Depth` to validate the tail's values at, one level
  // below the struct's.
  Ident depth;
};

// The check of a tail's bytes: one or more statements that validate
// `bytes` and return early with an `Err` of `kestvec::ule::UleError` on
// failure (`?` may be used).
using TailCheck = std::function<TokenStream(const TailBindings&)>;

// The dynamically sized last field.
struct PlainTail {
  PlainField field;
  // The check of its bytes, given by whoever chose the tail's type (the
  // multi-field tail of `#[make_varule]` checks each of its fields); left
  // empty, the tail type's own `VarULE` validator checks them.
  TailCheck check;
};

struct PlainBytesStruct {
  Ident name;
  // Named or tuple fields; never a unit struct.
  Fields::Style style = Fields::Style::kNamed;
  // `#[repr(transparent)]`, else `#[repr(C, packed)]`.
  bool transparent = false;
  // The sized fields in declaration order: for a dynamically sized struct,
  // all but the last.
  std::vector<PlainField> fields;
  // The dynamically sized last field, if any.
  std::optional<PlainTail> tail;

  // The model of `item`, which the derive's checks have accepted; with
  // `with_tail`, its last field is the tail, checked by its own validator.
  static PlainBytesStruct of_item(const DeriveInput& item, bool with_tail);
  // The companion named `name` that an attribute macro declares for an
  // item with the fields `item_fields` and the lifetime `lt`: the item's
  // fields `sized`, in order, as their byte forms
  // (`PlainField::byte_form`), and no tail yet. It is transparent when the
  // item has a single field, which is then the companion's only field or
  // its tail.
  static PlainBytesStruct companion(Ident name, const Fields& item_fields,
                                    const std::vector<FieldInfo>& sized,
                                    const std::optional<Lifetime>& lt = std::nullopt);

  // What the companion's `#[repr(...)]` holds: `transparent` or `C,
  // packed`.
  TokenStream repr() const;
  // The declarations of the fields, the tail last, in braces for named
  // fields or parentheses for tuple fields, and the `;` of a tuple struct.
  TokenStream body() const;
};

}  // namespace kestvec
