#include "utils/layout.hpp"

#include "syntax/paths.hpp"
#include "utils/model.hpp"

namespace kestvec::plain {
namespace {

// A sized struct's proof stands in the constant of the offset chain, where
// the ends are `__kestvec_ends`. rustc gives each field's offset
// (`offset_of!`), and one call of the runtime compares them with the ends,
// and the struct's size and alignment, which it takes itself. A field under
// `#[cfg]` has the offset `usize::MAX` where it does not exist, which the
// check skips. The arrays go by value: as slices they would cost each proof
// coercions and promoted constants.
//
// The function builds the struct from its fields: the struct expression
// names every field without `..`, so a field added after the derive read
// the struct fails to compile (rustc names the missing field), and the
// parameters say which type each field is read as. Reading a field of the
// value is what rejects a union, which an attribute may have made of
// the struct (its expression of one field is valid, but reading its field
// is unsafe). A function is cheaper for rustc than a closure or a pattern:
// the obligations of a closure carry its signature, and a pattern over every
// field costs more than linear time in the fields. It stands in an unnamed
// constant that names it, a root of rustc's liveness analysis: the struct
// counts as constructed even when it only ever comes from bytes, and no
// warning says it is never constructed.
constexpr Str kSizedProof = R"KV(
  const _: () = {
    #[allow(clippy::too_many_arguments)]
    fn __kestvec_fields({params}) {
      {read}
    }
    let _ = __kestvec_fields;
  };
  kestvec::ule::__prove_sized::<{name}, {count}>([{offsets}], __kestvec_ends, {texts});
)KV";

constexpr Str kFieldOffset = "{cfg} ::core::mem::offset_of!({name}, {accessor}),";

constexpr Str kMissingOffset = "{cfg} " KV_USIZE "::MAX,";

// A dynamically sized value cannot be made, so the proofs measure a view of
// the struct with an empty tail over a zeroed buffer: the fields' and the
// tail's addresses come from raw place projections, which neither read the
// value nor borrow a packed field. The slack keeps the view inside the
// buffer for a tail that itself holds sized fields (a nested dynamically
// sized struct). The bytes are never read.
constexpr Str kView = R"KV(
  let __kestvec_buffer = [0u8; {end} + 4096];
  let __kestvec_whole = ::core::ptr::slice_from_raw_parts(
    <[)KV" KV_U8 R"KV(]>::as_ptr(&__kestvec_buffer), 0) as *const {name};
  let __kestvec_tail = &raw const (*__kestvec_whole).{tail_accessor};
)KV";

// Each sized field's address in the view, as bytes (`__at`), for the
// encoder's proof with the type the encoder writes the field as, which a
// field of another type does not compile with; a field under `#[cfg]` is a
// null address where it does not exist, so the addresses keep the positions
// of the chain's ends.
constexpr Str kFieldPlace =
    "{cfg} kestvec::ule::__at::<{field_ty}>(&raw const (*__kestvec_whole).{accessor}),";

constexpr Str kUntypedPlace = "{cfg} kestvec::ule::__at(&raw const (*__kestvec_whole).{accessor}),";

constexpr Str kMissingPlace = "{cfg} ::core::ptr::null(),";

// The tail's type is proven by a trait implemented for exactly the type
// the validator checks it as and required of the field's actual type:
// trait selection, unlike a typed binding, never coerces (a sized `[u8; 3]`
// would coerce to `[u8]`). A failure reads "the trait bound `str:
// __KestvecTailWasValidatedAs` is not satisfied", with the validated type
// beside it. (The trait carries no `#[diagnostic::on_unimplemented]`
// message: under `#![no_implicit_prelude]` the `diagnostic` namespace does
// not resolve.)
//
// The alignment comes from a probe on the view's pointer
// (`__align_of_view`, which needs the buffer to extend the alignment past
// the view: an alignment beyond the 4 KiB of slack fails as out-of-bounds
// arithmetic instead of as the message). The runtime also checks that the
// size constant is where the sized fields end.
//
// The struct cannot be built, so the set of its fields is proven by a
// pattern that names every field without `..`, all wildcards, in a branch
// that is type-checked and never run: a field an attribute macro added
// fails as "pattern does not mention field". There each sized field is
// given the type the validator checks it as, as a place that is neither
// read nor borrowed: a retyped field fails as "expected `u8`, found
// `bool`", beside the type the struct declares.
constexpr Str kTailProof = R"KV(
  const _: () = {
    trait __KestvecTailWasValidatedAs {}
    impl __KestvecTailWasValidatedAs for {tail_ty} {}
    const fn __kestvec_tail_is<
        __KestvecT: ?::core::marker::Sized + __KestvecTailWasValidatedAs>(_: *const __KestvecT) {}
    unsafe {
      {view}
      __kestvec_tail_is(__kestvec_tail);
      kestvec::ule::__prove_view::<_, _, {count}>(
        __kestvec_whole,
        [{places}],
        __kestvec_tail,
        __KESTVEC_ENDS,
        {ule_size},
        kestvec::ule::__align_of_view(__kestvec_whole),
        {texts},
      );
    }
    if false {
      let __kestvec_value = kestvec::ule::__never::<&{name}>();
      #[allow(clippy::no_effect)]
      let {name} {wildcards} = *__kestvec_value;
      {typed}
    }
  };
)KV";

// The encoder's proof measures the companion's fields in the same view;
// the set of the companion's fields is its own derive(VarULE)'s to prove.
constexpr Str kWrittenProof = R"KV(
  const _: () = unsafe {
    {view}
    kestvec::ule::__prove_written::<_, _, {count}>(
      __kestvec_whole,
      [{places}],
      __kestvec_tail,
      __KESTVEC_ENDS,
      {texts},
    );
  };
)KV";

// What the proofs are written from.
struct Proof {
  const LayoutProof& layout;
  // The chain whose ends a view is measured against (none for a sized
  // struct's proof, which stands in the chain's constant).
  const OffsetChain* chain;
  // The literal of the words the runtime's messages are made from.
  Bytes texts;

  const PlainBytes& model() const { return *layout.model; }
  // A tuple struct's fields are taken by position in parentheses, unless
  // one carries `#[cfg]`, which an expression or a pattern there cannot
  // carry: then in braces, by their accessors.
  bool braced() const {
    if (model().style == Style::kNamed)
      return true;
    for (const PlainField& field : model().fields) {
      if (field.has_cfg())
        return true;
    }
    return false;
  }
};

struct ProofField {
  const Proof& proof;
  const PlainField& field;
  std::uint32_t index;
};

// The words of the messages, one space between them: the macro, the
// struct, `writer` (if not empty), each sized field (its name, or its
// position in a tuple struct) and the tail, as a literal.
void texts_of(Proof& p, Str writer) {
  const PlainBytes& model = p.model();
  Bytes text;
  text.text(p.layout.macro);
  text.ch(' ');
  text.text(model.name.text);
  if (!writer.empty()) {
    text.ch(' ');
    text.text(writer);
  }
  const auto word = [&text](const PlainField& field) {
    text.ch(' ');
    if (field.name.empty())
      text.number(field.index);
    else
      text.text(field.name.text);
  };
  for (const PlainField& field : model.fields)
    word(field);
  if (model.has_tail)
    word(model.tail.field);
  string_literal(text.view(), p.texts);
}

void write_proof_cfg(Writer& w, const void* context) {
  const ProofField& of = *static_cast<const ProofField*>(context);
  write_field_cfg(of.proof.model(), of.field, w);
}

void write_proof_cfg_not(Writer& w, const void* context) {
  const ProofField& of = *static_cast<const ProofField*>(context);
  write_field_cfg_not(of.proof.model(), of.field, w);
}

void write_accessor_of(Writer& w, const void* context) {
  write_accessor(static_cast<const ProofField*>(context)->field, w);
}

void write_type_of(Writer& w, const void* context) {
  const ProofField& of = *static_cast<const ProofField*>(context);
  write_laid_type(of.proof.model(), of.field, w);
}

void write_proof_name(Writer& w, const void* context) {
  write_name(static_cast<const Proof*>(context)->model().name, w);
}

void write_binding(std::uint32_t index, Writer& w) {
  w.ident(Numbered("__kestvec_field_", index).view(), kCallSite);
}

// For each sized field, `present` under its `#[cfg]` and, for a field
// under one, `missing` under the opposite condition, so that the list
// holds one entry per field in every configuration. The holes: `cfg`,
// `name` (the struct), `accessor` and `field_ty`.
void write_per_field(const Proof& p, Str present, Str missing, Writer& w) {
  const PlainBytes& model = p.model();
  for (std::uint32_t i = 0; i < model.fields.size(); ++i) {
    const ProofField of{p, model.fields[i], i};
    w.write(present, {Fill::of_call("cfg", write_proof_cfg, &of),
                      Fill::of_call("name", write_proof_name, &p),
                      Fill::of_call("accessor", write_accessor_of, &of),
                      Fill::of_call("field_ty", write_type_of, &of)});
    if (of.field.has_cfg())
      w.write(missing, {Fill::of_call("cfg", write_proof_cfg_not, &of)});
  }
}

void write_field_offsets(Writer& w, const void* context) {
  write_per_field(*static_cast<const Proof*>(context), kFieldOffset, kMissingOffset, w);
}

void write_places(Writer& w, const void* context) {
  write_per_field(*static_cast<const Proof*>(context), kFieldPlace, kMissingPlace, w);
}

void write_untyped_places(Writer& w, const void* context) {
  write_per_field(*static_cast<const Proof*>(context), kUntypedPlace, kMissingPlace, w);
}

// Each sized field's place given its type: `#cfg let _: ty = place;`.
void write_typed(Writer& w, const void* context) {
  write_per_field(*static_cast<const Proof*>(context),
                  "{cfg} let _: {field_ty} = (*__kestvec_value).{accessor};", "", w);
}

// The function's parameters: `#cfg __kestvec_field_i: ty,`.
void write_params(Writer& w, const void* context) {
  const Proof& p = *static_cast<const Proof*>(context);
  const PlainBytes& model = p.model();
  for (std::uint32_t i = 0; i < model.fields.size(); ++i) {
    const ProofField of{p, model.fields[i], i};
    write_proof_cfg(w, &of);
    write_binding(i, w);
    w.text(":");
    write_type_of(w, &of);
    w.text(",");
  }
}

// The field the function reads: the first that exists in every
// configuration, if any does.
const PlainField* read_field(const PlainBytes& model) {
  for (const PlainField& field : model.fields) {
    if (!field.has_cfg())
      return &field;
  }
  return nullptr;
}

// The fields of a struct expression or pattern in braces or parentheses,
// each under its `#[cfg]`: its binding, or `_` for a pattern (`bindings`
// false), which also names the tail last.
void write_fields(const Proof& p, bool bindings, Writer& w) {
  const PlainBytes& model = p.model();
  const bool braced = p.braced();
  w.text(braced ? "{" : "(");
  const auto field = [&](const PlainField& field, std::uint32_t i) {
    if (braced) {
      write_accessor(field, w);
      w.text(":");
    }
    if (bindings)
      write_binding(i, w);
    else
      w.text(" _");
    w.text(",");
  };
  for (std::uint32_t i = 0; i < model.fields.size(); ++i) {
    const ProofField of{p, model.fields[i], i};
    write_proof_cfg(w, &of);
    field(of.field, i);
  }
  if (!bindings && model.has_tail)
    field(model.tail.field, 0);
  w.text(braced ? "}" : ")");
}

// The function's body: the struct built from the parameters, and the
// field `read_field` read from it (when every field carries `#[cfg]`, the
// value alone). The value goes to `_` with no type: a retyped field fails
// once, where the struct is built.
void write_read(Writer& w, const void* context) {
  const Proof& p = *static_cast<const Proof*>(context);
  const PlainField* field = read_field(p.model());
  w.text("let _ =");
  write_name(p.model().name, w);
  write_fields(p, true, w);
  if (field != nullptr) {
    w.text(".");
    write_accessor(*field, w);
  }
  w.text(";");
}

void write_wildcards(Writer& w, const void* context) {
  write_fields(*static_cast<const Proof*>(context), false, w);
}

void write_view(Writer& w, const void* context) {
  const Proof& p = *static_cast<const Proof*>(context);
  const ProofField tail{p, p.model().tail.field, 0};
  w.write(kView, {Fill::of_call("end", write_chain_const_end, p.chain),
                  Fill::of_call("name", write_proof_name, &p),
                  Fill::of_call("tail_accessor", write_accessor_of, &tail)});
}

}  // namespace

void write_sized_proof(Writer& w, const void* context) {
  Proof p{*static_cast<const LayoutProof*>(context), nullptr, {}};
  texts_of(p, Str());
  const Numbered count("", p.model().fields.size());
  w.write(kSizedProof,
          {Fill::of_call("params", write_params, &p), Fill::of_call("read", write_read, &p),
           Fill::of_call("name", write_proof_name, &p), Fill::of_text("count", count.view()),
           Fill::of_call("offsets", write_field_offsets, &p),
           Fill::of_literal("texts", p.texts.view())});
}

void write_tail_proof(const LayoutProof& layout, const OffsetChain& chain, Str ule_size,
                      Writer& w) {
  Proof p{layout, &chain, {}};
  texts_of(p, Str());
  const Numbered count("", layout.model->fields.size());
  const ProofField tail{p, layout.model->tail.field, 0};
  w.write(
      kTailProof,
      {Fill::of_call("tail_ty", write_type_of, &tail), Fill::of_call("view", write_view, &p),
       Fill::of_text("count", count.view()), Fill::of_call("places", write_untyped_places, &p),
       Fill::of_text("ule_size", ule_size), Fill::of_literal("texts", p.texts.view()),
       Fill::of_call("name", write_proof_name, &p), Fill::of_call("wildcards", write_wildcards, &p),
       Fill::of_call("typed", write_typed, &p)});
}

void write_written_proof(const LayoutProof& layout, const OffsetChain& chain, Str writer,
                         Writer& w) {
  Proof p{layout, &chain, {}};
  texts_of(p, writer);
  const Numbered count("", layout.model->fields.size());
  w.write(kWrittenProof,
          {Fill::of_call("view", write_view, &p), Fill::of_text("count", count.view()),
           Fill::of_call("places", write_places, &p), Fill::of_literal("texts", p.texts.view())});
}

}  // namespace kestvec::plain
