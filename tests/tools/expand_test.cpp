#include "expand.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace kestvec::expand {
namespace {

TEST(ExpandTest, ExpandsEveryUseInOrder) {
  const std::string source = R"(
use kestvec_derive::ULE;
fn helper() -> u8 { 1 }
mod inner {
    /// Docs stay on the item.
    #[derive(Copy, Clone, kestvec_derive::ULE)]
    #[repr(transparent)]
    pub struct First(u8);
}
#[derive(ULE)]
#[repr(transparent)]
struct Second(u8);
#[derive(kestvec_derive::ULE, kestvec_derive::VarULE)]
#[repr(C, packed)]
struct Both { a: u8, tail: [u8] }
#[make_ule(ShapeULE)]
#[derive(kestvec_derive::ULE)]
#[repr(u8)]
enum Shape { Dot = 0 }
)";
  const AllResult result = expand_all(source);
  ASSERT_FALSE(result.failure.has_value());
  struct Expected {
    const char* macro;
    const char* item;
    std::uint32_t line;
    const char* generates;
  };
  // Both derives of one attribute see the same item; an attribute macro
  // that comes first takes the item, so the derive after it is the
  // attribute macro's business.
  const Expected expected[] = {
      {"#[derive(ULE)]", "struct First", 6, "ULE for First"},
      {"#[derive(ULE)]", "struct Second", 10, "ULE for Second"},
      {"#[derive(ULE)]", "struct Both", 13, ""},
      {"#[derive(VarULE)]", "struct Both", 13, "VarULE for Both"},
      {"#[make_ule(ShapeULE)]", "enum Shape", 16, "struct ShapeULE"},
  };
  ASSERT_EQ(result.expansions.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const Expansion& expansion = result.expansions[i];
    EXPECT_EQ(expansion.macro, expected[i].macro);
    EXPECT_EQ(expansion.item, expected[i].item);
    EXPECT_EQ(expansion.line, expected[i].line);
    const std::string text = to_string(expansion.output);
    EXPECT_NE(text.find(expected[i].generates), std::string::npos) << text;
  }
  // A derive returns the generated items only; the first use is what
  // `expand_source` gives.
  const Result first = expand_source(source);
  ASSERT_TRUE(first.expansion.has_value());
  const std::string text = to_string(first.expansion->output);
  EXPECT_EQ(text.find("struct First"), std::string::npos);
  EXPECT_EQ(text.find("Second"), std::string::npos);
  EXPECT_TRUE(first.expansion->errors.empty());
}

TEST(ExpandTest, ItemsWithBracesInGenericsAreFoundWhole) {
  const Result result = expand_source(
      "#[derive(ULE)] #[repr(C, packed)] struct S<const N: usize = { 3 }> { a: [u8; N] }");
  ASSERT_TRUE(result.expansion.has_value());
  ASSERT_EQ(result.expansion->errors.size(), 1u);
  EXPECT_EQ(result.expansion->errors[0].message,
            "derive(ULE) must be applied to a struct without any generics");
  EXPECT_EQ(result.expansion->errors[0].line, 1u);
  EXPECT_EQ(result.expansion->errors[0].column, 43u);
}

TEST(ExpandTest, ReportsErrorsWithPositions) {
  const Result missing = expand_source("struct S;");
  ASSERT_TRUE(missing.failure.has_value());

  const Result unlexable = expand_source("#[derive(ULE)]\nstruct S { a: \"open }");
  ASSERT_TRUE(unlexable.failure.has_value());
  EXPECT_EQ(unlexable.failure->line, 2u);

  const Result misuse = expand_source("#[derive(ULE)]\n#[repr(C)]\nstruct S { a: u8 }");
  ASSERT_TRUE(misuse.expansion.has_value());
  ASSERT_EQ(misuse.expansion->errors.size(), 1u);
  EXPECT_EQ(misuse.expansion->errors[0].line, 2u);
  EXPECT_EQ(misuse.expansion->errors[0].column, 1u);
}

// Where each error's span ends, and the lines shown under it.
TEST(ExpandTest, SnippetsUnderlineTheWholeSpan) {
  struct Case {
    const char* source;
    const char* snippet;
  };
  const Case cases[] = {
      // An identifier: the span ends after it, non-ASCII counted as one column.
      {"#[derive(ULE)]\r\n#[repr(C, packed)]\r\nstruct S<\u00e9\u00e9> { a: u8 }",
       "  |\n"
       "3 | struct S<\u00e9\u00e9> { a: u8 }\n"
       "  |         ^^^^\n"},
      // A group ends at its close delimiter, several lines down.
      {"#[derive(ULE)]\n#[repr(C, packed)]\nstruct S {\n}",
       "  |\n"
       "2 | / #[repr(C, packed)]\n"
       "3 | | struct S {\n"
       "4 | | }\n"
       "  | |_^\n"},
      // A lexing error has no end: one caret.
      {"#[derive(ULE)]\nstruct S { a: 'ab' }",
       "  |\n"
       "2 | struct S { a: 'ab' }\n"
       "  |               ^\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const Result result = expand_source(c.source);
    const Diagnostic& d = result.failure ? *result.failure : result.expansion.value().errors.at(0);
    EXPECT_EQ(source_snippet(c.source, d), c.snippet);
  }
  // Without a position, or past the end of the text, there is nothing to show.
  EXPECT_EQ(source_snippet("struct S;", Diagnostic{0, 0, "m"}), "");
  EXPECT_EQ(source_snippet("struct S;", Diagnostic{3, 1, "m"}), "");
}

}  // namespace
}  // namespace kestvec::expand
