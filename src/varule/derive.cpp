#include "varule/derive.hpp"

#include <string>
#include <string_view>

#include "syntax/internal_error.hpp"
#include "syntax/quote.hpp"
#include "syntax/render.hpp"
#include "ule/derive.hpp"
#include "utils/cfg.hpp"
#include "utils/layout.hpp"
#include "utils/repr.hpp"

namespace kestvec::varule {
namespace {

constexpr std::string_view kMacro = "derive(VarULE)";

// Compile-time proofs of what the field-by-field checks cannot state: the
// tail starts where the sized fields end and the struct has alignment 1.
// Together with the sized fields' own proofs (`generate_ule_validators`),
// that makes a struct of `P + n` bytes exactly the sized fields followed by
// a tail of `n` bytes, which is what `from_bytes_unchecked` relies on.
//
// `offset_of!` does not reach an unsized field and `align_of` needs a sized
// type, so the proof makes a view of the struct with an empty tail over a
// zeroed buffer: the tail's address comes from a raw place projection and
// the alignment from `align_of_val`. The buffer is as long as the sized
// fields plus 4 KiB, so the view stays inside it for a tail that itself
// holds sized fields (a nested dynamically sized struct). The bytes need not
// be valid values: the view is only measured, never read.
const Template kVarUleLayoutProof{
    R"(
  const _: () = ::core::assert!(#ule_size == #end, #size_message);
  const _: () = {
    let __kestvec_buffer = [0u8; #end + 4096];
    let __kestvec_whole =
        ::core::ptr::slice_from_raw_parts(__kestvec_buffer.as_ptr(), 0) as *const #name;
    let __kestvec_tail = unsafe { ::core::ptr::addr_of!((*__kestvec_whole).#tail_accessor) };
    ::core::assert!(
        unsafe { __kestvec_tail.cast::<u8>().offset_from(__kestvec_buffer.as_ptr()) }
            == #end as isize,
        #tail_message);
    ::core::assert!(
        ::core::mem::align_of_val(unsafe { &*__kestvec_whole }) == 1, #align_message);
  };
)",
    {"ule_size", "end", "size_message", "name", "tail_accessor", "tail_message", "align_message"}};

TokenStream tail_and_alignment_proof(const Ident& name, const TokenStream& tail_accessor,
                                     const Ident& ule_size, const Ident& end) {
  const LayoutProof proof(kMacro, name);
  return kVarUleLayoutProof.fill(
      {{"name", name},
       {"tail_accessor", tail_accessor},
       {"ule_size", ule_size},
       {"end", end},
       {"size_message",
        make_string_literal(std::string(kMacro) + ": `" + ule_size.text +
                            "` is not where the sized fields of `" + name.text + "` end")},
       {"tail_message", proof.message("the last field of `" + name.text +
                                      "` does not start where the fields before it end, so the "
                                      "struct is padded")},
       {"align_message", proof.message("`" + name.text + "` does not have alignment 1")}});
}

const Template kVarUleSizeTerm{"+ #size", {"size"}};

const Template kVarUleFieldSize{"::core::mem::size_of::<#field_ty>()", {"field_ty"}};

// The tail lies one level deeper than the struct (`__kestvec_parts_depth`),
// so that a recursive type's validation ends at the runtime's depth limit.
const Template kVarUleDefaultTailCheck{
    "<#unsized_ty as kestvec::ule::VarULE>::validate_bytes_at(__kestvec_last_field_bytes, "
    "__kestvec_parts_depth)?;",
    {"unsized_ty"}};

// As in derive(ULE), every name the template declares or binds has a
// reserved prefix and prelude names are spelled out, so the user's scope
// cannot change what the code means. `validate_bytes` cuts the tail off
// first (a slice shorter than the sized fields is a parse error), then
// checks the sized fields in order and the tail last.
//
// The checks are in `validate_bytes_at`, which knows how deep the struct
// lies inside the value being validated, and validates the tail one level
// deeper: validating a recursive type recurses once per level, and the bytes
// choose the levels, so the runtime's depth limit is what bounds the stack.
// `validate_bytes` starts at the top.
//
// `from_bytes_unchecked` gives the whole struct the tail's pointer
// metadata. It reads that metadata with a pointer cast to `*const [u8]`,
// which keeps the metadata of every slice-like type (`str`, slices and
// structs ending in one): the same value a transmute of the fat reference
// to two words would read on today's compilers, without relying on the
// layout of fat pointers, which Rust does not promise.
const Template kVarUleItems{R"(
  #[allow(non_upper_case_globals)]
  const #ule_size: usize = 0 #size_terms;

  #[automatically_derived]
  #[allow(deprecated)]
  unsafe impl kestvec::ule::VarULE for #name #where_clause {
    #[inline]
    fn validate_bytes(__kestvec_bytes: &[u8])
        -> ::core::result::Result<(), kestvec::ule::UleError> {
      <Self as kestvec::ule::VarULE>::validate_bytes_at(__kestvec_bytes, kestvec::ule::Depth::TOP)
    }

    #[inline]
    fn validate_bytes_at(__kestvec_bytes_one: &[u8], __kestvec_depth: kestvec::ule::Depth)
        -> ::core::result::Result<(), kestvec::ule::UleError> {
      let ::core::option::Option::Some(__kestvec_last_field_bytes) =
          __kestvec_bytes_one.get(#remaining_offset..) else {
        return ::core::result::Result::Err(kestvec::ule::UleError::parse::<Self>());
      };
      #validators
      let __kestvec_parts_depth = kestvec::ule::Depth::enter::<Self>(__kestvec_depth)?;
      #last_field_check
      #layout_proof
      ::core::result::Result::Ok(())
    }

    #[inline]
    unsafe fn from_bytes_unchecked(__kestvec_bytes: &[u8]) -> &Self {
      let __kestvec_unsized_bytes = unsafe { __kestvec_bytes.get_unchecked(#ule_size..) };
      let __kestvec_unsized_ref = unsafe {
        <#unsized_ty as kestvec::ule::VarULE>::from_bytes_unchecked(__kestvec_unsized_bytes)
      };
      let __kestvec_metadata = (__kestvec_unsized_ref as *const #unsized_ty as *const [u8]).len();
      let __kestvec_entire_struct_as_slice: *const [u8] =
          ::core::ptr::slice_from_raw_parts(__kestvec_bytes.as_ptr(), __kestvec_metadata);
      unsafe { &*(__kestvec_entire_struct_as_slice as *const Self) }
    }
  }
)",
                            {"ule_size", "size_terms", "name", "remaining_offset", "validators",
                             "last_field_check", "layout_proof", "unsized_ty", "where_clause"}};

}  // namespace

TokenStream derive_impl(const DeriveInput& input, std::optional<TokenStream> last_field_validator,
                        const TokenStream& where_clause) {
  if (auto error = ule::check_plain_bytes_struct(input, kMacro))
    return render_error(*error);

  const std::vector<Field>& fields = input.fields.fields;
  if (fields.empty())
    internal_error("Already verified that struct is not empty");
  const Field& tail = fields.back();
  const std::vector<FieldInfo> sized =
      FieldInfo::make_list(fields.data(), fields.data() + fields.size() - 1);

  // The prefix size as the sum of the sized fields' sizes, at module level.
  TokenStream size_terms;
  for (const FieldInfo& field : sized) {
    extend(size_terms,
           kVarUleSizeTerm.fill(
               {{"size",
                 cfg_size(field.cfg(), kVarUleFieldSize.fill({{"field_ty", field.field->ty}}))}}));
  }

  // The size constant keeps its documented name, made from the struct's
  // name without a raw identifier's `r#`. It holds the struct's own
  // letters, so it is not upper case.
  const Ident ule_size = make_ident("__IMPL_VarULE_FOR_" + input.ident.text + "_ULE_SIZE");
  OffsetChain validators = ule::generate_ule_validators(sized, input.ident, kMacro);

  TokenStream last_field_check = last_field_validator
                                     ? std::move(*last_field_validator)
                                     : kVarUleDefaultTailCheck.fill({{"unsized_ty", tail.ty}});

  TokenStream layout_proof = tail_and_alignment_proof(
      input.ident, FieldInfo::new_for_field(tail, fields.size() - 1).accessor, ule_size,
      validators.last_offset);
  return kVarUleItems.fill({{"ule_size", ule_size},
                            {"size_terms", std::move(size_terms)},
                            {"name", input.ident},
                            {"remaining_offset", validators.last_offset},
                            {"validators", std::move(validators.chain)},
                            {"last_field_check", std::move(last_field_check)},
                            {"layout_proof", std::move(layout_proof)},
                            {"unsized_ty", tail.ty},
                            {"where_clause", where_clause}});
}

}  // namespace kestvec::varule
