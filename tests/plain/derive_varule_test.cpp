// `#[derive(VarULE)]` through today's entry (the C ABI function the bridge
// calls) and through the plain core, side by side, over every item the
// tests hold (the golden expansions, the UI fixtures, the fuzz seeds, the
// end-to-end crates), variants of each (every prefix, every token left
// out, runs of tokens in invisible groups) and seeded random structs of
// every representation, field shape, tail, `#[cfg]` and width, mistakes
// included.
//
// What is compared is the output as the bridge reads it: both output wires
// decoded, every tree written as its text, span and spacing (see
// make_ule_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/wire.hpp"
#include "syntax/reader.hpp"
#include "syntax/tokens.hpp"
#include "varule/varule.hpp"
#include "plain_support.hpp"
#include "syntax/tokens/lexer.hpp"
#include "syntax/tree/parse.hpp"
#include "varule/derive.hpp"

namespace kestvec::plain {
namespace {

using Wire = std::vector<std::uint8_t>;

std::string plain(const Wire& item) {
  Bytes out;
  derive_varule(item.data(), item.size(), out);
  return testing::decoded(out.data(), out.size(), {}, item);
}

void compare(const Wire& item, const std::string& where, testing::Tally& tally) {
  testing::expect_same_expansion(testing::today_expansion("VarULE", {}, item), plain(item), where,
                                 tally);
}

// `item`, or each of its variants, the bridge's span ids given again.
void compare_inputs(const Wire& item, bool vary, const std::string& where, testing::Tally& tally) {
  for (const Wire& input : testing::inputs_of(item, vary)) {
    testing::Flat f(input);
    compare(testing::numbered(nullptr, 0, f.tokens.data(), f.tokens.size()).second, where, tally);
  }
}

TEST(PlainDeriveVarUleTest, AgreesWithTodaysEntryOnEveryItemTheTestsHold) {
  testing::Tally tally;
  int items = 0;
  for (const testing::HeldItem& held : testing::items_the_tests_hold()) {
    const Wire& item = held.wire;
    if (!testing::holds_word(item, "struct") && !testing::holds_word(item, "enum") &&
        !testing::holds_word(item, "union"))
      continue;
    ++items;
    // An end-to-end crate's items (written to build, and many) as they are.
    compare_inputs(item, !testing::is_end_to_end(held.file), held.file, tally);
  }
  // Sanity: the items were found, and many of them expand.
  EXPECT_GT(items, 200) << tally.compared;
  EXPECT_GT(tally.expanded, 500) << tally.compared;
}

// Random structs: the representation, each sized field's attributes,
// visibility, name and type, the tail's type, the style and the head,
// drawn from tables with a fixed seed (so a failure repeats); a few of
// them wider than one run of fields. Every fourth narrow one with all its
// variants.
TEST(PlainDeriveVarUleTest, AgreesOnRandomStructs) {
  const char* const reprs[] = {"#[repr(C, packed)]",
                               "#[repr(C, packed)]",
                               "#[repr(C, packed)]",
                               "#[repr(transparent)]",
                               "#[repr(packed(1), C,)]",
                               "#[repr(C)]",
                               "",
                               "#[repr(packed)] #[repr(C)]",
                               "#[repr(C, packed(2))]",
                               "#[repr = \"C\"]"};
  const char* const types[] = {"u8",  "bool", "RawBytesULE<2>", "[u8; 3]", "char",
                               "Foo", "a::B", "<T as X>::Y",    "()",      "::core::primitive::u8"};
  const char* const tails[] = {"str",
                               "str",
                               "[u8]",
                               "[RawBytesULE<2>]",
                               "KestSlice<u16>",
                               "Other",
                               "u8",
                               "VarKestSlice<str>",
                               "[u8; 4]",
                               "dyn X",
                               "::core::primitive::str"};
  const char* const field_attrs[] = {"",
                                     "",
                                     "",
                                     "#[cfg(test)]",
                                     "#[cfg(a)] #[cfg(b)]",
                                     "#[doc = \"f\"]",
                                     "#[cfg_attr(x, cfg(y))]"};
  const char* const visibilities[] = {"", "", "pub ", "pub(crate) "};
  const char* const names[] = {"a", "b", "r#c", "r#type", "d", "e", "f", "g"};
  const char* const heads[] = {"pub struct S", "struct S",    "pub(crate) struct r#type",
                               "struct S<>",   "struct S<T>", "enum S",
                               "union S"};
  testing::Random random{0x94D049BB133111EBull};

  testing::Tally tally;
  for (int round = 0; round < 400; ++round) {
    const bool wide = round % 40 == 11;
    const std::size_t style = random(6);  // 0: unit, 1-2: tuple, else named
    const std::size_t sized = wide ? 65 + random(70) : random(5);
    std::string fields;
    for (std::size_t f = 0; f <= sized; ++f) {
      const bool tail = f == sized;
      if (!wide && random(3) == 0)
        fields += std::string(field_attrs[random(std::size(field_attrs))]) + " ";
      fields += visibilities[random(std::size(visibilities))];
      if (style > 2)
        fields += (wide || tail ? "f" + std::to_string(f) : std::string(names[f])) + ": ";
      fields += tail   ? tails[random(std::size(tails))]
                : wide ? types[random(4)]
                       : types[random(std::size(types))];
      fields += !tail || random(2) == 0 ? ", " : "";
    }
    std::string text =
        std::string(reprs[random(std::size(reprs))]) + " " + heads[random(std::size(heads))];
    if (style == 0)
      text += ";";
    else if (style <= 2)
      text += " (" + fields + ");";
    else
      text += " { " + fields + " }";
    const Wire item_wire = testing::wire_of(text);
    ASSERT_FALSE(item_wire.empty()) << text;
    compare_inputs(item_wire, round % 4 == 0 && !wide, text, tally);
  }
  EXPECT_GT(tally.expanded, 100) << tally.compared;
}

// The implementation for a model an attribute macro declares: a where
// clause on the implementation (and on a wide struct's run functions) and
// a tail checked by the caller's statements, through today's
// `varule::derive_impl` of the same model and the plain core's
// `write_varule_impl`.
constexpr Str kWhere = "where u8: ::core::marker::Copy";
constexpr Str kTailCheck = "check_tail({bytes}, {depth})?;";

void write_tail_check(Writer& w, const void*, const TailBindings& bindings) {
  w.write(kTailCheck,
          {Fill::of_text("bytes", bindings.bytes), Fill::of_text("depth", bindings.depth)});
}

std::string today_impl(const Wire& item) {
  auto tokens = decode_tokens(item);
  auto input = parse_derive_input(*tokens);
  PlainBytesStruct model = PlainBytesStruct::of_item(*input, /*with_tail=*/true);
  model.tail->check = [](const kestvec::TailBindings& b) {
    return *lex("check_tail(" + b.bytes.text + ", " + b.depth.text + ")?;");
  };
  const TokenStream out =
      varule::derive_impl(model, *lex(std::string_view(kWhere.data, kWhere.size)));
  const TokenStream none;
  const std::vector<std::uint8_t> wire = encode_output(out, HostTokens({&none, &*tokens}));
  return testing::decoded(wire.data(), wire.size(), {}, item);
}

std::string plain_impl(const Wire& item) {
  testing::Flat flat(item);
  Reader r(flat.tokens);
  Item read;
  EXPECT_TRUE(r.read_item(read));
  PlainBytes model;
  plain_bytes_of_item(r, read, /*with_tail=*/true, model);
  model.tail.check = write_tail_check;
  Writer w(flat.tokens);
  write_varule_impl(model, Fill::of_text("", kWhere), w);
  Bytes out;
  EXPECT_TRUE(w.finish(out));
  return testing::decoded(out.data(), out.size(), {}, item);
}

TEST(PlainDeriveVarUleTest, AgreesOnACompanionsWhereClauseAndTailCheck) {
  std::string wide = "#[repr(C, packed)] struct W {";
  for (int i = 0; i < 70; ++i)
    wide += " f" + std::to_string(i) + ": u8,";
  wide += " tail: [u8] }";
  const std::string items[] = {
      "#[repr(C, packed)] pub struct A { pub a: u8, #[cfg(x)] b: bool, tail: str }",
      "#[repr(transparent)] struct r#B(str);",
      "#[repr(C, packed)] struct C(u8, RawBytesULE<2>, [RawBytesULE<4>]);",
      wide,
  };
  testing::Tally tally;
  for (const std::string& text : items) {
    testing::Flat f(testing::wire_of(text));
    const Wire item = testing::numbered(nullptr, 0, f.tokens.data(), f.tokens.size()).second;
    testing::expect_same_expansion(today_impl(item), plain_impl(item), text, tally);
  }
  EXPECT_EQ(tally.expanded, 4);
}

// Wires that do not decode, and the empty item.
TEST(PlainDeriveVarUleTest, AgreesOnBadWires) {
  testing::Tally tally;
  compare(Wire{0x01, 0, 0, 0}, "truncated", tally);
  compare(Wire{0x05}, "unbalanced", tally);
  compare(Wire{}, "empty", tally);
  EXPECT_EQ(tally.compared, 3);
}

}  // namespace
}  // namespace kestvec::plain
