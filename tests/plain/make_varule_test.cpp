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
#include "plain/make_varule.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/c_api.h"
#include "entry/wire.hpp"
#include "plain/tokens.hpp"
#include "plain_support.hpp"

namespace kestvec::plain {
namespace {

using Wire = std::vector<std::uint8_t>;

std::string today(const Wire& attr, const Wire& item) {
  std::uint8_t* out = nullptr;
  std::size_t len = 0;
  const int rc = kestvec_derive_expand("make_varule", 11, attr.data(), attr.size(), item.data(),
                                       item.size(), &out, &len);
  std::string text = rc == 0 ? testing::decoded(out, len, attr, item)
                             : "internal: " + std::string(reinterpret_cast<char*>(out), len);
  kestvec_derive_free(out, len);
  return text;
}

std::string plain(const Wire& attr, const Wire& item) {
  Bytes out;
  make_varule(attr.data(), attr.size(), item.data(), item.size(), out);
  return testing::decoded(out.data(), out.size(), attr, item);
}

struct Tally {
  int compared = 0;
  int expanded = 0;
  int shown = 0;
};

void compare(const Wire& attr, const Wire& item, const std::string& where, Tally& tally) {
  const std::string expected = today(attr, item);
  const std::string got = plain(attr, item);
  ++tally.compared;
  tally.expanded += expected.find("EncodeAsVarULE") != std::string::npos ? 1 : 0;
  if (expected == got || tally.shown++ >= 8)
    return;
  // Where they part, with some of what comes before.
  std::size_t at = 0;
  while (at < expected.size() && at < got.size() && expected[at] == got[at])
    ++at;
  const std::size_t from = at < 150 ? 0 : at - 150;
  ADD_FAILURE() << where << "\nat " << at << ", today:\n"
                << expected.substr(from, 400) << "\nplain:\n"
                << got.substr(from, 400);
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
void compare_item(const Wire& wire, const std::string& where, bool variants, Tally& tally) {
  testing::Flat flat(wire);
  bool is_struct = false;
  for (const Token& token : flat.tokens)
    is_struct = is_struct || token.is_word("struct");
  if (!is_struct)
    return;
  Array<Token> attr;
  Array<Token> item;
  split_attribute(flat.tokens, attr, item);
  std::vector<Wire> inputs;
  const Wire item_wire = testing::wire_of(item.data(), item.size());
  if (variants)
    testing::variants_of(item_wire, inputs);
  else
    inputs.push_back(item_wire);
  for (const Wire& input : inputs) {
    testing::Flat f(input);
    if (f.tokens.empty() && !input.empty())
      continue;
    auto [a, b] = testing::numbered(attr.data(), attr.size(), f.tokens.data(), f.tokens.size());
    compare(a, b, where, tally);
  }
}

void compare_text(const std::string& text, const std::string& where, bool variants, Tally& tally) {
  const Wire whole = testing::wire_of(text);
  testing::Flat flat(whole);
  std::vector<Wire> items;
  testing::items_of(flat.tokens, 0, static_cast<std::uint32_t>(flat.tokens.size()), items);
  for (const Wire& item : items)
    compare_item(item, where, variants, tally);
}

TEST(PlainMakeVaruleTest, AgreesWithTodaysEntryOnEveryStructTheTestsHold) {
  Tally tally;
  for (const char* dir :
       {"tests/golden", "tests/ui/tests/fail", "tests/ui/tests/pass", "tools/fuzz/seeds",
        "tools/fuzz/regressions/fuzz_make_varule", "tests/e2e/tests"}) {
    for (const auto& path : testing::files_in(dir, "")) {
      const std::string ext = path.extension().string();
      if (ext == ".stderr" || ext == ".stdout" || ext == ".md" || ext == ".expanded")
        continue;
      const std::string text = testing::read_file(path);
      // The variants of the items that name the macro; the end-to-end
      // sources' many other structs as they are.
      const bool names_macro = text.find("make_varule") != std::string::npos;
      compare_text(text, path.string(), names_macro && dir[6] != 'e', tally);
    }
  }
  EXPECT_GT(tally.compared, 3000);
  EXPECT_GT(tally.expanded, 500) << tally.compared;
}

// The wide structs' shapes: runs of 64 sized fields (and one more), named
// and tuple, with `#[cfg]` on sized fields, one or several unsized fields.
TEST(PlainMakeVaruleTest, AgreesOnWideStructs) {
  Tally tally;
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
  Tally tally;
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
  Tally tally;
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
