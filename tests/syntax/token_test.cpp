// Tokens: the packed span, and the identifier texts every thread shares.
#include "source/syntax/tokens/token.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kestvec {
namespace {

TEST(SpanTest, KindAndValuesSurviveThePacking) {
  constexpr std::uint32_t kMax = 0xFFFFFFFF;
  EXPECT_TRUE(Span().is_call_site());
  EXPECT_EQ(Span::call_site(), Span());
  for (const std::uint32_t index : {0u, 1u, kMax - 1, kMax}) {
    const Span host = Span::host(index);
    EXPECT_EQ(host.kind(), Span::Kind::kHost) << index;
    EXPECT_EQ(host.host_index(), index);
  }
  EXPECT_NE(Span::host(0), Span::call_site());
  const Span text = Span::text(3, 7);
  EXPECT_EQ(text.kind(), Span::Kind::kText);
  EXPECT_EQ(text.line(), 3u);
  EXPECT_EQ(text.column(), 7u);
  EXPECT_EQ(Span::text(1, 0).kind(), Span::Kind::kText);
  // A column no span can hold never turns the span into a host span.
  const Span far = Span::text(2, kMax);
  EXPECT_EQ(far.kind(), Span::Kind::kText);
  EXPECT_EQ(far.column(), kMax - 1);
}

TEST(SymbolTest, OneSymbolPerTextAcrossBlocksAndThreads) {
  EXPECT_TRUE(Symbol().empty());
  EXPECT_EQ(Symbol(""), Symbol());
  EXPECT_EQ(Symbol("abc"), Symbol(std::string("abc")));
  EXPECT_NE(Symbol("abc"), Symbol("abd"));
  EXPECT_TRUE(Symbol("r") < Symbol("s"));

  // Enough texts to fill several of the table's blocks, interned by
  // threads racing on the same texts: every thread gets the same symbols,
  // and each reads back its text.
  constexpr int kTexts = 5000;
  constexpr int kThreads = 4;
  std::vector<std::vector<Symbol>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &seen] {
      for (int i = 0; i < kTexts; ++i)
        seen[t].emplace_back("__symbol_test_" + std::to_string(i));
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  for (int i = 0; i < kTexts; ++i) {
    const std::string text = "__symbol_test_" + std::to_string(i);
    for (int t = 0; t < kThreads; ++t) {
      ASSERT_EQ(seen[t][i], seen[0][i]) << text;
      ASSERT_EQ(seen[t][i].str(), text);
    }
  }
}

TEST(SymbolTest, KnowsWhichTextsAreAsciiWords) {
  for (const char* word : {"a", "_", "__KESTVEC_SIZE_0", "r", "Self", "x9"})
    EXPECT_TRUE(Symbol(word).is_ascii_word()) << word;
  for (const char* other : {"", "9a", "a-b", "\u00e9t\u00e9", "a\u00e9", "$crate", "r#a"})
    EXPECT_FALSE(Symbol(other).is_ascii_word()) << other;
}

TEST(StringLiteralTest, EscapesWhatRustRequiresAndReadsBack) {
  struct Case {
    std::string_view value;
    std::string_view text;
  };
  using namespace std::string_view_literals;
  const Case cases[] = {
      {"", R"("")"},
      {"plain text, long enough to pass in one piece",
       R"("plain text, long enough to pass in one piece")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\n\r\t", R"("\n\r\t")"},
      {"x\0y"sv, R"("x\0y")"},
      {"\x01\x1f\x7f", R"("\x01\x1f\x7f")"},
      {"\"", R"("\"")"},
      {"\u00e9t\u00e9 \u2014 ok", "\"\u00e9t\u00e9 \u2014 ok\""},
  };
  for (const Case& c : cases) {
    const Literal literal = make_string_literal(c.value);
    EXPECT_EQ(literal.text, c.text);
    EXPECT_EQ(string_literal_value(literal), std::string(c.value)) << c.text;
  }
}

TEST(TokenTreeTest, SmallAndComparedByValue) {
  static_assert(sizeof(TokenTree) <= 24);
  Group inner = make_group(Delimiter::kParenthesis, {make_ident("a"), make_punct(',')});
  const TokenTree group(inner);
  TokenTree copy = group;
  EXPECT_EQ(copy, group);
  // A copy owns its own group: changing it leaves the original as it was.
  copy.group()->stream.emplace_back(make_ident("b"));
  EXPECT_NE(copy, group);
  EXPECT_EQ(group.group()->stream.size(), 2u);
  TokenTree literal(make_int_literal(7, "u8"));
  literal.set_span(Span::host(4));
  EXPECT_EQ(literal.span(), Span::host(4));
  EXPECT_EQ(literal.literal()->text, "7u8");
}

}  // namespace
}  // namespace kestvec
