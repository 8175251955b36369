#include "utils/offsets.hpp"

#include "syntax/quote/quote.hpp"

namespace kestvec {
namespace {

const Template kOffsetChainStart = quote<"const __KESTVEC_ZERO: ::core::primitive::usize = 0;">();

const Template kOffsetChainStep = quote<
    "; const #size_ident : ::core::primitive::usize = ::core::mem::size_of::<#laid_ty>(); "
    "const #offset_ident : ::core::primitive::usize = #prev_offset + #size_ident ; "
    "#field_code ;">();

// A field under `#[cfg(...)]`: its size is 0 where the field does not exist,
// so the offsets after it hold in every configuration, and its statement
// exists only where the field does.
const Template kOffsetChainCfgStep = quote<
    "; #[cfg(#cond)] const #size_ident : ::core::primitive::usize = "
    "::core::mem::size_of::<#laid_ty>(); "
    "#[cfg(not(#cond))] const #size_ident : ::core::primitive::usize = 0; "
    "const #offset_ident : ::core::primitive::usize = #prev_offset + #size_ident ; "
    "#[cfg(#cond)] { #field_code } ;">();

}  // namespace

OffsetChain generate_per_field_offsets(const std::vector<PlainField>& fields,
                                       PerFieldCode per_field) {
  OffsetChain out{kOffsetChainStart.fill({}), make_ident("__KESTVEC_ZERO"), {}};
  out.starts.reserve(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const PlainField& field = fields[i];
    TokenStream laid_ty = field.ty;
    Ident offset_ident = suffixed_ident("__KESTVEC_OFFSET", i, field.span);
    Ident size_ident = suffixed_ident("__KESTVEC_SIZE", i, field.span);
    TokenStream field_code = per_field(i, out.last_offset, size_ident);
    out.starts.push_back(out.last_offset);
    // Appending each step keeps the chain linear in the number of fields.
    if (std::optional<TokenStream> cond = field.cfg) {
      extend(out.chain, kOffsetChainCfgStep.fill({{"cond", std::move(*cond)},
                                                  {"size_ident", size_ident},
                                                  {"laid_ty", std::move(laid_ty)},
                                                  {"offset_ident", offset_ident},
                                                  {"prev_offset", out.last_offset},
                                                  {"field_code", std::move(field_code)}}));
    } else {
      extend(out.chain, kOffsetChainStep.fill({{"size_ident", size_ident},
                                               {"laid_ty", std::move(laid_ty)},
                                               {"offset_ident", offset_ident},
                                               {"prev_offset", out.last_offset},
                                               {"field_code", std::move(field_code)}}));
    }
    out.last_offset = std::move(offset_ident);
    // The steps of fields of one kind are alike in length: room for the
    // rest at the first step's length, so the chain is not left with up to
    // twice the room it needs (it is the largest stream of a wide struct).
    if (i == 0)
      out.chain.reserve(out.chain.size() * fields.size());
  }
  return out;
}

}  // namespace kestvec
