// Compile-time proofs that a struct is laid out the way generated code
// reads it (the plain core's counterpart of utils/layout.hpp).
//
// A macro sees the tokens of an item, not the layout the compiler gives
// it: an attribute applied after a derive may drop `#[repr(C, packed)]`,
// change a field's type or add a field, and names in the user's scope
// decide what the field types mean. So every generator that reads or
// writes a struct's fields at offsets it computed also writes, beside that
// code, one constant per struct that rustc evaluates in every build. It
// proves:
//
//   - each sized field starts where the fields before it end;
//   - the struct has exactly the fields the code reads, each with the type
//     the code reads it as (a struct expression or a pattern that names
//     every field, without `..`);
//   - a sized struct's size is the end of its last field, its alignment 1;
//   - a dynamically sized struct's last field starts where the sized fields
//     end and has the type its validator checks, and the struct has
//     alignment 1.
//
// A sized struct's proof stands in the constant of its offset chain
// (`OffsetChain::proof`): rustc gives each field's offset (`offset_of!`),
// and one call of `kestvec::ule::__prove_sized` compares them with the
// chain's ends, and the size and alignment with the struct's; a function
// that builds the struct from parameters of the fields' types proves the
// set of fields and their types. A struct with a tail is measured through
// a view of it over a buffer, with raw place projections, and
// `kestvec::ule::__prove_view` (`__prove_written` for an encoder, whose
// places go through `kestvec::ule::__at` with the type it writes); in a
// branch never run, a pattern of wildcards proves the set of fields, and
// each field's place is given its type. The runtime makes every
// message from one string literal of words: the macro, the struct, then
// each field in order (a tuple struct's fields are their positions).
#pragma once

#include "syntax/writer.hpp"
#include "utils/bytes.hpp"
#include "utils/offsets.hpp"

namespace kestvec::plain {

struct LayoutProof {
  // The macro as its messages name it: `derive(ULE)`, `#[make_varule]`
  // (one word: the runtime splits the texts at spaces).
  Str macro;
  // The struct whose layout is proven; it must outlive the proof.
  const PlainBytes* model = nullptr;
};

// The proof of a sized struct whose fields are read at the offsets of an
// offset chain: statements for the chain's constant, where the ends are
// the local `__kestvec_ends`. A `Fill::Call` whose context is a
// `const LayoutProof*`: give it as the chain's `proof`.
void write_sized_proof(Writer& w, const void* proof);

// The proof of a struct with an unsized last field, the model's tail, read
// from the end of `chain` on, after the sized fields: a `const _: () =
// { ... };` item. `ule_size` is the module-level constant (a made
// identifier) that also holds the sized fields' total size.
void write_tail_proof(const LayoutProof& proof, const OffsetChain& chain, Str ule_size, Writer& w);

// The proof that an encoder writes each sized field of the model, a
// struct with a tail, where the model holds it and as the type it holds:
// at the offsets of `chain`. `writer` is the name (`r#` left out) of the
// type whose encoder it is, for the messages.
void write_written_proof(const LayoutProof& proof, const OffsetChain& chain, Str writer, Writer& w);

}  // namespace kestvec::plain
