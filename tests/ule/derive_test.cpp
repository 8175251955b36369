#include "ule/derive.hpp"

#include <gtest/gtest.h>

#include "entry/entry.hpp"
#include "test_support.hpp"
#include "varule/derive.hpp"

namespace kestvec {
namespace {

using testing::error_message;
using testing::item_of;
using testing::normalized;
using testing::position;

// The expansions of representative items are golden files under
// tests/golden; these tests check what those files cannot show: spans and
// every error.

TEST(UleDeriveTest, TemplateTokensAtCallSiteUserTokensKeepTheirSpans) {
  const DeriveInput item = item_of("#[repr(transparent)]\nstruct S(u8);");
  const TokenStream out = ule::derive_impl(item);
  // Guards the read of out[14] below.
  ASSERT_GE(out.size(), 15u);
  EXPECT_TRUE(out[0].span().is_call_site());
  // `#[automatically_derived] #[allow(deprecated)]`, then
  // `unsafe impl kestvec :: ule :: ULE for S`
  ASSERT_TRUE(out[14].is_ident("S"));
  EXPECT_EQ(position(out[14].span()), "2:8");
}

// Both derives make the same checks first, in the same order, each failure
// one `compile_error!` spanning what is wrong, with the derive's own name.
TEST(PlainBytesDeriveTest, MisuseIsOneErrorAtItsSpanInBothDerives) {
  // What follows the derive's name in each message.
  const char* repr = " must be applied to a #[repr(C, packed)] or #[repr(transparent)] type";
  const char* generics = " must be applied to a struct without any generics";
  const char* not_struct = " must be applied to a struct";
  const char* empty = " must be applied to a non-empty struct";
  struct Case {
    const char* item;
    const char* what;
    const char* start;
    const char* end;
  };
  const Case cases[] = {
      {"#[repr(C)] struct S { a: u8 }", repr, "1:1", "1:21"},
      {"#[repr(C)] struct S { a: u8, b: [u8] }", repr, "1:1", "1:21"},
      {"#[repr(C, packed(2))] struct S(u8);", repr, "1:1", "1:35"},
      {"#[repr(packed)] struct S(u8, str);", repr, "1:1", "1:34"},
      {"enum E { A }", repr, "1:1", "1:8"},
      // Without a plain-bytes repr, the repr message comes first.
      {"struct S<T>(T, [u8]);", repr, "1:1", "1:21"},
      {"#[repr(C, packed)] struct S<'a> { a: &'a u8 }", generics, "1:28", "1:31"},
      {"#[repr(C, packed)] struct S<'a>(&'a u8, [u8]);", generics, "1:28", "1:31"},
      {"#[repr(C, packed)] struct S<const N: usize>([u8; N]);", generics, "1:28", "1:43"},
      {"#[repr(transparent)] struct S<const N: usize>([u8]);", generics, "1:30", "1:45"},
      {"#[repr(transparent)] struct S<T>(T);", generics, "1:30", "1:32"},
      {"#[repr(C, packed)] struct S<T> where T: Copy { a: T, b: [u8] }", generics, "1:28", "1:30"},
      {"#[repr(transparent)] enum E { A(u8) }", not_struct, "1:1", "1:29"},
      {"#[repr(C, packed)] union U { a: u8 }", not_struct, "1:1", "1:28"},
      {"#[repr(C, packed)] struct S {}", empty, "1:1", "1:29"},
      {"#[repr(C, packed)] struct S;", empty, "1:1", "1:28"},
      {"#[repr(transparent)] struct S;", empty, "1:1", "1:30"},
      {"#[repr(C, packed)] struct S();", empty, "1:1", "1:30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const DeriveInput item = item_of(c.item);
    const std::pair<std::string_view, TokenStream> outputs[] = {
        {"derive(ULE)", ule::derive_impl(item)}, {"derive(VarULE)", varule::derive_impl(item)}};
    for (const auto& [macro, out] : outputs) {
      SCOPED_TRACE(macro);
      ASSERT_EQ(out.size(), 8u) << to_string(out);
      EXPECT_TRUE(out[5].is_ident("compile_error"));
      EXPECT_EQ(error_message(out), std::string(macro) + c.what);
      EXPECT_EQ(position(out[0].span()), c.start);
      const Group* body = out[7].group();
      ASSERT_NE(body, nullptr);
      EXPECT_EQ(position(body->span), c.end);
    }
  }
}

}  // namespace
}  // namespace kestvec
