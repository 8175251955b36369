// Tokens: the packed span, and the identifier texts every thread shares.
#include "syntax/tokens/token.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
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
