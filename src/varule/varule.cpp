#include "varule/varule.hpp"

#include "syntax/paths.hpp"
#include "syntax/reader.hpp"
#include "syntax/tokens.hpp"
#include "ule/ule.hpp"
#include "utils/layout.hpp"
#include "utils/model.hpp"
#include "utils/offsets.hpp"

namespace kestvec::plain {
namespace {

constexpr Str kVarUleMacro = "derive(VarULE)";

// The tail's bytes and depth, under the names the template binds them to.
constexpr TailBindings kBindings{"__kestvec_last_field_bytes", "__kestvec_parts_depth"};

// What the template's fills are written from.
struct VarUleGen {
  const PlainBytes& model;
  const UleValidators& validators;
};

void write_varule_struct_name(Writer& w, const void* context) {
  write_name(static_cast<const VarUleGen*>(context)->model.name, w);
}

void write_tail_type(Writer& w, const void* context) {
  const PlainBytes& model = static_cast<const VarUleGen*>(context)->model;
  write_laid_type(model, model.tail.field, w);
}

void write_size_terms_of(Writer& w, const void* context) {
  write_size_terms(static_cast<const VarUleGen*>(context)->model, " + ", "", w);
}

void write_offsets(Writer& w, const void* context) {
  write_chain_declarations(w, &static_cast<const VarUleGen*>(context)->validators.chain);
}

void write_remaining_offset(Writer& w, const void* context) {
  write_chain_end(w, &static_cast<const VarUleGen*>(context)->validators.chain);
}

void write_validators(Writer& w, const void* context) {
  write_chain_per_field(w, &static_cast<const VarUleGen*>(context)->validators.chain);
}

// The tail lies one level deeper than the struct, so that a recursive
// type's validation ends at the runtime's depth limit.
constexpr Str kDefaultTailCheck =
    " <{unsized_ty} as kestvec::ule::VarULE>::validate_bytes_at({bytes}, {depth})?;";

void write_last_field_check(Writer& w, const void* context) {
  const VarUleGen& g = *static_cast<const VarUleGen*>(context);
  const PlainTail& tail = g.model.tail;
  if (tail.check != nullptr) {
    tail.check(w, tail.context, kBindings);
    return;
  }
  w.write(kDefaultTailCheck,
          {Fill::of_call("unsized_ty", write_tail_type, &g),
           Fill::of_text("bytes", kBindings.bytes), Fill::of_text("depth", kBindings.depth)});
}

// `validate_bytes` cuts the tail off first (a slice shorter than the
// sized fields is a parse error), then checks the sized fields in order
// and the tail last.
//
// The checks are in `validate_bytes_at`, which knows how deep the struct
// lies inside the value being validated, and validates the tail one level
// deeper: validating a recursive type recurses once per level, and the
// bytes choose the levels, so the runtime's depth limit is what bounds the
// stack. The recursion passes through `validate_bytes_at` alone, so the
// sized fields, the cut of the tail and the layout proof are in a closure
// called before it: an unoptimised build gives every local of every
// field's check a slot of its own, and in the closure's frame they are
// gone before the tail is validated, so the stack a level takes does not
// grow with the number of fields.
//
// The size constant is only read by the code, never by the user: it is
// hidden from the crate's documentation.
//
// `from_bytes_unchecked` gives the whole struct the tail's pointer
// metadata. It reads that metadata with a pointer cast to `*const [u8]`,
// which keeps the metadata of every slice-like type (`str`, slices and
// structs ending in one), without relying on the layout of fat pointers,
// which Rust does not promise.
constexpr Str kVarUleItems = R"KV(
  #[allow(non_upper_case_globals)]
  #[doc(hidden)]
  const {ule_size}: ::core::primitive::usize = 0 {size_terms};

  #[automatically_derived]
  #[allow(deprecated)]
  unsafe impl kestvec::ule::VarULE for {name} {where_clause} {
    #[inline]
    fn validate_bytes(__kestvec_bytes: &[)KV" KV_U8 R"KV(])
        -> )KV" KV_RESULT R"KV(<(), kestvec::ule::UleError> {
      <Self as kestvec::ule::VarULE>::validate_bytes_at(__kestvec_bytes, kestvec::ule::Depth::TOP)
    }

    #[inline]
    fn validate_bytes_at(__kestvec_bytes_one: &[)KV" KV_U8
                             R"KV(], __kestvec_depth: kestvec::ule::Depth)
        -> )KV" KV_RESULT R"KV(<(), kestvec::ule::UleError> {
      #[allow(clippy::redundant_closure_call)]
      let {tail_bytes} = (|| -> )KV" KV_RESULT R"KV(<&[)KV" KV_U8 R"KV(], kestvec::ule::UleError> {
        {offsets}
        let )KV" KV_OPTION R"KV(::Some({tail_bytes}) =
            __kestvec_bytes_one.get({remaining_offset}..) else {
          return )KV" KV_RESULT R"KV(::Err(kestvec::ule::UleError::parse::<Self>());
        };
        {validators}
        {layout_proof}
        )KV" KV_RESULT R"KV(::Ok({tail_bytes})
      })()?;
      let {tail_depth} = kestvec::ule::Depth::enter::<Self>(__kestvec_depth)?;
      {last_field_check}
      )KV" KV_RESULT R"KV(::Ok(())
    }

    #[inline]
    unsafe fn from_bytes_unchecked(__kestvec_bytes: &[)KV" KV_U8 R"KV(]) -> &Self {
      let __kestvec_unsized_bytes = unsafe { __kestvec_bytes.get_unchecked({ule_size}..) };
      let __kestvec_unsized_ref = unsafe {
        <{unsized_ty} as kestvec::ule::VarULE>::from_bytes_unchecked(__kestvec_unsized_bytes)
      };
      let __kestvec_metadata = (__kestvec_unsized_ref as *const {unsized_ty} as *const [)KV" KV_U8
                             R"KV(]).len();
      let __kestvec_entire_struct_as_slice: *const [)KV" KV_U8 R"KV(] =
          ::core::ptr::slice_from_raw_parts(__kestvec_bytes.as_ptr(), __kestvec_metadata);
      unsafe { &*(__kestvec_entire_struct_as_slice as *const Self) }
    }
  }
)KV";

// What `write_tail_proof` is given, for the layout proof's hole.
struct VarUleProof {
  const VarUleGen& g;
  Str ule_size;
};

void write_layout_proof(Writer& w, const void* context) {
  const VarUleProof& p = *static_cast<const VarUleProof*>(context);
  const LayoutProof proof{kVarUleMacro, &p.g.model};
  write_tail_proof(proof, p.g.validators.chain, p.ule_size, w);
}

}  // namespace

void write_varule_impl(const PlainBytes& model, const Fill& where_clause, Writer& w) {
  // The size constant keeps its documented name, made from the struct's
  // name without a raw identifier's `r#`. It holds the struct's own
  // letters, so it is not upper case.
  constexpr Str kPrefix = "__IMPL_VarULE_FOR_";
  constexpr Str kSuffix = "_ULE_SIZE";
  Bytes ule_size;
  ule_size.reserve(kPrefix.size + model.name.text.size + kSuffix.size);
  ule_size.text(kPrefix);
  ule_size.text(model.name.text);
  ule_size.text(kSuffix);
  UleValidators validators;
  make_ule_validators(model, where_clause, nullptr, validators);
  const VarUleGen g{model, validators};
  // The proof that the sized fields lie where they are checked, that the
  // tail starts where they end and has the type it is checked as, that the
  // struct has no other field and has alignment 1. Together these make a
  // struct of `P + n` bytes exactly the sized fields followed by a tail of
  // `n` bytes, which is what `from_bytes_unchecked` relies on.
  const VarUleProof proof{g, ule_size.view()};
  Fill where = where_clause;
  where.name = "where_clause";
  w.write(kVarUleItems, {Fill::of_text("ule_size", ule_size.view()),
                         Fill::of_call("size_terms", write_size_terms_of, &g),
                         Fill::of_call("name", write_varule_struct_name, &g), where,
                         Fill::of_text("tail_bytes", kBindings.bytes),
                         Fill::of_text("tail_depth", kBindings.depth),
                         Fill::of_call("offsets", write_offsets, &g),
                         Fill::of_call("remaining_offset", write_remaining_offset, &g),
                         Fill::of_call("validators", write_validators, &g),
                         Fill::of_call("layout_proof", write_layout_proof, &proof),
                         Fill::of_call("last_field_check", write_last_field_check, &g),
                         Fill::of_call("unsized_ty", write_tail_type, &g)});
}

void derive_varule(const std::uint8_t* item, std::size_t item_len, Bytes& out) {
  run_derive(item, item_len, kVarUleMacro, /*with_tail=*/true, &write_varule_impl, out);
}

}  // namespace kestvec::plain
