// Compile-time proofs that a struct is laid out the way generated code reads
// it.
//
// A macro sees the tokens of an item, not the layout the compiler gives it.
// An attribute macro applied after a derive may drop `#[repr(C, packed)]`,
// change a field's type or add a field before the struct is compiled, and
// names in the user's scope decide what the field types mean. So generated
// code never trusts the tokens about layout. Every generator that reads or
// writes a struct's fields at offsets it computed also emits, beside that
// code, one constant per struct that rustc evaluates in every build
// (`cargo check` included). It proves:
//
//   - each sized field starts where the fields before it end;
//   - the struct has exactly the fields the code reads, each with the type
//     the code reads it as (a pattern that names every field, without `..`);
//   - a sized struct's size is the end of its last field, its alignment 1;
//   - a dynamically sized struct's last field starts where the sized fields
//     end and has the type its validator checks, and the struct has
//     alignment 1.
//
// A sized struct is also matched with a pattern that a union does not take:
// an attribute may turn the struct into a union, whose expression of one
// field is valid.
//
// A sized struct's proof stands in the constant of its offset chain (one
// constant per struct, not two): rustc gives each field's offset
// (`offset_of!`), and one call of the runtime's `kestvec::ule::__prove_layout`
// compares them with the chain's ends, and the size and alignment with the
// struct's. A struct with a tail cannot be made or measured by
// `offset_of!` at its tail, so its proof is a constant that measures a view
// of it over a buffer with raw place projections and hands the addresses to
// `kestvec::ule::__prove_starts`. Either way the proof holds one macro call
// per field at most, the user's field names stand together in one array,
// and the message of a field out of place is made by the runtime from the
// field's name and one text naming the struct, so the struct's name stands
// a fixed number of times in the proof whatever the number of fields.
//
// A failed proof is a compile error that names the field and the likely
// cause (an added field is reported by rustc as the field the struct
// expression or pattern does not mention).
#pragma once

#include <string_view>
#include <vector>

#include "syntax/tokens/token.hpp"
#include "utils/offsets.hpp"
#include "utils/plain_bytes.hpp"

namespace kestvec {

class LayoutProof {
 public:
  // `macro` names the macro as its messages do (`derive(ULE)`); `model` is
  // the struct whose layout is proven.
  LayoutProof(std::string_view macro, const PlainBytesStruct& model)
      : macro_(macro), model_(model) {}

  // The proof of a sized struct whose fields are read at the offsets of an
  // offset chain: statements for the chain's constant, where the ends are
  // the local `__kestvec_ends` (`generate_per_field_offsets`).
  TokenStream sized() const;

  // The proof of a struct with an unsized last field, the model's tail,
  // read from the end of `chain` on, after the sized fields. `ule_size` is
  // the module-level constant that also holds the sized fields' total size.
  TokenStream with_tail(const OffsetChain& chain, const Ident& ule_size) const;

  // The proof that an encoder writes each sized field of the model, a
  // struct with a tail, where the model holds it and as the type it holds:
  // at the offsets of `chain`. `writer` names the type whose encoder it is.
  TokenStream written_at(const OffsetChain& chain, const Ident& writer) const;

  // The message of a failed assertion: `what` differs, then the likely
  // cause.
  Literal message(std::string_view what) const;

 private:
  // The message of both proofs' alignment check.
  Literal align_message() const;

  // What the proofs say of the fields: `types`, the closure whose pattern
  // names every field, the tail (if any) last, and gives each sized field
  // its type; `positions`, per field, where it lies: its offset by
  // `offset_of!` (`by_offset`) or its address in the view
  // `__kestvec_whole`, and the mark of a missing field under the opposite
  // `#cfg` for a field under one, the tail's address last
  // (`__kestvec_tail`);
  // `names`, the name of each field in the messages, the tail last, and
  // the length of the `longest`.
  struct FieldProofs {
    TokenStream types;
    std::vector<TokenStream> positions;
    std::vector<TokenStream> names;
    std::size_t longest = 0;
  };
  FieldProofs field_proofs(bool by_offset) const;

  // The check that each field, the tail last, starts where `chain` ends the
  // fields before it, from the fields' addresses. The message of a field
  // out of place is `message[0]`, the field's name, then `message[1]`
  // (`message[2]` for the tail).
  TokenStream starts_proof(FieldProofs& proofs, const OffsetChain& chain,
                           const std::string (&message)[3]) const;

  // What the derives' messages of a field out of place say after the
  // field's name, up to the reason.
  std::string field_after() const;
  // What the derives' messages say after what differs: the likely cause.
  std::string cause() const;
  // The view of the model, a struct with a tail, over a buffer that holds
  // its sized fields and slack.
  TokenStream view(const OffsetChain& chain) const;

  std::string_view macro_;
  const PlainBytesStruct& model_;
};

}  // namespace kestvec
