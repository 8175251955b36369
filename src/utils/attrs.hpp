// The option attributes of the attribute macros.
//
// `#[make_ule]` and `#[make_varule]` take their options through attributes in
// the runtime's namespace: on the item `#[kestvec::derive(...)]`,
// `#[kestvec::skip_derive(...)]` and `#[kestvec::format(...)]`, on a field of
// a `#[make_varule]` struct `#[kestvec::varule(...)]`. An option attribute is
// one whose path has exactly two segments, the first being `kestvec` (a
// leading `::` is ignored); attributes with one segment or three or more are
// left alone. The readers move the option attributes out of the attribute
// list they are given, so the item can be re-emitted without them, and check
// them in a fixed order: the first failure is returned as an error value.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/tokens/error.hpp"
#include "syntax/tree/ast.hpp"

namespace kestvec {

// The item options. All flags default to false, `format` to absent.
struct KestVecAttrs {
  // `skip_derive(KestMapKV)`: no `KestMapKV` implementation.
  bool skip_kv = false;
  // `skip_derive(Ord)`: no ordering implementations.
  bool skip_ord = false;
  // `skip_derive(ToOwned)`, `#[make_varule]` only: no `ToOwned`.
  bool skip_toowned = false;
  // `skip_derive(From)`, `#[make_varule]` only: no `From` conversions.
  bool skip_from = false;
  // `derive(Serialize)` and `derive(Deserialize)`, `#[make_varule]` only.
  bool serialize = false;
  bool deserialize = false;
  // `derive(Debug)` and `derive(Hash)`.
  bool debug = false;
  bool hash = false;
  // `format(...)`, `#[make_varule]` only: the index format of several
  // variable-length fields, as written; always one type.
  std::optional<TokenStream> format;
  // A format of the runtime written by its name alone (`Index32`): `format`
  // is then its path (`kestvec::vecs::Index32`) and this the name as
  // written, which `format_check` ties to it.
  std::optional<TokenStream> format_as_written;

  friend bool operator==(const KestVecAttrs&, const KestVecAttrs&) = default;
};

// The attribute macro whose options are read.
enum class AttributeMacro { kMakeUle, kMakeVarule };

// The message for a companion named like the item it is made for (it would
// be a second item of that name), to report at the name.
// `kind` is "struct" or "enum".
std::string companion_name_clash(const Ident& ule_name, std::string_view kind,
                                 AttributeMacro macro);

// For a format written by its name alone, the item checking that the name
// is the runtime's format (one error where it is not in scope); empty
// otherwise.
TokenStream format_check(const KestVecAttrs& attrs);

// Whether `attr` is an option attribute (`kestvec::NAME`, optionally with a
// leading `::`).
bool is_kestvec_attribute(const Attribute& attr);

// Removes every option attribute from `attrs`, keeping the others in order,
// and returns the removed ones in their order.
std::vector<Attribute> extract_kestvec_attributes(std::vector<Attribute>& attrs);

// Removes from `option_attrs` every attribute named `kestvec::<name>` and
// returns the identifiers of all of them, concatenated in order. An argument
// that is not a parenthesised identifier list is the error "#[kestvec::<name>(..)]
// takes in a comma separated list of identifiers" at that attribute; the
// last such error is the one returned.
Expected<std::vector<Ident>> extract_parenthetical_kestvec_attrs(
    std::vector<Attribute>& option_attrs, std::string_view name);

// The parenthesised tokens of an option attribute, and the span of the
// attribute itself (for errors about an empty argument).
struct TokensOption {
  TokenStream tokens;
  Span first;
  Span last;
};

// Removes from `option_attrs` every attribute named `kestvec::<name>`; the
// parenthesised tokens of the first are the value. A second one, or one
// without parentheses, is an error at that attribute (the last one wins).
Expected<std::optional<TokensOption>> extract_single_tt_attr(std::vector<Attribute>& option_attrs,
                                                             std::string_view name);

// The item-level reader: removes the option attributes from `item_attrs`
// and validates them. `item_first` and `item_last` span the whole item.
Expected<KestVecAttrs> extract_attributes_common(std::vector<Attribute>& item_attrs,
                                                 Span item_first, Span item_last,
                                                 AttributeMacro macro);

// The field-level reader of `#[make_varule]`: removes the option attributes
// from `field_attrs` and returns the single identifier of
// `#[kestvec::varule(...)]`, if any.
Expected<std::optional<Ident>> extract_field_attributes(std::vector<Attribute>& field_attrs);

}  // namespace kestvec
