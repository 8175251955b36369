#include "make_ule/make_ule_struct.hpp"

#include "syntax/paths.hpp"
#include "ule/ule.hpp"
#include "utils/bytes.hpp"

namespace kestvec::plain {
namespace {

// What the templates' fills are written from.
struct StructGen {
  const Reader& r;
  const Item& item;
  // The companion, each of the item's fields as its byte form.
  PlainBytes companion;

  Range name() const { return Range{item.name, item.name + 1}; }
};

void write_struct_companion_name(Writer& w, const void* context) {
  write_name(static_cast<const StructGen*>(context)->companion.name, w);
}

// The initialisers of one direction of the conversion, in the struct's
// braces or parentheses: `x: <T as kestvec::ule::AsULE>::method(receiver.x)`
// for each field, under the field's `#[cfg]`. A tuple field's position
// carries the span of the item's field, all of it.
void write_conversions(const StructGen& g, Str method, Str receiver, Writer& w) {
  const bool named = g.companion.style == Style::kNamed;
  w.text(named ? Str("{") : Str("("));
  Bytes index;
  for (std::uint32_t i = 0; i < g.companion.fields.size(); ++i) {
    const PlainField& field = g.companion.fields[i];
    const Field& item_field = g.r.fields[g.item.fields.begin + i];
    if (i != 0)
      w.text(",");
    write_field_cfg(g.companion, field, w);
    write_field_setter(field, w);
    w.write(" <{ty} as kestvec::ule::AsULE>::{method}({receiver}.",
            {Fill::of_tokens("ty", field.ty.ty), Fill::of_text("method", method),
             Fill::of_text("receiver", receiver)});
    if (named) {
      write_accessor(field, w);
    } else {
      index.clear();
      index.number(i);
      w.literal(index.view(), first_span(g.r, item_field.tokens));
    }
    w.text(")");
  }
  w.text(named ? Str("}") : Str(")"));
}

void write_to_body(Writer& w, const void* context) {
  write_conversions(*static_cast<const StructGen*>(context), "to_unaligned", "self", w);
}

void write_from_body(Writer& w, const void* context) {
  write_conversions(*static_cast<const StructGen*>(context), "from_unaligned",
                    "__kestvec_unaligned", w);
}

void write_companion_repr(Writer& w, const void* context) {
  write_repr(static_cast<const StructGen*>(context)->companion, w);
}

void write_companion_body(Writer& w, const void* context) {
  write_body(static_cast<const StructGen*>(context)->companion, w);
}

constexpr Str kStructAsUle = R"KV(
  #[allow(deprecated)]
  impl kestvec::ule::AsULE for {name} {bounds} {
    type ULE = {ule};
    fn to_unaligned(self) -> Self::ULE {
      {ule} {to_body}
    }
    fn from_unaligned(__kestvec_unaligned: Self::ULE) -> Self {
      Self {from_body}
    }
  }
)KV";

// Derive macros are named by path, so that a user's macro of the same
// name cannot stand in for them.
constexpr Str kStructCompanion = R"KV(
  #[repr({repr})]
  #[derive(::core::marker::Copy, ::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq)]
  #[doc = {doc}]
  #[allow(missing_docs)]
  {vis} struct {ule} {body}
)KV";

// A companion of no bytes would be a value that a `KestVec` stores as
// nothing at all, losing the count of values; `derive(ULE)` accepts such a
// struct (only the empty slice is valid), so the companion is refused here.
constexpr Str kStructHoldsBytes =
    " const _: () = ::core::assert!(::core::mem::size_of::<{ule}>() != 0, {message});";

// Companions order as the values they convert back to; `cmp_values` is
// `Ord::cmp` with a message, for a struct without `Ord`, that names
// `#[kestvec::skip_derive(Ord)]`.
constexpr Str kStructOrd = R"KV(
  #[allow(deprecated)]
  impl ::core::cmp::PartialOrd for {ule} {bounds} {
    fn partial_cmp(&self, __kestvec_other: &Self) -> )KV" KV_OPTION R"KV(<::core::cmp::Ordering> {
      )KV" KV_OPTION R"KV(::Some(<Self as ::core::cmp::Ord>::cmp(self, __kestvec_other))
    }
  }
  #[allow(deprecated)]
  impl ::core::cmp::Ord for {ule} {bounds} {
    fn cmp(&self, __kestvec_other: &Self) -> ::core::cmp::Ordering {
      let __kestvec_this = <{name} as kestvec::ule::AsULE>::from_unaligned(*self);
      let __kestvec_other = <{name} as kestvec::ule::AsULE>::from_unaligned(*__kestvec_other);
      kestvec::__kestvec_internal_reexport::cmp_values::<{name}>(&__kestvec_this, &__kestvec_other)
    }
  }
)KV";

// The hash of a companion is the hash of its bytes, in one write; equal
// companions have equal bytes.
constexpr Str kStructHash = R"KV(
  #[allow(deprecated)]
  impl ::core::hash::Hash for {ule} {bounds} {
    fn hash<__KestvecH>(&self, __kestvec_state: &mut __KestvecH) where __KestvecH: ::core::hash::Hasher {
      <__KestvecH as ::core::hash::Hasher>::write(__kestvec_state, <{ule} as kestvec::ule::ULE>::slice_as_bytes(&[*self]));
    }
  }
)KV";

// An error spanning the attribute `a`, from `#` to `]`.
Failure cfg_failure(const Reader& r, const Attr& a, Msg msg) {
  return Failure::at(first_span(r, a.tokens), last_span(r, a.tokens), msg);
}

// The text of `failure`'s message as a string literal.
void message_literal(const Failure& failure, Bytes& out) {
  Bytes text;
  write_message(failure, text);
  string_literal(text.view(), out);
}

}  // namespace

void item_bounds(const Reader& r, const Item& item, Bounds& out) {
  out.reader = &r;
  if (item.kind != Item::Kind::kEnum)
    byte_form_bounds(r, item.fields, out);
  TypeBound copy;
  copy.ty = Range{item.name, item.name + 1};
  copy.trait_path = "kestvec::__kestvec_internal_reexport::CopyValue";
  copy.span = r.token(item.name).span;
  out.bounds.push(copy);
  prepare_bounds(out);
}

// An enum or struct without `Copy` has no `AsULE` implementation: this
// check alone reports it, at the name, with the runtime's message.
void write_copy_check(const Item& item, Writer& w) {
  w.write(
      " #[allow(deprecated)] const _: fn() = "
      "kestvec::__kestvec_internal_reexport::check_copy::<{name}>;",
      {Fill::of_tokens("name", Range{item.name, item.name + 1})});
}

// A `#[cfg]` on a named field is carried onto every piece that names the
// field; on a tuple struct's field it is refused, since the positions of
// the fields after it would change with it.
bool check_make_ule_struct(const Reader& r, const Item& item, const Model& model,
                           Failure& failure) {
  if (item.fields.empty()) {
    failure = Failure::at(model.first_span, model.last_span, Msg::kPlainBytesEmpty);
    failure.with("#[make_ule]");
    return false;
  }
  for (std::uint32_t i = model.field_models.begin; i < model.field_models.end; ++i) {
    const FieldModel& f = model.fields[i];
    if (refuses_cfg_attr(r, r.fields[f.field].attrs, "#[make_ule]", failure))
      return false;
    if (f.cfg_count != 0 && model.style == Style::kUnnamed) {
      failure = cfg_failure(r, r.attrs[f.first_cfg], Msg::kMakeUleCfgTuple);
      return false;
    }
  }
  return true;
}

void make_ule_struct(const Reader& r, const Item& item, const Model& model, const Bounds& bounds,
                     Writer& w) {
  StructGen g{r, item, {}};
  Array<std::uint32_t> sized;
  sized.reserve(item.fields.size());
  for (std::uint32_t i = item.fields.begin; i < item.fields.end; ++i)
    sized.push(i);
  plain_bytes_companion(
      r, item, Name{model.companion_text, model.companion_spelling, model.companion_span},
      sized.data(), static_cast<std::uint32_t>(sized.size()), kNoToken, g.companion);

  const Fill name = Fill::of_tokens("name", g.name());
  const Fill ule = Fill::of_call("ule", write_struct_companion_name, &g);
  const Fill where = Fill::of_call("bounds", write_where_for_all, &bounds);
  write_copy_check(item, w);
  w.write(kStructAsUle, {name, where, ule, Fill::of_call("to_body", write_to_body, &g),
                         Fill::of_call("from_body", write_from_body, &g)});

  Bytes doc_text;
  doc_text.text("[`ULE`](kestvec::ule::ULE) type for [`");
  doc_text.text(r.token(item.name).str());
  doc_text.text("`]");
  Bytes doc;
  string_literal(doc_text.view(), doc);
  w.write(kStructCompanion,
          {Fill::of_call("repr", write_companion_repr, &g), Fill::of_literal("doc", doc.view()),
           Fill::of_tokens("vis", item.vis), ule, Fill::of_call("body", write_companion_body, &g)});
  write_ule_impl(g.companion, where, w);

  Failure zero_sized;
  zero_sized.msg = Msg::kMakeUleZeroSized;
  zero_sized.with(r.token(item.name).str()).with(model.companion_text);
  Bytes message;
  message_literal(zero_sized, message);
  w.write(kStructHoldsBytes, {ule, Fill::of_literal("message", message.view())});
  if (!model.options.skip_ord)
    w.write(kStructOrd, {name, where, ule});
  if (model.options.hash)
    w.write(kStructHash, {where, ule});
}

}  // namespace kestvec::plain
