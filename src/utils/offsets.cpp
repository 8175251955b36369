#include "utils/offsets.hpp"

#include "syntax/paths.hpp"

namespace kestvec::plain {
namespace {

// The caller's proof stands in the constant's block, where the ends are the
// local `__kestvec_ends`: a proof in a constant of its own would cost each
// struct one more item for rustc to check, build and evaluate. The locals
// are bound from a copy of the array; their names begin with an underscore,
// so that the end of a last field nothing reads does not warn.
constexpr Str kEnds = R"KV(
  const __KESTVEC_ENDS: [)KV" KV_USIZE R"KV(; {count}] = {
    let __kestvec_ends = kestvec::ule::__ends([{sizes}]);
    {proof}
    __kestvec_ends
  };
  let [{locals}] = __KESTVEC_ENDS;
)KV";

// A wide struct's constant of ends: the sizes of each run of fields stand
// in a constant of their own, so that the initialiser holds a call per run,
// not per field. No locals are bound: each run binds its own.
constexpr Str kEndsInRuns = R"KV(
  const __KESTVEC_ENDS: [)KV" KV_USIZE R"KV(; {count}] = {
    let __kestvec_ends = kestvec::ule::__ends(kestvec::ule::__join(&[{runs}]));
    {proof}
    __kestvec_ends
  };
)KV";

constexpr Str kRunSizes = R"KV(
  &{
    const __KESTVEC_SIZES: [)KV" KV_USIZE R"KV(; {count}] = [{sizes}];
    __KESTVEC_SIZES
  }
)KV";

// The ends a run reads, the end of the field before it first (bound to
// `_` for the first run, whose first field starts at 0).
constexpr Str kRunEnds = R"KV(
  const __KESTVEC_RUN_ENDS: [)KV" KV_USIZE R"KV(; {count}] =
      kestvec::ule::__ends_of_run(&__KESTVEC_ENDS, {first});
  let [{locals}] = __KESTVEC_RUN_ENDS;
)KV";

constexpr Str kFieldSize = "::core::mem::size_of::<{laid_ty}>()";

// A block's items are its own: the constant's name cannot meet a user's.
// The parentheses keep the block an expression where it starts a statement.
constexpr Str kCfgSize =
    "({ {cfg} const __KESTVEC_FIELD_SIZE: " KV_USIZE
    " = {size}; {cfg_not} const __KESTVEC_FIELD_SIZE: " KV_USIZE " = 0; __KESTVEC_FIELD_SIZE })";

// The size of a run of fields, a term of a wide struct's total size.
constexpr Str kRunSize = R"KV(
  ({
    const __KESTVEC_RUN_SIZE: )KV" KV_USIZE R"KV( = {terms};
    __KESTVEC_RUN_SIZE
  })
)KV";

// What the fills of the chain's templates are written from: the chain, and
// the fields [first, last) of one run.
// A chain's part or a model's alone, for its size terms.
struct Part {
  const PlainBytes& model;
  const OffsetChain* chain;
  std::uint32_t first;
  std::uint32_t last;

  std::uint32_t count() const { return static_cast<std::uint32_t>(model.fields.size()); }
};

// The end of the run of `count` fields that starts at `first`.
std::uint32_t run_end(std::uint32_t count, std::uint32_t first) {
  return count - first < kRunFields ? count : first + static_cast<std::uint32_t>(kRunFields);
}

Offset end_of(const PlainBytes& model, std::uint32_t i) {
  return Offset{i, model.fields[i].span};
}

// One field of a model, the context of the fills written from it.
struct FieldOf {
  const PlainBytes& model;
  const PlainField& field;
};

void write_laid_type_of(Writer& w, const void* context) {
  const FieldOf& of = *static_cast<const FieldOf*>(context);
  write_laid_type(of.model, of.field, w);
}

void write_cfg_of(Writer& w, const void* context) {
  const FieldOf& of = *static_cast<const FieldOf*>(context);
  write_field_cfg(of.model, of.field, w);
}

void write_cfg_not_of(Writer& w, const void* context) {
  const FieldOf& of = *static_cast<const FieldOf*>(context);
  write_field_cfg_not(of.model, of.field, w);
}

void write_size_of(Writer& w, const void* context) {
  w.write(kFieldSize, {Fill::of_call("laid_ty", write_laid_type_of, context)});
}

// Field `i`'s size: 0 where its `#[cfg]` removes it.
void write_field_size(const PlainBytes& model, std::uint32_t i, Writer& w) {
  const FieldOf of{model, model.fields[i]};
  if (!of.field.has_cfg()) {
    write_size_of(w, &of);
    return;
  }
  w.write(kCfgSize,
          {Fill::of_call("cfg", write_cfg_of, &of), Fill::of_call("cfg_not", write_cfg_not_of, &of),
           Fill::of_call("size", write_size_of, &of)});
}

// The sizes of the fields of `part`, separated by `separator`.
void write_separated_sizes(const Part& part, Str separator, Writer& w) {
  for (std::uint32_t i = part.first; i < part.last; ++i) {
    if (i != part.first)
      w.text(separator);
    write_field_size(part.model, i, w);
  }
}

void write_sizes(Writer& w, const void* context) {
  write_separated_sizes(*static_cast<const Part*>(context), ", ", w);
}

void write_terms(Writer& w, const void* context) {
  write_separated_sizes(*static_cast<const Part*>(context), "+ ", w);
}

void write_proof(Writer& w, const void* context) {
  const OffsetChain& chain = *static_cast<const OffsetChain*>(context);
  if (!chain.has_proof)
    return;
  Fill proof = chain.proof;
  proof.name = "proof";
  w.write("{proof}", &proof, 1);
}

// The ends' locals of `part`, comma-separated; a run's first the end of
// the field before it, `_` for the first run.
void write_locals(Writer& w, const void* context) {
  const Part& part = *static_cast<const Part*>(context);
  const bool in_run = in_runs(part.count());
  if (in_run) {
    if (part.first == 0)
      w.text("_");
    else
      write_offset(end_of(part.model, part.first - 1), w);
  }
  for (std::uint32_t i = part.first; i < part.last; ++i) {
    if (i != part.first || in_run)
      w.text(", ");
    write_offset(end_of(part.model, i), w);
  }
}

// The caller's statement for each field of `part`, under its `#[cfg]`.
void write_statements(Writer& w, const void* context) {
  const Part& part = *static_cast<const Part*>(context);
  const OffsetChain& chain = *part.chain;
  const PlainBytes& model = part.model;
  for (std::uint32_t i = part.first; i < part.last; ++i) {
    const Offset start = i == 0 ? Offset{} : end_of(model, i - 1);
    const PlainField& field = model.fields[i];
    if (!field.has_cfg()) {
      chain.per_field(w, chain.context, i, start, end_of(model, i));
      continue;
    }
    write_field_cfg(model, field, w);
    w.text(" {");
    chain.per_field(w, chain.context, i, start, end_of(model, i));
    w.text("}");
  }
}

// One run's body for the caller: the run's ends, then its statements.
void write_run(Writer& w, const void* context) {
  const Part& part = *static_cast<const Part*>(context);
  const Numbered count("", part.last - part.first + 1);
  const Numbered first("", part.first, "usize");
  w.write(kRunEnds, {Fill::of_text("count", count.view()), Fill::of_text("first", first.view()),
                     Fill::of_call("locals", write_locals, &part)});
  write_statements(w, &part);
}

void write_run_sizes(Writer& w, const void* context) {
  const Part& whole = *static_cast<const Part*>(context);
  for (std::uint32_t first = 0; first < whole.count(); first += kRunFields) {
    const std::uint32_t last = run_end(whole.count(), first);
    const Part part{whole.model, whole.chain, first, last};
    if (first != 0)
      w.text(", ");
    const Numbered count("", last - first);
    w.write(kRunSizes,
            {Fill::of_text("count", count.view()), Fill::of_call("sizes", write_sizes, &part)});
  }
}

}  // namespace

void write_offset(const Offset& offset, Writer& w) {
  if (offset.field == Offset::kZero) {
    w.text(" 0usize ");
    return;
  }
  w.ident(Numbered("__kestvec_end_", offset.field).view(), offset.span);
}

void write_chain_declarations(Writer& w, const void* context) {
  const OffsetChain& chain = *static_cast<const OffsetChain*>(context);
  const Part whole{*chain.model, &chain, 0, static_cast<std::uint32_t>(chain.model->fields.size())};
  const Numbered count("", whole.count());
  const Fill proof = Fill::of_call("proof", write_proof, &chain);
  if (in_runs(whole.count())) {
    w.write(kEndsInRuns, {Fill::of_text("count", count.view()),
                          Fill::of_call("runs", write_run_sizes, &whole), proof});
    return;
  }
  w.write(kEnds, {Fill::of_text("count", count.view()), Fill::of_call("sizes", write_sizes, &whole),
                  proof, Fill::of_call("locals", write_locals, &whole)});
}

void write_chain_per_field(Writer& w, const void* context) {
  const OffsetChain& chain = *static_cast<const OffsetChain*>(context);
  const std::uint32_t count = static_cast<std::uint32_t>(chain.model->fields.size());
  if (!in_runs(count)) {
    const Part whole{*chain.model, &chain, 0, count};
    write_statements(w, &whole);
    return;
  }
  for (std::uint32_t first = 0; first < count; first += kRunFields) {
    const Part part{*chain.model, &chain, first, run_end(count, first)};
    chain.run_body(w, chain.run_context, Fill::of_call("statements", write_run, &part));
  }
}

void write_chain_end(Writer& w, const void* context) {
  const OffsetChain& chain = *static_cast<const OffsetChain*>(context);
  const std::size_t count = chain.model->fields.size();
  if (count == 0 || in_runs(count)) {
    write_chain_const_end(w, context);
    return;
  }
  write_offset(end_of(*chain.model, static_cast<std::uint32_t>(count - 1)), w);
}

void write_chain_const_end(Writer& w, const void* context) {
  const OffsetChain& chain = *static_cast<const OffsetChain*>(context);
  const std::size_t count = chain.model->fields.size();
  if (count == 0) {
    w.text(" 0usize ");
    return;
  }
  const Numbered last("", count - 1);
  w.write("__KESTVEC_ENDS[{last}]", {Fill::of_text("last", last.view())});
}

void write_size_terms(const PlainBytes& model, Str before, Str after, Writer& w) {
  const std::uint32_t count = static_cast<std::uint32_t>(model.fields.size());
  if (!in_runs(count)) {
    for (std::uint32_t i = 0; i < count; ++i) {
      w.text(before);
      write_field_size(model, i, w);
      w.text(after);
    }
    return;
  }
  for (std::uint32_t first = 0; first < count; first += kRunFields) {
    const Part part{model, nullptr, first, run_end(count, first)};
    w.text(before);
    w.write(kRunSize, {Fill::of_call("terms", write_terms, &part)});
    w.text(after);
  }
}

}  // namespace kestvec::plain
