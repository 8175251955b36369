#include "utils/layout.hpp"

#include <string>

#include "syntax/quote.hpp"

namespace kestvec {
namespace {

// The closure reads the field by value: field types of a plain-bytes struct
// are `Copy`, and a packed field cannot be borrowed. It takes the struct by
// reference, so that it also holds for a struct whose last field is unsized
// (derive(VarULE) proves its sized fields here).
const Template kLayoutFieldProof{
    "const _: () = ::core::assert!("
    "::core::mem::offset_of!(#name, #accessor) == #start, #message);"
    "const _: fn(&#name) -> #field_ty = |__kestvec_value| __kestvec_value.#accessor;",
    {"name", "accessor", "start", "field_ty", "message"}};

const Template kLayoutSizeProof{
    "const _: () = ::core::assert!(::core::mem::align_of::<#name>() == 1, #align_message);"
    "const _: () = ::core::assert!(::core::mem::size_of::<#name>() == #end, #size_message);",
    {"name", "align_message", "end", "size_message"}};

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

TokenStream LayoutProof::field(const FieldInfo& field, const Ident& start) const {
  const std::string field_name = field.field->ident ? "field `" + field.field->ident->text + "`"
                                                    : "field " + std::to_string(field.index);
  return kLayoutFieldProof.fill(
      {{"name", name_},
       {"accessor", field.accessor},
       {"start", start},
       {"field_ty", field.field->ty},
       {"message", message(field_name + " of `" + name_.text +
                           "` does not start where the fields before it end, "
                           "so the fields are reordered or padded")}});
}

TokenStream LayoutProof::size_and_alignment(const Ident& end) const {
  return kLayoutSizeProof.fill(
      {{"name", name_},
       {"end", end},
       {"align_message", message("`" + name_.text + "` does not have alignment 1")},
       {"size_message", message("the size of `" + name_.text +
                                "` is not the sum of its fields' sizes, so it has padding")}});
}

}  // namespace kestvec
