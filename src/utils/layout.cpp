#include "utils/layout.hpp"

#include <string>

#include "syntax/quote/quote.hpp"
#include "utils/cfg.hpp"

namespace kestvec {
namespace {

// Each sized field's address in a value made for the purpose, against the
// offset constant its check reads it at: the runtime compares them in one
// loop and panics with the message of the first field out of place. The
// addresses are raw place projections (`&raw const (*view).field`), which
// neither read the value nor borrow a packed field, and they coerce to one
// slice type, so that the user's field names all stand in one array. A field
// under `#[cfg]` has its entries under the same `#[cfg]`, so the lists are
// slices, of whatever length remains. The call is the unsafe operation that
// every proof has, even when no field remains.
const Template kStartsProof = quote<R"(
  let __kestvec_fields: &[*const dyn kestvec::ule::__Place] = &[#addresses];
  kestvec::ule::__prove_starts(__kestvec_base, __kestvec_fields, &[#starts], &[#messages]);
)">();

const Template kFieldAddress = quote<"#cfg &raw const (*#view).#accessor">();

const Template kTailAddress = quote<"<*const _>::cast::<::core::primitive::u8>(__kestvec_tail)">();

// A sized struct is built from its fields: the struct expression names
// every field without `..`, so a field added after the derive read the
// struct fails to compile (rustc names the missing field), and the
// closure's parameters say which type each field is read as.
const Template kSizedFieldsProof = quote<R"(
  let _ = |#params| #name #inits;
)">();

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

// The fields are measured in an uninitialised value, whose size and
// alignment are the struct's.
const Template kSizedProof = quote<R"(
  const _: () = unsafe {
    let __kestvec_value = ::core::mem::MaybeUninit::<#name>::uninit();
    let __kestvec_base = ::core::mem::MaybeUninit::as_ptr(&__kestvec_value);
    #fields_proof
    kestvec::ule::__prove(::core::mem::align_of_val(&__kestvec_value) == 1, #align_message);
    kestvec::ule::__prove(::core::mem::size_of_val(&__kestvec_value) == #end, #size_message);
  };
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
// A dynamically sized value cannot be made, so the proof measures a view of
// the struct with an empty tail over a zeroed buffer: the fields' and the
// tail's addresses come from raw place projections, and the alignment from
// a probe on the view's pointer (`__align_of_view`, which needs the buffer
// to extend the alignment past the view: an alignment beyond the 4 KiB of
// slack fails as out-of-bounds arithmetic instead of as the message). The
// slack also keeps the view inside the buffer for a tail that itself holds
// sized fields (a nested dynamically sized struct). The bytes are never
// read.
const Template kTailProof = quote<R"(
  const _: () = unsafe {
    trait __KestvecTailWasValidatedAs {}
    impl __KestvecTailWasValidatedAs for #tail_ty {}
    const fn __kestvec_tail_is<
        __KestvecT: ?::core::marker::Sized + __KestvecTailWasValidatedAs>(_: *const __KestvecT) {}
    #fields_proof
    kestvec::ule::__prove(#ule_size == #end, #size_message);
    let __kestvec_buffer = [0u8; #end + 4096];
    let __kestvec_base = <[::core::primitive::u8]>::as_ptr(&__kestvec_buffer);
    let __kestvec_whole = ::core::ptr::slice_from_raw_parts(__kestvec_base, 0) as *const #name;
    let __kestvec_tail = &raw const (*__kestvec_whole).#tail_accessor;
    __kestvec_tail_is(__kestvec_tail);
    #starts_proof
    kestvec::ule::__prove(kestvec::ule::__align_of_view(__kestvec_whole) == 1, #align_message);
  };
)">();

}  // namespace

Literal LayoutProof::message(std::string_view what) const {
  std::string text(macro_);
  text += ": ";
  text += what;
  text += "; an attribute applied after #[";
  text += macro_;
  text += "] may have changed the struct's representation";
  return make_string_literal(text);
}

Literal LayoutProof::align_message() const {
  return message("`" + model_.name.text + "` does not have alignment 1");
}

LayoutProof::FieldProofs LayoutProof::field_proofs(const std::vector<Ident>& starts,
                                                   const Ident& end) const {
  const std::vector<PlainField>& fields = model_.fields;
  const Ident& name = model_.name;
  const bool with_tail = model_.tail.has_value();
  // The sized fields are measured in the value itself, or, beside a tail,
  // in the view of the struct over a buffer.
  const Ident view = make_ident(with_tail ? "__kestvec_whole" : "__kestvec_base");
  std::vector<TokenStream> addresses;
  std::vector<TokenStream> expected;
  std::vector<TokenStream> messages;
  std::vector<TokenStream> params;
  std::vector<TokenStream> inits;
  TokenStream typed;
  for (std::vector<TokenStream>* list : {&addresses, &expected, &messages, &params, &inits})
    list->reserve(fields.size() + 1);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const PlainField& field = fields[i];
    const TokenStream cfg = cfg_attribute(field.cfg);
    addresses.push_back(
        kFieldAddress.fill({{"cfg", cfg}, {"view", view}, {"accessor", field.accessor}}));
    expected.push_back(kCfgItem.fill({{"cfg", cfg}, {"item", starts[i]}}));
    messages.push_back(
        kCfgItem.fill({{"cfg", cfg},
                       {"item", message(field.name_phrase() + " of `" + name.text +
                                        "` does not start where the fields before it end, "
                                        "so the fields are reordered or padded")}}));
    const Ident binding = suffixed_ident("__kestvec_field", i, Span::call_site());
    TokenStream init = field.setter();
    init.emplace_back(binding);
    inits.push_back(kCfgItem.fill({{"cfg", cfg}, {"item", std::move(init)}}));
    // A sized struct is built from typed parameters, a struct with a tail
    // taken apart with typed bindings.
    if (with_tail)
      extend(typed, kTypedField.fill({{"cfg", cfg}, {"field_ty", field.ty}, {"binding", binding}}));
    else
      params.push_back(
          kTypedParam.fill({{"cfg", cfg}, {"binding", binding}, {"field_ty", field.ty}}));
  }
  FieldProofs out;
  if (with_tail) {
    // The tail starts where the sized fields end; its address loses the
    // length to join the others.
    const PlainField& tail = model_.tail->field;
    const std::string tail_name =
        tail.ident ? "the last field `" + tail.ident->text + "`" : "the last field";
    addresses.push_back(kTailAddress.fill({}));
    expected.push_back({TokenTree(end)});
    messages.push_back({TokenTree(message(tail_name + " of `" + name.text +
                                          "` does not start where the fields before it end, "
                                          "so the struct is padded"))});
    TokenStream tail_pattern = tail.setter();
    tail_pattern.emplace_back(make_ident("_"));
    inits.push_back(std::move(tail_pattern));
    out.types = kUnsizedFieldsProof.fill({{"name", name},
                                          {"pattern", wrap_field_inits(inits, model_.style)},
                                          {"typed", std::move(typed)}});
  } else {
    out.types = kSizedFieldsProof.fill({{"params", std::move(params), ','},
                                        {"name", name},
                                        {"inits", wrap_field_inits(inits, model_.style)}});
  }
  out.starts = kStartsProof.fill({{"addresses", std::move(addresses), ','},
                                  {"starts", std::move(expected), ','},
                                  {"messages", std::move(messages), ','}});
  return out;
}

TokenStream LayoutProof::sized(const std::vector<Ident>& starts, const Ident& end) const {
  const Ident& name = model_.name;
  FieldProofs proofs = field_proofs(starts, end);
  extend(proofs.types, std::move(proofs.starts));
  return kSizedProof.fill(
      {{"name", name},
       {"fields_proof", std::move(proofs.types)},
       {"end", end},
       {"align_message", align_message()},
       {"size_message", message("the size of `" + name.text +
                                "` is not the sum of its fields' sizes, so it has padding")}});
}

TokenStream LayoutProof::with_tail(const std::vector<Ident>& starts, const Ident& ule_size,
                                   const Ident& end) const {
  const Ident& name = model_.name;
  FieldProofs proofs = field_proofs(starts, end);
  return kTailProof.fill(
      {{"tail_ty", model_.tail->field.ty},
       {"fields_proof", std::move(proofs.types)},
       {"ule_size", ule_size},
       {"end", end},
       {"size_message",
        make_string_literal(std::string(macro_) + ": `" + ule_size.text +
                            "` is not where the sized fields of `" + name.text + "` end")},
       {"name", name},
       {"tail_accessor", model_.tail->field.accessor},
       {"starts_proof", std::move(proofs.starts)},
       {"align_message", align_message()}});
}

}  // namespace kestvec
