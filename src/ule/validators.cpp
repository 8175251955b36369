#include "syntax/quote/quote.hpp"
#include "ule/derive.hpp"

namespace kestvec::ule {
namespace {

const Template kFieldCheck = quote<
    "if let ::core::option::Option::Some(__kestvec_field_bytes) = "
    "__kestvec_bytes_one.get(#start..#end) { "
    "<#field_ty as kestvec::ule::ULE>::validate_bytes(__kestvec_field_bytes)?; "
    "} else { return ::core::result::Result::Err(kestvec::ule::UleError::parse::<Self>()); }">();

}  // namespace

OffsetChain generate_ule_validators(const std::vector<PlainField>& fields, TokenStream proof) {
  return generate_per_field_offsets(
      fields,
      [&](std::size_t i, const TokenStream& start, const TokenStream& end) {
        return kFieldCheck.fill({{"start", start}, {"end", end}, {"field_ty", fields[i].ty}});
      },
      std::move(proof));
}

}  // namespace kestvec::ule
