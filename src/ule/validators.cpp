#include "syntax/quote/quote.hpp"
#include "ule/derive.hpp"

namespace kestvec::ule {
namespace {

const Template kFieldCheck = quote<
    "if let ::core::option::Option::Some(__kestvec_field_bytes) = "
    "__kestvec_bytes_one.get(#start..#end) { "
    "<#field_ty as kestvec::ule::ULE>::validate_bytes(__kestvec_field_bytes)?; "
    "} else { return ::core::result::Result::Err(kestvec::ule::UleError::parse::<Self>()); }">();

// The same in a run's function, which has no `Self`: the struct by name.
const Template kRunFieldCheck = quote<
    "if let ::core::option::Option::Some(__kestvec_field_bytes) = "
    "__kestvec_bytes_one.get(#start..#end) { "
    "<#field_ty as kestvec::ule::ULE>::validate_bytes(__kestvec_field_bytes)?; "
    "} else { return ::core::result::Result::Err(kestvec::ule::UleError::parse::<#name>()); }">();

// A run of a wide struct's fields is checked in a function of its own, so
// that rustc checks a body of a bounded size for each run; inlined, it
// costs the validator nothing.
const Template kRunCheck = quote<R"(
  {
    #[inline]
    fn __kestvec_check_run(__kestvec_bytes_one: &[::core::primitive::u8])
        -> ::core::result::Result<(), kestvec::ule::UleError> #where_clause {
      #statements
      ::core::result::Result::Ok(())
    }
    __kestvec_check_run(__kestvec_bytes_one)?;
  }
)">();

}  // namespace

OffsetChain generate_ule_validators(const std::vector<PlainField>& fields, const Ident& name,
                                    const TokenStream& where_clause, TokenStream proof) {
  const bool in_runs_of_fields = in_runs(fields.size());
  return generate_per_field_offsets(
      fields,
      [&](std::size_t i, const TokenStream& start, const TokenStream& end) {
        if (in_runs_of_fields) {
          return kRunFieldCheck.fill(
              {{"start", start}, {"end", end}, {"field_ty", fields[i].ty}, {"name", name}});
        }
        return kFieldCheck.fill({{"start", start}, {"end", end}, {"field_ty", fields[i].ty}});
      },
      [&](TokenStream statements) {
        return kRunCheck.fill(
            {{"where_clause", where_clause}, {"statements", std::move(statements)}});
      },
      std::move(proof));
}

}  // namespace kestvec::ule
