#include "make_ule/make_ule.hpp"

#include "make_ule/make_ule_struct.hpp"
#include "syntax/paths.hpp"
#include "syntax/reader.hpp"
#include "syntax/tokens.hpp"
#include "syntax/writer.hpp"
#include "utils/bounds.hpp"
#include "utils/bytes.hpp"
#include "utils/model.hpp"

namespace kestvec::plain {
namespace {

// A discriminant the validator accepts, and the variant declaring it.
struct Discriminant {
  std::uint32_t variant;
  std::uint8_t value;
  // The variant's `#[cfg(...)]` condition (see `cfg_of`): every generated
  // piece naming the variant exists exactly where it does.
  std::uint32_t cfg_count;
  std::uint32_t first_cfg;
};

// What the templates' fills are written from.
struct Gen {
  const Reader& r;
  const Item& item;
  const Model& model;
  const Bounds& bounds;
  Array<Discriminant> discriminants;

  Range name() const { return Range{item.name, item.name + 1}; }
  Range variant_name(const Discriminant& d) const {
    const std::uint32_t name = r.variants[d.variant].name;
    return Range{name, name + 1};
  }
  void cfg(const Discriminant& d, Writer& w) const {
    write_cfg(r, r.variants[d.variant].attrs, d.cfg_count, d.first_cfg, w);
  }
};

// `5u8`.
Str u8_literal(std::uint8_t value, Bytes& buffer) {
  buffer.clear();
  buffer.number(value);
  buffer.text("u8");
  return buffer.view();
}

// The value of a discriminant that is one integer literal (seen through
// the invisible groups a `$e:expr` arrives in), of any integer suffix or
// none; false for anything else, or a value past 64 bits.
bool integer_value(const Reader& r, Range expr, std::uint64_t& value) {
  expr = trimmed(r, expr);
  while (expr.size() >= 2 && r.token(expr.begin).is_invisible() &&
         r.token(expr.begin).match == expr.end - 1) {
    expr = Range{expr.begin + 1, expr.end - 1};
  }
  if (expr.size() != 1 || r.token(expr.begin).kind != Kind::kLiteral)
    return false;
  const Str text = r.token(expr.begin).str();
  unsigned base = 10;
  std::size_t i = 0;
  if (text.size > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'o' || text[1] == 'b')) {
    base = text[1] == 'x' ? 16 : text[1] == 'o' ? 8 : 2;
    i = 2;
  } else if (text.empty() || text[0] < '0' || text[0] > '9') {
    return false;
  }
  value = 0;
  bool any_digit = false;
  for (; i < text.size; ++i) {
    const char ch = text[i];
    if (ch == '_')
      continue;
    // In hexadecimal, `e` and `f` are digits; elsewhere a letter starts
    // the suffix.
    unsigned digit = 0;
    if (ch >= '0' && ch <= '9')
      digit = static_cast<unsigned>(ch - '0');
    else if (base == 16 && ch >= 'a' && ch <= 'f')
      digit = static_cast<unsigned>(ch - 'a' + 10);
    else if (base == 16 && ch >= 'A' && ch <= 'F')
      digit = static_cast<unsigned>(ch - 'A' + 10);
    else
      break;
    if (digit >= base || value > (~std::uint64_t{0} - digit) / base)
      return false;
    value = value * base + digit;
    any_digit = true;
  }
  if (!any_digit)
    return false;
  // What is left is the suffix: an integer type, or nothing. A `.`, an
  // exponent or a float suffix makes the literal a float.
  const Str suffix = text.drop(i);
  constexpr Str kIntSuffixes[] = {"",   "u8",  "u16", "u32", "u64",  "u128", "usize",
                                  "i8", "i16", "i32", "i64", "i128", "isize"};
  for (const Str allowed : kIntSuffixes) {
    if (suffix == allowed)
      return true;
  }
  return false;
}

// A variant's failure spans it from its first attribute (or its name) to
// its last token.
Failure variant_failure(const Reader& r, const Variant& v, Msg msg) {
  const std::uint32_t first =
      v.attrs.empty() ? r.token(v.name).span : r.token(r.attrs[v.attrs.begin].tokens.begin).span;
  const std::uint32_t last = v.tokens.empty() ? r.token(v.name).span : last_span(r, v.tokens);
  return Failure::at(first, last, msg);
}

// The enum's checks, in order; the first failure ends them. On success,
// one discriminant per variant, in declaration order.
bool check_byte_enum(Gen& g, Failure& failure) {
  const Reader& r = g.r;
  const Model& m = g.model;
  if (!read_repr(r, g.item.attrs).u8) {
    failure = Failure::at(m.first_span, m.last_span, Msg::kEnumNotU8);
    return false;
  }
  if (g.item.variants.empty()) {
    failure = Failure::at(m.first_span, m.last_span, Msg::kEnumEmpty);
    return false;
  }
  for (std::uint32_t i = g.item.variants.begin; i < g.item.variants.end; ++i) {
    const Variant& v = r.variants[i];
    if (refuses_cfg_attr(r, v.attrs, "#[make_ule]", failure))
      return false;
    if (v.style != Style::kUnit) {
      failure = variant_failure(r, v, Msg::kEnumDataVariant);
      return false;
    }
    if (!v.has_discriminant) {
      failure = variant_failure(r, v, Msg::kEnumNoDiscriminant);
      return false;
    }
    std::uint64_t value = 0;
    if (!integer_value(r, v.discriminant, value)) {
      failure = Failure::at(first_span(r, v.discriminant), last_span(r, v.discriminant),
                            Msg::kEnumNotInteger);
      return false;
    }
    if (value > 255) {
      failure = variant_failure(r, v, Msg::kEnumTooLarge);
      return false;
    }
    Discriminant d{i, static_cast<std::uint8_t>(value), 0, kNoToken};
    cfg_of(r, v.attrs, d.cfg_count, d.first_cfg);
    g.discriminants.push(d);
  }
  return true;
}

void write_companion_name(Writer& w, const void* context) {
  const Model& m = static_cast<const Gen*>(context)->model;
  w.ident(m.companion_spelling, m.companion_span);
}

// `0u8 | 1u8 | 5u8 => {}`: every value of a variant without `#[cfg]` once,
// ascending, in one arm; then one arm under its `#[cfg]` for each variant
// that has one (unless an unconditional variant has its value already).
void write_accept_arms(Writer& w, const void* context) {
  const Gen& g = *static_cast<const Gen*>(context);
  bool set[256] = {};
  for (const Discriminant& d : g.discriminants)
    set[d.value] = set[d.value] || d.cfg_count == 0;
  Bytes value;
  bool any = false;
  for (unsigned v = 0; v < 256; ++v) {
    if (!set[v])
      continue;
    w.text(any ? Str(" | ") : Str(" "));
    w.text(u8_literal(static_cast<std::uint8_t>(v), value));
    any = true;
  }
  if (any)
    w.text(" => {}");
  for (const Discriminant& d : g.discriminants) {
    if (d.cfg_count == 0 || set[d.value])
      continue;
    g.cfg(d, w);
    w.write(" {value} => {}", {Fill::of_text("value", u8_literal(d.value, value))});
  }
}

// `from_unaligned` reinterprets no byte, yet `to_unaligned` stores the
// enum as its byte: each variant's stored byte is compared, at compile
// time, with the value the validator accepts for it, since an attribute
// applied after ours may change the representation or the discriminants.
void write_discriminant_proof(Writer& w, const void* context) {
  const Gen& g = *static_cast<const Gen*>(context);
  Bytes value;
  Bytes message;
  Bytes literal;
  for (const Discriminant& d : g.discriminants) {
    Failure text;
    text.msg = Msg::kEnumStoredAs;
    text.with(g.r.token(g.r.variants[d.variant].name).str())
        .with(g.r.token(g.item.name).str())
        .with(std::uint64_t{d.value});
    message.clear();
    write_message(text, message);
    literal.clear();
    string_literal(message.view(), literal);
    g.cfg(d, w);
    w.write(" const _: () = ::core::assert!(unsafe { ::core::mem::transmute::<{name}, " KV_U8
            ">({name}::{variant}) } == {value}, {message});",
            {Fill::of_tokens("name", g.name()), Fill::of_tokens("variant", g.variant_name(d)),
             Fill::of_text("value", u8_literal(d.value, value)),
             Fill::of_literal("message", literal.view())});
  }
}

// The proofs above cover the variants this macro saw; an attribute applied
// after it may add one, whose byte the validator would refuse. A match
// over the enum that lists exactly those variants, with no wildcard,
// compiles only while they are all there is.
void write_variant_set_proof(Writer& w, const void* context) {
  const Gen& g = *static_cast<const Gen*>(context);
  w.write(" const _: fn({name}) -> " KV_U8 " = |__kestvec_value| match __kestvec_value {",
          {Fill::of_tokens("name", g.name())});
  Bytes value;
  for (const Discriminant& d : g.discriminants) {
    g.cfg(d, w);
    w.write(" {name}::{variant} => {value},",
            {Fill::of_tokens("name", g.name()), Fill::of_tokens("variant", g.variant_name(d)),
             Fill::of_text("value", u8_literal(d.value, value))});
  }
  w.text(" };");
}

// `0u8 => Self::A, 5u8 => Self::C,`: one arm per variant.
void write_from_arms(Writer& w, const void* context) {
  const Gen& g = *static_cast<const Gen*>(context);
  Bytes value;
  for (const Discriminant& d : g.discriminants) {
    g.cfg(d, w);
    w.write(" {value} => Self::{variant},", {Fill::of_text("value", u8_literal(d.value, value)),
                                             Fill::of_tokens("variant", g.variant_name(d))});
  }
}

// The companion holds the byte; the derives are named by path, so that a
// user's macro of the same name cannot stand in for them.
constexpr Str kCompanion = R"KV(
  #[repr(transparent)]
  #[derive(::core::marker::Copy, ::core::clone::Clone, ::core::cmp::PartialEq, ::core::cmp::Eq)]
  {ord}
  {hash}
  #[doc = {doc}]
  {vis} struct {ule}()KV" KV_U8 R"KV();
)KV";

constexpr Str kOrdDerive = "#[derive(::core::cmp::Ord, ::core::cmp::PartialOrd)]";
constexpr Str kHashDerive = "#[derive(::core::hash::Hash)]";

// One match over every accepted byte; the empty slice is valid.
constexpr Str kUle = R"KV(
  unsafe impl kestvec::ule::ULE for {ule} {
    #[inline]
    fn validate_bytes(__kestvec_bytes: &[)KV" KV_U8 R"KV(]) -> )KV" KV_RESULT
                     R"KV(<(), kestvec::ule::UleError> {
      for __kestvec_byte in __kestvec_bytes {
        match *__kestvec_byte {
          {arms}
          _ => return )KV" KV_RESULT R"KV(::Err(kestvec::ule::UleError::parse::<Self>()),
        }
      }
      )KV" KV_RESULT R"KV(::Ok(())
    }
  }
)KV";

// `from_unaligned` maps each accepted byte to the variant that declared
// it, and does not reinterpret the byte: safe code in the enum's own
// module can build the companion from any byte, and such a byte must not
// become an invalid enum value. A byte that is no discriminant panics;
// through the validator or `to_unaligned` none arrives.
constexpr Str kAsUle = R"KV(
  #[allow(deprecated)]
  impl kestvec::ule::AsULE for {name} {bounds} {
    type ULE = {ule};
    fn to_unaligned(self) -> Self::ULE {
      {ule}(self as )KV" KV_U8 R"KV()
    }
    fn from_unaligned(__kestvec_unaligned: Self::ULE) -> Self {
      {discriminant_proof}
      {variant_set_proof}
      match __kestvec_unaligned.0 {
        {from_arms}
        _ => ::core::panic!({invalid_message}),
      }
    }
  }
)KV";

// `dead_code` is allowed: a crate that never builds its enum from a byte
// must still compile warning-free.
constexpr Str kNewFromU8 = R"KV(
  #[allow(deprecated)]
  impl {name} {bounds} {
    #[doc = r" Attempt to construct the value from its corresponding integer,"]
    #[doc = r" returning `None` if not possible"]
    #[allow(dead_code)]
    pub(crate) fn new_from_u8(__kestvec_value: )KV" KV_U8 R"KV() -> )KV" KV_OPTION R"KV(<Self> {
      if )KV" KV_RESULT R"KV(::is_ok(
          &<{ule} as kestvec::ule::ULE>::validate_bytes(&[__kestvec_value])) {
        )KV" KV_OPTION R"KV(::Some(kestvec::ule::AsULE::from_unaligned({ule}(__kestvec_value)))
      } else {
        )KV" KV_OPTION R"KV(::None
      }
    }
  }
)KV";

// How a companion value prints: as the value it converts back to.
constexpr Str kDebug = R"KV(
  #[allow(deprecated)]
  impl ::core::fmt::Debug for {ule} {bounds} {
    fn fmt(&self, __kestvec_formatter: &mut ::core::fmt::Formatter<'_>) -> ::core::fmt::Result {
      let __kestvec_this = <{name} as kestvec::ule::AsULE>::from_unaligned(*self);
      <{name} as ::core::fmt::Debug>::fmt(&__kestvec_this, __kestvec_formatter)
    }
  }
)KV";

// The containers of the item's values, for generic map code.
constexpr Str kMapGlue = R"KV(
  #[allow(deprecated)]
  impl<'a> kestvec::maps::KestMapKV<'a> for {name} {bounds} {
    type Container = kestvec::KestVec<'a, {name}>;
    type Slice = kestvec::KestSlice<{name}>;
    type GetType = {ule};
    type OwnedType = {name};
  }
)KV";

// The enum's items, or the failure of its checks (false).
bool make_ule_enum(Gen& g, Writer& w) {
  const Reader& r = g.r;
  const Model& m = g.model;
  Failure failure;
  if (!check_byte_enum(g, failure)) {
    write_failure(failure, w);
    return false;
  }
  const Fill name = Fill::of_tokens("name", g.name());
  const Fill ule = Fill::of_call("ule", write_companion_name, &g);
  const Fill bounds = Fill::of_call("bounds", write_where_for_all, &g.bounds);
  write_copy_check(g.item, w);

  Bytes doc_text;
  doc_text.text("[`ULE`](kestvec::ule::ULE) type for ");
  doc_text.text(r.token(g.item.name).str());
  Bytes doc;
  string_literal(doc_text.view(), doc);
  w.write(kCompanion,
          {Fill::of_text("ord", m.options.skip_ord ? Str() : kOrdDerive),
           Fill::of_text("hash", m.options.hash ? kHashDerive : Str()),
           Fill::of_literal("doc", doc.view()), Fill::of_tokens("vis", g.item.vis), ule});
  w.write(kUle, {ule, Fill::of_call("arms", write_accept_arms, &g)});

  Failure invalid;
  invalid.msg = Msg::kEnumInvalidByte;
  invalid.with(m.companion_text).with(r.token(g.item.name).str());
  Bytes invalid_text;
  write_message(invalid, invalid_text);
  Bytes invalid_literal;
  string_literal(invalid_text.view(), invalid_literal);
  w.write(kAsUle,
          {name, bounds, ule, Fill::of_call("discriminant_proof", write_discriminant_proof, &g),
           Fill::of_call("variant_set_proof", write_variant_set_proof, &g),
           Fill::of_call("from_arms", write_from_arms, &g),
           Fill::of_literal("invalid_message", invalid_literal.view())});
  w.write(kNewFromU8, {name, bounds, ule});
  return true;
}

// The items both kinds share: `Debug` and the `KestMapKV` glue, as the
// options ask.
void write_shared_items(const Item& item, const Model& m, const Bounds& bounds, Writer& w) {
  const Fill name = Fill::of_tokens("name", Range{item.name, item.name + 1});
  const Fill ule = Fill::of_ident("ule", m.companion_spelling, m.companion_span);
  const Fill where = Fill::of_call("bounds", write_where_for_all, &bounds);
  if (m.options.debug)
    w.write(kDebug, {name, where, ule});
  if (!m.options.skip_kv)
    w.write(kMapGlue, {name, where, ule});
}

// The driver's checks before the model is read: no generics, a companion
// named apart from the item.
bool check_driver(const Reader& r, const Item& item, const Token& companion, Failure& failure) {
  if (!item.params.empty()) {
    failure = Failure::at(first_span(r, item.generics), last_span(r, item.generics),
                          Msg::kMakeUleGenerics);
    return false;
  }
  if (companion.str() == r.token(item.name).str()) {
    // The companion would be a second item of that name: every item made
    // for it would then clash with the user's own.
    failure = Failure{};
    failure.span = companion.span;
    failure.msg = Msg::kCompanionClash;
    failure.with("make_ule")
        .with(companion.str())
        .with(item.kind == Item::Kind::kEnum ? Str("enum") : Str("struct"));
    return false;
  }
  return true;
}

// The expansion once the inputs are read.
void expand_make_ule(Reader& r, const Item& read, const Token& name,
                     const Array<Token>& item_tokens, Bytes& out) {
  Failure failure;
  Model model;
  Bytes scratch;
  if (!check_driver(r, read, name, failure) ||
      !read_model(r, read, name.span, name.str(), Macro::kMakeUle, model, scratch, failure)) {
    failure_wire(failure, item_tokens, out);
    return;
  }
  model.companion_spelling = name.spelling();
  if (read.kind == Item::Kind::kUnion) {
    failure_wire(Failure::at(model.first_span, model.last_span, Msg::kMakeUleUnion), item_tokens,
                 out);
    return;
  }
  Writer w(item_tokens);
  write_item(r, read, model, w);
  Bounds bounds;
  item_bounds(r, read, bounds);
  // Without a companion, the shared items would only repeat the failure
  // as a missing `AsULE` implementation.
  bool made = true;
  if (read.kind == Item::Kind::kEnum) {
    Gen g{r, read, model, bounds, {}};
    made = make_ule_enum(g, w);
  } else if (check_make_ule_struct(r, read, model, failure)) {
    make_ule_struct(r, read, model, bounds, w);
  } else {
    write_failure(failure, w);
    made = false;
  }
  if (made)
    write_shared_items(read, model, bounds, w);
  w.finish(out);
}

}  // namespace

void make_ule(const std::uint8_t* attr, std::size_t attr_len, const std::uint8_t* item,
              std::size_t item_len, Bytes& out) {
  run_attribute(attr, attr_len, item, item_len, &expand_make_ule, out);
}

}  // namespace kestvec::plain
