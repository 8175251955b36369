#include "utils/layout.hpp"

#include "syntax/paths.hpp"
#include "utils/model.hpp"

namespace kestvec::plain {
namespace {

// Each field's address, in a value (or view) made for the purpose, against
// the end of the fields before it: the runtime compares them in one loop
// and panics with the message of the first field out of place. The
// addresses are raw place projections (`&raw const (*view).field`), which
// neither read the value nor borrow a packed field, cast to one pointer
// type, so that the user's field names all stand in one array. A field
// under `#[cfg]` is a null address where it does not exist, so the
// addresses keep the positions of the chain's ends; the names stand in a
// second array, of the same length. The call is the unsafe operation that
// every proof has, even when no field remains.
constexpr Str kStartsProof = R"KV(
  kestvec::ule::__prove_starts::<{capacity}>(
    __kestvec_whole as *const )KV" KV_U8 R"KV(,
    &[{addresses}],
    &__KESTVEC_ENDS,
    &[{names}],
    [{before}, {after}, {tail_after}],
  );
)KV";

constexpr Str kFieldAddress =
    "{cfg} (&raw const (*__kestvec_whole).{accessor} as *const " KV_U8 ")";

constexpr Str kMissingAddress = "{cfg} ::core::ptr::null()";

constexpr Str kTailAddress = "__kestvec_tail as *const " KV_U8;

// A sized struct is built from its fields: the struct expression names
// every field without `..`, so a field added after the derive read the
// struct fails to compile (rustc names the missing field), and the
// closure's parameters say which type each field is read as. The value is
// then matched by a pattern of one field and `..`, which a union does not
// take: an attribute may turn the struct into a union, whose expression of
// one field is valid.
constexpr Str kSizedFieldsProof = R"KV(
  let _ = |{params}| {
    let {name} { {some_field} .. } = {name} {inits};
  };
)KV";

// A wide sized struct (`in_runs`) is taken apart by a pattern that names
// every field without `..`, which a union of one field does not take
// either, each field is given its type in a binding, and the struct is
// built again from the typed bindings, which makes it count as constructed.
// A closure with a parameter per field would cost rustc more than linear
// time in the fields: every obligation on the closure carries its
// signature, as wide as the struct.
constexpr Str kWideSizedFieldsProof = R"KV(
  let _: fn({name}) -> {name} = |__kestvec_value| {
    let {name} {pattern} = __kestvec_value;
    {typed}
    {name} {inits}
  };
)KV";

// A struct with an unsized tail cannot be built, so it is taken apart: the
// pattern names every field without `..` (a failure reads "pattern requires
// `..` due to inaccessible fields" for a field an attribute macro added),
// and each sized field is bound by value (field types of a plain-bytes
// struct are `Copy`, and a packed field cannot be borrowed) and given its
// type; the tail is not bound at all.
constexpr Str kUnsizedFieldsProof = R"KV(
  let _: fn(&{name}) = |__kestvec_value| {
    let {name} {pattern} = *__kestvec_value;
    {typed}
  };
)KV";

// A sized struct's proof stands in the constant of the offset chain, where
// the ends are `__kestvec_ends`: rustc reports each field's offset
// (`offset_of!`, of an alias, so that the struct is named once whatever the
// number of fields), and the runtime compares them with the ends, and the
// size and alignment, in one call. A field under `#[cfg]` has the offset
// `usize::MAX` where it does not exist, which the check skips. The arrays go
// by value: as slices they would cost each proof coercions and promoted
// constants. The closure that lists the fields stands in an unnamed
// constant, which is a root of rustc's liveness analysis: the struct counts
// as constructed even when it only ever comes from bytes, and no warning
// says it is never constructed.
constexpr Str kSizedProof = R"KV(
  const _: () = {
    {fields_proof}
  };
  type __KestvecStruct = {name};
  kestvec::ule::__prove_layout::<{count}, {capacity}>(
    [{offsets}],
    __kestvec_ends,
    ::core::mem::size_of::<__KestvecStruct>(),
    ::core::mem::align_of::<__KestvecStruct>(),
    [{names}],
    [{before}, {after}, {align_message}, {size_message}],
  );
)KV";

constexpr Str kFieldOffset = "{cfg} ::core::mem::offset_of!(__KestvecStruct, {accessor})";

constexpr Str kMissingOffset = "{cfg} " KV_USIZE "::MAX";

// A dynamically sized value cannot be made, so the proofs measure a view of
// the struct with an empty tail over a zeroed buffer: the fields' and the
// tail's addresses come from raw place projections. The slack keeps the
// view inside the buffer for a tail that itself holds sized fields (a
// nested dynamically sized struct). The bytes are never read.
constexpr Str kView = R"KV(
  let __kestvec_buffer = [0u8; {end} + 4096];
  let __kestvec_whole = ::core::ptr::slice_from_raw_parts(
    <[)KV" KV_U8 R"KV(]>::as_ptr(&__kestvec_buffer), 0) as *const {name};
  let __kestvec_tail = &raw const (*__kestvec_whole).{tail_accessor};
)KV";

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
// arithmetic instead of as the message).
constexpr Str kTailProof = R"KV(
  const _: () = {
    trait __KestvecTailWasValidatedAs {}
    impl __KestvecTailWasValidatedAs for {tail_ty} {}
    const fn __kestvec_tail_is<
        __KestvecT: ?::core::marker::Sized + __KestvecTailWasValidatedAs>(_: *const __KestvecT) {}
    {fields_proof}
    kestvec::ule::__prove({ule_size} == {end}, {size_message});
    unsafe {
      {view}
      __kestvec_tail_is(__kestvec_tail);
      {starts_proof}
      kestvec::ule::__prove(kestvec::ule::__align_of_view(__kestvec_whole) == 1, {align_message});
    }
  };
)KV";

// The encoder's proof measures the companion's fields in the same view.
constexpr Str kWrittenProof = R"KV(
  const _: () = {
    {fields_proof}
    unsafe {
      {view}
      {starts_proof}
    }
  };
)KV";

// The capacity the runtime's message of a field out of place is made in:
// room for the longest, rounded up to a power of two, so that proofs of
// structs with names of similar lengths share one instance of the check.
std::size_t message_capacity(std::size_t longest) {
  std::size_t capacity = 256;
  while (capacity < longest)
    capacity *= 2;
  return capacity;
}

// What the proofs are written from.
struct Proof {
  const LayoutProof& layout;
  // Fields are placed by `offset_of!`, else by their addresses in the view.
  bool by_offset;
  // A tuple pattern cannot carry attributes: a struct with a tail whose
  // tuple fields carry `#[cfg]` is taken apart by a braced pattern.
  bool braced_tail_pattern;
  const OffsetChain* chain;
  // The names' literals, each after the one before, and the longest name.
  Bytes names;
  std::size_t longest;
  // The messages' literals.
  Bytes before;
  Bytes after;
  Bytes tail_after;
  Bytes align;
  Bytes size;
  // The length of the texts around a field's name, the longer of `after`
  // and `tail_after` counted.
  std::size_t fixed;

  const PlainBytes& model() const { return *layout.model; }
  bool with_tail() const { return model().has_tail; }
  bool wide() const { return !with_tail() && in_runs(model().fields.size()); }
};

struct ProofField {
  const Proof& proof;
  const PlainField& field;
  std::uint32_t index;
};

// `text` as a string literal, into `out`.
void literal_of(const Bytes& text, Bytes& out) {
  out.clear();
  string_literal(text.view(), out);
}

// The text of `msg` with `args`, appended to `out`.
void message_into(Msg msg, const Str* args, std::size_t count, Bytes& out) {
  Failure text;
  text.msg = msg;
  for (std::size_t i = 0; i < count; ++i)
    text.with(args[i]);
  write_message(text, out);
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

void write_binding(Str prefix, std::uint32_t index, Writer& w) {
  w.ident(Numbered(prefix, index).view(), kCallSite);
}

void write_field_binding(Writer& w, const void* context) {
  write_binding("__kestvec_field_", static_cast<const ProofField*>(context)->index, w);
}

void write_typed_binding(Writer& w, const void* context) {
  write_binding("__kestvec_typed_", static_cast<const ProofField*>(context)->index, w);
}

// Where each field lies, comma-separated: its offset or its address, and
// for a field under `#[cfg]`, the mark of a missing field under the
// opposite condition; the tail's address last.
void write_positions(Writer& w, const void* context) {
  const Proof& p = *static_cast<const Proof*>(context);
  const PlainBytes& model = p.model();
  bool comma = false;
  for (std::uint32_t i = 0; i < model.fields.size(); ++i) {
    const ProofField of{p, model.fields[i], i};
    if (comma)
      w.text(", ");
    comma = true;
    const Fill cfg = Fill::of_call("cfg", write_proof_cfg, &of);
    w.write(p.by_offset ? kFieldOffset : kFieldAddress,
            {cfg, Fill::of_call("accessor", write_accessor_of, &of)});
    if (of.field.has_cfg()) {
      w.text(", ");
      w.write(p.by_offset ? kMissingOffset : kMissingAddress,
              {Fill::of_call("cfg", write_proof_cfg_not, &of)});
    }
  }
  if (p.with_tail()) {
    if (comma)
      w.text(", ");
    w.text(kTailAddress);
  }
}

void write_names(Writer& w, const void* context) {
  w.text(static_cast<const Proof*>(context)->names.view());
}

// The closure's parameters of a sized struct: `#cfg __kestvec_field_i: ty`.
void write_params(Writer& w, const void* context) {
  const Proof& p = *static_cast<const Proof*>(context);
  const PlainBytes& model = p.model();
  for (std::uint32_t i = 0; i < model.fields.size(); ++i) {
    const ProofField of{p, model.fields[i], i};
    if (i != 0)
      w.text(", ");
    write_proof_cfg(w, &of);
    write_field_binding(w, &of);
    w.text(":");
    write_type_of(w, &of);
  }
}

// The fields of a pattern or struct expression, in braces or parentheses:
// each field's binding (`prefix` and its position), under its `#[cfg]`,
// named by its accessor when `braced`; the tail, if any, last, as `_`.
void write_inits(const Proof& p, bool braced, Str prefix, Writer& w) {
  const PlainBytes& model = p.model();
  w.text(braced ? "{" : "(");
  for (std::uint32_t i = 0; i < model.fields.size(); ++i) {
    const ProofField of{p, model.fields[i], i};
    if (i != 0)
      w.text(", ");
    write_proof_cfg(w, &of);
    if (braced) {
      write_accessor(of.field, w);
      w.text(":");
    } else {
      write_field_setter(of.field, w);
    }
    write_binding(prefix, i, w);
  }
  if (p.with_tail()) {
    if (!model.fields.empty())
      w.text(", ");
    if (braced) {
      write_accessor(model.tail.field, w);
      w.text(":");
    } else {
      write_field_setter(model.tail.field, w);
    }
    w.text(" _ ");
  }
  w.text(braced ? "}" : ")");
}

void write_pattern(Writer& w, const void* context) {
  const Proof& p = *static_cast<const Proof*>(context);
  const bool braced = p.wide() || p.braced_tail_pattern || p.model().style == Style::kNamed;
  write_inits(p, braced, "__kestvec_field_", w);
}

void write_retyped_inits(Writer& w, const void* context) {
  write_inits(*static_cast<const Proof*>(context), true, "__kestvec_typed_", w);
}

// Each sized field given its type: `let _: ty = binding;` for a struct
// with a tail, `let __kestvec_typed_i: ty = binding;` for a wide one.
void write_typed(Writer& w, const void* context) {
  const Proof& p = *static_cast<const Proof*>(context);
  const PlainBytes& model = p.model();
  for (std::uint32_t i = 0; i < model.fields.size(); ++i) {
    const ProofField of{p, model.fields[i], i};
    w.write(p.with_tail() ? Str("{cfg} let _: {field_ty} = {binding};")
                          : Str("{cfg} let {typed}: {field_ty} = {binding};"),
            {Fill::of_call("cfg", write_proof_cfg, &of),
             Fill::of_call("typed", write_typed_binding, &of),
             Fill::of_call("field_ty", write_type_of, &of),
             Fill::of_call("binding", write_field_binding, &of)});
  }
}

void write_proof_name(Writer& w, const void* context) {
  write_name(static_cast<const Proof*>(context)->model().name, w);
}

// The field the pattern of a sized struct names: one that exists in every
// configuration, if any does.
void write_some_field(Writer& w, const void* context) {
  const Proof& p = *static_cast<const Proof*>(context);
  for (const PlainField& field : p.model().fields) {
    if (!field.has_cfg()) {
      write_accessor(field, w);
      w.text(": _,");
      return;
    }
  }
}

void write_plain_inits(Writer& w, const void* context) {
  const Proof& p = *static_cast<const Proof*>(context);
  write_inits(p, p.model().style == Style::kNamed, "__kestvec_field_", w);
}

// What the proofs say of the fields' types: the closure whose pattern
// names every field, the tail (if any) last, and gives each sized field
// its type.
void write_fields_proof(Writer& w, const void* context) {
  const Proof& p = *static_cast<const Proof*>(context);
  const Fill name = Fill::of_call("name", write_proof_name, &p);
  if (p.with_tail()) {
    w.write(kUnsizedFieldsProof, {name, Fill::of_call("pattern", write_pattern, &p),
                                  Fill::of_call("typed", write_typed, &p)});
  } else if (p.wide()) {
    w.write(kWideSizedFieldsProof, {name, Fill::of_call("pattern", write_pattern, &p),
                                    Fill::of_call("typed", write_typed, &p),
                                    Fill::of_call("inits", write_retyped_inits, &p)});
  } else {
    w.write(kSizedFieldsProof, {Fill::of_call("params", write_params, &p), name,
                                Fill::of_call("some_field", write_some_field, &p),
                                Fill::of_call("inits", write_plain_inits, &p)});
  }
}

// Fills `p.names` with the literals of the fields' names, the tail's
// last, and `p.longest` with the longest name's length.
void collect_names(Proof& p) {
  const PlainBytes& model = p.model();
  Bytes phrase;
  bool comma = false;
  for (const PlainField& field : model.fields) {
    phrase.clear();
    field_name_phrase(field, phrase);
    p.longest = p.longest < phrase.size() ? phrase.size() : p.longest;
    if (comma)
      p.names.ch(',');
    comma = true;
    string_literal(phrase.view(), p.names);
  }
  if (p.with_tail()) {
    const PlainField& tail = model.tail.field;
    phrase.clear();
    if (tail.name.empty())
      message_into(Msg::kLayoutTail, nullptr, 0, phrase);
    else
      message_into(Msg::kLayoutTailNamed, &tail.name.text, 1, phrase);
    p.longest = p.longest < phrase.size() ? phrase.size() : p.longest;
    if (comma)
      p.names.ch(',');
    string_literal(phrase.view(), p.names);
  }
}

void init_proof(Proof& p) {
  p.braced_tail_pattern = false;
  if (p.with_tail() && p.model().style == Style::kUnnamed) {
    for (const PlainField& field : p.model().fields)
      p.braced_tail_pattern = p.braced_tail_pattern || field.has_cfg();
  }
  p.longest = 0;
  collect_names(p);
}

// The likely cause every derive's message ends with.
void cause(const LayoutProof& layout, Bytes& out) {
  message_into(Msg::kLayoutCause, &layout.macro, 1, out);
}

// `{macro}: {what}` and the cause, as a literal.
void message_literal(const LayoutProof& layout, Msg what, Bytes& out) {
  Bytes text;
  message_into(Msg::kLayoutBefore, &layout.macro, 1, text);
  message_into(what, &layout.model->name.text, 1, text);
  cause(layout, text);
  literal_of(text, out);
}

// The text after a field's name in the message of a derive's field out of
// place: where it should start, then `reason` and the cause.
void field_after(const LayoutProof& layout, Msg reason, Bytes& text) {
  text.clear();
  message_into(Msg::kLayoutFieldAfter, &layout.model->name.text, 1, text);
  message_into(reason, nullptr, 0, text);
  cause(layout, text);
}

// The literals of a field out of place: the macro's name before the
// field's, then `after` (`tail_after` for the tail); and the room the
// texts around the name take.
void field_texts(Proof& p, const Bytes& after, const Bytes& tail_after) {
  Bytes before;
  message_into(Msg::kLayoutBefore, &p.layout.macro, 1, before);
  literal_of(before, p.before);
  literal_of(after, p.after);
  literal_of(tail_after, p.tail_after);
  p.fixed = before.size() + (after.size() > tail_after.size() ? after.size() : tail_after.size());
}

void write_const_end_of(Writer& w, const void* context) {
  write_chain_const_end(w, static_cast<const Proof*>(context)->chain);
}

void write_view(Writer& w, const void* context) {
  const Proof& p = *static_cast<const Proof*>(context);
  const ProofField tail{p, p.model().tail.field, 0};
  w.write(kView, {Fill::of_call("end", write_const_end_of, &p),
                  Fill::of_call("name", write_proof_name, &p),
                  Fill::of_call("tail_accessor", write_accessor_of, &tail)});
}

// The check that each field, the tail last, starts where the chain ends
// the fields before it, from the fields' addresses; the texts of a field
// out of place are `before`, the field's name, then `after` (`tail_after`
// for the tail), with the lengths of their texts.
void write_starts_proof(Writer& w, const void* context) {
  const Proof& p = *static_cast<const Proof*>(context);
  const Numbered capacity("", message_capacity(p.fixed + p.longest));
  w.write(kStartsProof,
          {Fill::of_text("capacity", capacity.view()),
           Fill::of_call("addresses", write_positions, &p), Fill::of_call("names", write_names, &p),
           Fill::of_literal("before", p.before.view()), Fill::of_literal("after", p.after.view()),
           Fill::of_literal("tail_after", p.tail_after.view())});
}

}  // namespace

void layout_message(const LayoutProof& proof, Str what, Bytes& out) {
  message_into(Msg::kLayoutBefore, &proof.macro, 1, out);
  out.text(what);
  cause(proof, out);
}

void write_sized_proof(Writer& w, const void* context) {
  const LayoutProof& layout = *static_cast<const LayoutProof*>(context);
  Proof p{layout, true, false, nullptr, {}, 0, {}, {}, {}, {}, {}, 0};
  init_proof(p);
  Bytes after;
  field_after(layout, Msg::kLayoutReordered, after);
  field_texts(p, after, after);
  message_literal(layout, Msg::kLayoutAlign, p.align);
  message_literal(layout, Msg::kLayoutSize, p.size);
  const Numbered count("", layout.model->fields.size());
  const Numbered capacity("", message_capacity(p.fixed + p.longest));
  w.write(
      kSizedProof,
      {Fill::of_call("fields_proof", write_fields_proof, &p),
       Fill::of_call("name", write_proof_name, &p), Fill::of_text("count", count.view()),
       Fill::of_text("capacity", capacity.view()), Fill::of_call("offsets", write_positions, &p),
       Fill::of_call("names", write_names, &p), Fill::of_literal("before", p.before.view()),
       Fill::of_literal("after", p.after.view()), Fill::of_literal("align_message", p.align.view()),
       Fill::of_literal("size_message", p.size.view())});
}

void write_tail_proof(const LayoutProof& layout, const OffsetChain& chain, Str ule_size,
                      Writer& w) {
  Proof p{layout, false, false, &chain, {}, 0, {}, {}, {}, {}, {}, 0};
  init_proof(p);
  Bytes after;
  field_after(layout, Msg::kLayoutReordered, after);
  Bytes text;
  field_after(layout, Msg::kLayoutPadded, text);
  field_texts(p, after, text);
  message_literal(layout, Msg::kLayoutAlign, p.align);
  text.clear();
  const Str size_args[] = {layout.macro, ule_size, layout.model->name.text};
  message_into(Msg::kLayoutTailSize, size_args, 3, text);
  literal_of(text, p.size);
  const PlainField& tail = layout.model->tail.field;
  const ProofField tail_of{p, tail, 0};
  w.write(kTailProof,
          {Fill::of_call("tail_ty", write_type_of, &tail_of),
           Fill::of_call("fields_proof", write_fields_proof, &p),
           Fill::of_text("ule_size", ule_size), Fill::of_call("end", write_chain_const_end, &chain),
           Fill::of_literal("size_message", p.size.view()), Fill::of_call("view", write_view, &p),
           Fill::of_call("starts_proof", write_starts_proof, &p),
           Fill::of_literal("align_message", p.align.view())});
}

void write_written_proof(const LayoutProof& layout, const OffsetChain& chain, Str writer,
                         Writer& w) {
  Proof p{layout, false, false, &chain, {}, 0, {}, {}, {}, {}, {}, 0};
  init_proof(p);
  Bytes after;
  const Str args[] = {layout.model->name.text, writer};
  message_into(Msg::kLayoutWrittenAfter, args, 2, after);
  field_texts(p, after, after);
  w.write(kWrittenProof, {Fill::of_call("fields_proof", write_fields_proof, &p),
                          Fill::of_call("view", write_view, &p),
                          Fill::of_call("starts_proof", write_starts_proof, &p)});
}

}  // namespace kestvec::plain
