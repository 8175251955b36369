// The field model: how each field of a struct is named and reached in
// generated code, and how a generated struct holding such fields is declared.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/tree/ast.hpp"

namespace kestvec {

struct FieldInfo {
  // What follows a dot to reach the field: its name, or for a tuple-struct
  // field its position as an unsuffixed integer literal.
  TokenStream accessor;
  // The field as declared; borrowed from the parsed item.
  const Field* field = nullptr;
  // The field's position in its struct, counted from 0.
  std::size_t index = 0;

  static FieldInfo new_for_field(const Field& field, std::size_t index);
  // Records for a run of fields that starts at the struct's first field,
  // numbered 0, 1, 2, ...
  static std::vector<FieldInfo> make_list(const Field* begin, const Field* end);
  static std::vector<FieldInfo> make_list(const std::vector<Field>& fields);

  // The name of the generated accessor: the field's name, or `field_<index>`.
  TokenStream getter() const;
  // The prefix naming the field in a struct literal: `name :`, or nothing.
  TokenStream setter() const;
  // A phrase naming the field in generated documentation.
  std::string getter_doc_name() const;
  // The condition of the field's `#[cfg(...)]` attributes (utils/cfg.hpp),
  // nullopt when it has none.
  std::optional<TokenStream> cfg() const;
  // The span identifiers made from this field carry.
  Span span() const { return field->first_span(); }
};

// `name_number` (e.g. `OFFSET_2`) with the given span.
Ident suffixed_ident(std::string_view name, std::size_t number, Span span);

// `items` (one per field) comma-joined inside braces for named fields or
// parentheses for tuple fields. `fields` must not be a unit struct: callers
// reject those first.
TokenStream wrap_field_inits(const std::vector<TokenStream>& items, const Fields& fields);
TokenStream wrap_field_inits(const std::vector<TokenStream>& items, Fields::Style style);

}  // namespace kestvec
