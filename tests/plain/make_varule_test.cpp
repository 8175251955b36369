// `#[make_varule]` through today's entry (the C ABI function the bridge
// calls) and through the plain core, side by side, over every struct the
// tests hold (the golden expansions, the UI fixtures, the fuzz seeds and
// regressions, the end-to-end sources), variants of each (every prefix,
// every token left out, runs of tokens in invisible groups), the shapes of
// the wide structs, and seeded random structs of every field form, option,
// `#[cfg]` and mistake.
//
// What is compared is the output as the bridge reads it: both output
// wires decoded, every tree written as its text, span and spacing (see
// make_ule_test.cpp).
#include "make_varule/make_varule.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "syntax/tokens.hpp"
#include "plain_support.hpp"

namespace kestvec::plain {
namespace {

using Wire = std::vector<std::uint8_t>;

std::string plain(const Wire& attr, const Wire& item) {
  Bytes out;
  make_varule(attr.data(), attr.size(), item.data(), item.size(), out);
  return testing::decoded(out.data(), out.size(), attr, item);
}

void compare(const Wire& attr, const Wire& item, const std::string& where, testing::Tally& tally) {
  testing::expect_same_expansion(testing::today_expansion("make_varule", attr, item),
                                 plain(attr, item), where, tally);
}

// The argument of `# [make_varule (Name)]` among the top-level tokens `t`,
// and the tokens without that attribute; `FooULE` when there is none. The
// tokens view the bytes of `t`'s.
void split_attribute(const Array<Token>& t, Array<Token>& attr, Array<Token>& item) {
  for (std::uint32_t i = 0; i < t.size();) {
    const bool is_make_varule = t[i].is_punct('#') && i + 3 < t.size() &&
                                t[i + 1].is_open(Delim::kBracket) &&
                                t[i + 2].is_word("make_varule") && t[i + 3].is_open(Delim::kParen);
    if (is_make_varule && attr.empty()) {
      attr.append(t.data() + i + 4, t[i + 3].match - i - 4);
      i = t[i + 1].match + 1;
      continue;
    }
    item.push(t[i]);
    ++i;
  }
  if (attr.empty()) {
    // The tokens view the bytes they were decoded from, which must outlive
    // them.
    static const testing::Flat fallback(testing::wire_of("FooULE"));
    attr.append(fallback.tokens.data(), fallback.tokens.size());
  }
}

// An item (its `#[make_varule(Name)]` taken as the argument), with all its
// variants when `variants`.
void compare_item(const Wire& wire, const std::string& where, bool variants,
                  testing::Tally& tally) {
  if (!testing::holds_word(wire, "struct"))
    return;
  testing::Flat flat(wire);
  Array<Token> attr;
  Array<Token> item;
  split_attribute(flat.tokens, attr, item);
  for (const Wire& input :
       testing::inputs_of(testing::wire_of(item.data(), item.size()), variants)) {
    testing::Flat f(input);
    auto [a, b] = testing::numbered(attr.data(), attr.size(), f.tokens.data(), f.tokens.size());
    compare(a, b, where, tally);
  }
}

void compare_text(const std::string& text, const std::string& where, bool variants,
                  testing::Tally& tally) {
  const Wire whole = testing::wire_of(text);
  testing::Flat flat(whole);
  std::vector<Wire> items;
  testing::items_of(flat.tokens, 0, static_cast<std::uint32_t>(flat.tokens.size()), items);
  for (const Wire& item : items)
    compare_item(item, where, variants, tally);
}

TEST(PlainMakeVaruleTest, AgreesWithTodaysEntryOnEveryStructTheTestsHold) {
  testing::Tally tally;
  // The variants of the items that name the macro, but the end-to-end
  // crates' (many, and large); the other structs as they are.
  for (const testing::HeldItem& held : testing::items_the_tests_hold()) {
    compare_item(
        held.wire, held.file,
        !testing::is_end_to_end(held.file) && testing::holds_word(held.wire, "make_varule"), tally);
  }
  // The fuzzer's regressions, source text in files of their own.
  for (const auto& path : testing::files_in("tools/fuzz/regressions/fuzz_make_varule", ""))
    compare_text(testing::read_file(path), path.string(), true, tally);
  EXPECT_GT(tally.compared, 3000);
  EXPECT_GT(tally.expanded, 500) << tally.compared;
}

// The wide structs' shapes: runs of 64 sized fields (and one more), named
// and tuple, with `#[cfg]` on sized fields, one or several unsized fields.
TEST(PlainMakeVaruleTest, AgreesOnWideStructs) {
  testing::Tally tally;
  for (const int width : {63, 64, 65, 129, 200}) {
    for (int shape = 0; shape < 4; ++shape) {
      std::string fields;
      for (int i = 0; i < width; ++i) {
        if (shape == 2 && i % 7 == 3)
          fields += "#[cfg(feature = \"f\")] ";
        fields += shape == 1 ? "pub u32, " : "pub f" + std::to_string(i) + ": u32, ";
      }
      std::string text = "#[make_varule(WideULE)] #[kestvec::skip_derive(Ord)] ";
      if (shape == 1) {
        text += "pub struct Wide<'a>(" + fields + "pub &'a str, pub &'a [u8]);";
      } else {
        text += "pub struct Wide<'a> { " + fields + "pub text: &'a str, " +
                (shape == 3 ? "pub more: KestVec<'a, u16>, " : "") + "}";
      }
      compare_text(text, "width " + std::to_string(width) + " shape " + std::to_string(shape),
                   false, tally);
    }
  }
  EXPECT_EQ(tally.expanded, 20);
}

// Random structs: the fields' types, attributes and names, the item's
// options, generics and style, the companion's name, drawn from tables
// with a fixed seed (so a failure repeats), some with their variants.
TEST(PlainMakeVaruleTest, AgreesOnRandomStructs) {
  const char* const sized[] = {"u8",
                               "u16",
                               "char",
                               "bool",
                               "i64",
                               "[u8; 4]",
                               "Option<u8>",
                               "Id<'a>",
                               "::core::primitive::u32",
                               "(u8, u16)",
                               "String2",
                               "&'a u8",
                               "Vec<u32>",
                               "&str",
                               "VarKestCow<'a, u8>",
                               "HashMap<u8, u8>"};
  const char* const unsized[] = {"&'a str",
                                 "&'a [u8]",
                                 "Cow<'a, str>",
                                 "Cow<'a, [u8]>",
                                 "::std::borrow::Cow<'a, [bool]>",
                                 "String",
                                 "Vec<u8>",
                                 "alloc::vec::Vec<Pt>",
                                 "Box<str>",
                                 "Box<[u8]>",
                                 "KestVec<'a, u32>",
                                 "kestvec::KestVec<'a, char>",
                                 "VarKestVec<'a, str>",
                                 "VarKestVec<'a, [u8]>",
                                 "VarKestCow<'a, str>",
                                 "VarKestCow<'a, [u8]>",
                                 "&'a ::core::primitive::str",
                                 "&'a [Pt]",
                                 "&'a [()]",
                                 "KestVec<'a, ()>"};
  const char* const customs[] = {
      "#[kestvec::varule(PersonULE)] Person<'a>", "#[kestvec::varule(r#NestULE)] r#Nest",
      "#[kestvec::varule(A, B)] Person<'a>", "#[kestvec::varule(PersonULE)] &'a [u8]"};
  const char* const field_attrs[] = {"",
                                     "",
                                     "",
                                     "",
                                     "#[cfg(test)]",
                                     "#[cfg(a)] #[cfg(b)]",
                                     "#[doc = \"d\"]",
                                     "#[cfg_attr(x, cfg(y))]",
                                     "#[kestvec::other]"};
  const char* const options[] = {"",
                                 "",
                                 "#[kestvec::derive(Debug)]",
                                 "#[kestvec::derive(Hash, Serialize, Deserialize)]",
                                 "#[kestvec::skip_derive(Ord, KestMapKV)]",
                                 "#[kestvec::skip_derive(ToOwned, From)]",
                                 "#[kestvec::format(Index8)]",
                                 "#[kestvec::format(kestvec::vecs::Index32)]",
                                 "#[kestvec::format(r#Index16)] #[kestvec::derive(Debug)]",
                                 "#[kestvec::format()]",
                                 "#[kestvec::derive(Bogus)]"};
  const char* const heads[] = {"pub struct S<'a>", "struct S<'a>",     "pub(crate) struct r#S<'a>",
                               "struct S",         "struct S<'a, 'b>", "struct S<'a: 'static>",
                               "struct S<'a, T>",  "enum S<'a>",       "union S<'a>"};
  const char* const companions[] = {"SULE", "SULE", "SULE", "r#SULE", "S", "r#type"};
  testing::Random random{0xC0FFEE1234567ull};
  testing::Tally tally;
  for (int round = 0; round < 600; ++round) {
    const bool tuple = random(4) == 0;
    const std::size_t count = 1 + random(5);
    std::string fields;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t kind = random(10);
      std::string ty = kind < 4   ? sized[random(std::size(sized))]
                       : kind < 9 ? unsized[random(std::size(unsized))]
                                  : customs[random(std::size(customs))];
      std::string attrs = field_attrs[random(std::size(field_attrs))];
      if (ty[0] == '#') {
        const std::size_t end = ty.find(']') + 1;
        attrs += " " + ty.substr(0, end);
        ty = ty.substr(end);
      }
      const std::string vis = random(3) == 0 ? "pub " : "";
      const std::string name = i == 2 && random(2) == 0 ? "r#type" : "f" + std::to_string(i);
      fields += attrs + " " + vis + (tuple ? "" : name + ": ") + ty + ", ";
    }
    std::string head = heads[random(std::size(heads))];
    std::string text = std::string(options[random(std::size(options))]) + " " + head;
    text += tuple ? "(" + fields + ");" : " { " + fields + "}";
    const Wire attr_wire = testing::wire_of(companions[random(std::size(companions))]);
    const Wire item_wire = testing::wire_of(text);
    ASSERT_FALSE(item_wire.empty()) << text;
    testing::Flat attr(attr_wire);
    std::vector<Wire> inputs;
    if (round % 10 == 0)
      testing::variants_of(item_wire, inputs);
    else
      inputs.push_back(item_wire);
    for (const Wire& input : inputs) {
      testing::Flat f(input);
      auto [a, b] = testing::numbered(attr.tokens.data(), attr.tokens.size(), f.tokens.data(),
                                      f.tokens.size());
      compare(a, b, text, tally);
    }
  }
  EXPECT_GT(tally.expanded, 150) << tally.compared;
}

// The argument's own mistakes, and wires that do not decode.
TEST(PlainMakeVaruleTest, AgreesOnBadArgumentsAndWires) {
  const char* const item = "struct S<'a> { a: u8, b: &'a str }";
  testing::Tally tally;
  for (const char* arg : {"", "A B", "1", "struct", "r#struct", "a::B", "(A)", "SULE,", "S"}) {
    testing::Flat a(testing::wire_of(arg));
    testing::Flat b(testing::wire_of(item));
    auto [attr, body] =
        testing::numbered(a.tokens.data(), a.tokens.size(), b.tokens.data(), b.tokens.size());
    compare(attr, body, arg, tally);
  }
  const Wire truncated = {0x01, 0, 0, 0};
  compare(truncated, testing::wire_of(item), "bad argument wire", tally);
  compare(testing::wire_of("SULE"), truncated, "bad item wire", tally);
  EXPECT_EQ(tally.compared, 11);
}

}  // namespace
}  // namespace kestvec::plain
