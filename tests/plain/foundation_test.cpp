// The struct foundation of the plain core held to today's, piece by piece,
// over every struct the tests hold and seeded random ones: what the
// generators other than derive(ULE) build on it (derive(VarULE)'s chain
// and tail proof, the encoder's proof, an attribute macro's companion with
// its declaration, its documented form, its byte-form conversions and
// bounds, and derive(ULE)'s impl for it, with and without a tail).
//
// Today's pieces are token streams printed as trees; the plain ones are
// written into one output wire and decoded as the bridge would. Both are
// printed as every tree's text, span and spacing.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "entry/wire.hpp"
#include "utils/bounds.hpp"
#include "utils/bytes.hpp"
#include "utils/layout.hpp"
#include "utils/offsets.hpp"
#include "syntax/reader.hpp"
#include "syntax/tokens.hpp"
#include "ule/ule.hpp"
#include "plain_support.hpp"
#include "syntax/quote/quote.hpp"
#include "syntax/tree/parse.hpp"
#include "ule/derive.hpp"
#include "utils/bounds.hpp"
#include "utils/fields.hpp"
#include "utils/layout.hpp"
#include "utils/offsets.hpp"
#include "utils/plain_bytes.hpp"

namespace kestvec {
namespace {

using Wire = std::vector<std::uint8_t>;

// The pieces today's core makes, printed; empty when the item is not one
// the pieces take (not a struct with fields).
std::string today(const Wire& wire) {
  auto tokens = decode_tokens(wire);
  if (!tokens)
    return "";
  auto input = parse_derive_input(*tokens);
  if (!input || input->kind != DeriveInput::Kind::kStruct || input->fields.empty())
    return "";
  std::string out;
  const auto show = [&](const std::string& label, const TokenStream& piece) {
    out += label + ": ";
    plain::testing::describe(piece, out);
    out += "\n";
  };
  // derive(VarULE)'s pieces: the last field is the tail.
  {
    const PlainBytesStruct model = PlainBytesStruct::of_item(*input, true);
    const TokenStream where = {TokenTree(make_ident("where")), TokenTree(make_ident("u8")),
                               TokenTree(make_punct(':')), TokenTree(make_ident("Copy"))};
    const OffsetChain chain = ule::generate_ule_validators(model.fields, model.name, where);
    show("declarations", chain.declarations);
    show("per_field", chain.per_field);
    show("end", chain.end);
    show("const_end", chain.const_end);
    show("tail_proof", LayoutProof("derive(VarULE)", model)
                           .with_tail(chain, make_ident("__IMPL_VarULE_FOR_S_ULE_SIZE")));
    show("written_proof",
         LayoutProof("#[make_varule]", model).written_at(chain, make_ident("Writer")));
    TokenStream terms;
    for (TokenStream& size : field_size_terms(model.fields)) {
      extend(terms, {TokenTree(make_punct('+'))});
      extend(terms, size);
    }
    show("terms", terms);
  }
  // An attribute macro's companion: every field but the last (when there
  // are more) as its byte form, the item's lifetime written out of it.
  std::optional<Lifetime> lt;
  for (const GenericParam& param : input->generics.params) {
    if (param.kind == GenericParam::Kind::kLifetime && !lt)
      lt = param.lifetime.lifetime;
  }
  const std::vector<FieldInfo> infos = FieldInfo::make_list(input->fields.fields);
  const std::size_t sized = infos.size() > 1 ? infos.size() - 1 : infos.size();
  const std::vector<FieldInfo> sized_infos(infos.begin(), infos.begin() + sized);
  PlainBytesStruct companion =
      PlainBytesStruct::companion(make_ident("SULE"), input->fields, sized_infos, lt);
  show("repr", companion.repr());
  show("body", companion.body());
  PlainBytesStruct documented = companion;
  for (std::size_t i = 0; i < sized; ++i)
    documented.fields[i].ty = documented_byte_form_of(sized_infos[i].field->ty, lt);
  show("documented", documented.body());
  TokenStream conversions;
  for (const FieldInfo& info : sized_infos)
    extend(conversions, byte_form_conversion(info.field->ty, lt, "to_unaligned"));
  show("conversions", conversions);
  std::vector<TypeBound> bounds = byte_form_bounds(infos);
  const TokenStream where = where_for_all(bounds);
  show("where", where);
  show("check_bounds", check_bounds(bounds));
  show("ule_impl", ule::derive_impl(companion, where));
  // The companion with a tail of the last field's name and visibility.
  if (infos.size() > 1) {
    const Field& last = input->fields.fields.back();
    const TokenStream made = *lex("[::core::primitive::u8]");
    companion.tail = PlainTail{
        PlainField::declared(sized, to_tokens(last.vis), last.ident, made, std::nullopt), {}};
    show("tail_body", companion.body());
    const OffsetChain chain = ule::generate_ule_validators(companion.fields, companion.name, where);
    show("companion_tail_proof",
         LayoutProof("#[make_varule]", companion)
             .with_tail(chain, make_ident("__IMPL_VarULE_FOR_SULE_ULE_SIZE")));
    show("companion_written_proof",
         LayoutProof("#[make_varule]", companion).written_at(chain, make_ident("S")));
  }
  return out;
}

}  // namespace
}  // namespace kestvec

namespace kestvec::plain {
namespace {

using Wire = std::vector<std::uint8_t>;

// What the plain pieces are written from.
struct Pieces {
  const Reader& r;
  PlainBytes model;
  PlainBytes companion;
  UleValidators validators;
  Bounds bounds;
  std::uint32_t lifetime = kNoToken;
  std::uint32_t sized = 0;
};

void write_where_u8(Writer& w, const void*) {
  w.text(" where u8: Copy ");
}

void write_made_tail(Writer& w, const void*) {
  w.text("[::core::primitive::u8]");
}

std::string plain(const Wire& wire) {
  Array<Token> tokens;
  Failure failure;
  if (!decode(wire.data(), wire.size(), tokens, failure))
    return "";
  Reader r(tokens);
  Item item;
  if (!r.read_item(item) || item.kind != Item::Kind::kStruct || item.fields.empty())
    return "";
  std::string out;
  // Each piece in a wire of its own, decoded and printed.
  const auto show = [&](const std::string& label, auto&& write) {
    Writer w(tokens);
    write(w);
    Bytes bytes;
    out += label + ": ";
    if (!w.finish(bytes)) {
      out += "unbalanced\n";
      return;
    }
    const std::string text = testing::decoded(bytes.data(), bytes.size(), {}, wire);
    out += text + "\n";
  };
  Pieces p{r, {}, {}, {}, {}, kNoToken, 0};
  plain_bytes_of_item(r, item, true, p.model);
  const Fill where = Fill::of_call("", write_where_u8, nullptr);
  make_ule_validators(p.model, where, nullptr, p.validators);
  const OffsetChain& chain = p.validators.chain;
  show("declarations", [&](Writer& w) { write_chain_declarations(w, &chain); });
  show("per_field", [&](Writer& w) { write_chain_per_field(w, &chain); });
  show("end", [&](Writer& w) { write_chain_end(w, &chain); });
  show("const_end", [&](Writer& w) { write_chain_const_end(w, &chain); });
  show("tail_proof", [&](Writer& w) {
    write_tail_proof(LayoutProof{"derive(VarULE)", &p.model}, chain, "__IMPL_VarULE_FOR_S_ULE_SIZE",
                     w);
  });
  show("written_proof", [&](Writer& w) {
    write_written_proof(LayoutProof{"#[make_varule]", &p.model}, chain, "Writer", w);
  });
  show("terms", [&](Writer& w) { write_size_terms(p.model, "+ ", "", w); });

  for (std::uint32_t i = item.params.begin; i < item.params.end && p.lifetime == kNoToken; ++i) {
    if (r.params[i].kind == Param::Kind::kLifetime)
      p.lifetime = r.params[i].name;
  }
  const std::uint32_t count = item.fields.size();
  p.sized = count > 1 ? count - 1 : count;
  Array<std::uint32_t> sized;
  for (std::uint32_t i = 0; i < p.sized; ++i)
    sized.push(item.fields.begin + i);
  plain_bytes_companion(r, item, made_name("SULE"), sized.data(), p.sized, p.lifetime, p.companion);
  show("repr", [&](Writer& w) { write_repr(p.companion, w); });
  show("body", [&](Writer& w) { write_body(p.companion, w); });
  show("documented", [&](Writer& w) { write_body(p.companion, w, Shown::kDocumented); });
  show("conversions", [&](Writer& w) {
    for (std::uint32_t i = 0; i < p.sized; ++i)
      write_byte_form_conversion(r, r.fields[sized[i]].ty, p.lifetime, "to_unaligned", w);
  });
  byte_form_bounds(r, item.fields, p.bounds);
  prepare_bounds(p.bounds);
  const Fill bounds = Fill::of_call("", write_where_for_all, &p.bounds);
  show("where", [&](Writer& w) { write_where_for_all(w, &p.bounds); });
  show("check_bounds", [&](Writer& w) { write_check_bounds(w, &p.bounds); });
  show("ule_impl", [&](Writer& w) { write_ule_impl(p.companion, bounds, w); });
  if (count > 1) {
    const Field& last = r.fields[item.fields.end - 1];
    LaidType made;
    made.kind = LaidType::Kind::kCall;
    made.call = write_made_tail;
    const Name name = last.name == kNoToken ? Name{} : name_of(r.token(last.name));
    p.companion.has_tail = true;
    p.companion.tail.field = declared_field(r, p.sized, last.vis, name, made, kCallSite);
    show("tail_body", [&](Writer& w) { write_body(p.companion, w); });
    UleValidators companion_validators;
    make_ule_validators(p.companion, bounds, nullptr, companion_validators);
    const OffsetChain& companion_chain = companion_validators.chain;
    show("companion_tail_proof", [&](Writer& w) {
      write_tail_proof(LayoutProof{"#[make_varule]", &p.companion}, companion_chain,
                       "__IMPL_VarULE_FOR_SULE_ULE_SIZE", w);
    });
    show("companion_written_proof", [&](Writer& w) {
      write_written_proof(LayoutProof{"#[make_varule]", &p.companion}, companion_chain, "S", w);
    });
  }
  return out;
}

struct Tally {
  int compared = 0;
  int shown = 0;
};

void compare(const Wire& item, const std::string& where, Tally& tally) {
  const std::string expected = kestvec::today(item);
  const std::string got = plain(item);
  if (expected.empty() && got.empty())
    return;
  ++tally.compared;
  if (expected == got || tally.shown++ >= 6)
    return;
  ADD_FAILURE() << where << testing::parting(expected, got);
}

void compare_numbered(const Wire& wire, const std::string& where, Tally& tally) {
  testing::Flat f(wire);
  if (f.tokens.empty() && !wire.empty())
    return;
  auto [a, b] = testing::numbered(nullptr, 0, f.tokens.data(), f.tokens.size());
  compare(b, where, tally);
}

TEST(PlainFoundationTest, AgreesWithTodaysPiecesOnEveryStructTheTestsHold) {
  Tally tally;
  for (const testing::HeldItem& item : testing::items_the_tests_hold()) {
    if (!testing::holds_word(item.wire, "struct"))
      continue;
    // The item and every third of its variants, a large item alone (the
    // random structs below take the shapes further): the pieces are many
    // per item.
    std::vector<Wire> inputs;
    if (item.wire.size() < 1200)
      testing::variants_of(item.wire, inputs);
    else
      inputs.push_back(item.wire);
    for (std::size_t k = 0; k < inputs.size(); k += 3)
      compare_numbered(inputs[k], item.file, tally);
  }
  EXPECT_GT(tally.compared, 1000);
}

// Random structs of the shapes the attribute macros give the foundation:
// lifetimes in field types, `#[cfg]` fields, tuple fields, wide structs.
TEST(PlainFoundationTest, AgreesOnRandomStructs) {
  const char* const heads[] = {"struct S", "pub struct S<'a>", "struct r#S<'a, 'b>", "struct S<T>"};
  const char* const attrs[] = {"", "", "#[cfg(test)]", "#[cfg(a)] #[doc = \"x\"] #[cfg(b)]"};
  const char* const vises[] = {"", "pub ", "pub(crate) "};
  const char* const types[] = {"u8",
                               "Id<'a>",
                               "&'a [u8]",
                               "Foo<'b, (&'a u8, [&'a str; 2])>",
                               "[u8; 4]",
                               "r#Type",
                               "<u8 as kestvec::ule::AsULE>::ULE",
                               "Option<Cow<'a, str>>"};
  const char* const names[] = {"a", "r#b", "c", "d", "r#match"};
  testing::Random random{0x1234567887654321ull};
  Tally tally;
  for (int round = 0; round < 200; ++round) {
    const bool tuple = random(3) == 0;
    const std::size_t count = random(8) == 0 ? 64 + random(70) : 1 + random(5);
    std::string body;
    for (std::size_t f = 0; f < count; ++f) {
      body += attrs[random(std::size(attrs))];
      body += " ";
      body += vises[random(std::size(vises))];
      if (!tuple) {
        body += f < std::size(names) ? names[f] : "f" + std::to_string(f);
        body += ": ";
      }
      body += types[random(std::size(types))];
      body += ", ";
    }
    const std::string text = std::string(heads[random(std::size(heads))]) +
                             (tuple ? "(" + body + ");" : " {" + body + "}");
    const Wire wire = testing::wire_of(text);
    ASSERT_FALSE(wire.empty()) << text;
    compare_numbered(wire, text, tally);
  }
  EXPECT_EQ(tally.compared, 200);
}

}  // namespace
}  // namespace kestvec::plain
