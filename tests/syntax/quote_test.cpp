#include "syntax/quote.hpp"

#include <gtest/gtest.h>

#include "syntax/internal_error.hpp"
#include "test_support.hpp"

namespace kestvec {
namespace {

using testing::normalized;
using testing::tokens_of;

TEST(QuoteTest, FillsPlaceholdersAndKeepsAttributes) {
  static const Template kTemplate{"#[inline] fn #name() -> #ty { #body }"};
  const TokenStream out = kTemplate.fill(
      {{"name", make_ident("get")}, {"ty", tokens_of("u8")}, {"body", tokens_of("1 + 2")}});
  EXPECT_EQ(to_string(out), normalized("#[inline] fn get() -> u8 { 1 + 2 }"));
  // Template tokens carry the call site; interpolated ones keep their spans.
  EXPECT_TRUE(out[0].span().is_call_site());
  const Group* body = out.back().group();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->stream[0].span(), Span::text(1, 1));
}

TEST(QuoteTest, PunctuationBeforeAPlaceholderStandsAlone) {
  static const Template kTemplate{"size_of::<#ty>()"};
  const TokenStream out = kTemplate.fill({{"ty", tokens_of("<u8 as A>::B")}});
  // `::` stays joint; the `<` opening the arguments does not glue to the type.
  ASSERT_TRUE(out[1].punct() != nullptr && out[4].punct() != nullptr);
  EXPECT_EQ(out[1].punct()->spacing, Spacing::kJoint);
  EXPECT_EQ(out[3].punct()->spacing, Spacing::kAlone);
}

TEST(QuoteTest, MissingBindingIsAnInternalError) {
  static const Template kTemplate{"a #missing b"};
  EXPECT_THROW((void)kTemplate.fill({}), InternalError);
}

}  // namespace
}  // namespace kestvec
