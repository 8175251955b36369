#include "varule/derive.hpp"

#include <string_view>

#include "syntax/quote/quote.hpp"
#include "syntax/quote/render.hpp"
#include "syntax/tokens/internal_error.hpp"
#include "ule/derive.hpp"
#include "utils/cfg.hpp"
#include "utils/layout.hpp"
#include "utils/repr.hpp"

namespace kestvec::varule {
namespace {

constexpr std::string_view kMacro = "derive(VarULE)";

const Template kVarUleSizeTerm = quote<"+ #size">();

// The tail lies one level deeper than the struct (`TailBindings::depth`),
// so that a recursive type's validation ends at the runtime's depth limit.
const Template kVarUleDefaultTailCheck =
    quote<"<#unsized_ty as kestvec::ule::VarULE>::validate_bytes_at(#bytes, #depth)?;">();

// `validate_bytes` cuts the tail off
// first (a slice shorter than the sized fields is a parse error), then
// checks the sized fields in order and the tail last.
//
// The checks are in `validate_bytes_at`, which knows how deep the struct
// lies inside the value being validated, and validates the tail one level
// deeper: validating a recursive type recurses once per level, and the bytes
// choose the levels, so the runtime's depth limit is what bounds the stack.
// `validate_bytes` starts at the top. The recursion passes through
// `validate_bytes_at` alone, so the sized fields, the cut of the tail and
// the layout proof are in a closure called before it: an unoptimised build
// gives every local of every field's check a slot of its own, and in the
// closure's frame they are gone before the tail is validated, so the stack
// a level takes does not grow with the number of fields.
//
// The size constant is only read by the code, never by the user: it is
// hidden from the crate's documentation.
//
// `from_bytes_unchecked` gives the whole struct the tail's pointer
// metadata. It reads that metadata with a pointer cast to `*const [u8]`,
// which keeps the metadata of every slice-like type (`str`, slices and
// structs ending in one): the same value a transmute of the fat reference
// to two words would read on today's compilers, without relying on the
// layout of fat pointers, which Rust does not promise.
const Template kVarUleItems = quote<R"(
  #[allow(non_upper_case_globals)]
  #[doc(hidden)]
  const #ule_size: ::core::primitive::usize = 0 #size_terms;

  #[automatically_derived]
  #[allow(deprecated)]
  unsafe impl kestvec::ule::VarULE for #name #where_clause {
    #[inline]
    fn validate_bytes(__kestvec_bytes: &[::core::primitive::u8])
        -> ::core::result::Result<(), kestvec::ule::UleError> {
      <Self as kestvec::ule::VarULE>::validate_bytes_at(__kestvec_bytes, kestvec::ule::Depth::TOP)
    }

    #[inline]
    fn validate_bytes_at(__kestvec_bytes_one: &[::core::primitive::u8], __kestvec_depth: kestvec::ule::Depth)
        -> ::core::result::Result<(), kestvec::ule::UleError> {
      #[allow(clippy::redundant_closure_call)]
      let #tail_bytes = (|| -> ::core::result::Result<&[::core::primitive::u8], kestvec::ule::UleError> {
        #offsets
        let ::core::option::Option::Some(#tail_bytes) =
            __kestvec_bytes_one.get(#remaining_offset..) else {
          return ::core::result::Result::Err(kestvec::ule::UleError::parse::<Self>());
        };
        #validators
        #layout_proof
        ::core::result::Result::Ok(#tail_bytes)
      })()?;
      let #tail_depth = kestvec::ule::Depth::enter::<Self>(__kestvec_depth)?;
      #last_field_check
      ::core::result::Result::Ok(())
    }

    #[inline]
    unsafe fn from_bytes_unchecked(__kestvec_bytes: &[::core::primitive::u8]) -> &Self {
      let __kestvec_unsized_bytes = unsafe { __kestvec_bytes.get_unchecked(#ule_size..) };
      let __kestvec_unsized_ref = unsafe {
        <#unsized_ty as kestvec::ule::VarULE>::from_bytes_unchecked(__kestvec_unsized_bytes)
      };
      let __kestvec_metadata = (__kestvec_unsized_ref as *const #unsized_ty as *const [::core::primitive::u8]).len();
      let __kestvec_entire_struct_as_slice: *const [::core::primitive::u8] =
          ::core::ptr::slice_from_raw_parts(__kestvec_bytes.as_ptr(), __kestvec_metadata);
      unsafe { &*(__kestvec_entire_struct_as_slice as *const Self) }
    }
  }
)">();

}  // namespace

TokenStream derive_impl(const DeriveInput& input, const TokenStream& where_clause) {
  if (auto error = ule::check_plain_bytes_struct(input, kMacro))
    return render_error(*error);
  return derive_impl(PlainBytesStruct::of_item(input, /*with_tail=*/true), where_clause);
}

TokenStream derive_impl(const PlainBytesStruct& model, const TokenStream& where_clause) {
  if (!model.tail)
    internal_error("a dynamically sized struct without its tail");
  const PlainField& tail = model.tail->field;

  // The prefix size as the sum of the sized fields' sizes, at module level.
  TokenStream size_terms;
  for (TokenStream& size : field_size_terms(model.fields))
    extend(size_terms, kVarUleSizeTerm.fill({{"size", std::move(size)}}));

  // The size constant keeps its documented name, made from the struct's
  // name without a raw identifier's `r#`. It holds the struct's own
  // letters, so it is not upper case.
  const Ident ule_size = make_ident("__IMPL_VarULE_FOR_" + model.name.text + "_ULE_SIZE");
  OffsetChain validators = ule::generate_ule_validators(model.fields, model.name, where_clause);

  // The tail's bytes and depth, under the names the template binds them to.
  const TailBindings bindings{make_ident("__kestvec_last_field_bytes"),
                              make_ident("__kestvec_parts_depth")};
  const TailCheck& check = model.tail->check;
  TokenStream last_field_check =
      check ? check(bindings)
            : kVarUleDefaultTailCheck.fill(
                  {{"unsized_ty", tail.ty}, {"bytes", bindings.bytes}, {"depth", bindings.depth}});

  // The proof that the sized fields lie where they are checked, that the
  // tail starts where they end and has the type it is checked as, that the
  // struct has no other field and has alignment 1. Together these make a
  // struct of `P + n` bytes exactly the sized fields followed by a tail of
  // `n` bytes, which is what `from_bytes_unchecked` relies on.
  TokenStream layout_proof = LayoutProof(kMacro, model).with_tail(validators, ule_size);
  return kVarUleItems.fill({{"ule_size", ule_size},
                            {"size_terms", std::move(size_terms)},
                            {"name", model.name},
                            {"remaining_offset", validators.end},
                            {"offsets", std::move(validators.declarations)},
                            {"validators", std::move(validators.per_field)},
                            {"last_field_check", std::move(last_field_check)},
                            {"layout_proof", std::move(layout_proof)},
                            {"unsized_ty", tail.ty},
                            {"where_clause", where_clause},
                            {"tail_bytes", bindings.bytes},
                            {"tail_depth", bindings.depth}});
}

}  // namespace kestvec::varule
