// `#[make_ule]` through today's entry (the C ABI function the bridge
// calls) and through the plain core, side by side, over every enum and
// struct the tests hold (the golden expansions, the UI fixtures, the fuzz
// seeds, the end-to-end crates), variants of each (every prefix, every
// token left out, runs of tokens in invisible groups) and seeded random
// enums of every discriminant form, `#[cfg]`, option and mistake, and
// random structs of every field shape, `#[cfg]`, option and width.
//
// What is compared is the output as the bridge reads it: both output wires
// decoded (their text lexed, their Handles records the input's very
// tokens), and every tree written as its text, span and spacing. The bytes
// themselves differ, legitimately: today's encoder prints its token trees
// into runs with its own spacing and breaks, the plain writer keeps the
// templates' text, and a run or a record may recur in one and not in the
// other. The trees are what the compiler receives.
#include "make_ule/make_ule.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/wire.hpp"
#include "syntax/tokens.hpp"
#include "plain_support.hpp"
#include "syntax/tokens/printer.hpp"

namespace kestvec::plain {
namespace {

using Wire = std::vector<std::uint8_t>;

std::string plain(const Wire& attr, const Wire& item) {
  Bytes out;
  make_ule(attr.data(), attr.size(), item.data(), item.size(), out);
  return testing::decoded(out.data(), out.size(), attr, item);
}

void compare(const Wire& attr, const Wire& item, const std::string& where, testing::Tally& tally) {
  testing::expect_same_expansion(testing::today_expansion("make_ule", attr, item),
                                 plain(attr, item), where, tally);
}

// `attr` on `item`, or on each of its variants, the bridge's span ids
// given again.
void compare_inputs(const Array<Token>& attr, const Wire& item, bool vary, const std::string& where,
                    testing::Tally& tally) {
  for (const Wire& input : testing::inputs_of(item, vary)) {
    testing::Flat f(input);
    auto [a, b] = testing::numbered(attr.data(), attr.size(), f.tokens.data(), f.tokens.size());
    compare(a, b, where, tally);
  }
}

// An item of source text (its `#[make_ule(Name)]` taken as the argument,
// `FooULE` when it has none) with all its variants; an item of an
// end-to-end crate (written to build, and many) as it is.

// How many of the items compared are enums and structs.
struct Kinds {
  int enums = 0;
  int structs = 0;
};

void compare_item(const Wire& wire, const std::string& where, testing::Tally& tally, Kinds& kinds) {
  const bool is_enum = testing::holds_word(wire, "enum");
  const bool is_struct = testing::holds_word(wire, "struct");
  if (!is_enum && !is_struct)
    return;
  kinds.enums += is_enum ? 1 : 0;
  kinds.structs += is_struct ? 1 : 0;
  testing::Flat flat(wire);
  const Array<Token>& t = flat.tokens;
  // `# [make_ule (Name)]` at the top level: its argument, and the item
  // without it.
  Array<Token> attr;
  Array<Token> item;
  testing::Flat fallback(testing::wire_of("FooULE"));
  for (std::uint32_t i = 0; i < t.size();) {
    const bool is_make_ule = t[i].is_punct('#') && i + 1 < t.size() &&
                             t[i + 1].is_open(Delim::kBracket) && i + 2 < t.size() &&
                             t[i + 2].is_word("make_ule") && t[i + 3].is_open(Delim::kParen);
    if (is_make_ule && attr.empty()) {
      attr.append(t.data() + i + 4, t[i + 3].match - i - 4);
      i = t[i + 1].match + 1;
      continue;
    }
    item.push(t[i]);
    ++i;
  }
  if (attr.empty())
    attr.append(fallback.tokens.data(), fallback.tokens.size());
  // Matches inside the item moved with what was left out before them.
  compare_inputs(attr, testing::wire_of(item.data(), item.size()), !testing::is_end_to_end(where),
                 where, tally);
}

TEST(PlainMakeUleTest, AgreesWithTodaysEntryOnEveryItemTheTestsHold) {
  testing::Tally tally;
  Kinds kinds;
  for (const testing::HeldItem& item : testing::items_the_tests_hold())
    compare_item(item.wire, item.file, tally, kinds);
  // Sanity: the enums and structs were found, and many of them expand.
  EXPECT_GT(kinds.enums, 20) << tally.compared;
  EXPECT_GT(kinds.structs, 200) << tally.compared;
  EXPECT_GT(tally.expanded, 2000) << tally.compared;
}

// Random enums: each variant's attributes, fields and discriminant, the
// item's options and representation, the companion's name, drawn from
// tables with a fixed seed (so a failure repeats), each with its variants.
TEST(PlainMakeUleTest, AgreesOnRandomEnums) {
  const char* const discriminants[] = {
      "0",   "1",       "7u8",  "0x1F",  "0b101", "0o17",   "1_0",  "255",
      "256", "0xff_u8", "3i32", "-1",    "1.0",   "1e3",    "'a'",  "\"a\"",
      "X",   "1 + 1",   "(2)",  "{ 3 }", "0x_1",  "4usize", "5f32", "18446744073709551616",
      "9u7"};
  const char* const variant_attrs[] = {"",
                                       "",
                                       "",
                                       "#[cfg(test)]",
                                       "#[cfg(any(a, b))] #[cfg(c)]",
                                       "#[cfg_attr(x, cfg(y))]",
                                       "#[cfg_attr(x, doc = \"d\")]",
                                       "#[doc = \"v\"]",
                                       "#[kestvec::derive(Debug)]",
                                       "#[cfg(feature = \"f\")]"};
  const char* const fields[] = {"", "", "", "", "(u8)", "{ x: u8 }", "()"};
  const char* const options[] = {
      "",
      "#[kestvec::derive(Debug)]",
      "#[kestvec::derive(Hash, Debug)] #[kestvec::skip_derive(Ord)]",
      "#[kestvec::skip_derive(KestMapKV, Ord,)]",
      "#[kestvec::derive(Serialize)]",
      "#[kestvec::derive(Deserialize)] #[kestvec::derive(Bogus)]",
      "#[kestvec::skip_derive(ToOwned)]",
      "#[kestvec::format(Index8)]",
      "#[kestvec::format()]",
      "#[kestvec::format = \"Index16\"]",
      "#[kestvec::format(a::B<'c>, #!x) ]",
      "#[kestvec::frobnicate]",
      "#[kestvec::derive = 1]",
      "#[::kestvec::derive(r#Debug)]",
      "#[kestvec::derive(r#Bogus)]",
      "#[kestvec::skip_derive(1)]",
      "#[kestvec::a::b] #[a::kestvec]",
      "#[r#kestvec::derive(Hash)]",
  };
  const char* const reprs[] = {"#[repr(u8)]",
                               "#[repr(u8)]",
                               "#[repr(u8)]",
                               "#[repr(C, u8)]",
                               "#[repr(packed(1), u8,)]",
                               "#[repr(u16)]",
                               "",
                               "#[repr(u8 u16)]",
                               "#[repr(r#u8)]",
                               "#[repr = \"u8\"]",
                               "#[repr(u8)] #[repr(i8)]"};
  const char* const heads[] = {"pub enum E", "enum E",    "pub(crate) enum r#type",
                               "enum E<>",   "enum E<T>", "enum E where u8: Copy"};
  const char* const companions[] = {"EULE", "EULE", "E", "r#EULE", "r#E", "type"};
  const char* const names[] = {"A", "B", "C", "r#D", "E", "r#match", "F", "G"};
  testing::Random random{0x9E3779B97F4A7C15ull};

  testing::Tally tally;
  for (int round = 0; round < 400; ++round) {
    std::string text = std::string(reprs[random(std::size(reprs))]) + " " +
                       options[random(std::size(options))] + " #[derive(Clone, Copy)] " +
                       heads[random(std::size(heads))] + " {";
    const std::size_t variants = random(6);
    for (std::size_t v = 0; v < variants; ++v) {
      const bool plain_variant = random(3) != 0;
      text += std::string(" ") +
              (plain_variant ? "" : variant_attrs[random(std::size(variant_attrs))]) + " " +
              names[v] + (plain_variant ? "" : fields[random(std::size(fields))]);
      if (random(10) != 0) {
        text += " = ";
        text += plain_variant ? std::to_string(random(12))
                              : discriminants[random(std::size(discriminants))];
      }
      text += v + 1 < variants || random(2) == 0 ? "," : "";
    }
    text += " }";
    const Wire attr_wire = testing::wire_of(companions[random(std::size(companions))]);
    const Wire item_wire = testing::wire_of(text);
    ASSERT_FALSE(item_wire.empty()) << text;
    // Every fourth enum with all its variants; the others as they are.
    compare_inputs(testing::Flat(attr_wire).tokens, item_wire, round % 4 == 0, text, tally);
  }
  EXPECT_GT(tally.expanded, 50) << tally.compared;
}

// Random structs: each field's attributes, visibility, name and type, the
// item's options, style and head, the companion's name, drawn from tables
// with a fixed seed (so a failure repeats); a few of them wider than one
// run of fields. Every fourth narrow one with all its variants.
TEST(PlainMakeUleTest, AgreesOnRandomStructs) {
  const char* const types[] = {"u8",
                               "u8",
                               "u16",
                               "u32",
                               "bool",
                               "char",
                               "i64",
                               "[u8; 3]",
                               "RawBytesULE<2>",
                               "(u8, u16)",
                               "&'a str",
                               "String",
                               "Option<u8>",
                               "Foo",
                               "a::B",
                               "<T as X>::Y",
                               "()",
                               "Self",
                               "::core::primitive::u16",
                               "[u16; N]"};
  const char* const field_attrs[] = {"",
                                     "",
                                     "",
                                     "",
                                     "#[cfg(test)]",
                                     "#[cfg(a)] #[cfg(b)]",
                                     "#[cfg_attr(x, cfg(y))]",
                                     "#[cfg_attr(x, doc = \"d\")]",
                                     "#[doc = \"f\"]",
                                     "#[kestvec::varule(X)]",
                                     "#[cfg(feature = \"f\")] #[doc = \"g\"]"};
  const char* const visibilities[] = {"", "", "pub ", "pub(crate) "};
  const char* const names[] = {"a", "b", "r#c", "r#type", "d", "e", "f", "g"};
  const char* const options[] = {
      "",
      "",
      "#[kestvec::derive(Debug)]",
      "#[kestvec::derive(Hash, Debug)] #[kestvec::skip_derive(Ord)]",
      "#[kestvec::skip_derive(KestMapKV, Ord,)]",
      "#[kestvec::derive(Hash)]",
      "#[kestvec::derive(Serialize)]",
      "#[kestvec::skip_derive(ToOwned)]",
      "#[kestvec::format(Index8)]",
      "#[kestvec::frobnicate]",
      "#[::kestvec::derive(r#Debug)]",
  };
  const char* const heads[] = {"pub struct S", "struct S",    "pub(crate) struct r#type",
                               "struct S<>",   "struct S<T>", "#[deprecated] struct S"};
  const char* const companions[] = {"SULE", "SULE", "SULE", "S", "r#SULE", "type"};
  testing::Random random{0xD1B54A32D192ED03ull};

  testing::Tally tally;
  for (int round = 0; round < 400; ++round) {
    const bool wide = round % 40 == 7;
    const std::size_t style = random(8);  // 0: unit, 1-2: tuple, else named
    const std::size_t count = wide ? 65 + random(70) : random(6);
    std::string fields;
    for (std::size_t f = 0; f < count; ++f) {
      if (!wide && random(3) == 0)
        fields += std::string(field_attrs[random(std::size(field_attrs))]) + " ";
      fields += visibilities[random(std::size(visibilities))];
      if (style > 2)
        fields += (wide ? "f" + std::to_string(f) : std::string(names[f])) + ": ";
      fields += wide ? types[random(7)] : types[random(std::size(types))];
      fields += f + 1 < count || random(2) == 0 ? ", " : "";
    }
    std::string text = std::string(options[random(std::size(options))]) +
                       " #[derive(Clone, Copy)] " + heads[random(std::size(heads))];
    const bool where = random(8) == 0;
    if (style == 0)
      text += where ? " where u8: Copy;" : ";";
    else if (style <= 2)
      text += " (" + fields + ")" + (where ? " where u8: Copy;" : ";");
    else
      text += std::string(where ? " where u8: Copy" : "") + " { " + fields + " }";
    const Wire attr_wire = testing::wire_of(companions[random(std::size(companions))]);
    const Wire item_wire = testing::wire_of(text);
    ASSERT_FALSE(item_wire.empty()) << text;
    compare_inputs(testing::Flat(attr_wire).tokens, item_wire, round % 4 == 0 && !wide, text,
                   tally);
  }
  EXPECT_GT(tally.expanded, 100) << tally.compared;
}

// The argument's own mistakes, the driver's checks, and wires that do not
// decode.
TEST(PlainMakeUleTest, AgreesOnBadArgumentsItemsAndWires) {
  const char* const enum_item = "#[repr(u8)] #[derive(Clone, Copy)] enum E { A = 0 }";
  const std::pair<const char*, const char*> cases[] = {
      {"", enum_item},
      {"A B", enum_item},
      {"1", enum_item},
      {"struct", enum_item},
      {"r#struct", enum_item},
      {"a::B", enum_item},
      {"(A)", enum_item},
      {"EULE,", enum_item},
      {"UULE", "#[kestvec::derive(Debug)] pub union U { a: u8, b: u16 }"},
      {"U", "union U { a: u8 }"},
      {"S", "#[derive(Clone, Copy)] struct S(u8);"},
      {"SULE", "struct S<T>(T);"},
      {"SULE", "struct S<'a, const N: usize> where Self: 'a { a: &'a [u8; N] }"},
      {"SULE", "#[kestvec::derive(Serialize)] struct S { a: u8 }"},
      {"EULE", "enum E<> where u8: Copy {}"},
  };
  testing::Tally tally;
  for (const auto& [arg, text] : cases) {
    testing::Flat attr(testing::wire_of(arg));
    testing::Flat item(testing::wire_of(text));
    auto [a, b] = testing::numbered(attr.tokens.data(), attr.tokens.size(), item.tokens.data(),
                                    item.tokens.size());
    compare(a, b, std::string(arg) + " on " + text, tally);
  }
  const Wire item = testing::wire_of(enum_item);
  const Wire truncated = {0x01, 0, 0, 0};
  compare(truncated, item, "bad argument wire", tally);
  compare(testing::wire_of("EULE"), truncated, "bad item wire", tally);
  EXPECT_EQ(tally.compared, 17);
}

}  // namespace
}  // namespace kestvec::plain
