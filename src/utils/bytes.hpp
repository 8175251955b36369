// The model of a plain-bytes struct on the plain core: what the validators,
// the offset chain (plain/offsets.hpp), the layout proofs
// (plain/layout.hpp) and the encoder read of a struct whose fields are all
// byte forms, the last one possibly dynamically sized.
//
// The derives make it from the user's item (`plain_bytes_of_item`), after
// their checks (`check_plain_bytes_struct`). The attribute macros make it
// for the companion they declare (`plain_bytes_companion`), and write the
// companion's declaration from it (`write_repr`, `write_body`), so what
// the generated code assumes of the companion is what the compiler is
// given: each field's name, position, type, condition and the span its
// made identifiers carry are taken once, here.
//
// Nothing is copied from the input: names, visibilities, types and
// conditions are token ranges of the reader the model was made from, which
// must outlive it; a type the caller makes (a companion's tail) is written
// by the caller's function, when the model is written.
#pragma once

#include <cstdint>

#include "syntax/messages.hpp"
#include "syntax/reader.hpp"
#include "syntax/support.hpp"
#include "syntax/writer.hpp"
#include "utils/model.hpp"

namespace kestvec::plain {

// The representation hints of `#[repr(...)]` attributes.
struct Repr {
  bool c = false;
  bool transparent = false;
  bool u8 = false;
  bool packed = false;

  // Laid out as plain bytes: C and packed, or transparent.
  bool cpacked_or_transparent() const { return (c && packed) || transparent; }
};

// Reads every attribute of `attrs` (indices into the reader's attributes)
// whose path is exactly `repr` and whose argument is a parenthesised list
// of identifiers, a trailing comma allowed, `packed(1)` read as `packed`
// (invisible groups seen through); any other `repr` attribute counts for
// nothing, silently. Flags accumulate over the attributes. `C` and `c`
// both set `c`.
Repr read_repr(const Reader& r, Range attrs);

// `prefix`, `value` in decimal, then `suffix`, held in place: the names
// and literals generated code numbers (`__kestvec_end_3`, `64usize`).
// Prefix and suffix together hold at most 40 characters.
class Numbered {
 public:
  Numbered(Str prefix, std::uint64_t value, Str suffix = Str()) {
    for (std::size_t i = 0; i < prefix.size; ++i)
      text_[i] = prefix[i];
    char digits[20];
    std::size_t n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    size_ = prefix.size;
    while (n > 0)
      text_[size_++] = digits[--n];
    for (std::size_t i = 0; i < suffix.size; ++i)
      text_[size_++] = suffix[i];
  }
  Str view() const { return Str(text_, size_); }

 private:
  char text_[64];
  std::size_t size_;
};

// A name generated code writes: a user's identifier or a made one.
struct Name {
  // Without `r#`, for messages and names made from it.
  Str text;
  // As written, `r#` kept: what the writer writes.
  Str spelling;
  // kCallSite for a made name.
  std::uint32_t span = kCallSite;

  bool empty() const { return spelling.empty(); }
};

// The name of the identifier token `t`, with its span.
Name name_of(const Token& t);
// A made name at the call site; `text` must outlive its uses.
Name made_name(Str text);
void write_name(const Name& name, Writer& w);

// The type a field is laid out, declared and validated as.
struct LaidType {
  enum class Kind : std::uint8_t {
    // The user's type as written (`ty`): the derives' fields.
    kTokens,
    // The byte form of the user's type `ty` (plain/bounds.hpp,
    // `write_byte_form`), `lifetime` the item's lifetime: a companion's
    // sized fields.
    kByteForm,
    // Written by `call(w, context)`: a companion's tail.
    kCall,
  };
  Kind kind = Kind::kTokens;
  Range ty;
  // kByteForm: the identifier of the item's lifetime parameter (the token
  // after its `'`), kNoToken when it has none.
  std::uint32_t lifetime = kNoToken;
  Fill::Call call = nullptr;
  const void* context = nullptr;
};

// One field of a plain-bytes struct.
struct PlainField {
  // The field's name; empty in a tuple struct.
  Name name;
  // The field's position in its struct, counted from 0: a tuple field's
  // accessor.
  std::uint32_t index = 0;
  // The visibility it is declared with (tokens of the reader's).
  Range vis;
  LaidType ty;
  // The field's `#[cfg(...)]` condition, as `cfg_of` (plain/model.hpp)
  // finds it among `attrs`: none when `cfg_count` is 0.
  Range attrs;
  std::uint32_t cfg_count = 0;
  std::uint32_t first_cfg = kNoToken;
  // The span identifiers made from the field carry, and its tuple
  // accessor: the first token of its declaration after its attributes.
  std::uint32_t span = kCallSite;

  bool has_cfg() const { return cfg_count != 0; }
};

// The names derive(VarULE)'s validator binds for the check of the tail,
// both made identifiers at the call site.
struct TailBindings {
  // A `&[u8]` holding every byte after the sized fields.
  Str bytes;
  // The `kestvec::ule::Depth` to validate the tail's values at, one level
  // below the struct's.
  Str depth;
};

// Writes the check of a tail's bytes: statements that validate
// `bindings.bytes` and return early with an `Err` of
// `kestvec::ule::UleError` on failure (`?` may be used).
using TailCheck = void (*)(Writer& w, const void* context, const TailBindings& bindings);

// The dynamically sized last field.
struct PlainTail {
  PlainField field;
  // The check of its bytes, given by whoever chose the tail's type (the
  // multi-field tail of `#[make_varule]` checks each of its fields); when
  // null, the tail type's own `VarULE` validator checks them.
  TailCheck check = nullptr;
  const void* context = nullptr;
};

struct PlainBytes {
  // The reader whose tokens the ranges index.
  const Reader* reader = nullptr;
  Name name;
  // Named or tuple fields; never a unit struct.
  Style style = Style::kNamed;
  // `#[repr(transparent)]`, else `#[repr(C, packed)]`.
  bool transparent = false;
  // The sized fields in declaration order: for a dynamically sized
  // struct, all but the last.
  Array<PlainField> fields;
  // The dynamically sized last field, when `has_tail`.
  bool has_tail = false;
  PlainTail tail;
};

// The checks both derives make before generating, in order, their
// messages naming `macro` (`derive(ULE)`): a `#[repr(C, packed)]` or
// `#[repr(transparent)]` item, without generics, a struct, with at least
// one field. The first failure; its message's argument views `macro`.
bool check_plain_bytes_struct(const Reader& r, const Item& item, Str macro, Failure& failure);

// The model of `item`, which the checks accepted: every field as written
// (`LaidType::Kind::kTokens`), with its `#[cfg]`; with `with_tail`, the
// last field is the tail, checked by its own validator.
void plain_bytes_of_item(const Reader& r, const Item& item, bool with_tail, PlainBytes& out);

// What a derive writes for the model of its item: its implementation, with
// the where clause `where_clause`.
using DeriveGenerator = void (*)(const PlainBytes& model, const Fill& where_clause, Writer& w);

// One use of a derive, from the item's input wire to the output wire:
// decodes and reads the item, makes the checks naming `macro`, builds the
// item's model (with `with_tail`, its last field is the tail) and writes
// what `generate` writes for it, with no where clause. A failure on the
// way is the whole output.
void run_derive(const std::uint8_t* item, std::size_t item_len, Str macro, bool with_tail,
                DeriveGenerator generate, Bytes& out);

// The companion named `name` that an attribute macro declares for `item`:
// the reader's fields `sized[0..count)` (indices into `r.fields`), in
// order, at positions 0, 1, ..., as their byte forms with the item's
// lifetime `lifetime` (the identifier after its `'`, kNoToken for none),
// each with its visibility, name and `#[cfg]` only; no tail yet.
// Transparent when the item has a single field, which is then the
// companion's only field or its tail.
void plain_bytes_companion(const Reader& r, const Item& item, Name name, const std::uint32_t* sized,
                           std::uint32_t count, std::uint32_t lifetime, PlainBytes& out);

// A field an attribute macro declares at `index` of its companion, with
// no `#[cfg]`: `vis` (may be empty), `name` (empty in a tuple struct),
// `ty`; `ty_span` is the span of the first token `ty` writes. Its span is
// the first of the visibility's, the name's and `ty_span`.
PlainField declared_field(const Reader& r, std::uint32_t index, Range vis, Name name, LaidType ty,
                          std::uint32_t ty_span);

// How the laid-out types of byte-form fields are written.
enum class Shown : std::uint8_t {
  // As the compiler checks them (`FieldForm<{ check }>::ULE`).
  kCompiled,
  // As the documentation shows them (`<T as AsULE>::ULE`,
  // `write_documented_byte_form`).
  kDocumented,
};

// What the companion's `#[repr(...)]` holds: `transparent` or `C,
// packed`.
void write_repr(const PlainBytes& model, Writer& w);
// The declarations of the fields, the tail last, each `#[cfg] vis name:
// ty` (`name:` only for named fields), comma-separated in braces for named
// fields or in parentheses then `;` for tuple fields.
void write_body(const PlainBytes& model, Writer& w, Shown shown = Shown::kCompiled);
// One field's declaration, as in `write_body`.
void write_declaration(const PlainBytes& model, const PlainField& field, Writer& w,
                       Shown shown = Shown::kCompiled);
// The field's laid-out type.
void write_laid_type(const PlainBytes& model, const PlainField& field, Writer& w,
                     Shown shown = Shown::kCompiled);
// What follows a dot to reach the field: its name, or its position as an
// unsuffixed integer literal with the field's span.
void write_accessor(const PlainField& field, Writer& w);
// `name:` in a struct literal or pattern, nothing for a tuple field.
void write_field_setter(const PlainField& field, Writer& w);
// `#[cfg(cond)]`, `#[cfg(not(cond))]` and `cond` alone for the field's
// condition (`all(a, b)` for several); nothing without one.
void write_field_cfg(const PlainBytes& model, const PlainField& field, Writer& w);
void write_field_cfg_not(const PlainBytes& model, const PlainField& field, Writer& w);
void write_field_condition(const PlainBytes& model, const PlainField& field, Writer& w);

}  // namespace kestvec::plain
