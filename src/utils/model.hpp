// The item model: what an attribute macro knows of its item once it has
// read it, built once from the reader (plain/reader.hpp) and read by every
// generator after.
//
// The model holds the item's name and its companion's, the options its
// `kestvec::` attributes select, the fields' style, and one record per
// field with the facts about it that more than one generator uses (its
// `#[cfg]` condition, its phrase in messages), each worked out here once.
// Reading it checks what every generator needs checked first, in today's
// order: the companion's name, the option attributes, the fields' option
// attributes; the first failure is the result, with its message and span.
//
// Option attributes are those whose path has two segments, the first
// `kestvec` (a leading `::` aside): `#[kestvec::derive(...)]`,
// `#[kestvec::skip_derive(...)]`, `#[kestvec::format(...)]` on the item,
// `#[kestvec::varule(...)]` on a field. They are not the item's: the
// model marks them, and `write_item` writes the item without them.
#pragma once

#include <cstdint>

#include "syntax/messages.hpp"
#include "syntax/reader.hpp"
#include "syntax/support.hpp"
#include "syntax/writer.hpp"
#include "utils/fields.hpp"

namespace kestvec::plain {

enum class Macro : std::uint8_t { kMakeUle, kMakeVarule };

// The options; every flag false by default.
struct Options {
  // `skip_derive(KestMapKV)`, `skip_derive(Ord)`, and for `#[make_varule]`
  // only `skip_derive(ToOwned)` and `skip_derive(From)`.
  bool skip_kv = false;
  bool skip_ord = false;
  bool skip_toowned = false;
  bool skip_from = false;
  // `derive(Serialize)`, `derive(Deserialize)` (`#[make_varule]` only),
  // `derive(Debug)`, `derive(Hash)`.
  bool serialize = false;
  bool deserialize = false;
  bool debug = false;
  bool hash = false;
  // `format(T)`, `#[make_varule]` only: the tokens of `T`, one type, empty
  // when not given; `format_by_name` when `T` is the name alone of a
  // format of the runtime (`Index32`, not `r#Index32`, which names the
  // user's own type), which generated code then names by its path.
  Range format;
  bool has_format = false;
  bool format_by_name = false;
};

// One field of a struct (or of an enum's variant, for the checks only).
struct FieldModel {
  // Index of the reader's field.
  std::uint32_t field;
  // The `#[cfg(...)]` attributes among the field's: their number, and the
  // first's index in the reader's attributes. Two or more make the
  // condition `all(a, b)`.
  std::uint32_t cfg_count;
  std::uint32_t first_cfg;
  // `#[kestvec::varule(Name)]` (`#[make_varule]` only): the identifier,
  // kNoToken when none.
  std::uint32_t varule;
  // `#[make_varule]`, after `read_field_forms`: sized, or the unsized kind.
  FieldForm form;
};

struct Model {
  Macro macro = Macro::kMakeUle;
  // The token index of the item's name.
  std::uint32_t name = kNoToken;
  // The companion's name, the macro's argument (a token of the argument's
  // own stream): its text, `r#` left out, and its span.
  Str companion_text;
  Str companion_spelling;
  std::uint32_t companion_span = kCallSite;
  // The item as written, option attributes included: every failure about
  // the whole item spans it.
  std::uint32_t first_span = kCallSite;
  std::uint32_t last_span = kCallSite;
  Options options;
  Style style = Style::kUnit;
  // Indices into `fields`.
  Range field_models;
  Array<FieldModel> fields;
  // For each of the reader's attributes: an option attribute, left out
  // when the item is written.
  Array<bool> is_option;
};

// Reads the model of `item` (read by `reader`) under `macro`, whose
// argument names the companion: the item's options, then under
// `#[make_varule]` every field's. Fails with the first failure of the
// checks; its message may view text in `scratch`, which must outlive it.
bool read_model(Reader& reader, const Item& item, std::uint32_t companion_span, Str companion_text,
                Macro macro, Model& out, Bytes& scratch, Failure& failure);

// Under `#[make_varule]`, after `read_model`: each field's form
// (plain/fields.hpp), then the checks of the fields as a whole, in today's
// order: a field no form fits; a struct with no unsized field (with its
// last field's reason); a tuple struct's unsized fields before a sized one;
// then for each field, `#[cfg]` inside `#[cfg_attr]`, and `#[cfg]` on a
// tuple struct's field or on an unsized field. The failure may view text in
// `scratch`, which must outlive it.
bool read_field_forms(Reader& reader, Model& model, Bytes& scratch, Failure& failure);

// How generated documentation and messages name a field, each worked out
// here once: kField "field `x`" or "field 2", kUnsized "the unsized `x`
// field" or "tuple struct field #2" (`position` counted from 0, the name
// as written for kUnsized, `r#` left out for kField).
enum class Phrase : std::uint8_t { kField, kUnsized };
void field_phrase(const Reader& reader, const Field& field, std::uint32_t position, Phrase phrase,
                  Bytes& out);

// Writes the prefix naming a field in a struct literal: `x:`, or nothing
// for a tuple field.
void write_setter(const Field& field, Writer& w);

// `r` without the invisible groups' delimiters at its ends whose partner
// is outside it: the range of trees that today's tree holds for it.
Range trimmed(const Reader& reader, Range r);

// The span of the first and of the last tree of `r` (trimmed), the call
// site for none.
std::uint32_t first_span(const Reader& reader, Range r);
std::uint32_t last_span(const Reader& reader, Range r);

// Whether the path `path` is the one identifier `word` (`r#word` too),
// with no leading `::`.
bool path_is(const Reader& reader, Range path, Str word);

// A field's option attributes, `attrs`: at most one identifier in
// `#[kestvec::varule(...)]` (`varule`, kNoToken when none), and no other.
bool read_field_options(Reader& reader, Range attrs, std::uint32_t& varule, Failure& failure);

// The `#[cfg(...)]` condition of the attributes `attrs`: its count, and
// the first's index (kNoToken when none).
void cfg_of(const Reader& reader, Range attrs, std::uint32_t& count, std::uint32_t& first);

// Writes `#[cfg(cond)]` for the condition `cfg_of` found, nothing when
// there is none.
void write_cfg(const Reader& reader, Range attrs, std::uint32_t count, std::uint32_t first,
               Writer& w);

// The first `#[cfg_attr(pred, cfg(...))]` (a `cfg` or `cfg_attr` among
// what it applies) among `attrs`, which the macros refuse; false when none.
bool refuses_cfg_attr(const Reader& reader, Range attrs, Str macro, Failure& failure);

// Writes the item as the macro gives it back: as it was written, option
// attributes left out.
void write_item(const Reader& reader, const Item& item, const Model& model, Writer& w);

// Writes `::core::compile_error! { "message" }` for `failure`, spanning
// it as the compiler underlines it.
void write_failure(const Failure& failure, Writer& w);

// The whole output wire of a use that fails: `failure` alone, as
// `write_failure` writes it; `tokens` are the input its spans may name.
void failure_wire(const Failure& failure, const Array<Token>& tokens, Bytes& out);

// What an attribute macro does with its inputs once read: `item` read by
// `r` from `tokens`, `name` the companion's name (a token of the
// argument). Writes the whole output wire to `out`.
using AttributeGenerator = void (*)(Reader& r, const Item& item, const Token& name,
                                    const Array<Token>& tokens, Bytes& out);

// One use of an attribute macro, from its input wires to the output wire:
// decodes the item and the argument, reads the item, then the argument as
// one identifier, and hands them to `generate`. A failure on the way is
// the whole output.
void run_attribute(const std::uint8_t* attr, std::size_t attr_len, const std::uint8_t* item,
                   std::size_t item_len, AttributeGenerator generate, Bytes& out);

// The string literal holding `text`, escaped as the compiler reads it back.
void string_literal(Str text, Bytes& out);

// The tokens of `r` printed as text, one space between tokens except
// where they are joint, as the compiler's own printing does.
void print_tokens(const Reader& reader, Range r, Bytes& out);

}  // namespace kestvec::plain
