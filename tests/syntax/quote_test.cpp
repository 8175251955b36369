#include "syntax/quote/quote.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "syntax/tokens/internal_error.hpp"
#include "test_support.hpp"

namespace kestvec {
namespace {

using testing::normalized;
using testing::tokens_of;

const Template kFunction = quote<"#[inline] fn #name() -> #ty { #body }">();
const Template kTurbofish = quote<"size_of::<#ty>()">();
const Template kList = quote<"[#items]">();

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

struct ScanCase {
  std::string_view text;
  // `name:uses` for each placeholder, in order of first use.
  std::string_view expected;
};

std::string scanned(const Placeholders& found) {
  std::string out;
  for (std::size_t i = 0; i < found.count; ++i) {
    out += (i > 0 ? " " : "") + std::string(found.names[i]) + ":" + std::to_string(found.uses[i]);
  }
  if (found.unterminated)
    out += " unterminated";
  if (found.too_many)
    out += " too many";
  return out;
}

// The scan that runs when the library is compiled reads the text as the
// lexer does: no placeholder in comments, literals, lifetimes or raw
// identifiers.
TEST(QuoteTest, PlaceholdersAreFoundAsTheLexerReadsTheText) {
  const ScanCase cases[] = {
      {"a #x { #y } #x", "x:2 y:1"},
      {"#[doc = \"#no\"] struct A;", ""},
      {"// #c\n /* #d /* #e */ */ #f", "f:1"},
      {"'#' b'#' '\\'' #g", "g:1"},
      {"fn f<'a>(x: &'a u8) { #h }", "h:1"},
      {"r#\"#i\"# br##\"\"# #i\"## #j", "j:1"},
      {"r#type #k", "k:1"},
      {"# /* between */ l", "l:1"},
      {"\"#m\\\" #n\" #o", "o:1"},
      {"x \"open", " unterminated"},
      {"/* /* */", " unterminated"},
      {"#a #b #c #d #e #f #g #h #i #j #k #l #m #n #o #p #q",
       "a:1 b:1 c:1 d:1 e:1 f:1 g:1 h:1 i:1 j:1 k:1 l:1 m:1 n:1 o:1 p:1 too many"},
  };
  for (const ScanCase& c : cases)
    EXPECT_EQ(scanned(find_placeholders(c.text)), c.expected) << c.text;
  static_assert(find_placeholders("#x // #y\n #x").uses[0] == 2);
}

const Template kNested = quote<"#x { a (b) [#y { #x c }] } (d [e]) #x">();

// A fill copies the groups that hold no placeholder as they are, rebuilds
// those that do at any depth, and gives every use of a binding its tokens,
// whether the stream starts with the placeholder or not.
TEST(QuoteTest, FillsPlaceholdersAtEveryDepthAndInEveryUse) {
  const TokenStream x = tokens_of("x1 + x2");
  for (int round = 0; round < 2; ++round) {
    const TokenStream out = kNested.fill({{"x", x}, {"y", tokens_of("y1")}});
    EXPECT_EQ(to_string(out), normalized("x1 + x2 { a (b) [y1 { x1 + x2 c }] } (d [e]) x1 + x2"))
        << round;
    // The template's own groups keep the call site; the bindings their spans.
    const Group* braces = out[3].group();
    ASSERT_NE(braces, nullptr);
    EXPECT_TRUE(braces->span.is_call_site());
    EXPECT_EQ(braces->stream[2].group()->stream[0].span(), Span::text(1, 1));
  }
  // A stream moved in at its last use is moved, not copied: what a fill
  // built for one use can be large.
  TokenStream big;
  for (int i = 0; i < 1000; ++i)
    big.emplace_back(make_ident("t"));
  const TokenStream out = kList.fill({{"items", std::move(big)}});
  EXPECT_EQ(out[0].group()->stream.size(), 1000u);
}

TEST(QuoteTest, BindingsThatLeaveAPlaceholderOpenOrBindItTwiceAreInternalErrors) {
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
              return kFunction.fill({{"name", make_ident("f")}, {"body", make_ident("u8")}});
            }),
            "internal error: template placeholder `#ty` has no value");
  EXPECT_EQ(message([] {
              return kTurbofish.fill(
                  {{"ty", make_ident("u8")}, {"ty", make_ident("u8")}, {"ty", make_ident("u8")}});
            }),
            "internal error: template placeholder `#ty` is bound twice");
}

// A text the scan accepts but the lexer does not: found without filling it.
const Template kDoesNotLex = quote<"a ( #b">();

// Every template of the library, built as the library is loaded, lexes, and
// its tokens hold the placeholders the compile-time scan found: a generator
// cannot ship a template that fails on the one input that reaches it.
TEST(QuoteTest, EveryTemplateOfTheLibraryIsSound) {
  const std::vector<const TemplateCore*> all = TemplateCore::registry();
  // The library's own templates are there, not only this file's.
  bool found_derive = false;
  for (const TemplateCore* t : all) {
    const std::optional<std::string> defect = t->defect();
    if (t == &kDoesNotLex.core()) {
      ASSERT_TRUE(defect.has_value());
      EXPECT_TRUE(defect->starts_with("template does not lex")) << *defect;
      continue;
    }
    EXPECT_FALSE(defect.has_value()) << t->source() << ": " << defect.value_or("");
    found_derive |= t->source().find("unsafe impl kestvec::ule::ULE") != std::string_view::npos;
  }
  EXPECT_TRUE(found_derive);
  EXPECT_THROW((void)kDoesNotLex.fill({{"b", make_ident("x")}}), InternalError);
}

}  // namespace
}  // namespace kestvec
