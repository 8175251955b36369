#include "expand.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace kestvec::expand {
namespace {

TEST(ExpandTest, ExpandsTheFirstDerivedItemOnly) {
  const Result result = expand_source(R"(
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
)");
  ASSERT_TRUE(result.expansion.has_value());
  const std::string text = to_string(result.expansion->output);
  EXPECT_NE(text.find("ULE for First"), std::string::npos) << text;
  EXPECT_EQ(text.find("Second"), std::string::npos);
  // A derive returns the generated items only.
  EXPECT_EQ(text.find("struct First"), std::string::npos);
  EXPECT_TRUE(result.expansion->errors.empty());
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

}  // namespace
}  // namespace kestvec::expand
