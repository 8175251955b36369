#include "ule/derive.hpp"

#include <gtest/gtest.h>

#include "entry/entry.hpp"
#include "test_support.hpp"

namespace kestvec {
namespace {

using testing::item_of;
using testing::normalized;
using testing::position;

// The expansions of representative items are golden files under
// tests/golden; these tests check what those files cannot show: spans and
// every error.

TEST(UleDeriveTest, TemplateTokensAtCallSiteUserTokensKeepTheirSpans) {
  const DeriveInput item = item_of("#[repr(transparent)]\nstruct S(u8);");
  const TokenStream out = ule::derive_impl(item);
  ASSERT_GE(out.size(), 15u);
  EXPECT_TRUE(out[0].span().is_call_site());
  // `#[automatically_derived] #[allow(deprecated)]`, then
  // `unsafe impl kestvec :: ule :: ULE for S`
  ASSERT_TRUE(out[14].is_ident("S"));
  EXPECT_EQ(position(out[14].span()), "2:8");
}

TEST(UleDeriveTest, MisuseIsOneErrorAtItsSpan) {
  struct Case {
    const char* item;
    const char* message;
    const char* start;
    const char* end;
  };
  const char* repr =
      "derive(ULE) must be applied to a #[repr(C, packed)] or #[repr(transparent)] type";
  const char* generics = "derive(ULE) must be applied to a struct without any generics";
  const char* not_struct = "derive(ULE) must be applied to a struct";
  const char* empty = "derive(ULE) must be applied to a non-empty struct";
  const Case cases[] = {
      {"#[repr(C)] struct S { a: u8 }", repr, "1:1", "1:21"},
      {"#[repr(C, packed(1))] struct S(u8);", repr, "1:1", "1:35"},
      {"enum E { A }", repr, "1:1", "1:8"},
      {"#[repr(C, packed)] struct S<'a> { a: &'a u8 }", generics, "1:28", "1:31"},
      {"#[repr(C, packed)] struct S<const N: usize>([u8; N]);", generics, "1:28", "1:43"},
      {"#[repr(transparent)] struct S<T>(T);", generics, "1:30", "1:32"},
      {"#[repr(transparent)] enum E { A(u8) }", not_struct, "1:1", "1:29"},
      {"#[repr(C, packed)] union U { a: u8 }", not_struct, "1:1", "1:28"},
      {"#[repr(C, packed)] struct S {}", empty, "1:1", "1:29"},
      {"#[repr(C, packed)] struct S;", empty, "1:1", "1:28"},
      {"#[repr(C, packed)] struct S();", empty, "1:1", "1:30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const TokenStream out = ule::derive_impl(item_of(c.item));
    ASSERT_EQ(out.size(), 8u) << to_string(out);
    EXPECT_TRUE(out[5].is_ident("compile_error"));
    EXPECT_EQ(position(out[0].span()), c.start);
    const Group* body = out[7].group();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(position(body->span), c.end);
    EXPECT_EQ(body->stream[0].literal()->text, "\"" + std::string(c.message) + "\"");
  }
}

}  // namespace
}  // namespace kestvec
