// The variable-length fields of a `#[make_varule]` struct.
//
// Each field of the user's struct is offered to `UnsizedField::new_for_field`.
// A field whose type is written as one of a fixed set of variable-length
// containers (a borrowed or boxed string or slice, `Cow`, `Vec`, `String`,
// or the runtime's `KestVec`, `VarKestVec` and `VarKestCow`), or that carries
// `#[kestvec::varule(V)]`, is unsized; any other field gets a message saying
// why it is not, and the caller treats it as sized. Recognition is purely
// syntactic: identifiers are compared as text and nothing is resolved.
//
// `UnsizedFields` then lays the unsized fields out at the end of the
// companion struct: a single field as itself (single mode), several behind
// one `kestvec::ule::MultiFieldsULE` tail (multi mode), and produces every
// piece of code that depends on that layout.
//
// Generated names: the multi-mode tail field is
// `__kestvec_unsized_fields`, the local of the validator and of the encoder
// is `__kestvec_multi`, the lengths array `__kestvec_lengths`. Callers bind
// the names this code reads and hand them in: the check of a multi-field
// tail reads the VarULE derive's bindings of the tail's bytes and depth
// (`TailBindings`, utils/plain_bytes.hpp), the `KestFrom` initialisers the
// companion reference that `kest_from` binds.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "syntax/tree/ast.hpp"
#include "utils/bounds.hpp"
#include "utils/fields.hpp"
#include "utils/plain_bytes.hpp"

namespace kestvec::make_varule {

// A classification: the value, or the message (no span) saying why the type
// was not recognised.
template <typename T>
using Classified = std::variant<T, std::string>;

// The data of a string-or-slice kind.
struct OwnULETy {
  enum class Kind { kStr, kSlice };
  Kind kind = Kind::kStr;
  // kSlice: the `T` of `[T]`, `&[T]`, `Vec<T>`, ...; points into the parsed
  // item.
  const Type* elem = nullptr;

  // Classifies the type found inside a container; `word` names the
  // container in messages ("Cow", "VarKestCow", "Box" or "reference").
  // `str` is the bare name or `[::](core|std)::primitive::str`.
  static Classified<OwnULETy> classify(const Type& ty, std::string_view word);

  // `str`, or `[#elem]`.
  TokenStream varule_ty() const;
  std::string debug_string() const;
};

struct UnsizedFieldKind {
  enum class Kind { kCow, kVarKestCow, kKestVec, kVarKestVec, kCustom, kGrowable, kBoxed, kRef };
  Kind kind = Kind::kRef;
  // kCow, kVarKestCow, kGrowable, kBoxed, kRef.
  OwnULETy own;
  // kKestVec, kVarKestVec: the type argument; kCustom: the field's type
  // path. Points into the parsed item.
  const Type* ty = nullptr;
  // kCustom: the identifier of `#[kestvec::varule(V)]`, with its span.
  std::optional<Ident> custom;

  // The kind of a field of type `ty`; `custom` is the identifier of the
  // field's `#[kestvec::varule(...)]`, if any.
  static Classified<UnsizedFieldKind> classify(const Type& ty, std::optional<Ident> custom);

  // The unsized type holding the field's data in the companion.
  TokenStream varule_ty() const;
  // The type whose `EncodeAsVarULE<varule_ty>` writes the field, and the
  // expression handing `value` (the field) to it.
  TokenStream encodeable_ty() const;
  TokenStream encodeable_value(TokenStream value) const;
  // Whether the field can be made by borrowing from the companion.
  bool has_kf() const;
  // The type of one stored element, for the kinds that store a sequence of
  // sized values as their bytes alone (`KestVec` and the slice kinds);
  // nullopt for the others.
  std::optional<TokenStream> sized_element_ty() const;
  std::string debug_string() const;
};

struct UnsizedField {
  UnsizedFieldKind kind;
  FieldInfo field;

  // The unsized field for the field at `index` of its struct, or the
  // message of `UnsizedFieldKind::classify`.
  static Classified<UnsizedField> new_for_field(const Field& field, std::size_t index,
                                                std::optional<Ident> custom);
  // For a field that `new_for_field` did not take but that cannot be sized
  // either (a `VarKestCow` of anything but `str` or a slice), the error to
  // report at it; nullopt for a field that may be sized.
  static std::optional<std::string> rejected(const Field& field);

  // The encodeable type, and the encodeable value of `self.#accessor`.
  std::pair<TokenStream, TokenStream> encodeable_tokens() const;
  // `<#encodeable_ty as kestvec::ule::EncodeAsVarULE<#varule_ty>>::#method(#value, #extra)`.
  TokenStream encode_func(const TokenStream& method, const TokenStream& extra) const;
  std::string debug_string() const;
};

class UnsizedFields {
 public:
  // `fields` in declaration order, never empty (an internal error
  // otherwise); `format` is the `#[kestvec::format(...)]` option, by default
  // `kestvec::vecs::Index16`.
  UnsizedFields(std::vector<UnsizedField> fields, std::optional<TokenStream> format);

  const std::vector<UnsizedField>& fields() const { return fields_; }
  bool is_multi() const { return fields_.size() > 1; }

  // The type of the companion's tail.
  TokenStream varule_ty() const;
  // What follows a dot to reach the tail of a companion.
  TokenStream varule_accessor() const;

  // The companion's tail, its field at `index`, after the sized fields. In
  // single mode it is the unsized field itself, under its own name (or
  // position) and visibility, and its own validator checks it. In multi
  // mode it is `__kestvec_unsized_fields` (or a position), private to the
  // companion's module, and its check validates every field of the tail;
  // the check refers to this object, which must outlive it.
  PlainTail companion_tail(std::size_t index) const;
  // Multi mode: one getter method per field, for an `impl` of the
  // companion. nullopt in single mode.
  std::optional<TokenStream> maybe_multi_getters() const;

  // Whether every field can be made by borrowing from the companion.
  bool has_kf() const;
  // For each field that stores a sequence of sized values (a slice or a
  // `KestVec`), its `VarULE` type: `VarULE`, spanned at the field's type
  // (utils/bounds.hpp). The other kinds have none: `str` always is one, and
  // a bound on a nested variable-length type (a `VarKestVec` or another
  // companion) could name the companion itself, a cycle the compiler cannot
  // prove.
  std::vector<TypeBound> type_bounds() const;
  // The type of the first field that cannot borrow from the companion,
  // nullptr when every field can.
  const Type* first_owned_type() const;
  // Appends the `KestFrom` initialiser of each field to `list`; `lt` is the
  // user's struct's lifetime, and the initialisers read the companion
  // through the reference `other`.
  void push_kf_setters(const TokenStream& lt, const Ident& other,
                       std::vector<TokenStream>& list) const;

  // Items asserting at compile time that no field stores a sequence of
  // zero-sized elements, whose count its bytes could not record; `name` is
  // the user's struct, for the messages.
  TokenStream element_size_checks(const Ident& name) const;

  // An expression of type `usize`: the encoded length of the unsized part.
  TokenStream encode_len() const;
  // The same through the `try_` lengths: an expression of type `usize` that
  // returns a field's `kestvec::ule::EncodeError`, or the index's, with `?`.
  TokenStream try_encode_len() const;
  // Statements writing the unsized part into `out`, a `&mut [u8]` of exactly
  // that length.
  TokenStream encode_write(const TokenStream& out) const;

 private:
  // `kestvec::ule::MultiFieldsULE::<#count, #format>`.
  TokenStream multi_ty() const;
  // Each field's call of `method` (`encode_var_ule_len`,
  // `try_encode_var_ule_len`), to be bound comma-joined.
  std::vector<TokenStream> len_exprs(std::string_view method) const;

  std::vector<UnsizedField> fields_;
  TokenStream format_;
};

}  // namespace kestvec::make_varule
