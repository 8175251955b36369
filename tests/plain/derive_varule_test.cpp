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

#include "entry/c_api.h"
#include "plain/tokens.hpp"
#include "plain/varule.hpp"
#include "plain_support.hpp"

namespace kestvec::plain {
namespace {

using Wire = std::vector<std::uint8_t>;

std::string today(const Wire& item) {
  std::uint8_t* out = nullptr;
  std::size_t len = 0;
  const int rc =
      kestvec_derive_expand("VarULE", 6, nullptr, 0, item.data(), item.size(), &out, &len);
  std::string text = rc == 0 ? testing::decoded(out, len, {}, item)
                             : "internal: " + std::string(reinterpret_cast<char*>(out), len);
  kestvec_derive_free(out, len);
  return text;
}

std::string plain(const Wire& item) {
  Bytes out;
  derive_varule(item.data(), item.size(), out);
  return testing::decoded(out.data(), out.size(), {}, item);
}

struct Tally {
  int compared = 0;
  int items = 0;
  int expanded = 0;
  int shown = 0;
};

void compare(const Wire& item, const std::string& where, Tally& tally) {
  const std::string got = plain(item);
  const std::string expected = today(item);
  ++tally.compared;
  tally.expanded += expected.find("compile_error") == std::string::npos ? 1 : 0;
  if (expected == got || tally.shown++ >= 8)
    return;
  std::size_t at = 0;
  while (at < expected.size() && at < got.size() && expected[at] == got[at])
    ++at;
  const std::size_t from = at < 300 ? 0 : at - 300;
  ADD_FAILURE() << where << "\nat " << at << ", today:\n"
                << expected.substr(from, 600) << "\nplain:\n"
                << got.substr(from, 600);
}

// The item with its span ids numbered from 0, as the bridge sends a
// derive's input.
Wire numbered(const Wire& wire) {
  testing::Flat f(wire);
  return testing::numbered(nullptr, 0, f.tokens.data(), f.tokens.size()).second;
}

// An item of more than this many tokens (a module of an end-to-end crate)
// is compared as it is, without its variants.
constexpr std::size_t kMaxVaried = 400;

void compare_item(const Wire& wire, const std::string& where, Tally& tally) {
  testing::Flat flat(wire);
  bool is_item = false;
  for (const Token& token : flat.tokens)
    is_item = is_item || token.is_word("struct") || token.is_word("enum") || token.is_word("union");
  if (!is_item)
    return;
  ++tally.items;
  std::vector<Wire> inputs;
  if (flat.tokens.size() <= kMaxVaried)
    testing::variants_of(wire, inputs);
  else
    inputs.push_back(wire);
  for (const Wire& input : inputs) {
    testing::Flat f(input);
    if (f.tokens.empty() && !input.empty())
      continue;
    compare(numbered(input), where, tally);
  }
}

TEST(PlainDeriveVarUleTest, AgreesWithTodaysEntryOnEveryItemTheTestsHold) {
  Tally tally;
  for (const char* dir : {"tests/golden", "tests/ui/tests/fail", "tests/ui/tests/pass",
                          "tools/fuzz/seeds", "tests/e2e"}) {
    for (const auto& path : testing::files_in(dir, ".rs")) {
      const Wire whole = testing::wire_of(testing::read_file(path));
      testing::Flat flat(whole);
      std::vector<Wire> items;
      testing::items_of(flat.tokens, 0, static_cast<std::uint32_t>(flat.tokens.size()), items);
      for (const Wire& item : items)
        compare_item(item, path.string(), tally);
    }
  }
  // Sanity: the items were found, and many of them expand.
  EXPECT_GT(tally.items, 200) << tally.compared;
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

  Tally tally;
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
    std::vector<Wire> inputs;
    if (round % 4 == 0 && !wide)
      testing::variants_of(item_wire, inputs);
    else
      inputs.push_back(item_wire);
    for (const Wire& input : inputs)
      compare(numbered(input), text, tally);
  }
  EXPECT_GT(tally.expanded, 100) << tally.compared;
}

// Wires that do not decode, and the empty item.
TEST(PlainDeriveVarUleTest, AgreesOnBadWires) {
  Tally tally;
  compare(Wire{0x01, 0, 0, 0}, "truncated", tally);
  compare(Wire{0x05}, "unbalanced", tally);
  compare(Wire{}, "empty", tally);
  EXPECT_EQ(tally.compared, 3);
}

}  // namespace
}  // namespace kestvec::plain
