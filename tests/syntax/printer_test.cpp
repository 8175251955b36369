#include "source/syntax/tokens/printer.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "source/syntax/tokens/lexer.hpp"
#include "test_support.hpp"

namespace kestvec {
namespace {

// Tokens with every span the same, so streams compare by content.
TokenStream spanless(std::string_view source) {
  auto tokens = lex(source, LexOptions{Span::call_site()});
  EXPECT_TRUE(tokens.ok()) << source << ": " << (tokens ? "" : tokens.error().message);
  return tokens ? std::move(tokens).value() : TokenStream{};
}

TEST(PrinterText, NormalisedForm) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"a::b<'a>(x, y) {}", "a :: b < 'a > ( x , y ) {}"},
      {"#[doc = \"x\"] struct S;", "# [ doc = \"x\" ] struct S ;"},
      {"/// d\n//! e", "# [ doc = \" d\" ] # ! [ doc = \" e\" ]"},
      {"x+=1&&y..=z", "x += 1 && y ..= z"},
      {"&'a mut r#type <'r#b>", "& 'a mut r#type < 'r#b >"},
      {"(())[{}]", "( () ) [ {} ]"},
      {"f::<T>() -> !", "f ::< T > () -> !"},
      {"r#\"s\"# b'x' 1.5e3_f32", "r#\"s\"# b'x' 1.5e3_f32"},
  };
  for (const auto& [source, printed] : cases) {
    EXPECT_EQ(to_string(spanless(source)), printed) << source;
  }
}

TEST(PrinterText, HandBuiltStreams) {
  const Ident a = make_ident("a");
  const Punct slash_joint = make_punct('/', Spacing::kJoint);
  const Punct plus_joint = make_punct('+', Spacing::kJoint);
  // Glued, these would start a comment.
  EXPECT_EQ(to_string(TokenStream{slash_joint, make_punct('/')}), "/ /");
  EXPECT_EQ(to_string(TokenStream{slash_joint, make_punct('*')}), "/ *");
  EXPECT_EQ(to_string(TokenStream{slash_joint, make_punct('=')}), "/=");
  // Joint means nothing before a non-punctuation token.
  EXPECT_EQ(to_string(TokenStream{plus_joint, a}), "+ a");
  EXPECT_EQ(to_string(TokenStream{plus_joint, make_group(Delimiter::kParenthesis, {})}), "+ ()");
  // A quote always makes a lifetime with the identifier after it.
  EXPECT_EQ(to_string(TokenStream{make_punct('\''), make_ident("r#b")}), "'r#b");
  EXPECT_EQ(to_string(TokenStream{make_punct('<', Spacing::kJoint),
                                  make_punct('\'', Spacing::kJoint), a}),
            "< 'a");
  // None-delimited groups print their stream only, empty ones nothing.
  const TokenStream with_none{make_ident("b"),
                              make_group(Delimiter::kNone, {plus_joint, make_punct('=')}),
                              make_group(Delimiter::kNone, {}), make_ident("c")};
  EXPECT_EQ(to_string(with_none), "b += c");
  EXPECT_EQ(to_string(TokenTree(make_group(Delimiter::kBrace, {a}))), "{ a }");
  EXPECT_EQ(to_string(TokenStream{}), "");
}

// Pieces printed one after another into one buffer read as one stream,
// after whatever the buffer held; `write` puts a character between them that
// the next token is glued to. The buffer holds exactly the text once the
// printer is gone, however often it grew.
TEST(PrinterText, OnePrinterWritesManyPiecesIntoOneBuffer) {
  std::string out = "kept ";
  const TokenStream long_piece = spanless("(" + std::string(300, 'x') + " :: y)");
  {
    TextPrinter printer(out);
    printer.print(spanless("a (b)"));
    printer.print(TokenStream{make_punct(':', Spacing::kJoint)});
    printer.print(spanless(": e"));
    printer.write('(');
    printer.print(spanless("f"));
    printer.write(')');
    for (int i = 0; i < 20; ++i)
      printer.print(long_piece);
  }
  std::string expected = "kept a ( b ) :: e(f)";
  for (int i = 0; i < 20; ++i)
    expected += (i == 0 ? "" : " ") + to_string(long_piece);
  EXPECT_EQ(out.size(), expected.size());
  EXPECT_EQ(out.substr(0, 40), expected.substr(0, 40));
  EXPECT_TRUE(out == expected);

  // The shebang guard applies to what this printer wrote, not to the text
  // before it.
  const TokenStream shebang_like{make_punct('#', Spacing::kJoint), make_punct('!'),
                                 make_ident("a")};
  std::string after = "x";
  {
    TextPrinter printer(after);
    printer.print(shebang_like);
    printer.guard_shebang();
  }
  EXPECT_EQ(after, "x #! a");
  EXPECT_EQ(to_string(shebang_like), " #! a");
}

TEST(PrinterRoundTrip, LexesBackToTheSameTokens) {
  const std::string_view sources[] = {
      "'a",
      "&& || ..= ... ::< -> => <<= >>= != #! $x @ ~ ? ^ % ; ,",
      "r#type r#fn _ ünïcode",
      "#[doc = \"x\"] /// outer \"q\" \\ don't\n//! inner\n/** block\n */",
      "0 1u8 0xFF_u32 0o7 0b1 1_000i64 1.0 1e10 1.5E-3f64 2. 1..2 1.foo x.0.1",
      "'c' '\\n' '\\u{1F600}' '\\'' b'a' b'\\xFF' \"a\\\"b\\n\" \"two\nlines\" \"s\"suffix",
      "r\"raw\" r#\"a\"b\"# r###\"x\"##\"### b\"b\" br#\"rb\"# c\"c\" cr\"rc\" cr##\"x\"##",
      "impl<'a, 'r#b: 'a, T> Foo<'a> for Bar<T> where T: ?Sized + 'static {}",
      "a + -b +'a' +/* c */- x.y() -1 - 1 &&&mut x",
      "#![allow(x)] struct S { a : [u8; 4], b: (u8,), c: &'static str }",
      "{[(a)]} () [] {}",
      " #!x",
      "#![x]",
  };
  for (std::string_view source : sources) {
    const TokenStream tokens = spanless(source);
    const std::string printed = to_string(tokens);
    EXPECT_EQ(spanless(printed), tokens) << source << "\nprinted: " << printed;
  }
  // Lone CRs before a line break, in the blanks a line continuation skips,
  // print as written; each lexing takes one of them as part of the break.
  const TokenStream continued = spanless("\"a\\\n\r\r\r\n b\"");
  EXPECT_EQ(to_string(continued), "\"a\\\n\r\r\n b\"");
  EXPECT_EQ(to_string(spanless(to_string(continued))), "\"a\\\n\r\n b\"");
  // The deepest trees the lexer builds print and lex back too.
  const std::string deep = std::string(kMaxNestingDepth, '[') + std::string(kMaxNestingDepth, ']');
  EXPECT_EQ(spanless(to_string(spanless(deep))), spanless(deep));
}

}  // namespace
}  // namespace kestvec
