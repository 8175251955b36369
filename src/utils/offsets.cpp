#include "utils/offsets.hpp"

#include <algorithm>
#include <iterator>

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

// A wide struct's constant of ends: the sizes of each run of fields stand
// in a constant of their own, so that the initialiser holds a call per run,
// not per field. No locals are bound: each run binds its own.
const Template kEndsInRuns = quote<R"(
  const __KESTVEC_ENDS: [::core::primitive::usize; #count] = {
    let __kestvec_ends = kestvec::ule::__ends(kestvec::ule::__join(&[#runs]));
    #proof
    __kestvec_ends
  };
)">();

const Template kRunSizes = quote<R"(
  &{
    const __KESTVEC_SIZES: [::core::primitive::usize; #count] = [#sizes];
    __KESTVEC_SIZES
  }
)">();

// The ends a run reads, the end of the field before it first (bound to
// `_` for the first run, whose first field starts at 0).
const Template kRunEnds = quote<R"(
  const __KESTVEC_RUN_ENDS: [::core::primitive::usize; #count] =
      kestvec::ule::__ends_of_run(&__KESTVEC_ENDS, #first);
  let [#locals] = __KESTVEC_RUN_ENDS;
)">();

const Template kFieldSize = quote<"::core::mem::size_of::<#laid_ty>()">();

// The size of a run of fields, a term of a wide struct's total size.
const Template kRunSize = quote<R"(
  ({
    const __KESTVEC_RUN_SIZE: ::core::primitive::usize = #terms;
    __KESTVEC_RUN_SIZE
  })
)">();

const Template kConstEnd = quote<"__KESTVEC_ENDS[#last]">();

// The chain of a wide struct (`in_runs`), from the sizes of its fields and
// `out` filled as for any struct but for the declarations.
OffsetChain in_runs_of(const std::vector<PlainField>& fields, OffsetChain out,
                       std::vector<TokenStream> sizes, PerFieldCode per_field, RunBody run_body,
                       TokenStream proof) {
  std::vector<TokenStream> runs;
  for (std::size_t first = 0; first < fields.size(); first += kRunFields) {
    const std::size_t last = std::min(fields.size(), first + kRunFields);
    std::vector<TokenStream> run_sizes;
    std::vector<TokenStream> locals;
    locals.push_back(first == 0 ? TokenStream{TokenTree(make_punct('_'))}
                                : TokenStream{TokenTree(suffixed_ident("__kestvec_end", first - 1,
                                                                       fields[first - 1].span))});
    TokenStream statements;
    for (std::size_t i = first; i < last; ++i) {
      run_sizes.push_back(std::move(sizes[i]));
      TokenStream end = {TokenTree(suffixed_ident("__kestvec_end", i, fields[i].span))};
      const TokenStream start =
          i == 0 ? TokenStream{TokenTree(make_int_literal(0, "usize"))} : locals.back();
      extend(statements, cfg_statement(fields[i].cfg, per_field(i, start, end)));
      locals.push_back(std::move(end));
    }
    runs.push_back(kRunSizes.fill(
        {{"count", make_int_literal(last - first, "")}, {"sizes", std::move(run_sizes), ','}}));
    TokenStream body = kRunEnds.fill({{"count", make_int_literal(last - first + 1, "")},
                                      {"first", make_int_literal(first, "usize")},
                                      {"locals", std::move(locals), ','}});
    extend(body, std::move(statements));
    extend(out.per_field, run_body(std::move(body)));
  }
  out.end = out.const_end;
  out.declarations = kEndsInRuns.fill({{"count", make_int_literal(fields.size(), "")},
                                       {"runs", std::move(runs), ','},
                                       {"proof", std::move(proof)}});
  return out;
}

// Each field's size, 0 where its `#[cfg]` removes it.
std::vector<TokenStream> field_sizes(const std::vector<PlainField>& fields) {
  std::vector<TokenStream> sizes;
  sizes.reserve(fields.size());
  for (const PlainField& field : fields)
    sizes.push_back(cfg_size(field.cfg, kFieldSize.fill({{"laid_ty", field.ty}})));
  return sizes;
}

}  // namespace

std::vector<TokenStream> field_size_terms(const std::vector<PlainField>& fields) {
  std::vector<TokenStream> sizes = field_sizes(fields);
  if (!in_runs(fields.size()))
    return sizes;
  std::vector<TokenStream> runs;
  for (std::size_t first = 0; first < sizes.size(); first += kRunFields) {
    const std::size_t last = std::min(sizes.size(), first + kRunFields);
    std::vector<TokenStream> terms(std::make_move_iterator(sizes.begin() + first),
                                   std::make_move_iterator(sizes.begin() + last));
    runs.push_back(kRunSize.fill({{"terms", std::move(terms), '+'}}));
  }
  return runs;
}

OffsetChain generate_per_field_offsets(const std::vector<PlainField>& fields,
                                       PerFieldCode per_field, RunBody run_body,
                                       TokenStream proof) {
  std::vector<TokenStream> sizes = field_sizes(fields);
  OffsetChain out;
  out.ends = make_ident("__KESTVEC_ENDS");
  out.end = {TokenTree(make_int_literal(0, "usize"))};
  out.const_end = out.end;
  if (!fields.empty()) {
    out.const_end = kConstEnd.fill({{"last", make_int_literal(fields.size() - 1, "")}});
  }
  if (in_runs(fields.size()))
    return in_runs_of(fields, std::move(out), std::move(sizes), per_field, run_body,
                      std::move(proof));
  std::vector<TokenStream> locals;
  locals.reserve(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const PlainField& field = fields[i];
    TokenStream end = {TokenTree(suffixed_ident("__kestvec_end", i, field.span))};
    locals.push_back(end);
    extend(out.per_field, cfg_statement(field.cfg, per_field(i, out.end, end)));
    out.end = std::move(end);
  }
  out.declarations = kEnds.fill({{"count", make_int_literal(fields.size(), "")},
                                 {"sizes", std::move(sizes), ','},
                                 {"proof", std::move(proof)},
                                 {"locals", std::move(locals), ','}});
  return out;
}

}  // namespace kestvec
