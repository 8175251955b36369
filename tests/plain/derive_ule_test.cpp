// `#[derive(ULE)]` through today's entry (the C ABI function the bridge
// calls) and through the plain core, side by side, over every item the
// tests hold (the golden expansions, the UI fixtures, the fuzz seeds, the
// end-to-end crates), variants of each (every prefix, every token left
// out, runs of tokens in invisible groups) and seeded random structs:
// representations, generics, tuple and named fields, `#[cfg]` fields,
// raw names, wide structs read in runs of fields, and the mistakes the
// checks refuse.
//
// What is compared is the output as the bridge reads it, tree for tree
// with every span and spacing (see make_ule_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/c_api.h"
#include "syntax/tokens.hpp"
#include "ule/ule.hpp"
#include "plain_support.hpp"

namespace kestvec::plain {
namespace {

using Wire = std::vector<std::uint8_t>;

std::string today(const Wire& item) {
  std::uint8_t* out = nullptr;
  std::size_t len = 0;
  const int rc = kestvec_derive_expand("ULE", 3, nullptr, 0, item.data(), item.size(), &out, &len);
  std::string text = rc == 0 ? testing::decoded(out, len, {}, item)
                             : "internal: " + std::string(reinterpret_cast<char*>(out), len);
  kestvec_derive_free(out, len);
  return text;
}

std::string plain(const Wire& item) {
  Bytes out;
  derive_ule(item.data(), item.size(), out);
  return testing::decoded(out.data(), out.size(), {}, item);
}

struct Tally {
  int compared = 0;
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
  ADD_FAILURE() << where << testing::parting(expected, got);
}

// The item with its variants, the bridge's span ids given again.
void compare_with_variants(const Wire& wire, const std::string& where, Tally& tally) {
  std::vector<Wire> inputs;
  testing::variants_of(wire, inputs);
  for (const Wire& input : inputs) {
    testing::Flat f(input);
    if (f.tokens.empty() && !input.empty())
      continue;
    auto [a, b] = testing::numbered(nullptr, 0, f.tokens.data(), f.tokens.size());
    compare(b, where, tally);
  }
}

TEST(PlainDeriveUleTest, AgreesWithTodaysEntryOnEveryItemTheTestsHold) {
  Tally tally;
  for (const testing::HeldItem& item : testing::items_the_tests_hold()) {
    // Structs with all their variants; any other item as it is.
    if (testing::holds_word(item.wire, "struct") && item.wire.size() < 4000)
      compare_with_variants(item.wire, item.file, tally);
    else
      compare(item.wire, item.file, tally);
  }
  // Sanity: many structs expand.
  EXPECT_GT(tally.expanded, 200) << tally.compared;
}

// Random structs: the representation, the head (generics, raw names, a
// union or an enum), each field's attributes, visibility and type, drawn
// from tables with a fixed seed (so a failure repeats), every fifth one
// with its variants; some wide enough to be read in runs.
TEST(PlainDeriveUleTest, AgreesOnRandomStructs) {
  const char* const reprs[] = {"#[repr(C, packed)]",
                               "#[repr(C, packed)]",
                               "#[repr(transparent)]",
                               "#[repr(packed, C,)]",
                               "#[repr(c, packed(1))]",
                               "#[repr(C)] #[repr(packed)]",
                               "#[repr(C, packed(2))]",
                               "#[repr(C)]",
                               "",
                               "#[repr = \"C\"]",
                               "#[repr(C packed)]",
                               "#[doc = \"d\"] #[repr(r#C, r#packed)]"};
  const char* const heads[] = {"pub struct S",
                               "struct S",
                               "pub(crate) struct r#type",
                               "struct S<>",
                               "struct S<T>",
                               "struct S<'a>",
                               "struct S where u8: Copy",
                               "union S",
                               "enum S",
                               "pub(in crate::a) struct r#S"};
  const char* const field_attrs[] = {"",
                                     "",
                                     "",
                                     "#[cfg(test)]",
                                     "#[cfg(any(a, b))] #[cfg(c)]",
                                     "#[cfg_attr(x, cfg(y))]",
                                     "#[doc = \"f\"]",
                                     "#[cfg(feature = \"f\")] #[doc = \"g\"]"};
  const char* const vises[] = {"", "", "pub ", "pub(crate) ", "pub(super) "};
  const char* const types[] = {"u8",
                               "[u8; 4]",
                               "u16",
                               "kestvec::ule::RawBytesULE<2>",
                               "<u8 as kestvec::ule::AsULE>::ULE",
                               "[[u8; 2]; 3]",
                               "()",
                               "Foo",
                               "a::B<'static, C>",
                               "&'a u8",
                               "[u8; { 1 + 2 }]",
                               "(u8, u16)",
                               "r#Type"};
  const char* const names[] = {"a", "b", "r#c", "d", "r#match", "e_f", "g"};
  testing::Random random{0x2545F4914F6CDD1Dull};

  Tally tally;
  int wide_expanded = 0;
  for (int round = 0; round < 300; ++round) {
    std::string text =
        std::string(reprs[random(std::size(reprs))]) + " " + heads[random(std::size(heads))];
    const int shape = static_cast<int>(random(10));
    const bool tuple = shape < 3;
    const bool unit = shape == 3;
    // One in ten wide enough for runs of fields.
    const std::size_t count = random(10) == 0 ? 64 + random(80) : random(6);
    std::string body;
    for (std::size_t f = 0; f < count; ++f) {
      const bool plain_field = random(3) != 0;
      body += plain_field ? "" : field_attrs[random(std::size(field_attrs))];
      body += " ";
      body += vises[random(std::size(vises))];
      if (!tuple) {
        body += f < std::size(names) ? names[f] : "f" + std::to_string(f);
        body += ": ";
      }
      body += types[plain_field ? random(3) : random(std::size(types))];
      body += f + 1 < count || random(2) == 0 ? "," : "";
    }
    if (unit)
      text += ";";
    else if (tuple)
      text += "(" + body + ");";
    else
      text += " {" + body + "}";
    const Wire item_wire = testing::wire_of(text);
    ASSERT_FALSE(item_wire.empty()) << text;
    if (round % 5 == 0 && count < 64) {
      compare_with_variants(item_wire, text, tally);
    } else {
      testing::Flat f(item_wire);
      auto [a, b] = testing::numbered(nullptr, 0, f.tokens.data(), f.tokens.size());
      const int expanded = tally.expanded;
      compare(b, text, tally);
      wide_expanded += count > 64 && tally.expanded > expanded ? 1 : 0;
    }
  }
  EXPECT_GT(tally.expanded, 50) << tally.compared;
  EXPECT_GT(wide_expanded, 5);
}

// Wires that do not decode, and items that do not read.
TEST(PlainDeriveUleTest, AgreesOnBadWiresAndItems) {
  Tally tally;
  compare(Wire{0x01, 0, 0, 0}, "truncated wire", tally);
  compare(Wire{}, "empty wire", tally);
  for (const char* text : {"fn f() {}", "struct", "#[repr(C, packed)] struct S { a u8 }",
                           "#[repr(C, packed)] struct S(u8) where", "struct S { a: u8 } extra"}) {
    testing::Flat f(testing::wire_of(text));
    auto [a, b] = testing::numbered(nullptr, 0, f.tokens.data(), f.tokens.size());
    compare(b, text, tally);
  }
  EXPECT_EQ(tally.compared, 7);
}

}  // namespace
}  // namespace kestvec::plain
