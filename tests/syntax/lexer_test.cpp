/*
 * Feeds source text to `lex` and checks the tokens or the error that come back. `dump` flattens a
 * token stream, nested groups included, into one line, so that a table row can hold both the
 * source and its expected tokens. `dump_of` joins lexing to that form, and the error tables
 * compare message and position instead. The later tests check spans, the values that
 * `string_literal_value` and `get_expr_int` read from tokens, the nesting limit and the cost of
 * long inputs. The tests share no state beyond these helpers, and each source is lexed afresh.
 */
#include "source/syntax/tokens/lexer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "test_support.hpp"

namespace kestvec {
namespace {

using testing::position;

// Compact form of a stream: identifiers as written, punctuation as its
// character plus `j` when joint, literals in backticks, groups as their
// delimiters around their contents (`«»` for none-delimited ones).
std::string dump(const TokenStream& tokens) {
  std::string out;
  for (const TokenTree& t : tokens) {
    // The separator goes before a token rather than after it. Each nested call starts with its own
    // empty string, so a group's contents touch its delimiters: `(x , y)` has no space after `(`.
    if (!out.empty())
      out += ' ';
    if (const Ident* id = t.ident()) {
      out += id->spelling();
    } else if (const Punct* p = t.punct()) {
      out += p->ch;
      // Spacing is part of the expected text, so `+=` gives `+j =` while `+ =` would give `+ =`.
      // Losing the joint mark would make the two look the same.
      if (p->spacing == Spacing::kJoint)
        out += 'j';
    } else if (const Literal* lit = t.literal()) {
      out += '`' + lit->text + '`';
    } else if (const Group* g = t.group()) {
      // Both tables are indexed by the numeric value of the delimiter, so their order has to
      // follow the enumerators of `Delimiter`: parenthesis, brace, bracket, none. Reordering the
      // enum without these tables would print wrong delimiters, and a fifth enumerator would index
      // past the end.
      static constexpr std::string_view kOpen[] = {"(", "{", "[", "«"};
      static constexpr std::string_view kClose[] = {")", "}", "]", "»"};
      const auto d = static_cast<std::size_t>(g->delimiter);
      out += kOpen[d];
      out += dump(g->stream);
      out += kClose[d];
    }
  }
  return out;
}

std::string dump_of(std::string_view source) {
  auto tokens = lex(source);
  // A failed lex becomes ordinary text, so an unexpected error shows up as a readable mismatch in
  // the caller's comparison, and the result is not dereferenced without a value.
  if (!tokens)
    return "error: " + tokens.error().message;
  return dump(*tokens);
}

struct LexCase {
  std::string_view source;
  std::string_view expected;
};

TEST(LexerTokens, TrickyInputs) {
  // Each row lexes one source and expects the whole dump. A lifetime is two tokens, a joint `'`
  // and an identifier, so `'a` gives `'j a`, while `'a'` is one literal. A dot belongs to a number
  // unless another dot or an identifier follows: `2.` is one literal, `1..2` is four tokens, and
  // `1.e3` is `1`, `.`, `e3`. In `x.0.1` the `0.1` stays one float literal, so splitting it into
  // two field indices is left to whoever reads the tokens.
  const LexCase cases[] = {
      // Identifiers and lifetimes.
      {"a::b<'a>(x, y) {}", "a :j : b < 'j a > (x , y) {}"},
      {"r#type r#fn _ _x", "r#type r#fn _ _x"},
      {"ünïcode 变量 a·b ab\u0301", "ünïcode 变量 a·b ab\u0301"},
      {"'a 'static 'r#foo '_ &'b #'c", "'j a 'j static 'j r#foo 'j _ & 'j b # 'j c"},
      // Character and byte literals beside lifetimes.
      {"'a' '\\n' '\\u{1F600}' '\\'' '😀' b'a' b'\\xFF' 'ab",
       "`'a'` `'\\n'` `'\\u{1F600}'` "
       "`'\\''` `'😀'` `b'a'` `b'\\xFF'` "
       "'j ab"},
      // Numbers: bases, underscores, suffixes, exponents.
      {"0 1u8 0xFF_u32 1_000i64 0o77 0b1010 0x1e5 1f32",
       "`0` `1u8` `0xFF_u32` `1_000i64` `0o77` `0b1010` `0x1e5` `1f32`"},
      {"1.0 1e10 1.5E-3f64 2. 1e+5 1_0.5_f32", "`1.0` `1e10` `1.5E-3f64` `2.` `1e+5` `1_0.5_f32`"},
      // Where a number is not a float, and tuple fields.
      {"1..2 1.foo 1.e3 x.0.1 1..=2", "`1` .j . `2` `1` . foo `1` . e3 x . `0.1` `1` .j .j = `2`"},
      // Strings of every kind, with escapes, newlines and suffixes.
      {"\"a\\\"b\\n\" \"two\nlines\" \"a\\\nb\" \"x\"suffix 'c'_s",
       "`\"a\\\"b\\n\"` `\"two\nlines\"` `\"a\\\nb\"` `\"x\"suffix` `'c'_s`"},
      {"r\"raw\\\" r#\"a\"b\"# r##\"x\"#y\"## r#\"a\"##",
       "`r\"raw\\\"` `r#\"a\"b\"#` "
       "`r##\"x\"#y\"##` `r#\"a\"#` #"},
      {"b\"bytes\\xFF\" br#\"raw\"# c\"c\\u{e9}\" cr\"rc\" cr#\"é\"#",
       "`b\"bytes\\xFF\"` `br#\"raw\"#` `c\"c\\u{e9}\"` `cr\"rc\"` `cr#\"é\"#`"},
      // Spacing: joint only before a punctuation character written next.
      {"+= && ..= ::< -> => #$?@~! ^%",
       "+j = &j & .j .j = :j :j < -j > =j > #j $j ?j @j ~j ! ^j %"},
      {"a + -b +'a' +/* c */- +// x\n=", "a + - b + `'a'` + - + ="},
      {"$x #x (a)+", "$ x # x (a) +"},
      // Comments and whitespace.
      {"//// not doc\n/***/ /**/ /* a /* nested */ still */ x // end", "x"},
      {"a\u200Eb\u2028c\u0085d\x0B"
       "e\x0C"
       "f\r\ng\t",
       "a b c d e f g"},
      {"\xEF\xBB\xBF#!/usr/bin/env run\nfn", "fn"},
      {"#![allow(x)]", "#j ! [allow (x)]"},
      // Plain comments may separate an inner attribute's `#!` from its `[`;
      // a doc comment there makes the line a shebang.
      {"#! /* a /* b */ */ // c\n [x]", "#j ! [x]"},
      {"#!//// c\n[x]", "#j ! [x]"},
      {"#!/**/[x]", "#j ! [x]"},
      {"#!/// doc\n[x]", "[x]"},
      {"#!/** doc */[x]\ny", "y"},
      {"#!/* open\n[x]", "[x]"},
      {"", ""},
      {"([{}]){}", "([{}]) {}"},
  };
  // The loop uses EXPECT, so one wrong row does not hide the rows after it.
  for (const LexCase& c : cases)
    EXPECT_EQ(dump_of(c.source), c.expected) << c.source;
}

TEST(LexerDocComments, BecomeDocAttributes) {
  const LexCase cases[] = {
      {"/// a \"b\"", "# [doc = `\" a \\\"b\\\"\"`]"},
      {"//! inner", "# ! [doc = `\" inner\"`]"},
      {"/** block */", "# [doc = `\" block \"`]"},
      {"/*! x\n y */", "# ! [doc = `\" x\\n y \"`]"},
      {"/*!*/", "# ! [doc = `\"\"`]"},
      {"///", "# [doc = `\"\"`]"},
      {"/// don't\t\\ é \u200B\r\nx", "# [doc = `\" don\\'t\\t\\\\ é \\u{200b}\"`] x"},
      {"+/// d", "+ # [doc = `\" d\"`]"},
  };
  for (const LexCase& c : cases)
    EXPECT_EQ(dump_of(c.source), c.expected) << c.source;
}

// The source has a two-byte `ä` ahead of the parenthesis. Counted in characters the `(` is at
// column 5; counted in bytes it would be at column 6.
TEST(LexerSpans, LinesAndColumnsInCharacters) {
  auto tokens = lex("fn ä(\n  'a 'b'\n) /// d");
  ASSERT_TRUE(tokens.ok());
  const TokenStream& ts = *tokens;
  // The five are `fn`, `ä`, the parenthesis group, and the `#` and bracket group made from the doc
  // comment.
  ASSERT_EQ(ts.size(), 5u);
  EXPECT_EQ(position(ts[0].span()), "1:1");
  EXPECT_EQ(position(ts[1].span()), "1:4");
  const Group& g = *ts[2].group();
  EXPECT_EQ(position(g.span), "1:5");
  EXPECT_EQ(position(g.open), "1:5");
  EXPECT_EQ(position(g.close), "3:1");
  // `'a 'b'` makes three tokens: the apostrophe at column 3, its identifier at column 4, and the
  // character literal at column 6.
  ASSERT_EQ(g.stream.size(), 3u);
  EXPECT_EQ(position(g.stream[0].span()), "2:3");
  EXPECT_EQ(position(g.stream[1].span()), "2:4");
  EXPECT_EQ(position(g.stream[2].span()), "2:6");
  // Every token of a doc comment sits at the comment.
  EXPECT_EQ(position(ts[3].span()), "3:3");
  for (const TokenTree& t : ts[4].group()->stream)
    EXPECT_EQ(position(t.span()), "3:3");
}

TEST(LexerSpans, FixedSpanForTokensAndErrors) {
  // With a span given in the options, tokens take that span instead of their own line and column.
  // The checks cover a plain token, a group and its closing delimiter, a nested token, and the `#`
  // that a doc comment expands to.
  const LexOptions options{Span::host(7)};
  auto tokens = lex("a (b) /// c", options);
  ASSERT_TRUE(tokens.ok());
  const Group& g = *(*tokens)[1].group();
  EXPECT_EQ((*tokens)[0].span(), Span::host(7));
  EXPECT_EQ(g.span, Span::host(7));
  EXPECT_EQ(g.close, Span::host(7));
  EXPECT_EQ(g.stream[0].span(), Span::host(7));
  EXPECT_EQ((*tokens)[2].span(), Span::host(7));

  auto bad = lex("a\n  \"x", options);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().start, Span::host(7));
  EXPECT_EQ(bad.error().message, "unterminated double quote string (at line 2, column 3)");
}

// `message` need only be a part of the real message, while `at` must equal the whole "line:column"
// where the error starts.
struct BadCase {
  std::string_view source;
  std::string_view message;
  std::string_view at;
};

TEST(LexerErrors, MalformedInputs) {
  // The literal is properly closed, with 256 hashes on both sides, so the error comes from the
  // number of hashes and not from a missing end.
  const std::string many_hashes = "r" + std::string(256, '#') + "\"x\"" + std::string(256, '#');
  const BadCase cases[] = {
      // Unterminated literals and comments.
      {"x \"abc", "unterminated double quote string", "1:3"},
      {"b\"abc", "unterminated double quote byte string", "1:1"},
      {"'\\n", "unterminated character literal", "1:1"},
      {"b'a", "unterminated byte constant", "1:1"},
      {"a\n /* x /* y */", "unterminated block comment", "2:2"},
      {"/** x", "unterminated block doc-comment", "1:1"},
      {"r#\"abc\"", "unterminated raw string", "1:1"},
      {"x br##\"a\"#", "unterminated raw string", "1:3"},
      {"r##x", "only `#` is allowed in raw string delimitation: `x`", "1:4"},
      {many_hashes, "too many `#` symbols", "1:1"},
      // Stray characters and bad UTF-8.
      {"a \\ b", "unknown start of token: `\\\\`", "1:3"},
      {"ä€", "unknown start of token: `€`", "1:2"},
      {"\x01", "unknown start of token: `\\u{1}`", "1:1"},
      {"`", "unknown start of token: `", "1:1"},
      {"\xFF", "invalid UTF-8", "1:1"},
      {"ab\xC3", "invalid UTF-8", "1:3"},
      {"\n\xED\xA0\x80", "invalid UTF-8", "2:1"},
      {"\xC0\x80", "invalid UTF-8", "1:1"},
      // Identifiers and lifetimes.
      {"r#crate", "`crate` cannot be a raw identifier", "1:1"},
      {"x r#self", "`self` cannot be a raw identifier", "1:3"},
      {"'r#Self", "`Self` cannot be a raw lifetime", "1:1"},
      {"foo\"x\"", "prefix `foo` is unknown", "1:1"},
      {"c'a'", "prefix `c` is unknown", "1:1"},
      {"'a#", "prefix `'a` is unknown", "1:1"},
      {"'0a", "lifetimes cannot start with a number", "1:1"},
      // Character literals and escapes.
      {"'ab'", "character literal may only contain one codepoint", "1:1"},
      {"''", "empty character literal", "1:1"},
      {"'''", "character constant must be escaped: `\\'`", "1:2"},
      {"'\\q'", "unknown character escape: `q`", "1:2"},
      {"\"a\\u{110000}\"", "invalid unicode character escape", "1:3"},
      {"\"\\u{D800}\"", "must not be a surrogate", "1:2"},
      {"\"\\u{_1}\"", "invalid start of unicode escape", "1:5"},
      {"\"\\u{1234567}\"", "overlong unicode escape", "1:2"},
      {"'\\x80'", "out of range hex escape", "1:2"},
      {"\"\\x4\"", "numeric character escape is too short", "1:2"},
      {"\"\\x4g\"", "invalid character in numeric character escape: `g`", "1:5"},
      {"b\"é\"", "non-ASCII character in byte string literal", "1:3"},
      {"br\"é\"", "non-ASCII character in raw byte string literal", "1:4"},
      {"b'\\u{41}'", "unicode escape in byte string", "1:3"},
      {"c\"\\0\"", "null characters in C string literals", "1:3"},
      {"c\"\\u{0}\"", "null characters in C string literals", "1:3"},
      {"\"a\rb\"", "bare CR not allowed in string", "1:3"},
      {"/// a\rb", "bare CR not allowed in doc-comment", "1:6"},
      // Numbers.
      {"0x", "no valid digits found for number", "1:1"},
      {"0b_u8", "no valid digits found for number", "1:1"},
      {"0b102", "invalid digit for a base 2 literal", "1:5"},
      {"0o8", "invalid digit for a base 8 literal", "1:3"},
      {"1e", "expected at least one digit in exponent", "1:1"},
      {"2.5e+f32", "expected at least one digit in exponent", "1:1"},
      {"0x1.5", "hexadecimal float literal is not supported", "1:1"},
      {"0b1e3", "binary float literal is not supported", "1:1"},
      // Delimiters.
      {"(]", "mismatched closing delimiter `]`: the `(` at line 1, column 1", "1:2"},
      {"fn f() {\n  (\n}", "mismatched closing delimiter `}`", "3:1"},
      {"a )", "unexpected closing delimiter `)`", "1:3"},
      {"{\n (x)", "unclosed delimiter `{`", "1:1"},
      {"{ [", "unclosed delimiter `[`", "1:3"},
  };
  for (const BadCase& c : cases) {
    auto result = lex(c.source);
    // The result is dumped only when this assertion fails, which is when it holds tokens. The
    // assertion also ends the test there, since the lines below need an error to read.
    ASSERT_FALSE(result.ok()) << c.source << " lexed as " << dump(*result);
    // A substring search leaves room for text around the expected part, as in the delimiter
    // messages that go on to name the opening position.
    EXPECT_NE(result.error().message.find(c.message), std::string::npos)
        << c.source << ": " << result.error().message;
    EXPECT_EQ(position(result.error().start), c.at) << c.source;
  }
}

// A string literal decodes exactly when the lexer accepts it: the check and
// the decoding are one walk over the body.
TEST(LexerStringValues, DecodeWhatTheLexerAccepts) {
  // An empty `value` means that both the lexer and the decoder must refuse the literal.
  struct Case {
    std::string_view literal;
    std::optional<std::string_view> value;
  };
  const Case cases[] = {
      {R"("plain é€😀")", "plain é€😀"},
      {R"("\n\r\t\\\'\"\0")", std::string_view("\n\r\t\\'\"\0", 7)},
      {R"("\x41\x7f")", "A\x7f"},
      {R"("\u{1F600}\u{e_9}\u{10ffff}")", "😀é\xF4\x8F\xBF\xBF"},
      {"\"a\\\n   \t b\"", "ab"},
      {R"("")", ""},
      {R"("\x80")", std::nullopt},
      {R"("\u{D800}")", std::nullopt},
      {R"("\u{110000}")", std::nullopt},
      {R"("\u{}")", std::nullopt},
      {R"("\u{1234567}")", std::nullopt},
      {R"("\q")", std::nullopt},
      {R"("\")", std::nullopt},
      {"\"a\rb\"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.literal);
    EXPECT_EQ(lex(c.literal).ok(), c.value.has_value());
    // The literal is built by hand from the raw text, so the decoder is tested even on text the
    // lexer has just refused.
    const auto value = string_literal_value(Literal{std::string(c.literal), {}});
    // This has to stop the test on a mismatch, because the comparison below dereferences both
    // optionals after testing just one of them.
    ASSERT_EQ(value.has_value(), c.value.has_value());
    if (value) {
      EXPECT_EQ(*value, *c.value);
    }
  }
  // Not plain string literals.
  for (std::string_view other : {"b\"a\"", "r\"a\"", "'a'", "\"a\"suffix", "1", "\""})
    EXPECT_FALSE(string_literal_value(Literal{std::string(other), {}}).has_value()) << other;
  // Malformed UTF-8 in a literal from outside.
  EXPECT_FALSE(string_literal_value(Literal{"\"\xC3\"", {}}).has_value());
}

TEST(GetExprIntTest, ExactlyOneIntegerLiteral) {
  struct Case {
    const char* expr;
    std::optional<std::uint64_t> value;
  };
  // Digits are read in the base of the prefix, so `0x1e3` is 483 and not a number with an
  // exponent. Underscores and integer suffixes do not count: `0x1F_u8` is 31. The largest accepted
  // value is 2^64 - 1, and 2^64 gives no value instead of wrapping to 0, in decimal and in
  // hexadecimal. `-1` is two tokens and `(3)` a visible group, so neither is a single literal.
  const Case cases[] = {
      {"0", 0},
      {"255", 255},
      {"0x10", 16},
      {"0xfF", 255},
      {"0x1e3", 0x1e3},
      {"0x1F_u8", 31},
      {"0o17", 15},
      {"0b1010_0101", 0xa5},
      {"1_000", 1000},
      {"7u8", 7},
      {"7_i64", 7},
      {"18446744073709551615", UINT64_MAX},
      {"0xffff_ffff_ffff_ffff", UINT64_MAX},
      {"18446744073709551616", std::nullopt},
      {"0x1_0000_0000_0000_0000", std::nullopt},
      {"1e3", std::nullopt},
      {"1.0", std::nullopt},
      {"1f32", std::nullopt},
      {"-1", std::nullopt},
      {"(3)", std::nullopt},
      {"1 + 1", std::nullopt},
      {"N", std::nullopt},
      {"'a'", std::nullopt},
      {"b'a'", std::nullopt},
      {"\"1\"", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expr);
    EXPECT_EQ(get_expr_int(testing::tokens_of(c.expr)), c.value);
  }
  // A `$e:expr` fragment arrives in an invisible group.
  const TokenStream grouped = {TokenTree(make_group(Delimiter::kNone, testing::tokens_of("0x2a")))};
  EXPECT_EQ(get_expr_int(grouped), 42u);
}

TEST(LexerNesting, DepthLimit) {
  // Exactly as many levels as the limit allows, which must still lex. The next case adds one pair
  // around it.
  const std::string deepest =
      std::string(kMaxNestingDepth, '(') + "x" + std::string(kMaxNestingDepth, ')');
  auto ok = lex(deepest);
  ASSERT_TRUE(ok.ok()) << ok.error().message;

  const std::string one_more = "(" + deepest + ")";
  auto too_deep = lex(one_more);
  ASSERT_FALSE(too_deep.ok());
  EXPECT_NE(too_deep.error().message.find("nesting too deep"), std::string::npos);
  // The error points at the first parenthesis past the limit. Column 257 means that 256 levels
  // fit, so this number has to change together with `kMaxNestingDepth`.
  EXPECT_EQ(position(too_deep.error().start), "1:257");

  // Hostile input fails at the limit without walking 100 000 levels.
  auto hostile = lex(std::string(100000, '('));
  ASSERT_FALSE(hostile.ok());
  EXPECT_NE(hostile.error().message.find("nesting too deep"), std::string::npos);

  // A doc comment's bracket group counts as a level too.
  auto doc =
      lex(std::string(kMaxNestingDepth, '{') + "/// d\n" + std::string(kMaxNestingDepth, '}'));
  // The braces alone use up the whole limit, so the doc comment's brackets would be one level too
  // many. The newline ends the comment, which keeps the closing braces out of its text.
  EXPECT_FALSE(doc.ok());
}

TEST(LexerPerformance, LongInputsLexInLinearTime) {
  // Quadratic scanning of raw strings or comments would take minutes here.
  std::string source;
  // The first `r##"` opens a raw string that runs to the `"##` appended after the loop. Each round
  // adds three quotes followed by a single `#`, near misses that the scan must pass without
  // starting over.
  for (int i = 0; i < 20000; ++i)
    source += "r##\"a\"#\"# \"#";
  source += "\"##";
  std::string comments;
  for (int i = 0; i < 20000; ++i)
    comments += "/* /* */ */ a::<'b> ";
  EXPECT_TRUE(lex(source).ok());
  auto tokens = lex(comments);
  ASSERT_TRUE(tokens.ok());
  // Each round leaves seven tokens, `a`, `:`, `:`, `<`, `'`, `b` and `>`, and 20000 rounds make
  // 140000. The nested comments add none.
  EXPECT_EQ(tokens->size(), 140000u);
}

}  // namespace
}  // namespace kestvec
