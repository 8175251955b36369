#include "syntax/quote.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/internal_error.hpp"
#include "test_support.hpp"

namespace kestvec {
namespace {

using testing::normalized;
using testing::tokens_of;

const Template kFunction{"#[inline] fn #name() -> #ty { #body }", {"name", "ty", "body"}};
const Template kTurbofish{"size_of::<#ty>()", {"ty"}};
const Template kList{"[#items]", {"items"}};

TEST(QuoteTest, FillsPlaceholdersAndKeepsAttributes) {
  const TokenStream out = kFunction.fill(
      {{"name", make_ident("get")}, {"ty", tokens_of("u8")}, {"body", tokens_of("1 + 2")}});
  EXPECT_EQ(to_string(out), normalized("#[inline] fn get() -> u8 { 1 + 2 }"));
  // Template tokens carry the call site; interpolated ones keep their spans.
  EXPECT_TRUE(out[0].span().is_call_site());
  const Group* body = out.back().group();
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->stream[0].span(), Span::text(1, 1));
}

TEST(QuoteTest, PunctuationBeforeAPlaceholderStandsAlone) {
  const TokenStream out = kTurbofish.fill({{"ty", tokens_of("<u8 as A>::B")}});
  // `::` stays joint; the `<` opening the arguments does not glue to the type.
  ASSERT_TRUE(out[1].punct() != nullptr && out[4].punct() != nullptr);
  EXPECT_EQ(out[1].punct()->spacing, Spacing::kJoint);
  EXPECT_EQ(out[3].punct()->spacing, Spacing::kAlone);
}

TEST(QuoteTest, RepeatedBindingJoinsItsItemsWithTheSeparator) {
  struct Case {
    std::vector<std::string_view> items;
    char separator;
    std::string_view expected;
  };
  const Case cases[] = {
      {{"a", "b + c", "d"}, ',', "[a, b + c, d]"},
      {{"x", "y"}, ';', "[x; y]"},
      // The separator stands alone: it does not glue to a punctuation item.
      {{"a", "-b", "&c"}, ',', "[a, -b, &c]"},
      {{"x", "y"}, '\0', "[x y]"},
      {{"only"}, ',', "[only]"},
      {{}, ',', "[]"},
  };
  for (const Case& c : cases) {
    std::vector<TokenStream> items;
    for (std::string_view item : c.items)
      items.push_back(tokens_of(item));
    const TokenStream out = kList.fill({{"items", std::move(items), c.separator}});
    EXPECT_EQ(to_string(out), normalized(c.expected)) << c.expected;
  }
}

struct DefectCase {
  std::string_view source;
  std::vector<std::string_view> names;
  std::string_view defect;  // empty: the template is sound
};

const DefectCase kDefectCases[] = {
    {"a #x { #y } #x", {"x", "y"}, ""},
    {"#[doc = \"no placeholder\"] struct A;", {}, ""},
    {"a #missing b", {}, "template uses `#missing` without declaring it"},
    {"a { b #nested }", {"other", "nested"}, "template declares `#other` but does not use it"},
    {"#x", {"x", "x"}, "template declares `#x` twice"},
    {"a ( b", {}, "template does not lex"},
};

// What the template's own text and declared names disagree on is found
// without filling it.
TEST(QuoteTest, DefectsOfATemplateAreFoundWhenItIsBuilt) {
  for (const DefectCase& c : kDefectCases) {
    // These enter the registry too, which only ever grows.
    const auto* t = new Template(c.source, c.names);
    const std::optional<std::string> defect = t->defect();
    if (c.defect.empty()) {
      EXPECT_FALSE(defect.has_value()) << c.source << ": " << defect.value_or("");
    } else {
      ASSERT_TRUE(defect.has_value()) << c.source;
      EXPECT_EQ(defect->substr(0, c.defect.size()), c.defect) << c.source;
      EXPECT_THROW((void)t->fill({}), InternalError) << c.source;
    }
  }
}

TEST(QuoteTest, BindingsThatDoNotMatchTheDeclaredNamesAreInternalErrors) {
  const auto message = [](auto&& fill) -> std::string {
    try {
      (void)fill();
    } catch (const InternalError& e) {
      return e.what();
    }
    return "";
  };
  EXPECT_EQ(message([] { return kTurbofish.fill({}); }),
            "internal error: template placeholder `#ty` has no value");
  EXPECT_EQ(message([] {
              return kTurbofish.fill({{"ty", make_ident("u8")}, {"extra", make_ident("u8")}});
            }),
            "internal error: template has no placeholder `#extra`");
  EXPECT_EQ(message([] {
              return kTurbofish.fill({{"ty", make_ident("u8")}, {"ty", make_ident("u8")}});
            }),
            "internal error: template placeholder `#ty` is bound twice");
}

// Every template of the library, built as the library is loaded, is sound:
// a generator cannot ship a template that fails on the one input that
// reaches it.
TEST(QuoteTest, EveryTemplateOfTheLibraryIsSound) {
  const std::vector<const Template*> all = Template::registry();
  // The library's own templates are there, not only this file's.
  bool found_derive = false;
  for (const Template* t : all) {
    const std::optional<std::string> defect = t->defect();
    const bool fixture = std::any_of(
        std::begin(kDefectCases), std::end(kDefectCases),
        [&](const DefectCase& c) { return !c.defect.empty() && c.source == t->source(); });
    if (!fixture) {
      EXPECT_FALSE(defect.has_value()) << t->source() << ": " << defect.value_or("");
    }
    found_derive |= t->source().find("unsafe impl kestvec::ule::ULE") != std::string_view::npos;
  }
  EXPECT_TRUE(found_derive);
}

}  // namespace
}  // namespace kestvec
