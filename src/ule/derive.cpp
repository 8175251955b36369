#include "ule/derive.hpp"

#include "entry/render.hpp"
#include "syntax/quote.hpp"
#include "utils/repr.hpp"

namespace kestvec::ule {
namespace {

Error item_error(const DeriveInput& input, std::string message) {
  return Error(input.first_span(), input.last_span(), std::move(message));
}

// The checks, in order; the first failure is the whole output.
std::optional<Error> check_plain_bytes_struct(const DeriveInput& input) {
  if (!ReprInfo::compute(input.attrs).cpacked_or_transparent()) {
    return item_error(
        input, "derive(ULE) must be applied to a #[repr(C, packed)] or #[repr(transparent)] type");
  }
  if (!input.generics.params.empty()) {
    return error_spanning(input.generics.tokens,
                          "derive(ULE) must be applied to a struct without any generics");
  }
  if (input.kind != DeriveInput::Kind::kStruct) {
    return item_error(input, "derive(ULE) must be applied to a struct");
  }
  if (input.fields.empty()) {
    return item_error(input, "derive(ULE) must be applied to a non-empty struct");
  }
  return std::nullopt;
}

}  // namespace

TokenStream derive_impl(const DeriveInput& input) {
  if (auto error = check_plain_bytes_struct(input))
    return render_error(*error);

  // Template names resolve where the derive is written, so the prelude's
  // `Result`, `Ok`, `Err` and `Some` are spelled out: a `use std::io::Result;`
  // or a one-parameter `Result` alias in the user's module must not change
  // what the generated code means. For the same reason the struct's size has
  // a name no user constant has: field types such as `[u8; SIZE]` are
  // resolved inside this function body, where a local `SIZE` would shadow
  // the user's. A zero-sized struct (all of its fields zero-sized) holds no
  // bytes: only the empty slice is a whole number of its values, and the
  // size must not reach `%` or `chunks_exact`, which panic on zero.
  static const Template kImpl{R"(
    unsafe impl kestvec::ule::ULE for #name {
      #[inline]
      fn validate_bytes(bytes_all: &[u8]) -> ::core::result::Result<(), kestvec::ule::UleError> {
        const __KESTVEC_ULE_SIZE: usize = ::core::mem::size_of::<#name>();
        if __KESTVEC_ULE_SIZE == 0 {
          return if bytes_all.is_empty() {
            ::core::result::Result::Ok(())
          } else {
            ::core::result::Result::Err(kestvec::ule::UleError::length::<Self>(bytes_all.len()))
          };
        }
        #[expect(clippy::modulo_one)]
        if bytes_all.len() % __KESTVEC_ULE_SIZE != 0 {
          return ::core::result::Result::Err(kestvec::ule::UleError::length::<Self>(bytes_all.len()));
        }
        #[expect(clippy::indexing_slicing)]
        for bytes_one in bytes_all.chunks_exact(__KESTVEC_ULE_SIZE) {
          #validators
          debug_assert_eq!(#remaining_offset, __KESTVEC_ULE_SIZE);
        }
        ::core::result::Result::Ok(())
      }
    }
  )"};

  OffsetChain validators = generate_ule_validators(FieldInfo::make_list(input.fields.fields));
  return kImpl.fill({{"name", input.ident},
                     {"validators", std::move(validators.chain)},
                     {"remaining_offset", validators.last_offset}});
}

}  // namespace kestvec::ule
