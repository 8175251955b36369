#include "utils/layout.hpp"

#include <algorithm>
#include <string>

#include "syntax/quote/quote.hpp"
#include "syntax/tokens/internal_error.hpp"
#include "utils/cfg.hpp"

namespace kestvec {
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
const Template kStartsProof = quote<R"(
  kestvec::ule::__prove_starts::<#capacity>(
    __kestvec_whole as *const ::core::primitive::u8,
    &[#addresses],
    &#ends,
    &[#names],
    [#before, #after, #tail_after],
  );
)">();

const Template kFieldAddress =
    quote<"#cfg (&raw const (*__kestvec_whole).#accessor as *const ::core::primitive::u8)">();

const Template kMissingAddress = quote<"#cfg ::core::ptr::null()">();

const Template kTailAddress = quote<"__kestvec_tail as *const ::core::primitive::u8">();

// A sized struct is built from its fields: the struct expression names
// every field without `..`, so a field added after the derive read the
// struct fails to compile (rustc names the missing field), and the
// closure's parameters say which type each field is read as. The value is
// then matched by a pattern of one field and `..`, which a union does not
// take: an attribute may turn the struct into a union, whose expression of
// one field is valid.
const Template kSizedFieldsProof = quote<R"(
  let _ = |#params| {
    let #name { #some_field .. } = #name #inits;
  };
)">();

const Template kSomeField = quote<"#accessor: _,">();

// A wide sized struct (`in_runs`) is taken apart by a pattern that names
// every field without `..`, which a union of one field does not take
// either, each field is given its type in a binding, and the struct is
// built again from the typed bindings, which makes it count as constructed.
// A closure with a parameter per field would cost rustc more than linear
// time in the fields: every obligation on the closure carries its
// signature, as wide as the struct.
const Template kWideSizedFieldsProof = quote<R"(
  let _: fn(#name) -> #name = |__kestvec_value| {
    let #name #pattern = __kestvec_value;
    #typed
    #name #inits
  };
)">();

const Template kNamedInit = quote<"#cfg #accessor: #value">();

const Template kRetypedField = quote<"#cfg let #typed: #field_ty = #binding;">();

const Template kTypedParam = quote<"#cfg #binding: #field_ty">();

// A struct with an unsized tail cannot be built, so it is taken apart: the
// pattern names every field without `..` (a failure reads "pattern requires
// `..` due to inaccessible fields" for a field an attribute macro added),
// and each sized field is bound by value (field types of a plain-bytes
// struct are `Copy`, and a packed field cannot be borrowed) and given its
// type; the tail is not bound at all.
const Template kUnsizedFieldsProof = quote<R"(
  let _: fn(&#name) = |__kestvec_value| {
    let #name #pattern = *__kestvec_value;
    #typed
  };
)">();

const Template kTypedField = quote<"#cfg let _: #field_ty = #binding;">();

const Template kCfgItem = quote<"#cfg #item">();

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
const Template kSizedProof = quote<R"(
  const _: () = {
    #fields_proof
  };
  type __KestvecStruct = #name;
  kestvec::ule::__prove_layout::<#count, #capacity>(
    [#offsets],
    __kestvec_ends,
    ::core::mem::size_of::<__KestvecStruct>(),
    ::core::mem::align_of::<__KestvecStruct>(),
    [#names],
    [#before, #after, #align_message, #size_message],
  );
)">();

const Template kFieldOffset = quote<"#cfg ::core::mem::offset_of!(__KestvecStruct, #accessor)">();

const Template kMissingOffset = quote<"#cfg ::core::primitive::usize::MAX">();

// A dynamically sized value cannot be made, so the proofs measure a view of
// the struct with an empty tail over a zeroed buffer: the fields' and the
// tail's addresses come from raw place projections. The slack keeps the
// view inside the buffer for a tail that itself holds sized fields (a
// nested dynamically sized struct). The bytes are never read.
const Template kView = quote<R"(
  let __kestvec_buffer = [0u8; #end + 4096];
  let __kestvec_whole = ::core::ptr::slice_from_raw_parts(
    <[::core::primitive::u8]>::as_ptr(&__kestvec_buffer), 0) as *const #name;
  let __kestvec_tail = &raw const (*__kestvec_whole).#tail_accessor;
)">();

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
const Template kTailProof = quote<R"(
  const _: () = {
    trait __KestvecTailWasValidatedAs {}
    impl __KestvecTailWasValidatedAs for #tail_ty {}
    const fn __kestvec_tail_is<
        __KestvecT: ?::core::marker::Sized + __KestvecTailWasValidatedAs>(_: *const __KestvecT) {}
    #fields_proof
    kestvec::ule::__prove(#ule_size == #end, #size_message);
    unsafe {
      #view
      __kestvec_tail_is(__kestvec_tail);
      #starts_proof
      kestvec::ule::__prove(kestvec::ule::__align_of_view(__kestvec_whole) == 1, #align_message);
    }
  };
)">();

// The encoder's proof measures the companion's fields in the same view.
const Template kWrittenProof = quote<R"(
  const _: () = {
    #fields_proof
    unsafe {
      #view
      #starts_proof
    }
  };
)">();

// The capacity the runtime's message of a field out of place is made in:
// room for the longest, rounded up to a power of two, so that proofs of
// structs with names of similar lengths share one instance of the check.
std::size_t message_capacity(std::size_t longest) {
  std::size_t capacity = 256;
  while (capacity < longest)
    capacity *= 2;
  return capacity;
}

}  // namespace

std::string LayoutProof::cause() const {
  return "; an attribute applied after #[" + std::string(macro_) +
         "] may have changed the struct's representation";
}

Literal LayoutProof::message(std::string_view what) const {
  return make_string_literal(std::string(macro_) + ": " + std::string(what) + cause());
}

Literal LayoutProof::align_message() const {
  return message("`" + model_.name.text + "` does not have alignment 1");
}

std::string LayoutProof::field_after() const {
  return " of `" + model_.name.text + "` does not start where the fields before it end, so ";
}

LayoutProof::FieldProofs LayoutProof::field_proofs(bool by_offset) const {
  const std::vector<PlainField>& fields = model_.fields;
  const Ident& name = model_.name;
  const bool with_tail = model_.tail.has_value();
  // A wide sized struct is taken apart and built again.
  const bool wide = !with_tail && in_runs(fields.size());
  // A tuple pattern cannot carry attributes: a struct with a tail whose
  // tuple fields carry `#[cfg]` is taken apart by a braced pattern.
  bool braced_tail_pattern = false;
  if (with_tail && model_.style == Fields::Style::kUnnamed) {
    for (const PlainField& field : fields)
      braced_tail_pattern = braced_tail_pattern || field.cfg.has_value();
  }
  FieldProofs out;
  std::vector<TokenStream> inits;
  std::vector<TokenStream> params;
  std::vector<TokenStream> wide_pattern;
  std::vector<TokenStream> retyped_inits;
  TokenStream typed;
  for (std::vector<TokenStream>* list : {&out.positions, &out.names, &inits, &params})
    list->reserve(fields.size() + 1);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const PlainField& field = fields[i];
    const TokenStream cfg = cfg_attribute(field.cfg);
    const auto& position = by_offset ? kFieldOffset : kFieldAddress;
    out.positions.push_back(position.fill({{"cfg", cfg}, {"accessor", field.accessor}}));
    if (field.cfg) {
      const auto& missing = by_offset ? kMissingOffset : kMissingAddress;
      out.positions.push_back(missing.fill({{"cfg", cfg_not_attribute(field.cfg)}}));
    }
    const std::string phrase = field.name_phrase();
    out.longest = std::max(out.longest, phrase.size());
    out.names.push_back({TokenTree(make_string_literal(phrase))});
    const Ident binding = suffixed_ident("__kestvec_field", i, Span::call_site());
    if (braced_tail_pattern) {
      inits.push_back(
          kNamedInit.fill({{"cfg", cfg}, {"accessor", field.accessor}, {"value", binding}}));
    } else {
      TokenStream init = field.setter();
      init.emplace_back(binding);
      inits.push_back(kCfgItem.fill({{"cfg", cfg}, {"item", std::move(init)}}));
    }
    // A sized struct is built from typed parameters, a struct with a tail
    // taken apart with typed bindings.
    if (with_tail) {
      extend(typed, kTypedField.fill({{"cfg", cfg}, {"field_ty", field.ty}, {"binding", binding}}));
    } else if (wide) {
      // Braced, so that a tuple struct's field may carry its `#[cfg]`.
      const Ident retyped = suffixed_ident("__kestvec_typed", i, Span::call_site());
      extend(typed,
             kRetypedField.fill(
                 {{"cfg", cfg}, {"typed", retyped}, {"field_ty", field.ty}, {"binding", binding}}));
      wide_pattern.push_back(
          kNamedInit.fill({{"cfg", cfg}, {"accessor", field.accessor}, {"value", binding}}));
      retyped_inits.push_back(
          kNamedInit.fill({{"cfg", cfg}, {"accessor", field.accessor}, {"value", retyped}}));
    } else
      params.push_back(
          kTypedParam.fill({{"cfg", cfg}, {"binding", binding}, {"field_ty", field.ty}}));
  }
  if (with_tail) {
    // The tail starts where the sized fields end; its address loses the
    // length to join the others.
    const PlainField& tail = model_.tail->field;
    const std::string tail_name =
        tail.ident ? "the last field `" + tail.ident->text + "`" : "the last field";
    out.longest = std::max(out.longest, tail_name.size());
    out.positions.push_back(kTailAddress.fill({}));
    out.names.push_back({TokenTree(make_string_literal(tail_name))});
    if (braced_tail_pattern) {
      inits.push_back(kNamedInit.fill(
          {{"cfg", TokenStream{}}, {"accessor", tail.accessor}, {"value", make_ident("_")}}));
    } else {
      TokenStream tail_pattern = tail.setter();
      tail_pattern.emplace_back(make_ident("_"));
      inits.push_back(std::move(tail_pattern));
    }
  }
  if (with_tail) {
    const Fields::Style pattern_style = braced_tail_pattern ? Fields::Style::kNamed : model_.style;
    out.types = kUnsizedFieldsProof.fill({{"name", name},
                                          {"pattern", wrap_field_inits(inits, pattern_style)},
                                          {"typed", std::move(typed)}});
  } else if (wide) {
    out.types = kWideSizedFieldsProof.fill(
        {{"name", name},
         {"pattern", wrap_field_inits(wide_pattern, Fields::Style::kNamed)},
         {"typed", std::move(typed)},
         {"inits", wrap_field_inits(retyped_inits, Fields::Style::kNamed)}});
  } else {
    // The field the pattern names is one that exists in every
    // configuration, if any does.
    TokenStream some_field;
    for (const PlainField& field : fields) {
      if (!field.cfg) {
        some_field = kSomeField.fill({{"accessor", field.accessor}});
        break;
      }
    }
    out.types = kSizedFieldsProof.fill({{"params", std::move(params), ','},
                                        {"name", name},
                                        {"some_field", std::move(some_field)},
                                        {"inits", wrap_field_inits(inits, model_.style)}});
  }
  return out;
}

TokenStream LayoutProof::starts_proof(FieldProofs& proofs, const OffsetChain& chain,
                                      const std::string (&message)[3]) const {
  const std::size_t fixed = message[0].size() + std::max(message[1].size(), message[2].size());
  return kStartsProof.fill(
      {{"capacity", make_int_literal(message_capacity(fixed + proofs.longest), "")},
       {"addresses", std::move(proofs.positions), ','},
       {"ends", chain.ends},
       {"names", std::move(proofs.names), ','},
       {"before", make_string_literal(message[0])},
       {"after", make_string_literal(message[1])},
       {"tail_after", make_string_literal(message[2])}});
}

TokenStream LayoutProof::sized() const {
  const Ident& name = model_.name;
  const std::string before = std::string(macro_) + ": ";
  const std::string after = field_after() + "the fields are reordered or padded" + cause();
  FieldProofs proofs = field_proofs(/*by_offset=*/true);
  return kSizedProof.fill(
      {{"fields_proof", std::move(proofs.types)},
       {"name", name},
       {"count", make_int_literal(model_.fields.size(), "")},
       {"capacity",
        make_int_literal(message_capacity(before.size() + proofs.longest + after.size()), "")},
       {"offsets", std::move(proofs.positions), ','},
       {"names", std::move(proofs.names), ','},
       {"before", make_string_literal(before)},
       {"after", make_string_literal(after)},
       {"align_message", align_message()},
       {"size_message", message("the size of `" + name.text +
                                "` is not the sum of its fields' sizes, so it has padding")}});
}

TokenStream LayoutProof::view(const OffsetChain& chain) const {
  if (!model_.tail)
    internal_error("the view of a struct without its tail");
  return kView.fill({{"end", chain.const_end},
                     {"name", model_.name},
                     {"tail_accessor", model_.tail->field.accessor}});
}

TokenStream LayoutProof::with_tail(const OffsetChain& chain, const Ident& ule_size) const {
  const Ident& name = model_.name;
  FieldProofs proofs = field_proofs(/*by_offset=*/false);
  TokenStream starts = starts_proof(
      proofs, chain,
      {std::string(macro_) + ": ", field_after() + "the fields are reordered or padded" + cause(),
       field_after() + "the struct is padded" + cause()});
  return kTailProof.fill(
      {{"tail_ty", model_.tail->field.ty},
       {"fields_proof", std::move(proofs.types)},
       {"ule_size", ule_size},
       {"end", chain.const_end},
       {"size_message",
        make_string_literal(std::string(macro_) + ": `" + ule_size.text +
                            "` is not where the sized fields of `" + name.text + "` end")},
       {"view", view(chain)},
       {"starts_proof", std::move(starts)},
       {"align_message", align_message()}});
}

TokenStream LayoutProof::written_at(const OffsetChain& chain, const Ident& writer) const {
  const std::string after =
      " of `" + model_.name.text + "` is not where the encoder of `" + writer.text + "` writes it";
  FieldProofs proofs = field_proofs(/*by_offset=*/false);
  TokenStream starts = starts_proof(proofs, chain, {std::string(macro_) + ": ", after, after});
  return kWrittenProof.fill({{"fields_proof", std::move(proofs.types)},
                             {"view", view(chain)},
                             {"starts_proof", std::move(starts)}});
}

}  // namespace kestvec
