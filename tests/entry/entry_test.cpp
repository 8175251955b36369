/*
 * Runs the derive and attribute macros as plain functions from token stream to token stream and
 * checks what comes out. Input is lexed from text, so the position of an error can be compared as
 * line and column. A failure is itself a stream, a rendered `compile_error!`, and the tests tell
 * success from failure by the message read out of it, empty when there is none. The last test
 * feeds the same functions random and truncated items.
 */
#include "source/entry/entry.hpp"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "source/syntax/quote/render.hpp"
#include "test_support.hpp"

namespace kestvec {
namespace {

using testing::error_message;
using testing::normalized;
using testing::position;
using testing::tokens_of;

TEST(RenderErrorTest, EightTokensFromStartToEnd) {
  const Span start = Span::text(1, 1);
  const Span end = Span::text(3, 9);
  // The eight are `:` `:` `core` `:` `:` `compile_error` `!` and the brace group. The first seven
  // carry the start span, the group and the literal inside it the end span.
  const TokenStream out = render_error(Error(start, end, "bad \"thing\""));
  EXPECT_EQ(to_string(out), normalized(R"(::core::compile_error! { "bad \"thing\"" })"));
  ASSERT_EQ(out.size(), 8u);
  for (std::size_t i = 0; i < 7; ++i)
    EXPECT_EQ(out[i].span(), start) << i;
  EXPECT_EQ(out[7].span(), end);
  EXPECT_EQ(out[7].group()->stream[0].span(), end);
}

TEST(RenderErrorTest, ReadsBackWhatItRendered) {
  for (const char* message : {"plain", "quote \" back\\slash", "tab\tnewline\n", "λ → \x01"}) {
    const Error error(Span::text(2, 3), Span::host(7), message);
    const auto back = read_rendered_error(render_error(error));
    ASSERT_TRUE(back.has_value()) << message;
    EXPECT_EQ(*back, error);
  }
  // Right macro with a raw string, then wrong macro with a plain string: the reader needs both the
  // path and the literal form to match.
  EXPECT_FALSE(read_rendered_error(tokens_of("::core::compile_error! { r\"raw\" }")).has_value());
  EXPECT_FALSE(read_rendered_error(tokens_of("::core::panic! { \"x\" }")).has_value());
}

TEST(DeriveEntryTest, ParseErrorsAreTheWholeOutput) {
  const TokenStream out = ule_derive(tokens_of("fn f() {}"));
  EXPECT_FALSE(error_message(out).empty());
  // A well-formed item reaches the generator, which emits only the impl.
  const TokenStream ok = ule_derive(tokens_of("#[repr(transparent)] struct S(u8);"));
  EXPECT_TRUE(ok[0].is_punct('#'));
  EXPECT_EQ(to_string(ok).find("struct S"), std::string::npos);
}

TEST(AttributeEntryTest, ArgumentMustBeOneIdentifier) {
  const TokenStream item = tokens_of("struct S(u8);");
  struct Case {
    const char* attr;
    const char* message;
    const char* at;
  };
  // Columns count from 1, so in `Foo, Bar` the comma after the three letters is 1:4. An empty
  // argument has no token to point at and falls back to the call site.
  const Case cases[] = {
      {"", "expected identifier", "call_site"},
      {"Foo, Bar", "unexpected token", "1:4"},
      {"Foo::Bar", "unexpected token", "1:4"},
      {"struct", "expected identifier, found keyword `struct`", "1:1"},
      {"\"Foo\"", "expected identifier", "1:1"},
      {"3", "expected identifier", "1:1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attr);
    const TokenStream out = run_macro("make_ule", tokens_of(c.attr), item);
    EXPECT_EQ(error_message(out), c.message);
    EXPECT_EQ(position(out[0].span()), c.at);
  }
  const TokenStream out = run_macro("make_ule", tokens_of("FooULE"), item);
  EXPECT_EQ(error_message(out), "");
  // `rfind` from position 0 is a prefix test: an attribute macro's output replaces the item, so
  // the struct has to come back ahead of what is generated.
  EXPECT_EQ(to_string(out).rfind(normalized("struct S(u8);"), 0), 0u);
  // Raw identifiers are identifiers.
  EXPECT_EQ(error_message(run_macro("make_ule", tokens_of("r#type"), item)), "");
}

TEST(AttributeEntryTest, ItemIsParsedBeforeTheArgument) {
  // Both inputs are bad. The argument alone would give "unexpected token", so any other message
  // shows that the item's error came first.
  const TokenStream out = run_macro("make_ule", tokens_of("Foo, Bar"), tokens_of("fn f() {}"));
  const std::string message = error_message(out);
  EXPECT_FALSE(message.empty());
  EXPECT_NE(message, "unexpected token");
}

// The table the bridge registers from: four macros in this order, each found
// by the name the user writes and by no other.
TEST(EntryTest, RegistrationTableFindsEachMacroByItsName) {
  struct Row {
    MacroKind kind;
    std::string_view name;
    std::string_view display_name;
  };
  const Row expected[] = {
      {MacroKind::kDerive, "ULE", "derive(ULE)"},
      {MacroKind::kDerive, "VarULE", "derive(VarULE)"},
      {MacroKind::kAttribute, "make_ule", "#[make_ule]"},
      {MacroKind::kAttribute, "make_varule", "#[make_varule]"},
  };
  // Fatal on a mismatch, because the loop indexes the table by the length of `expected`.
  ASSERT_EQ(macros().size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const MacroEntry& entry = macros()[i];
    EXPECT_EQ(entry.kind, expected[i].kind) << i;
    EXPECT_EQ(entry.name, expected[i].name) << i;
    EXPECT_EQ(display_name(entry), expected[i].display_name);
    // Compares addresses: the lookup must return the table's own entry, not an equal one
    // elsewhere.
    EXPECT_EQ(find_macro(expected[i].name), &entry);
  }
  // Names that are none of them: the run is a compile error that says so.
  const TokenStream item = tokens_of("#[repr(transparent)] struct S(u8);");
  for (const std::string_view name : {"", "ule", "make_", "ULE ", "derive(ULE)", "#[make_ule]"}) {
    EXPECT_EQ(find_macro(name), nullptr) << name;
    EXPECT_EQ(error_message(run_macro(name, {}, item)),
              "kestvec-derive has no macro `" + std::string(name) + "`");
  }
  // The byte 0xFF never occurs in UTF-8, so the message leaves the name out instead of quoting it.
  EXPECT_EQ(error_message(run_macro("\xFF", {}, item)), "kestvec-derive has no macro");
}

// Random token soup and truncated real items: every input yields either
// output or a compile error, never a crash or a hang.
TEST(EntryFuzzTest, EveryInputYieldsOutputOrError) {
  const char* pieces[] = {
      "#",
      "[repr(C, packed)]",
      "[repr(transparent)]",
      "struct",
      "enum",
      "union",
      "S",
      "pub",
      "pub(crate)",
      "(",
      ")",
      "{",
      "}",
      "[",
      "]",
      "<",
      ">",
      ",",
      ";",
      ":",
      "::",
      "'a",
      "const",
      "=",
      "1",
      "u8",
      "[u8; 3]",
      "where",
      "for<'b>",
      "&",
      "dyn",
      "impl",
      "fn",
      "->",
      "?",
      "Sized",
      "+",
      "r#type",
      "\"s\"",
      "_",
      "!",
      "*const",
      "mut",
  };
  const std::string real[] = {
      "#[repr(C, packed)] pub struct S<'a, T: ?Sized + 'a, const N: usize = 3> where T: "
      "Copy { pub a: &'a [u8; N], b: (u8, T) }",
      "#[repr(u8)] enum E { A = 1 << 2, B(u8) = 3, C { x: fn(u8) -> u16 } = size_of::<(u8, "
      "u16)>() as _ }",
      "#[repr(transparent)] struct T(pub(in crate::m) Box<dyn for<'x> Fn(&'x u8) + Send>);",
  };
  // A fixed seed makes every run try the same inputs, so a failure can be repeated.
  std::mt19937 rng(12345);
  int outputs = 0;
  for (int iteration = 0; iteration < 4000; ++iteration) {
    std::string text;
    if (iteration % 4 == 0) {
      const std::string& item = real[static_cast<std::size_t>(iteration / 4) % 3];
      // Iteration 40 takes item 40 / 4 % 3 = 1 whole; iteration 44 takes item 2 cut at a random
      // length, from nothing up to all of it.
      text = iteration % 40 == 0 ? item : item.substr(0, rng() % (item.size() + 1));
    } else {
      const int length = static_cast<int>(rng() % 24);
      for (int i = 0; i < length; ++i) {
        text += pieces[rng() % (sizeof pieces / sizeof *pieces)];
        // The space keeps neighbours such as `u8` and `S` from lexing as one identifier.
        text += ' ';
      }
    }
    // Text that does not lex, such as a cut inside a bracket, never becomes a token stream and is
    // skipped.
    auto tokens = lex(text);
    if (!tokens)
      continue;
    const TokenStream derived = ule_derive(*tokens);
    ASSERT_FALSE(derived.empty()) << text;
    const TokenStream attributed = run_macro("make_ule", *tokens, *tokens);
    ASSERT_FALSE(attributed.empty()) << text;
    // Errors satisfy the checks above too, so successes are counted to prove that some inputs got
    // through the generator.
    if (error_message(derived).empty())
      ++outputs;
  }
  // Some of the truncated real items are complete and derive successfully.
  EXPECT_GT(outputs, 0);
}

}  // namespace
}  // namespace kestvec
