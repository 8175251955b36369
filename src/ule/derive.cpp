#include "ule/derive.hpp"

#include "syntax/quote/quote.hpp"
#include "syntax/quote/render.hpp"
#include "utils/layout.hpp"
#include "utils/repr.hpp"

namespace kestvec::ule {
namespace {

constexpr std::string_view kMacro = "derive(ULE)";

Error item_error(const DeriveInput& input, std::string_view message) {
  return Error(input.first_span(), input.last_span(), message);
}

}  // namespace

std::optional<Error> check_plain_bytes_struct(const DeriveInput& input, std::string_view macro) {
  const std::string name(macro);
  if (!ReprInfo::compute(input.attrs).cpacked_or_transparent()) {
    return item_error(
        input, name + " must be applied to a #[repr(C, packed)] or #[repr(transparent)] type");
  }
  if (!input.generics.params.empty()) {
    return error_spanning(input.generics.tokens,
                          name + " must be applied to a struct without any generics");
  }
  if (input.kind != DeriveInput::Kind::kStruct) {
    return item_error(input, name + " must be applied to a struct");
  }
  if (input.fields.empty()) {
    return item_error(input, name + " must be applied to a non-empty struct");
  }
  return std::nullopt;
}

namespace {

// The layout the validator reads is proven at compile time (`LayoutProof`), so no
// later attribute can make it check bytes the compiler placed elsewhere;
// that also makes a run-time assertion of the size unnecessary. A
// zero-sized struct (all of its fields zero-sized) holds no bytes: only
// the empty slice is a whole number of its values, and the size must not
// reach `%` or `chunks_exact`, which panic on zero. The impl allows
// `deprecated`, as the built-in derives do, so deriving on a deprecated
// struct does not warn.
const Template kImpl = quote<R"(
  #[automatically_derived]
  #[allow(deprecated)]
  unsafe impl kestvec::ule::ULE for #name #where_clause {
    #[inline]
    fn validate_bytes(__kestvec_bytes_all: &[::core::primitive::u8]) -> ::core::result::Result<(), kestvec::ule::UleError> {
      const __KESTVEC_ULE_SIZE: ::core::primitive::usize = ::core::mem::size_of::<#name>();
      if __KESTVEC_ULE_SIZE == 0 {
        return if __kestvec_bytes_all.is_empty() {
          ::core::result::Result::Ok(())
        } else {
          ::core::result::Result::Err(kestvec::ule::UleError::length::<Self>(__kestvec_bytes_all.len()))
        };
      }
      #[expect(clippy::modulo_one)]
      if __kestvec_bytes_all.len() % __KESTVEC_ULE_SIZE != 0 {
        return ::core::result::Result::Err(kestvec::ule::UleError::length::<Self>(__kestvec_bytes_all.len()));
      }
      #offsets
      #[expect(clippy::indexing_slicing)]
      for __kestvec_bytes_one in __kestvec_bytes_all.chunks_exact(__KESTVEC_ULE_SIZE) {
        #validators
      }
      ::core::result::Result::Ok(())
    }
  }
)">();

}  // namespace

TokenStream derive_impl(const DeriveInput& input, const TokenStream& where_clause) {
  if (auto error = check_plain_bytes_struct(input, kMacro))
    return render_error(*error);

  return derive_impl(PlainBytesStruct::of_item(input, /*with_tail=*/false), where_clause);
}

TokenStream derive_impl(const PlainBytesStruct& model, const TokenStream& where_clause) {
  OffsetChain validators = generate_ule_validators(model.fields, model.name, where_clause,
                                                   LayoutProof(kMacro, model).sized());
  return kImpl.fill({{"name", model.name},
                     {"where_clause", where_clause},
                     {"offsets", std::move(validators.declarations)},
                     {"validators", std::move(validators.per_field)}});
}

}  // namespace kestvec::ule
