// `#[make_ule(FooULE)]` on a struct, on the plain core: what the driver
// (plain/make_ule.hpp) writes after the item given back.
//
// The output is today's core's, tree for tree and span for span: the
// report of an item without `Copy`, the `AsULE` conversion field by field,
// the companion `FooULE` holding each field as its byte form
// (plain/bytes.hpp), its `ULE` implementation (derive(ULE)'s, with its
// layout proof, for the companion the macro declares, plain/ule.hpp), the
// proof that the companion holds bytes, and as the options ask `Ord` and
// `Hash`. A failure of the struct's checks (no field, `#[cfg]` inside
// `#[cfg_attr]`, `#[cfg]` on a tuple struct's field) is written in place
// of all of it.
#pragma once

#include "syntax/messages.hpp"
#include "syntax/reader.hpp"
#include "syntax/writer.hpp"
#include "utils/bounds.hpp"
#include "utils/model.hpp"

namespace kestvec::plain {

// The bounds of the where clause every item made for `item` carries: for
// a struct, `T: AsULE` for each field type `T` outside `#[cfg]`, spanned
// at the type; for both kinds, the item's own `Copy` (which `AsULE`
// requires), spanned at its name, through the runtime's `CopyValue`,
// whose message says what to derive. An item without `Copy` then has no
// `AsULE` implementation, and only the copy check (`write_copy_check`)
// reports it. `out` is prepared (`prepare_bounds`): written by
// `write_where_for_all`.
void item_bounds(const Reader& r, const Item& item, Bounds& out);

// The one report of an item without `Copy`, at its name, with the
// runtime's message saying what to derive.
void write_copy_check(const Item& item, Writer& w);

// The struct's checks, in order; the first failure ends them.
bool check_make_ule_struct(const Reader& r, const Item& item, const Model& model, Failure& failure);

// The struct's items, for a struct the checks accepted; `bounds` as
// `item_bounds` makes them.
void make_ule_struct(const Reader& r, const Item& item, const Model& model, const Bounds& bounds,
                     Writer& w);

}  // namespace kestvec::plain
