// The variable-length fields of a `#[make_varule]` struct, laid out at the
// end of its companion, and every piece of generated code that depends on
// that layout.
//
// The fields' forms are the model's (plain/fields.hpp, `read_field_forms`);
// this file writes from them. A single unsized field is the companion's tail
// itself (single mode); several share one `kestvec::ule::MultiFieldsULE`
// tail, indexed in the format of `#[kestvec::format(...)]` (multi mode),
// read back by one getter per field.
//
// Generated names: the multi-mode tail field is `__kestvec_unsized_fields`,
// the local of the validator and of the encoder `__kestvec_multi`, the
// lengths array `__kestvec_lengths`, the encoder's output `__kestvec_out`,
// the companion reference of `KestFrom` `__kestvec_other`.
//
// Spans: a field's `VarULE` type points at the field's type (a slice's
// brackets at its element), so that a type without the trait is reported
// where it is written; a tuple field's position and getter carry the
// field's span; everything else is at the call site.
#pragma once

#include <cstdint>

#include "syntax/reader.hpp"
#include "syntax/support.hpp"
#include "syntax/writer.hpp"
#include "utils/bounds.hpp"
#include "utils/bytes.hpp"
#include "utils/model.hpp"

namespace kestvec::plain {

struct VarItem;

// A field of an expansion, as a fill's context.
struct VarField {
  const VarItem* v;
  std::uint32_t f;
};

// One `#[make_varule]` expansion past its checks: what the generators of
// the companion, the encoder, the conversions and the trait
// implementations read. The references outlive it.
struct VarItem {
  const Reader& r;
  const Item& item;
  const Model& model;
  // Indices into `model.fields`: the sized fields, and the unsized ones
  // (never none), each in declaration order.
  Array<std::uint32_t> sized;
  Array<std::uint32_t> unsized;
  // The struct's lifetime parameter, its `'` and identifier, empty when it
  // has none; and the identifier's index, kNoToken when none.
  Range lifetime;
  std::uint32_t lifetime_ident = kNoToken;
  // The bounds every item carries: the `VarULE` type of each unsized field
  // that stores a sequence of sized values (`stores_sized_elements`), for
  // the where clause (`write_where`) and the one check of them.
  Bounds bounds;
  // The fields the bounds' types are written from, and their keys' text.
  Array<VarField> bound_fields;
  Bytes bound_keys;
  // The companion as declared: the sized fields as their byte forms, then
  // the tail (`make_companion`).
  PlainBytes companion;

  const FieldModel& model_of(std::uint32_t f) const { return model.fields[f]; }
  const Field& field(std::uint32_t f) const { return r.fields[model.fields[f].field]; }
  // The field's position in the struct, counted from 0.
  std::uint32_t position(std::uint32_t f) const { return f - model.field_models.begin; }
  bool multi() const { return unsized.size() > 1; }
  bool has_lifetime() const { return !lifetime.empty(); }
  Range name() const { return Range{item.name, item.name + 1}; }
};

// The expansion a fill's context points at.
inline const VarItem& var_item(const void* context) {
  return *static_cast<const VarItem*>(context);
}

// Reads the struct's lifetime, splits the fields of `v.model`, whose forms
// have been read, into sized and unsized, and makes the bounds. `v` must
// not move after.
void split_fields(VarItem& v);

// The companion: the sized fields as their byte forms, then the tail (the
// single unsized field under its own name, or the multi-field tail, which
// checks each of its fields). After `split_fields`; `v` must not move
// after.
void make_companion(VarItem& v);

// The companion's name, as the macro's argument spells it.
void write_var_companion_name(Writer& w, const void* context);
// The where clause, nothing when there is no bound.
void write_where(Writer& w, const void* context);

// What follows a dot to reach field `f`: its name, or its position as an
// unsuffixed literal with the field's span.
void write_var_accessor(const VarItem& v, std::uint32_t f, Writer& w);
// The name of the getter of `f` (and of its setter's read): the field's
// name, or `field_2` with the field's span.
void write_getter_name(const VarItem& v, std::uint32_t f, Writer& w);

// The unsized type holding unsized field `f` in the companion.
void write_field_varule(const VarItem& v, std::uint32_t f, Writer& w);
// `kestvec::ule::MultiFieldsULE::<3usize, Format>`.
void write_multi_ty(const VarItem& v, Writer& w);
// The type of the companion's tail: the single field's `VarULE` type, or
// the multi-field type.
void write_tail_ty(const VarItem& v, Writer& w);
// What follows a dot to reach the companion's tail.
void write_tail_accessor(const VarItem& v, Writer& w);

// Whether unsized field `f` stores a sequence of sized values as their
// bytes alone (a slice or a `KestVec`), whose element type then needs a
// size and whose `VarULE` type a bound.
bool stores_sized_elements(const VarItem& v, std::uint32_t f);
// The first unsized field that cannot be made by borrowing from the
// companion, kNoToken when every one can.
std::uint32_t first_owned(const VarItem& v);

// The check of a multi-field tail, for derive(VarULE)'s validator: the
// tail's bytes and the depth are the locals `bytes` and `depth` it binds.
void write_tail_check(const VarItem& v, Str bytes, Str depth, Writer& w);
// Multi mode: one getter method per field, the body of an `impl` of the
// companion.
void write_multi_getters(const VarItem& v, Writer& w);
// The `KestFrom` initialiser of unsized field `f`, reading the companion
// through `__kestvec_other`.
void write_kest_from_setter(const VarItem& v, std::uint32_t f, Writer& w);
// Items asserting at compile time that no field stores a sequence of
// zero-sized elements, whose count its bytes could not record.
void write_element_size_checks(const VarItem& v, Writer& w);

// An expression of type `usize`: the encoded length of the unsized part;
// `try_len`, the same through the `try_` lengths, returning a field's or
// the index's `kestvec::ule::EncodeError` with `?`.
void write_encode_len(const VarItem& v, bool try_len, Writer& w);
// Statements writing the unsized part into `__kestvec_out`, a `&mut [u8]`
// of exactly that length.
void write_encode_write(const VarItem& v, Writer& w);

}  // namespace kestvec::plain
