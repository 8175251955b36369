#include "utils/layout.hpp"

#include <string>

#include "syntax/quote.hpp"

namespace kestvec {
namespace {

// Each sized field's `offset_of!` against the offset constant its check
// reads it at, all in one loop, so that a failure names the first field
// out of place.
const Template kStartsProof{R"(
  use ::core::mem::offset_of;
  let __kestvec_starts = [#offsets];
  let __kestvec_expected = [#expected];
  let __kestvec_messages = [#messages];
  let mut __kestvec_index = 0;
  while __kestvec_index < #count {
    ::core::assert!(
        __kestvec_starts[__kestvec_index] == __kestvec_expected[__kestvec_index],
        "{}", __kestvec_messages[__kestvec_index]);
    __kestvec_index += 1;
  }
)",
                            {"offsets", "expected", "messages", "count"}};

const Template kOffsetOf{"offset_of!(#name, #accessor)", {"name", "accessor"}};

// The pattern names every field without `..`, so a field added after the
// derive read the struct fails to compile (rustc names the field), and the
// closure's type says which type each sized field is read as. Fields are
// bound by value: field types of a plain-bytes struct are `Copy`, and a
// packed field cannot be borrowed; the unsized tail is not bound at all.
// The closure takes the struct by reference, so that it also holds for a
// struct whose last field is unsized.
const Template kFieldsProof{R"(
  let _: fn(&#name) #ret = |__kestvec_value| {
    let #name #pattern = *__kestvec_value;
    #values
  };
)",
                            {"name", "ret", "pattern", "values"}};

// A sized struct is built from its fields instead: a struct expression
// must name every field too, and rustc's error names the missing one.
const Template kSizedFieldsProof{R"(
  let _: fn(#types) -> #name = |#bindings| #name #inits;
)",
                                 {"types", "name", "bindings", "inits"}};

const Template kSizedProof{R"(
  const _: () = {
    #fields_proof
    ::core::assert!(::core::mem::align_of::<#name>() == 1, #align_message);
    ::core::assert!(::core::mem::size_of::<#name>() == #end, #size_message);
  };
)",
                           {"fields_proof", "name", "align_message", "end", "size_message"}};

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
const Template kTailProof{R"(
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
)",
                          {"tail_ty", "fields_proof", "ule_size", "end", "size_message", "name",
                           "tail_accessor", "tail_message", "align_message"}};

// `field `a``, or `field 0` in a tuple struct.
std::string field_name(const FieldInfo& field) {
  return field.field->ident ? "field `" + field.field->ident->text + "`"
                            : "field " + std::to_string(field.index);
}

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

TokenStream LayoutProof::fields_proof(const std::vector<FieldInfo>& fields,
                                      const std::vector<Ident>& starts,
                                      const FieldInfo* tail) const {
  TokenStream out;
  std::vector<TokenStream> offsets;
  std::vector<TokenStream> expected;
  std::vector<TokenStream> messages;
  std::vector<TokenStream> patterns;
  std::vector<TokenStream> bindings;
  TokenStream types;
  TokenStream values;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldInfo& field = fields[i];
    offsets.push_back(kOffsetOf.fill({{"name", name_}, {"accessor", field.accessor}}));
    expected.push_back(to_tokens(starts[i]));
    messages.push_back(to_tokens(message(field_name(field) + " of `" + name_.text +
                                         "` does not start where the fields before it end, "
                                         "so the fields are reordered or padded")));
    const Ident binding = suffixed_ident("__kestvec_field", i, Span::call_site());
    TokenStream pattern = field.setter();
    pattern.emplace_back(binding);
    patterns.push_back(std::move(pattern));
    bindings.push_back(to_tokens(binding));
    extend(types, field.field->ty.tokens);
    types.emplace_back(make_punct(','));
    values.emplace_back(binding);
    values.emplace_back(make_punct(','));
  }
  if (!fields.empty()) {
    out = kStartsProof.fill({{"offsets", std::move(offsets), ','},
                             {"expected", std::move(expected), ','},
                             {"messages", std::move(messages), ','},
                             {"count", make_int_literal(fields.size(), "usize")}});
  }
  if (tail == nullptr) {
    extend(out, kSizedFieldsProof.fill({{"types", std::move(types)},
                                        {"name", name_},
                                        {"bindings", std::move(bindings), ','},
                                        {"inits", wrap_field_inits(patterns, fields_)}}));
    return out;
  }
  {
    TokenStream pattern = tail->setter();
    pattern.emplace_back(make_ident("_"));
    patterns.push_back(std::move(pattern));
  }
  TokenStream ret;
  if (!fields.empty()) {
    ret.emplace_back(make_punct('-', Spacing::kJoint));
    ret.emplace_back(make_punct('>'));
    ret.emplace_back(make_group(Delimiter::kParenthesis, std::move(types)));
    values = {TokenTree(make_group(Delimiter::kParenthesis, std::move(values)))};
  }
  extend(out, kFieldsProof.fill({{"name", name_},
                                 {"ret", std::move(ret)},
                                 {"pattern", wrap_field_inits(patterns, fields_)},
                                 {"values", std::move(values)}}));
  return out;
}

TokenStream LayoutProof::sized(const std::vector<FieldInfo>& fields,
                               const std::vector<Ident>& starts, const Ident& end) const {
  return kSizedProof.fill(
      {{"fields_proof", fields_proof(fields, starts, nullptr)},
       {"name", name_},
       {"end", end},
       {"align_message", message("`" + name_.text + "` does not have alignment 1")},
       {"size_message", message("the size of `" + name_.text +
                                "` is not the sum of its fields' sizes, so it has padding")}});
}

TokenStream LayoutProof::with_tail(const std::vector<FieldInfo>& fields,
                                   const std::vector<Ident>& starts, const FieldInfo& tail,
                                   const Ident& ule_size, const Ident& end) const {
  const std::string tail_name =
      tail.field->ident ? "the last field `" + tail.field->ident->text + "`" : "the last field";
  return kTailProof.fill(
      {{"tail_ty", tail.field->ty},
       {"fields_proof", fields_proof(fields, starts, &tail)},
       {"ule_size", ule_size},
       {"end", end},
       {"size_message",
        make_string_literal(std::string(macro_) + ": `" + ule_size.text +
                            "` is not where the sized fields of `" + name_.text + "` end")},
       {"name", name_},
       {"tail_accessor", tail.accessor},
       {"tail_message", message(tail_name + " of `" + name_.text +
                                "` does not start where the fields before it end, so the "
                                "struct is padded")},
       {"align_message", message("`" + name_.text + "` does not have alignment 1")}});
}

}  // namespace kestvec
