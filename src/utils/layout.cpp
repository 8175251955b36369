#include "utils/layout.hpp"

#include <string>

#include "syntax/quote/quote.hpp"
#include "utils/cfg.hpp"

namespace kestvec {
namespace {

// Each sized field's `offset_of!` against the offset constant its check
// reads it at, all in one loop, so that a failure names the first field
// out of place. A field under `#[cfg]` has its entries under the same
// `#[cfg]`, so the lists are slices, of whatever length remains.
const Template kStartsProof = quote<R"(
  use ::core::mem::offset_of;
  let __kestvec_starts: &[usize] = &[#offsets];
  let __kestvec_expected: &[usize] = &[#expected];
  let __kestvec_messages: &[&str] = &[#messages];
  let mut __kestvec_index = 0;
  while __kestvec_index < <[usize]>::len(__kestvec_starts) {
    ::core::assert!(
        __kestvec_starts[__kestvec_index] == __kestvec_expected[__kestvec_index],
        "{}", __kestvec_messages[__kestvec_index]);
    __kestvec_index += 1;
  }
)">();

const Template kOffsetOf = quote<"#cfg offset_of!(#name, #accessor)">();

// A sized struct is built from its fields: the struct expression names
// every field without `..`, so a field added after the derive read the
// struct fails to compile (rustc names the missing field), and the
// closure's parameters say which type each field is read as.
const Template kSizedFieldsProof = quote<R"(
  let _ = |#params| -> #name { #name #inits };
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

const Template kSizedProof = quote<R"(
  const _: () = {
    #fields_proof
    ::core::assert!(::core::mem::align_of::<#name>() == 1, #align_message);
    ::core::assert!(::core::mem::size_of::<#name>() == #end, #size_message);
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
// `offset_of!` does not reach an unsized field and `align_of` needs a sized
// type, so the proof makes a view of the struct with an empty tail over a
// zeroed buffer: the tail's address comes from a raw place projection and
// the alignment from `align_of_val`. The buffer is as long as the sized
// fields plus 4 KiB, so the view stays inside it for a tail that itself
// holds sized fields (a nested dynamically sized struct). The bytes need not
// be valid values: the view is only measured, never read.
const Template kTailProof = quote<R"(
  const _: () = {
    trait __KestvecTailWasValidatedAs {}
    impl __KestvecTailWasValidatedAs for #tail_ty {}
    const fn __kestvec_tail_is<
        __KestvecT: ?::core::marker::Sized + __KestvecTailWasValidatedAs>(_: *const __KestvecT) {}
    #fields_proof
    ::core::assert!(#ule_size == #end, #size_message);
    let __kestvec_buffer = [0u8; #end + 4096];
    let __kestvec_base = <[u8]>::as_ptr(&__kestvec_buffer);
    let __kestvec_whole = ::core::ptr::slice_from_raw_parts(__kestvec_base, 0) as *const #name;
    let __kestvec_tail = unsafe { ::core::ptr::addr_of!((*__kestvec_whole).#tail_accessor) };
    __kestvec_tail_is(__kestvec_tail);
    let __kestvec_tail_start = __kestvec_tail as *const u8;
    ::core::assert!(
        unsafe { <*const u8>::offset_from(__kestvec_tail_start, __kestvec_base) } == #end as isize,
        #tail_message);
    ::core::assert!(
        ::core::mem::align_of_val(unsafe { &*__kestvec_whole }) == 1, #align_message);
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

TokenStream LayoutProof::fields_proof(const std::vector<Ident>& starts, bool with_tail) const {
  const std::vector<PlainField>& fields = model_.fields;
  const Ident& name = model_.name;
  TokenStream out;
  std::vector<TokenStream> offsets;
  std::vector<TokenStream> expected;
  std::vector<TokenStream> messages;
  std::vector<TokenStream> params;
  std::vector<TokenStream> inits;
  TokenStream typed;
  for (std::vector<TokenStream>* list : {&offsets, &expected, &messages, &params, &inits})
    list->reserve(fields.size() + 1);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const PlainField& field = fields[i];
    const TokenStream cfg = cfg_attribute(field.cfg);
    offsets.push_back(kOffsetOf.fill({{"cfg", cfg}, {"name", name}, {"accessor", field.accessor}}));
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
  if (!fields.empty()) {
    out = kStartsProof.fill({{"offsets", std::move(offsets), ','},
                             {"expected", std::move(expected), ','},
                             {"messages", std::move(messages), ','}});
  }
  if (!with_tail) {
    extend(out, kSizedFieldsProof.fill({{"params", std::move(params), ','},
                                        {"name", name},
                                        {"inits", wrap_field_inits(inits, model_.style)}}));
    return out;
  }
  TokenStream tail_pattern = model_.tail->field.setter();
  tail_pattern.emplace_back(make_ident("_"));
  inits.push_back(std::move(tail_pattern));
  extend(out, kUnsizedFieldsProof.fill({{"name", name},
                                        {"pattern", wrap_field_inits(inits, model_.style)},
                                        {"typed", std::move(typed)}}));
  return out;
}

TokenStream LayoutProof::sized(const std::vector<Ident>& starts, const Ident& end) const {
  const Ident& name = model_.name;
  return kSizedProof.fill(
      {{"fields_proof", fields_proof(starts, /*with_tail=*/false)},
       {"name", name},
       {"end", end},
       {"align_message", message("`" + name.text + "` does not have alignment 1")},
       {"size_message", message("the size of `" + name.text +
                                "` is not the sum of its fields' sizes, so it has padding")}});
}

TokenStream LayoutProof::with_tail(const std::vector<Ident>& starts, const Ident& ule_size,
                                   const Ident& end) const {
  const Ident& name = model_.name;
  const PlainField& tail = model_.tail->field;
  const std::string tail_name =
      tail.ident ? "the last field `" + tail.ident->text + "`" : "the last field";
  return kTailProof.fill(
      {{"tail_ty", tail.ty},
       {"fields_proof", fields_proof(starts, /*with_tail=*/true)},
       {"ule_size", ule_size},
       {"end", end},
       {"size_message",
        make_string_literal(std::string(macro_) + ": `" + ule_size.text +
                            "` is not where the sized fields of `" + name.text + "` end")},
       {"name", name},
       {"tail_accessor", tail.accessor},
       {"tail_message", message(tail_name + " of `" + name.text +
                                "` does not start where the fields before it end, so the "
                                "struct is padded")},
       {"align_message", message("`" + name.text + "` does not have alignment 1")}});
}

}  // namespace kestvec
