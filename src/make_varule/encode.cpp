#include "make_varule/encode.hpp"

#include "utils/bounds.hpp"
#include "utils/layout.hpp"
#include "utils/offsets.hpp"

namespace kestvec::plain {
namespace {

// Each field is written in a block of its own: the blocks of the fields
// stand side by side, where statements binding names would each open a
// scope inside the one before, and debug information as deep as the
// struct is wide overflows the code generator's stack. The value is read
// by value: sized fields are `Copy`, as their `AsULE` form needs.
constexpr Str kSizedFieldWrite = R"KV(
  {
    #[expect(clippy::indexing_slicing)]
    let __kestvec_out = &mut __kestvec_dst[{start}..{end}];
    <[::core::primitive::u8]>::copy_from_slice(
        __kestvec_out,
        <{field_form} as kestvec::ule::ULE>::slice_as_bytes(&[{to_unaligned}({value})]));
  }
)KV";

// A run of a wide struct's fields is written in a closure of its own, so
// that rustc borrow-checks a body of a bounded size for each run.
constexpr Str kRunWrite = R"KV(
  #[allow(clippy::redundant_closure_call)]
  (|| { {statements} })();
)KV";

// Both impls write the value through the other two methods.
constexpr Str kAsSlices = R"KV(
  fn encode_var_ule_as_slices<__KestvecR>(
      &self,
      __kestvec_cb: impl ::core::ops::FnOnce(&[&[::core::primitive::u8]]) -> __KestvecR,
  ) -> __KestvecR {
    ::core::unreachable!({unreachable_msg})
  }
)KV";

// `try_encode_var_ule_len` mirrors `encode_var_ule_len` with the fields'
// own `try_` lengths, so that a field or index that does not fit its
// format is an error for the `try_` encoders instead of a panic. The
// impls allow `deprecated`, so a deprecated struct gets its encoder
// without warnings; the first also allows `single_use_lifetimes`, since
// its body names the struct's lifetime only when a field type written
// there does.
constexpr Str kEncodeImpls = R"KV(
  #[allow(deprecated, single_use_lifetimes)]
  unsafe impl {lt_generics} kestvec::ule::EncodeAsVarULE<{ule}> for {name} {lt_generics} {bounds} {
    {as_slices}
    fn encode_var_ule_len(&self) -> ::core::primitive::usize {
      {sized_terms} {unsized_len}
    }
    fn try_encode_var_ule_len(
        &self,
    ) -> ::core::result::Result<::core::primitive::usize, kestvec::ule::EncodeError> {
      let __kestvec_tail_len: ::core::primitive::usize = {unsized_try_len};
      ::core::result::Result::Ok({sized_terms} __kestvec_tail_len)
    }
    fn encode_var_ule_write(&self, __kestvec_dst: &mut [::core::primitive::u8]) {
      ::core::debug_assert_eq!(
          <Self as kestvec::ule::EncodeAsVarULE<{ule}>>::encode_var_ule_len(self),
          <[::core::primitive::u8]>::len(__kestvec_dst));
      {field_values}
      {offsets}
      {field_writes}
      {proof}
      #[expect(clippy::indexing_slicing)]
      let __kestvec_out = &mut __kestvec_dst[{remaining_offset}..];
      {unsized_write}
    }
  }

  #[allow(deprecated)]
  unsafe impl {lt_generics} kestvec::ule::EncodeAsVarULE<{ule}> for &'_ {name} {lt_generics} {bounds} {
    {as_slices}
    fn encode_var_ule_len(&self) -> ::core::primitive::usize {
      <{name} {lt_generics} as kestvec::ule::EncodeAsVarULE<{ule}>>::encode_var_ule_len(*self)
    }
    fn try_encode_var_ule_len(
        &self,
    ) -> ::core::result::Result<::core::primitive::usize, kestvec::ule::EncodeError> {
      <{name} {lt_generics} as kestvec::ule::EncodeAsVarULE<{ule}>>::try_encode_var_ule_len(
          *self)
    }
    fn encode_var_ule_write(&self, __kestvec_dst: &mut [::core::primitive::u8]) {
      <{name} {lt_generics} as kestvec::ule::EncodeAsVarULE<{ule}>>::encode_var_ule_write(
          *self, __kestvec_dst)
    }
  }
)KV";

// The by-path calls above: an inherent `encode_var_ule_len` or
// `encode_var_ule_write` on the user's struct would win over the trait's
// (and write bytes the companion never validated), and a blanket trait in
// scope with a `len(&self)` method over the slice's own on a `&mut [u8]`.
// The output is only reborrowed, never reassigned: not a `mut` binding,
// which would warn.

// `__kestvec_value_3`, the binding of sized field 3 of a wide struct.
Numbered value_binding(std::uint32_t i) {
  return Numbered("__kestvec_value_", i);
}

// A wide struct's sized fields are read from one pattern: rustc finds the
// field of a field access by going through the struct's fields in turn,
// so an access per field would cost it time in the square of the fields,
// where a pattern's fields are looked up in a table.
void write_field_values(Writer& w, const void* context) {
  const VarItem& v = var_item(context);
  if (!in_runs(v.sized.size()))
    return;
  w.text(" let");
  w.tokens(v.name());
  w.text("{");
  for (std::uint32_t i = 0; i < v.sized.size(); ++i) {
    const PlainField& field = v.companion.fields[i];
    write_field_cfg(v.companion, field, w);
    write_accessor(field, w);
    w.text(":");
    w.ident(value_binding(i).view(), kCallSite);
    w.text(",");
  }
  w.text(" .. } = self;");
}

struct FieldWrite {
  const VarItem* v;
  std::uint32_t index;
  Offset start;
  Offset end;
};

const FieldWrite& field_write(const void* context) {
  return *static_cast<const FieldWrite*>(context);
}

void fill_offset_start(Writer& w, const void* context) {
  write_offset(field_write(context).start, w);
}

void fill_offset_end(Writer& w, const void* context) {
  write_offset(field_write(context).end, w);
}

void fill_field_form(Writer& w, const void* context) {
  const FieldWrite& f = field_write(context);
  write_laid_type(f.v->companion, f.v->companion.fields[f.index], w);
}

void fill_to_unaligned(Writer& w, const void* context) {
  const FieldWrite& f = field_write(context);
  w.text(" ");
  write_byte_form_conversion(f.v->r, f.v->field(f.v->sized[f.index]).ty, f.v->lifetime_ident,
                             "to_unaligned", w);
}

// The field's value: its binding in a wide struct, else read from `self`.
void fill_value(Writer& w, const void* context) {
  const FieldWrite& f = field_write(context);
  if (in_runs(f.v->sized.size())) {
    w.text(" *");
    w.ident(value_binding(f.index).view(), kCallSite);
    return;
  }
  w.text(" self.");
  write_accessor(f.v->companion.fields[f.index], w);
}

void write_field_write(Writer& w, const void* context, std::uint32_t index, Offset start,
                       Offset end) {
  const FieldWrite f{static_cast<const VarItem*>(context), index, start, end};
  w.write(kSizedFieldWrite,
          {Fill::of_call("start", fill_offset_start, &f), Fill::of_call("end", fill_offset_end, &f),
           Fill::of_call("field_form", fill_field_form, &f),
           Fill::of_call("to_unaligned", fill_to_unaligned, &f),
           Fill::of_call("value", fill_value, &f)});
}

void write_run(Writer& w, const void*, const Fill& statements) {
  Fill named = statements;
  named.name = "statements";
  w.write(kRunWrite, {named});
}

void fill_as_slices(Writer& w, const void* unreachable_literal) {
  w.write(kAsSlices, {Fill::of_literal("unreachable_msg",
                                       static_cast<const Bytes*>(unreachable_literal)->view())});
}

void fill_lt_generics(Writer& w, const void* context) {
  const VarItem& v = var_item(context);
  if (!v.has_lifetime())
    return;
  w.text(" <");
  w.tokens(v.lifetime);
  w.text("> ");
}

void fill_sized_terms(Writer& w, const void* context) {
  write_size_terms(var_item(context).companion, "", " + ", w);
}

void fill_unsized_len(Writer& w, const void* context) {
  write_encode_len(var_item(context), false, w);
}

void fill_unsized_try_len(Writer& w, const void* context) {
  write_encode_len(var_item(context), true, w);
}

void fill_unsized_write(Writer& w, const void* context) {
  write_encode_write(var_item(context), w);
}

// What the proof and the writes of the sized fields read.
struct Encoder {
  const VarItem* v;
  OffsetChain chain;
  LayoutProof proof;
};

void fill_proof(Writer& w, const void* context) {
  const Encoder& e = *static_cast<const Encoder*>(context);
  write_written_proof(e.proof, e.chain, e.v->r.token(e.v->item.name).str(), w);
}

}  // namespace

void write_encode_impls(const VarItem& v, Writer& w) {
  // The encoder lays the sized fields out as the companion declares them,
  // as their byte forms. They keep the names and positions of the item's
  // fields (a tuple struct's unsized fields come last), so one accessor
  // reaches a field in the item and in the companion.
  Encoder e{&v, OffsetChain{}, LayoutProof{"#[make_varule]", &v.companion}};
  e.chain.model = &v.companion;
  e.chain.per_field = write_field_write;
  e.chain.context = &v;
  e.chain.run_body = write_run;
  // The proof that the companion holds each field where the encoder
  // writes it, as the byte form it writes. The companion's own VarULE
  // derive proves that its fields lie at its own offset chain; this ties
  // the encoder's chain to the companion directly.
  Bytes unreachable_text;
  Failure unreachable;
  unreachable.msg = Msg::kVaruleUnreachable;
  write_message(unreachable, unreachable_text);
  Bytes unreachable_literal;
  string_literal(unreachable_text.view(), unreachable_literal);
  w.write(kEncodeImpls,
          {Fill::of_call("lt_generics", fill_lt_generics, &v),
           Fill::of_call("ule", write_var_companion_name, &v), Fill::of_tokens("name", v.name()),
           Fill::of_call("bounds", write_where, &v),
           Fill::of_call("as_slices", fill_as_slices, &unreachable_literal),
           Fill::of_call("sized_terms", fill_sized_terms, &v),
           Fill::of_call("unsized_len", fill_unsized_len, &v),
           Fill::of_call("unsized_try_len", fill_unsized_try_len, &v),
           Fill::of_call("field_values", write_field_values, &v),
           Fill::of_call("offsets", write_chain_declarations, &e.chain),
           Fill::of_call("field_writes", write_chain_per_field, &e.chain),
           Fill::of_call("proof", fill_proof, &e),
           Fill::of_call("remaining_offset", write_chain_end, &e.chain),
           Fill::of_call("unsized_write", fill_unsized_write, &v)});
}

}  // namespace kestvec::plain
