#include "ule/ule.hpp"

#include "syntax/paths.hpp"
#include "syntax/reader.hpp"
#include "syntax/tokens.hpp"
#include "utils/layout.hpp"
#include "utils/model.hpp"

namespace kestvec::plain {
namespace {

constexpr Str kMacro = "derive(ULE)";

constexpr Str kFieldCheck =
    "if let " KV_OPTION
    "::Some(__kestvec_field_bytes) = "
    "__kestvec_bytes_one.get({start}..{end}) { "
    "<{field_ty} as kestvec::ule::ULE>::validate_bytes(__kestvec_field_bytes)?; "
    "} else { return " KV_RESULT "::Err(kestvec::ule::UleError::parse::<{self}>()); }";

// A run of a wide struct's fields is checked in a function of its own, so
// that rustc checks a body of a bounded size for each run; inlined, it
// costs the validator nothing. The function has no `Self`: its checks name
// the struct.
constexpr Str kRunCheck = R"KV(
  {
    #[inline]
    fn __kestvec_check_run(__kestvec_bytes_one: &[)KV" KV_U8 R"KV(])
        -> )KV" KV_RESULT R"KV(<(), kestvec::ule::UleError> {where_clause} {
      {statements}
      )KV" KV_RESULT R"KV(::Ok(())
    }
    __kestvec_check_run(__kestvec_bytes_one)?;
  }
)KV";

// The layout the validator reads is proven at compile time (the sized
// layout proof), so no later attribute can make it check bytes the
// compiler placed elsewhere; that also makes a run-time assertion of the
// size unnecessary. A zero-sized struct (all of its fields zero-sized)
// holds no bytes: only the empty slice is a whole number of its values,
// and the size must not reach `%` or `chunks_exact`, which panic on zero.
// The impl allows `deprecated`, as the built-in derives do, so deriving on
// a deprecated struct does not warn.
constexpr Str kImpl = R"KV(
  #[automatically_derived]
  #[allow(deprecated)]
  unsafe impl kestvec::ule::ULE for {name} {where_clause} {
    #[inline]
    fn validate_bytes(__kestvec_bytes_all: &[)KV" KV_U8 R"KV(]) -> )KV" KV_RESULT
                      R"KV(<(), kestvec::ule::UleError> {
      const __KESTVEC_ULE_SIZE: )KV" KV_USIZE R"KV( = ::core::mem::size_of::<{name}>();
      if __KESTVEC_ULE_SIZE == 0 {
        return if __kestvec_bytes_all.is_empty() {
          )KV" KV_RESULT R"KV(::Ok(())
        } else {
          )KV" KV_RESULT
                      R"KV(::Err(kestvec::ule::UleError::length::<Self>(__kestvec_bytes_all.len()))
        };
      }
      #[expect(clippy::modulo_one)]
      if __kestvec_bytes_all.len() % __KESTVEC_ULE_SIZE != 0 {
        return )KV" KV_RESULT
                      R"KV(::Err(kestvec::ule::UleError::length::<Self>(__kestvec_bytes_all.len()));
      }
      {offsets}
      #[expect(clippy::indexing_slicing)]
      for __kestvec_bytes_one in __kestvec_bytes_all.chunks_exact(__KESTVEC_ULE_SIZE) {
        {validators}
      }
      )KV" KV_RESULT R"KV(::Ok(())
    }
  }
)KV";

struct Check {
  const UleValidators& v;
  std::uint32_t index;
};

void write_struct_name(Writer& w, const void* context) {
  write_name(static_cast<const PlainBytes*>(context)->name, w);
}

void write_check_type(Writer& w, const void* context) {
  const Check& c = *static_cast<const Check*>(context);
  write_laid_type(*c.v.model, c.v.model->fields[c.index], w);
}

void write_check_self(Writer& w, const void* context) {
  const Check& c = *static_cast<const Check*>(context);
  if (in_runs(c.v.model->fields.size()))
    write_name(c.v.model->name, w);
  else
    w.text("Self");
}

void write_start(Writer& w, const void* context) {
  write_offset(*static_cast<const Offset*>(context), w);
}

void write_field_check(Writer& w, const void* context, std::uint32_t index, Offset start,
                       Offset end) {
  const Check c{*static_cast<const UleValidators*>(context), index};
  w.write(kFieldCheck,
          {Fill::of_call("start", write_start, &start), Fill::of_call("end", write_start, &end),
           Fill::of_call("field_ty", write_check_type, &c),
           Fill::of_call("self", write_check_self, &c)});
}

void write_run_check(Writer& w, const void* context, const Fill& statements) {
  const UleValidators& v = *static_cast<const UleValidators*>(context);
  Fill where = v.where_clause;
  where.name = "where_clause";
  Fill body = statements;
  body.name = "statements";
  w.write(kRunCheck, {where, body});
}

}  // namespace

void make_ule_validators(const PlainBytes& model, const Fill& where_clause, const Fill* proof,
                         UleValidators& out) {
  out.model = &model;
  out.where_clause = where_clause;
  out.chain.model = &model;
  out.chain.per_field = write_field_check;
  out.chain.context = &out;
  out.chain.run_body = write_run_check;
  out.chain.run_context = &out;
  out.chain.has_proof = proof != nullptr;
  if (proof != nullptr)
    out.chain.proof = *proof;
}

void write_ule_impl(const PlainBytes& model, const Fill& where_clause, Writer& w) {
  const LayoutProof layout{kMacro, &model};
  const Fill proof = Fill::of_call("proof", write_sized_proof, &layout);
  UleValidators validators;
  make_ule_validators(model, where_clause, &proof, validators);
  Fill where = where_clause;
  where.name = "where_clause";
  w.write(kImpl, {Fill::of_call("name", write_struct_name, &model), where,
                  Fill::of_call("offsets", write_chain_declarations, &validators.chain),
                  Fill::of_call("validators", write_chain_per_field, &validators.chain)});
}

void derive_ule(const std::uint8_t* item, std::size_t item_len, Bytes& out) {
  run_derive(item, item_len, kMacro, false, &write_ule_impl, out);
}

}  // namespace kestvec::plain
