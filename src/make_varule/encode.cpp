#include "make_varule/encode.hpp"

#include <string>

#include "syntax/quote/quote.hpp"
#include "utils/bounds.hpp"
#include "utils/cfg.hpp"
#include "utils/layout.hpp"
#include "utils/offsets.hpp"

namespace kestvec::make_varule {
namespace {

const Template kLtGenerics = quote<"<#lt>">();

const Template kEncodedSizeTerm = quote<"#size +">();

// Each field is written in a block of its own: the blocks of the fields
// stand side by side, where statements binding names would each open a
// scope inside the one before, and debug information as deep as the
// struct is wide overflows the code generator's stack. The value is read
// by value: sized fields are `Copy`, as their `AsULE` form needs.
const Template kSizedFieldWrite = quote<R"(
    {
      #[expect(clippy::indexing_slicing)]
      let __kestvec_out = &mut __kestvec_dst[#start..#end];
      <[::core::primitive::u8]>::copy_from_slice(
          __kestvec_out,
          <#field_form as kestvec::ule::ULE>::slice_as_bytes(&[#to_unaligned(#value)]));
    }
  )">();

// A run of a wide struct's fields is written in a closure of its own, so
// that rustc borrow-checks a body of a bounded size for each run.
const Template kRunWrite = quote<R"(
    #[allow(clippy::redundant_closure_call)]
    (|| { #statements })();
  )">();

// A wide struct's sized fields are read from one pattern: rustc finds the
// field of a field access by going through the struct's fields in turn, so
// an access per field would cost it time in the square of the fields, where
// a pattern's fields are looked up in a table.
const Template kWideFieldValues = quote<"let #name { #fields .. } = self;">();

const Template kWideFieldValue = quote<"#cfg #accessor: #binding,">();

const Template kSelfFieldValue = quote<"self.#accessor">();

const Template kBoundFieldValue = quote<"*#binding">();

// `try_encode_var_ule_len` mirrors `encode_var_ule_len` with the fields'
// own `try_` lengths, so that a field or index that does not fit its format
// is an error for the `try_` encoders instead of a panic.
// The impls allow `deprecated`, so a
// deprecated struct gets its encoder without warnings; the first also
// allows `single_use_lifetimes`, since its body names the struct's
// lifetime only when a field type written there does.
const Template kEncodeImpls = quote<R"(
    #[allow(deprecated, single_use_lifetimes)]
    unsafe impl #lt_generics kestvec::ule::EncodeAsVarULE<#ule_name> for #name #lt_generics #bounds {
      fn encode_var_ule_as_slices<__KestvecR>(
          &self,
          __kestvec_cb: impl ::core::ops::FnOnce(&[&[::core::primitive::u8]]) -> __KestvecR,
      ) -> __KestvecR {
        ::core::unreachable!(#unreachable_msg)
      }
      fn encode_var_ule_len(&self) -> ::core::primitive::usize {
        #sized_terms #unsized_len
      }
      fn try_encode_var_ule_len(
          &self,
      ) -> ::core::result::Result<::core::primitive::usize, kestvec::ule::EncodeError> {
        let __kestvec_tail_len: ::core::primitive::usize = #unsized_try_len;
        ::core::result::Result::Ok(#sized_terms __kestvec_tail_len)
      }
      fn encode_var_ule_write(&self, __kestvec_dst: &mut [::core::primitive::u8]) {
        // By path: an inherent `encode_var_ule_len` on the user's struct
        // would win over the trait's, and a blanket trait in scope with a
        // `len(&self)` method over the slice's own on a `&mut [u8]`.
        ::core::debug_assert_eq!(
            <Self as kestvec::ule::EncodeAsVarULE<#ule_name>>::encode_var_ule_len(self),
            <[::core::primitive::u8]>::len(__kestvec_dst));
        #field_values
        #offsets
        #field_writes
        #proof
        // Only reborrowed, never reassigned: not a `mut` binding, which
        // would warn.
        #[expect(clippy::indexing_slicing)]
        let __kestvec_out = &mut __kestvec_dst[#remaining_offset..];
        #unsized_write
      }
    }

    #[allow(deprecated)]
    unsafe impl #lt_generics kestvec::ule::EncodeAsVarULE<#ule_name> for &'_ #name #lt_generics #bounds {
      fn encode_var_ule_as_slices<__KestvecR>(
          &self,
          __kestvec_cb: impl ::core::ops::FnOnce(&[&[::core::primitive::u8]]) -> __KestvecR,
      ) -> __KestvecR {
        ::core::unreachable!(#unreachable_msg)
      }
      fn encode_var_ule_len(&self) -> ::core::primitive::usize {
        <#name #lt_generics as kestvec::ule::EncodeAsVarULE<#ule_name>>::encode_var_ule_len(*self)
      }
      fn try_encode_var_ule_len(
          &self,
      ) -> ::core::result::Result<::core::primitive::usize, kestvec::ule::EncodeError> {
        <#name #lt_generics as kestvec::ule::EncodeAsVarULE<#ule_name>>::try_encode_var_ule_len(
            *self)
      }
      fn encode_var_ule_write(&self, __kestvec_dst: &mut [::core::primitive::u8]) {
        // By path: an inherent `encode_var_ule_write` on the user's struct
        // would win over the trait's, and write bytes the companion never
        // validated.
        <#name #lt_generics as kestvec::ule::EncodeAsVarULE<#ule_name>>::encode_var_ule_write(
            *self, __kestvec_dst)
      }
    }
  )">();

}  // namespace

TokenStream make_encode_impl(const VarExpansion& var) {
  const Ident& name = var.name();
  const Ident& ule_name = var.ule_name();
  const UnsizedFields& unsized = var.unsized;
  TokenStream lt_generics;
  if (var.lt)
    lt_generics = kLtGenerics.fill({{"lt", var.lt->to_tokens()}});
  // The encoder lays the sized fields out as the companion declares them,
  // as their byte forms. They keep the names and positions of the item's
  // fields (a tuple struct's unsized fields come last), so one accessor
  // reaches a field in the item and in the companion.
  const std::vector<PlainField>& sized = var.companion.fields;
  TokenStream sized_terms;
  for (TokenStream& size : field_size_terms(sized))
    extend(sized_terms, kEncodedSizeTerm.fill({{"size", std::move(size)}}));
  const bool wide = in_runs(sized.size());
  TokenStream field_values;
  if (wide) {
    TokenStream fields;
    for (std::size_t i = 0; i < sized.size(); ++i) {
      extend(fields, kWideFieldValue.fill(
                         {{"cfg", cfg_attribute(sized[i].cfg)},
                          {"accessor", sized[i].accessor},
                          {"binding", suffixed_ident("__kestvec_value", i, Span::call_site())}}));
    }
    field_values = kWideFieldValues.fill({{"name", name}, {"fields", std::move(fields)}});
  }
  OffsetChain chain = generate_per_field_offsets(
      sized,
      [&](std::size_t i, const TokenStream& start, const TokenStream& end) {
        TokenStream value =
            wide ? kBoundFieldValue.fill(
                       {{"binding", suffixed_ident("__kestvec_value", i, Span::call_site())}})
                 : kSelfFieldValue.fill({{"accessor", sized[i].accessor}});
        return kSizedFieldWrite.fill(
            {{"start", start},
             {"end", end},
             {"value", std::move(value)},
             {"to_unaligned", byte_form_conversion(var.sized[i].field->ty, var.lt, "to_unaligned")},
             {"field_form", sized[i].ty}});
      },
      [&](TokenStream statements) {
        return kRunWrite.fill({{"statements", std::move(statements)}});
      });
  // The proof that the companion holds each field where the encoder writes
  // it, as the byte form it writes. The companion's own VarULE derive
  // proves that its fields lie at its own offset chain; this ties the
  // encoder's chain to the companion directly.
  TokenStream proof = LayoutProof("#[make_varule]", var.companion).written_at(chain, name);

  return kEncodeImpls.fill(
      {{"lt_generics", std::move(lt_generics)},
       {"ule_name", ule_name},
       {"name", name},
       {"unreachable_msg", make_string_literal("other two methods implemented")},
       {"sized_terms", std::move(sized_terms)},
       {"unsized_len", unsized.encode_len()},
       {"unsized_try_len", unsized.try_encode_len()},
       {"field_values", std::move(field_values)},
       {"offsets", std::move(chain.declarations)},
       {"field_writes", std::move(chain.per_field)},
       {"proof", std::move(proof)},
       {"remaining_offset", chain.end},
       {"unsized_write", unsized.encode_write({make_ident("__kestvec_out")})},
       {"bounds", var.bounds}});
}

}  // namespace kestvec::make_varule
