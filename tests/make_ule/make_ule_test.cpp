#include "make_ule/make_ule.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "entry/entry.hpp"
#include "test_support.hpp"

namespace kestvec {
namespace {

using testing::error_message;
using testing::item_of;
using testing::position;
using testing::tokens_of;

// The expansions of representative items are golden files under
// tests/golden (make_ule_*); these tests check what those files do not
// show: discriminant values, every error with its span, and where an error
// stands in the output.

TokenStream expand(const char* item, const char* name = "FooULE") {
  return make_ule::make_ule_impl(make_ident(name), item_of(item));
}

// The driver's errors and those of the generators, each with its span. A
// driver error is the whole output; a generator's error follows the item
// and precedes the shared items.
TEST(MakeUleTest, EveryErrorAtItsSpan) {
  struct Case {
    const char* item;
    const char* message;
    const char* start;
    const char* end;
    // What the output holds besides the error: the re-emitted item and
    // the map glue, or nothing.
    bool item_kept;
  };
  const char* generics = "#[make_ule] must be applied to a struct without any generics";
  const char* union_message = "#[make_ule] must be applied to a struct";
  const char* serialize = "#[make_ule] does not support #[kestvec::derive(Serialize, Deserialize)]";
  const char* empty_struct = "#[make_ule] must be applied to a non-empty struct";
  const char* repr = "#[make_ule] can only be applied to #[repr(u8)] enums";
  const char* empty_enum = "#[make_ule] cannot be applied to empty enums";
  const char* dataless = "#[make_ule] can only be applied to enums with dataless variants";
  const char* explicit_disc = "#[make_ule] must be applied to enums with explicit discriminants";
  const char* integer = "#[make_ule] must be applied to enums with explicit integer discriminants";
  const char* range = "#[make_ule] only supports discriminants from 0 to 255";
  const char* tuple_cfg =
      "#[make_ule] does not support #[cfg] on the fields of a tuple struct, since the positions of "
      "the fields after it would change; give the struct named fields";
  const char* cfg_in_cfg_attr =
      "#[make_ule] does not support #[cfg] inside #[cfg_attr] on a field or variant; write the "
      "condition as one #[cfg(...)]";
  const Case cases[] = {
      // Driver: generics first (also on enums and unions), then options,
      // then the union.
      {"struct S<T>(T);", generics, "1:9", "1:11", false},
      {"#[repr(u8)] enum E<'a> { A = 0 }", generics, "1:19", "1:22", false},
      {"enum E<const N: u8> { A = 0 }", generics, "1:7", "1:19", false},
      {"#[kestvec::derive(Serialize)] union U<T> { a: T }", generics, "1:38", "1:40", false},
      {"#[kestvec::derive(Serialize)] union U { a: u8 }", serialize, "1:1", "1:39", false},
      {"union U { a: u8 }", union_message, "1:1", "1:9", false},
      {"#[doc = \"x\"]\n#[kestvec::derive(Serialize)]\nstruct S(u8);", serialize, "1:1", "3:13",
       false},
      {"#[kestvec::skip_derive(From)] struct S(u8);",
       "Found unknown derive attribute for #[make_ule]: #[kestvec::skip_derive(From)]", "1:24",
       "1:24", false},
      {"#[kestvec::skip_derive(ToOwned)] struct S(u8);",
       "Found unknown derive attribute for #[make_ule]: #[kestvec::skip_derive(ToOwned)]", "1:24",
       "1:24", false},
      {"#[kestvec::format(Index16)] struct S(u8);",
       "Found unknown derive attribute for #[make_ule]: #[kestvec::format(Index16)]", "1:19",
       "1:19", false},
      {"#[kestvec::derive(Clone)] struct S(u8);",
       "Found unknown derive attribute for #[make_ule]: #[kestvec::derive(Clone)]", "1:19", "1:19",
       false},
      {"#[kestvec::serde] struct S(u8);", "Found unknown or duplicate attribute for #[make_ule]",
       "1:1", "1:2", false},
      // Struct generator.
      {"struct S;", empty_struct, "1:1", "1:9", true},
      {"#[derive(Clone)] struct S {}", empty_struct, "1:1", "1:27", true},
      {"struct S();", empty_struct, "1:1", "1:11", true},
      // Enum generator: the repr before emptiness, each variant's checks
      // before the next variant's.
      {"enum E {}", repr, "1:1", "1:8", true},
      {"#[repr(u16)] enum E { A = 0 }", repr, "1:1", "1:21", true},
      {"#[repr(u8)] enum E {}", empty_enum, "1:1", "1:20", true},
      {"#[repr(u8)] enum E { A, B(u8) }", explicit_disc, "1:22", "1:22", true},
      {"#[repr(u8)] enum E { B(u8), A }", dataless, "1:22", "1:23", true},
      {"#[repr(u8)] enum E { A = 0, B { x: u8 } = 1 }", dataless, "1:29", "1:43", true},
      {"#[repr(u8)] enum E { A = 0, #[doc = \"d\"] B }", explicit_disc, "1:29", "1:42", true},
      {"#[repr(u8)] enum E { A = -1 }", integer, "1:26", "1:27", true},
      {"#[repr(u8)] enum E { A = (3) }", integer, "1:26", "1:26", true},
      {"#[repr(u8)] enum E { A = 1 + 1 }", integer, "1:26", "1:30", true},
      {"#[repr(u8)] enum E { A = 'a' }", integer, "1:26", "1:26", true},
      {"#[repr(u8)] enum E { A = 0, B = 1_000 }", range, "1:29", "1:33", true},
      {"#[repr(u8)] enum E { A = 256, B = 0x1g }", range, "1:22", "1:26", true},
      // A `#[cfg]` the generated code cannot follow, at the attribute.
      {"struct S(#[cfg(unix)] u8, u16);", tuple_cfg, "1:10", "1:11", true},
      {"struct S { #[cfg_attr(unix, doc = \"d\", cfg(test))] a: u8 }", cfg_in_cfg_attr, "1:12",
       "1:13", true},
      {"#[repr(u8)] enum E { A = 0, #[cfg_attr(unix, cfg_attr(test, cfg(doc)))] B = 1 }",
       cfg_in_cfg_attr, "1:29", "1:30", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const TokenStream out = expand(c.item);
    // Find the error among the top-level tokens.
    std::size_t at = 0;
    while (at < out.size() && !read_rendered_error(out, at))
      ++at;
    ASSERT_LT(at, out.size()) << to_string(out);
    const auto error = read_rendered_error(out, at);
    EXPECT_EQ(error->message, c.message);
    EXPECT_EQ(position(error->start), c.start);
    EXPECT_EQ(position(error->end), c.end);
    if (!c.item_kept) {
      EXPECT_EQ(out.size(), 8u) << to_string(out);
      continue;
    }
    // The item, without option attributes, then the error and nothing
    // else: without a companion, the shared items would only repeat the
    // error as a missing conversion.
    const DeriveInput item = item_of(c.item);
    EXPECT_EQ(to_string(TokenStream(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(at))),
              to_string(item.tokens));
    EXPECT_EQ(out.size(), at + 8) << to_string(out);
  }
}

TEST(MakeUleTest, OptionAttributesLeaveTheItemOthersStay) {
  const TokenStream out = expand(
      "/// Docs.\n#[kestvec::derive(Debug)]\n#[derive(Clone, Copy)]\n#[::kestvec::skip_derive(Ord)]"
      "\n#[kestvec::a::b]\n#[repr(u8)]\nenum E { #[kestvec::x] A = 0 }");
  const std::string text = to_string(out);
  // The item, up to the first generated item (the check of its `Copy`).
  const std::string item =
      text.substr(0, text.find(to_string(tokens_of("#[allow(deprecated)] const _"))));
  EXPECT_EQ(item,
            to_string(tokens_of("#[doc = \" Docs.\"] #[derive(Clone, Copy)] "
                                "#[kestvec::a::b] #[repr(u8)] enum E { #[kestvec::x] A = 0 }")) +
                " ");
}

// Which items the options add or remove, in the driver's order: the
// generator's items, then `Debug`, then the map glue.
TEST(MakeUleTest, OptionsSelectTheSharedAndGeneratedItems) {
  struct Case {
    const char* item;
    std::vector<std::string> impls;
  };
  const std::string as_ule = "kestvec::ule::AsULE for S";
  const std::string ule = "kestvec::ule::ULE for FooULE";
  const std::string partial_ord = "::core::cmp::PartialOrd for FooULE";
  const std::string ord = "::core::cmp::Ord for FooULE";
  const std::string hash = "::core::hash::Hash for FooULE";
  const std::string debug = "::core::fmt::Debug for FooULE";
  const std::string map = "kestvec::maps::KestMapKV<'a> for S";
  const Case cases[] = {
      {"struct S(u8);", {as_ule, ule, partial_ord, ord, map}},
      {"#[kestvec::derive(Hash, Debug)] struct S { a: u8 }",
       {as_ule, ule, partial_ord, ord, hash, debug, map}},
      {"#[kestvec::skip_derive(Ord)] #[kestvec::skip_derive(KestMapKV)] "
       "#[kestvec::derive(Debug,)] struct S(u8, u16);",
       {as_ule, ule, debug}},
      {"#[kestvec::derive()] #[kestvec::skip_derive(KestMapKV, KestMapKV)] struct S(u8);",
       {as_ule, ule, partial_ord, ord}},
      // On an enum, `Hash` joins the companion's derives; the `AsULE` impl
      // follows the `ULE` one, and `new_from_u8` comes last.
      {"#[kestvec::derive(Hash, Debug)] #[repr(u8)] enum S { A = 1 }",
       {ule, as_ule, "S", debug, map}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const std::string text = to_string(expand(c.item));
    std::vector<std::string> impls;
    for (std::size_t at = text.find("impl "); at != std::string::npos;
         at = text.find("impl ", at + 1)) {
      std::size_t end = std::min(text.find(" {", at), text.find(" where", at));
      impls.push_back(text.substr(at + 5, end - at - 5));
    }
    for (std::string& found : impls) {
      if (found.starts_with("< 'a > "))
        found.erase(0, 7);
    }
    std::vector<std::string> expected = c.impls;
    for (std::string& e : expected)
      e = to_string(tokens_of(e));
    EXPECT_EQ(impls, expected) << text;
  }
  const std::string enum_text = to_string(
      expand("#[kestvec::derive(Hash)] #[kestvec::skip_derive(Ord)] #[repr(u8)] enum S { A = 1 }"));
  EXPECT_NE(enum_text.find(to_string(tokens_of("::core::hash::Hash"))), std::string::npos);
  EXPECT_EQ(enum_text.find("Ord"), std::string::npos);
}

// The six variants have five distinct values: 0, 1, 5 (twice), 10 from `1_0u8` and 255 from
// `0o377` (3 * 64 + 7 * 8 + 7). They must appear once each and sorted, whatever the radix, the
// suffix or the order of declaration.
TEST(MakeUleTest, EnumArmsAreTheDistinctValuesAscending) {
  const std::string text = to_string(
      expand("#[repr(u8)] enum E { C = 5, A = 0, B = 0x01, D = 5, E = 0o377, F = 1_0u8 }"));
  EXPECT_NE(text.find(to_string(tokens_of("0u8 | 1u8 | 5u8 | 10u8 | 255u8 => {} _ =>"))),
            std::string::npos)
      << text;
  // One proof per variant, duplicates included.
  std::size_t proofs = 0;
  // The pattern is spelt as the printer writes `transmute::<E`, and includes the enum's name so
  // that just the conversions starting from `E` are counted.
  for (std::size_t at = text.find("transmute ::< E"); at != std::string::npos;
       at = text.find("transmute ::< E", at + 1)) {
    ++proofs;
  }
  EXPECT_EQ(proofs, 6u);
}

// A variant under `#[cfg]` is accepted, converted and proven under the same
// condition; a field under `#[cfg]` is declared, converted and validated
// under it, and its size is 0 where it is absent.
TEST(MakeUleTest, CfgFollowsTheFieldOrVariant) {
  // Compared without whitespace: the pieces are fragments that do not lex
  // on their own.
  auto squeezed = [](std::string text) {
    std::erase(text, ' ');
    return text;
  };
  auto expect_pieces = [&](const char* item, std::initializer_list<const char*> pieces) {
    const std::string out = squeezed(to_string(expand(item)));
    for (const char* piece : pieces)
      EXPECT_NE(out.find(squeezed(piece)), std::string::npos) << piece << "\n" << out;
  };
  expect_pieces(
      "#[repr(u8)] enum E { A = 0, #[cfg(x)] B = 1, C = 2, #[cfg(y)] #[cfg(z)] D = 3, "
      "#[cfg(w)] F = 2 }",
      {"match *__kestvec_byte { 0u8 | 2u8 => {} #[cfg(x)] 1u8 => {} #[cfg(all(y, z))] 3u8 => {} "
       "_ =>",
       "#[cfg(x)] const _: () = ::core::assert!(unsafe { ::core::mem::transmute",
       "#[cfg(all(y, z))] 3u8 => Self::D,", "#[cfg(w)] 2u8 => Self::F,"});
  // Only cfg'd variants: no arm of unconditional values at all.
  expect_pieces("#[repr(u8)] enum E { #[cfg(x)] A = 0 }",
                {"match *__kestvec_byte { #[cfg(x)] 0u8 => {} _ =>"});
  expect_pieces(
      "struct S { a: u8, #[doc = \"d\"] #[cfg(x)] b: u16, c: bool }",
      {"#[cfg(x)] b: <u16 as kestvec::ule::AsULE>::to_unaligned(self.b)",
       "#[cfg(x)] b: <u16 as kestvec::ule::AsULE>::from_unaligned",
       "#[cfg(x)] b: <u16 as kestvec::__kestvec_internal_reexport::FieldForm<{ "
       "kestvec::__kestvec_internal_reexport::has_byte_form::<u16>() }>>::ULE,",
       "({ #[cfg(x)] const __KESTVEC_FIELD_SIZE: ::core::primitive::usize = ::core::mem::size_of",
       "#[cfg(not(x))] const __KESTVEC_FIELD_SIZE: ::core::primitive::usize = 0; "
       "__KESTVEC_FIELD_SIZE }),",
       "#[cfg(x)] { if let ::core::option::Option::Some(__kestvec_field_bytes) = "
       "__kestvec_bytes_one.get(__kestvec_end_0..__kestvec_end_1)",
       "#[cfg(x)] ::core::mem::offset_of!(__KestvecStruct, b), "
       "#[cfg(not(x))] ::core::primitive::usize::MAX,"});
  // The field's other attributes stay behind.
  const std::string fields = to_string(expand("struct S { #[doc = \"d\"] #[cfg(x)] b: u16 }"));
  EXPECT_EQ(fields.find("\"d\""), fields.rfind("\"d\"")) << fields;
}

TEST(MakeUleTest, TemplateTokensAtCallSiteUserTokensKeepTheirSpans) {
  const TokenStream out = make_ule::make_ule_impl(Ident{"FooULE", false, Span::text(9, 9)},
                                                  item_of("struct S {\n  pub a: u32,\n}"));
  const std::string text = to_string(out);
  // `struct S { pub a : u32 , }`, then `#[allow(deprecated)] const _: ...`.
  ASSERT_GT(out.size(), 6u);
  EXPECT_TRUE(out[3].is_punct('#'));
  EXPECT_TRUE(out[3].span().is_call_site());
  // Template tokens are at the call site, except those of the field's
  // byte form and bounds (`<u32 as ...FieldForm<...>>::ULE`,
  // `for<'__kestvec> u32: kestvec::ule::AsULE`), at the field's type, where
  // a missing byte form is reported, and those of the struct's `Copy`
  // bound, at its name.
  std::size_t at_call_site = 0;
  std::size_t at_field_type = 0;
  std::size_t at_name = 0;
  bool saw_name = false;
  std::function<void(const TokenStream&)> walk = [&](const TokenStream& tokens) {
    for (const TokenTree& token : tokens) {
      if (token.is_ident("FooULE")) {
        EXPECT_EQ(position(token.span()), "9:9");
        saw_name = true;
      } else if (token.is_ident("u32")) {
        EXPECT_EQ(position(token.span()), "2:10");
      } else if (token.is_ident("kestvec")) {
        if (token.span().is_call_site()) {
          ++at_call_site;
        } else if (position(token.span()) == "1:8") {
          ++at_name;
        } else {
          EXPECT_EQ(position(token.span()), "2:10");
          ++at_field_type;
        }
      } else if (const Group* group = token.group()) {
        walk(group->stream);
      }
    }
  };
  walk(out);
  EXPECT_TRUE(saw_name) << text;
  EXPECT_GT(at_call_site, 0u) << text;
  EXPECT_GT(at_field_type, 0u) << text;
  EXPECT_GT(at_name, 0u) << text;
}

TEST(MakeUleTest, RegisteredAsAnAttributeMacro) {
  const MacroEntry* entry = find_macro("make_ule");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->kind, MacroKind::kAttribute);
  EXPECT_EQ(display_name(*entry), "#[make_ule]");
  // The argument goes through the identifier parse, after the item's.
  EXPECT_EQ(error_message(run_macro("make_ule", tokens_of("Foo::Bar"), tokens_of("struct S(u8);"))),
            "unexpected token");
  const std::string fn_error =
      error_message(run_macro("make_ule", tokens_of("FooULE"), tokens_of("fn f() {}")));
  EXPECT_FALSE(fn_error.empty());
  EXPECT_EQ(fn_error.find("#[make_ule]"), std::string::npos);
  const TokenStream ok = run_macro("make_ule", tokens_of("FooULE"), tokens_of("struct S(u8);"));
  EXPECT_EQ(to_string(ok), to_string(expand("struct S(u8);")));
}

// Random items built from the pieces users write: every one that parses
// yields output, and none reaches an internal error (which throws).
TEST(MakeUleFuzzTest, EveryParsedItemYieldsOutput) {
  const char* attrs[] = {"#[repr(u8)]",
                         "#[repr(C, u8)]",
                         "#[kestvec::derive(Debug, Hash)]",
                         "#[kestvec::skip_derive(Ord, KestMapKV)]",
                         "#[kestvec::derive(Serialize)]",
                         "#[kestvec::format(x)]",
                         "#[kestvec::derive]",
                         "#[derive(Copy, Clone)]",
                         "/// doc"};
  const char* types[] = {"u8",
                         "bool",
                         "[char; 2]",
                         "r#type",
                         "<T as Tr>::X",
                         "m!(u8)",
                         "Box<dyn Fn()>",
                         "(u8, u16)",
                         "()",
                         "&'static str",
                         "_",
                         "!",
                         "fn() -> u8",
                         "*const u8"};
  // The values stand on both sides of the checks: 255 is the last one in range, 256 the first one
  // out, and the empty string leaves the discriminant out.
  const char* discriminants[] = {"", "= 0", "= 0x7f", "= 255", "= 256", "= -1", "= N", "= 'a'"};
  const char* names[] = {"FooULE", "r#type"};
  // The fixed seed makes a run repeatable, so an item that fails, printed by the trace below,
  // comes up again on the next run.
  std::mt19937 rng(2024);
  // Taking the list by reference keeps its array type; by value it would decay to a pointer and
  // `std::size` would not compile.
  auto pick = [&](const auto& list) { return list[rng() % std::size(list)]; };
  int successes = 0;
  for (int iteration = 0; iteration < 3000; ++iteration) {
    std::string text;
    for (unsigned a = rng() % 3; a > 0; --a)
      text += std::string(pick(attrs)) + "\n";
    // Zero to three fields or variants, so empty structs and enums are among the items.
    const unsigned count = rng() % 4;
    switch (rng() % 4) {
      case 0:
        text += "pub struct S {";
        for (unsigned f = 0; f < count; ++f)
          text += " pub(crate) f" + std::to_string(f) + ": " + pick(types) + ",";
        text += " }";
        break;
      case 1:
        text += "struct S(";
        for (unsigned f = 0; f < count; ++f)
          text += std::string(f ? ", " : "") + "pub " + pick(types);
        text += ");";
        break;
      case 2:
        text += "enum E {";
        for (unsigned v = 0; v < count; ++v)
          text += " V" + std::to_string(v) + (rng() % 5 == 0 ? "(u8) " : " ") +
                  pick(discriminants) + ",";
        text += " }";
        break;
      default:
        text += "union U { a: u8 }";
    }
    SCOPED_TRACE(text);
    auto tokens = lex(text);
    // The pieces are lexically valid in whatever combination, so lexing has to succeed. Parsing
    // may fail, and such an item is skipped, because the test speaks about parsed items alone.
    ASSERT_TRUE(tokens.ok());
    auto item = parse_derive_input(*tokens);
    if (!item)
      continue;
    const TokenStream out = make_ule::make_ule_impl(make_ident(pick(names)), std::move(*item));
    ASSERT_FALSE(out.empty());
    std::size_t at = 0;
    while (at < out.size() && !read_rendered_error(out, at))
      ++at;
    // Adds one when the scan reached the end, that is, when the output has no top-level error.
    successes += at == out.size();
  }
  // Guards against a vacuous pass: a generator that answered each of the 3000 rounds with an error
  // would satisfy the checks inside the loop.
  EXPECT_GT(successes, 100);
}

}  // namespace
}  // namespace kestvec
