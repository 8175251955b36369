// Inputs the parser must reject: the message and where it points.
#include <gtest/gtest.h>

#include <string>

#include "source/syntax/tree/parse.hpp"
#include "test_support.hpp"

namespace kestvec {
namespace {

using testing::normalized;
using testing::position;
using testing::tokens_of;

// One row of a rejection table, used for items, types, identifiers and identifier lists alike. The
// message is compared as a whole, not as a substring.
struct FailCase {
  const char* input;
  const char* message;
  // "line:column" of the error, or "call_site" at the end of the input.
  const char* at;
};

TEST(ParseErrorsTest, RejectsMalformedItems) {
  // Running out of tokens is reported in two ways. At the end of the whole input there is no token
  // left to point at, so `struct S` gives the call site. Inside a group the closing delimiter is
  // the place: `struct S(pub(crate));` lacks a type and points at the last `)`, column 20. Other
  // rows point at the first token that does not fit, as in `&dyn A + B`, where the type ends after
  // `A` and the `+` at column 22 stands where a comma should.
  const FailCase cases[] = {
      {"", "expected `struct`, `enum` or `union`", "call_site"},
      {"fn f() {}", "expected `struct`, `enum` or `union`", "1:1"},
      {"pub(crate) union", "expected `struct`, `enum` or `union`", "1:12"},
      {"#![inner] struct S;", "an inner attribute is not permitted here", "1:2"},
      {"# struct S;", "expected `[`", "1:3"},
      {"#[] struct S;", "expected identifier", "1:3"},
      {"#[a b] struct S;", "unexpected token", "1:5"},
      {"#[a =] struct S;", "expected expression", "1:6"},
      {"#[a(b) c] struct S;", "unexpected token", "1:8"},
      {"struct struct;", "expected identifier, found keyword `struct`", "1:8"},
      {"struct S", "expected `where`, `{`, `(` or `;`", "call_site"},
      {"struct S = 1;", "expected `where`, `{`, `(` or `;`", "1:10"},
      {"struct S(u8)", "expected `;`", "call_site"},
      {"struct S<T> where T: Copy [T];", "expected `{` or `;`", "1:27"},
      {"struct S;;", "unexpected token", "1:10"},
      {"struct S {} struct T {}", "unexpected token", "1:13"},
      {"struct S { a u8 }", "expected `:`", "1:14"},
      {"struct S { a: u8 b: u8 }", "expected `,`", "1:18"},
      {"struct S { a: }", "expected type", "1:15"},
      {"struct S { a: {u8} }", "expected type", "1:15"},
      {"struct S { fn: u8 }", "expected identifier, found keyword `fn`", "1:12"},
      {"struct S(pub(crate));", "expected type", "1:20"},
      {"struct S { a: [u8; ] }", "expected expression", "1:20"},
      {"struct S { a: [u8, 4] }", "expected `;`", "1:18"},
      {"struct S { a: *u8 }", "expected `mut` or `const`", "1:16"},
      {"struct S { a: <T as X> }", "expected `::`", "1:24"},
      {"struct S { a: dyn }", "expected trait bound", "1:19"},
      {"struct S { a: &dyn A + B }", "expected `,`", "1:22"},
      {"struct S { a: fn }", "expected `(`", "1:18"},
      {"struct S { a: Vec<u8 }", "expected `,` or `>`", "1:22"},
      {"struct S { a: Vec<u8,, > }", "expected type", "1:22"},
      {"struct S<T(T);", "expected `,` or `>`", "1:11"},
      {"struct S<T: ?>(T);", "expected trait bound", "1:14"},
      {"struct S<T: ~Copy>(T);", "expected `const`", "1:14"},
      {"struct S<'a: u8>(T);", "expected `,` or `>`", "1:14"},
      {"struct S<const N>;", "expected `:`", "1:17"},
      {"struct S<const N: usize = a + b>;", "expected `,` or `>`", "1:29"},
      {"struct S<T>(T) where T Copy;", "expected `:`", "1:24"},
      {"enum E;", "expected `{`", "1:7"},
      {"enum E { A B }", "expected `,`", "1:12"},
      {"enum E { A = }", "expected expression", "1:14"},
      {"enum E { 1 }", "expected identifier", "1:10"},
      {"union U(u8);", "expected `{`", "1:8"},
  };
  for (const FailCase& c : cases) {
    auto item = parse_derive_input(tokens_of(c.input));
    // An input that parses after all ends the test here, because the checks below read the error.
    ASSERT_FALSE(item.ok()) << c.input;
    EXPECT_EQ(item.error().message, c.message) << c.input;
    EXPECT_EQ(position(item.error().start), c.at) << c.input;
  }
}

TEST(ParseErrorsTest, TypeMustBeTheWholeInput) {
  // `u8 u16` and `(u8 u16)` fail differently. In the first the type is complete after `u8` and the
  // rest is left over, an unexpected token; in the second a list is open, so a comma is missing.
  // For an empty element the error is at the second comma, where the next element should begin:
  // column 8 in `Vec<u8,,>`.
  const FailCase cases[] = {
      {"", "expected type", "call_site"},
      {"u8 u16", "unexpected token", "1:4"},
      {"dyn + A", "expected trait bound", "1:5"},
      {"(u8 u16)", "expected `,`", "1:5"},
      {"&'a", "expected type", "call_site"},
      // Every comma-separated list: a missing comma, and an empty element.
      {"fn(u8 u16)", "expected `,`", "1:7"},
      {"fn(u8,,)", "expected type", "1:7"},
      {"Fn(u8 u16)", "expected `,`", "1:7"},
      {"for<'a 'b> fn()", "expected `,` or `>`", "1:8"},
      {"for<'a,,> fn()", "expected lifetime", "1:8"},
      {"impl Tr + use<'a T>", "expected `,` or `>`", "1:18"},
      {"impl Tr + use<,>", "expected lifetime or type parameter", "1:15"},
      {"Vec<u8,,>", "expected type", "1:8"},
      {"(u8,,)", "expected type", "1:5"},
  };
  for (const FailCase& c : cases) {
    // Declared before `ty`, so the tokens are still alive while the result is examined.
    const TokenStream tokens = tokens_of(c.input);
    auto ty = parse_type(tokens);
    ASSERT_FALSE(ty.ok()) << c.input;
    EXPECT_EQ(ty.error().message, c.message) << c.input;
    EXPECT_EQ(position(ty.error().start), c.at) << c.input;
  }
}

TEST(ParseIdentTest, ExactlyOneIdentifier) {
  // `r#struct` passes although plain `struct` is refused below, because the raw prefix takes away
  // the keyword meaning. `union` passes too, as it is a keyword just in certain places.
  for (const char* ok : {"Foo", "r#struct", "union", "_x"}) {
    auto id = parse_ident(tokens_of(ok));
    ASSERT_TRUE(id.ok()) << ok;
    EXPECT_EQ(id->spelling(), ok);
  }
  // The prefix belongs to `spelling()` and not to `text`. Code that compares names through `text`
  // sees `struct`, and output made from it would lose the `r#`.
  EXPECT_EQ(parse_ident(tokens_of("r#struct"))->text, "struct");
  // `_` alone is refused while `_x` is accepted above. For `Foo::Bar` the identifier itself is
  // fine, and the error is at the first token after it, column 4.
  const FailCase cases[] = {
      {"", "expected identifier", "call_site"},
      {"1", "expected identifier", "1:1"},
      {"+", "expected identifier", "1:1"},
      {"(Foo)", "expected identifier", "1:1"},
      {"_", "expected identifier", "1:1"},
      {"struct", "expected identifier, found keyword `struct`", "1:1"},
      {"Self", "expected identifier, found keyword `Self`", "1:1"},
      {"Foo::Bar", "unexpected token", "1:4"},
      {"Foo, Bar", "unexpected token", "1:4"},
  };
  for (const FailCase& c : cases) {
    auto id = parse_ident(tokens_of(c.input));
    ASSERT_FALSE(id.ok()) << c.input;
    EXPECT_EQ(id.error().message, c.message) << c.input;
    EXPECT_EQ(position(id.error().start), c.at) << c.input;
  }
}

TEST(ParseIdentTest, CommaSeparatedList) {
  struct Case {
    const char* input;
    std::size_t count;
  };
  // Empty input is a valid empty list, and one trailing comma adds no element: `A, r#B,` counts
  // two.
  for (const Case& c : {Case{"", 0}, Case{"A", 1}, Case{"A, B, C", 3}, Case{"A, r#B,", 2}}) {
    auto list = parse_ident_list(tokens_of(c.input));
    ASSERT_TRUE(list.ok()) << c.input;
    EXPECT_EQ(list->size(), c.count) << c.input;
  }
  // A comma must follow an element, so a lone `,` fails at column 1 and `A,,` at its second comma,
  // column 3. Each element obeys the same keyword rule as a single identifier, hence the refusal
  // of `type`.
  const FailCase cases[] = {
      {"A B", "expected `,`", "1:3"},
      {"A, 1", "expected identifier", "1:4"},
      {"A,,", "expected identifier", "1:3"},
      {",", "expected identifier", "1:1"},
      {"A, type", "expected identifier, found keyword `type`", "1:4"},
  };
  for (const FailCase& c : cases) {
    auto list = parse_ident_list(tokens_of(c.input));
    ASSERT_FALSE(list.ok()) << c.input;
    EXPECT_EQ(list.error().message, c.message) << c.input;
    EXPECT_EQ(position(list.error().start), c.at) << c.input;
  }
}

TEST(ParseAttributesTest, KindsPathsAndSpans) {
  // Six attributes in the three forms: bare path, list with arguments, and name with value. The
  // fifth is written as a doc comment, which reaches the parser as an ordinary `doc` attribute.
  const TokenStream tokens =
      tokens_of("#[a] #[b::c(d, e)] #[doc = \"x\"] #[m{}]\n/// Docs.\n#[unsafe(no_mangle)]");
  auto attrs = parse_outer_attributes(tokens);
  // Has to stop the test on failure, since the lines below index into the parsed list. The size
  // check after it guards the indices 0 to 5 in the same way.
  ASSERT_TRUE(attrs.ok()) << attrs.error().message;
  ASSERT_EQ(attrs->size(), 6u);
  const Attribute& a = (*attrs)[0];
  EXPECT_EQ(a.kind, Attribute::Kind::kPath);
  EXPECT_TRUE(a.path.is_ident("a"));
  const Attribute& list = (*attrs)[1];
  EXPECT_EQ(list.kind, Attribute::Kind::kList);
  EXPECT_EQ(list.path.segments.size(), 2u);
  EXPECT_EQ(to_string(list.args->stream), normalized("d, e"));
  // The attribute `#[b::c(d, e)]` starts at column 6. Its first span is the `#` and its last the
  // bracket group, whose position is that of the opening `[`, column 7, not of the closing one.
  EXPECT_EQ(position(list.first_span()), "1:6");
  EXPECT_EQ(position(list.last_span()), "1:7");
  const Attribute& doc = (*attrs)[2];
  EXPECT_EQ(doc.kind, Attribute::Kind::kNameValue);
  EXPECT_EQ(to_string(doc.value), normalized("\"x\""));
  EXPECT_EQ((*attrs)[3].args->delimiter, Delimiter::kBrace);
  EXPECT_TRUE((*attrs)[4].path.is_ident("doc"));
  // `unsafe(...)` is not unwrapped: the path is `unsafe`, although that is a keyword, and not the
  // `no_mangle` inside it.
  EXPECT_TRUE((*attrs)[5].path.is_ident("unsafe"));

  const TokenStream none;
  EXPECT_TRUE(parse_outer_attributes(none)->empty());
  // The attributes must be the whole input. `#[a]` parses, but the `struct` left over at column 6
  // makes the call fail instead of returning the one attribute found.
  const TokenStream trailing_tokens = tokens_of("#[a] struct");
  auto trailing = parse_outer_attributes(trailing_tokens);
  ASSERT_FALSE(trailing.ok());
  EXPECT_EQ(trailing.error().message, "unexpected token");
  EXPECT_EQ(position(trailing.error().start), "1:6");
}

}  // namespace
}  // namespace kestvec
