#include "utils/offsets.hpp"

#include "syntax/quote/quote.hpp"
#include "utils/cfg.hpp"

namespace kestvec {
namespace {

// The caller's proof stands in the constant's block, where the ends are the
// local `__kestvec_ends`: a proof in a constant of its own would cost each
// struct one more item for rustc to check, build and evaluate. The locals
// are bound from a copy of the array; their names begin with an underscore,
// so that the end of a last field nothing reads does not warn.
const Template kEnds = quote<R"(
  const __KESTVEC_ENDS: [::core::primitive::usize; #count] = {
    let __kestvec_ends = kestvec::ule::__ends([#sizes]);
    #proof
    __kestvec_ends
  };
  let [#locals] = __KESTVEC_ENDS;
)">();

const Template kFieldSize = quote<"::core::mem::size_of::<#laid_ty>()">();

const Template kConstEnd = quote<"__KESTVEC_ENDS[#last]">();

}  // namespace

OffsetChain generate_per_field_offsets(const std::vector<PlainField>& fields,
                                       PerFieldCode per_field, TokenStream proof) {
  std::vector<TokenStream> sizes;
  std::vector<TokenStream> locals;
  sizes.reserve(fields.size());
  locals.reserve(fields.size());
  OffsetChain out;
  out.ends = make_ident("__KESTVEC_ENDS");
  out.end = {TokenTree(make_int_literal(0, "usize"))};
  out.const_end = out.end;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const PlainField& field = fields[i];
    sizes.push_back(cfg_size(field.cfg, kFieldSize.fill({{"laid_ty", field.ty}})));
    TokenStream end = {TokenTree(suffixed_ident("__kestvec_end", i, field.span))};
    locals.push_back(end);
    extend(out.per_field, cfg_statement(field.cfg, per_field(i, out.end, end)));
    out.end = std::move(end);
  }
  if (!fields.empty()) {
    out.const_end = kConstEnd.fill({{"last", make_int_literal(fields.size() - 1, "")}});
  }
  out.declarations = kEnds.fill({{"count", make_int_literal(fields.size(), "")},
                                 {"sizes", std::move(sizes), ','},
                                 {"proof", std::move(proof)},
                                 {"locals", std::move(locals), ','}});
  return out;
}

}  // namespace kestvec
