// What the plain reader gives the generators for a field's type: its shape
// and the ranges in it, written as the tokens' text.
#include "syntax/reader.hpp"

#include <gtest/gtest.h>

#include <string>

#include "plain_support.hpp"

namespace kestvec::plain {
namespace {

// Joins the tokens of a half-open range with single spaces; an empty range gives an empty string.
// A raw identifier appears without its r#, which is held as a flag and not in the token's text.
std::string text_of(const Reader& r, Range range) {
  std::string out;
  for (std::uint32_t i = range.begin; i < range.end; ++i) {
    const Token& t = r.token(i);
    // Only the group's own delimiters are dropped; the tokens inside it are still written.
    if (t.is_invisible())
      continue;
    if (!out.empty())
      out += ' ';
    // For a delimiter, `ch` is an index and not a character: 0, 1 and 2 pick the round, curly and
    // square forms. The strings for opening and closing must keep the same order.
    if (t.kind == Kind::kOpen)
      out += "({["[t.ch];
    else if (t.kind == Kind::kClose)
      out += ")}]"[t.ch];
    else if (t.kind == Kind::kPunct)
      out += static_cast<char>(t.ch);
    else
      out += std::string(t.text, t.len);
  }
  return out;
}

struct ShapeCase {
  const char* ty;
  TypeShape::Kind kind;
  // kOneSegment: "name lifetimes,types,others | lifetime | type";
  // kReference: "lifetime | mut | elem"; kSlice, kArray: "elem | len";
  // kTuple: the number of elements.
  const char* detail;
};

TEST(PlainReaderTest, GivesEachFieldTypeItsShape) {
  using K = TypeShape::Kind;
  // `Vec<T, A = B>` has no lifetime, one type and one other argument, hence "0,1,1", and its
  // missing lifetime leaves two spaces between the bars. A lifetime is two tokens, so it reads "'
  // a". The trailing comma alone makes `(u8,)` a tuple, while `(u8)` is kOther.
  const ShapeCase cases[] = {
      {"u8", K::kOneSegment, "u8 0,0,0 |  | "},
      {"KestVec<'a, T>", K::kOneSegment, "KestVec 1,1,0 | ' a | T"},
      {"Cow<'a, [u8]>", K::kOneSegment, "Cow 1,1,0 | ' a | [ u8 ]"},
      {"RawBytesULE<4>", K::kOneSegment, "RawBytesULE 0,0,1 |  | "},
      {"Vec<T, A = B>", K::kOneSegment, "Vec 0,1,1 |  | T"},
      {"::core::primitive::u8", K::kPath, ""},
      {"<T as X>::Y", K::kPath, ""},
      {"&'a mut [T]", K::kReference, "' a | 1 | [ T ]"},
      {"&str", K::kReference, " | 0 | str"},
      {"[u8]", K::kSlice, "u8 | "},
      {"[RawBytesULE<2>; N + 1]", K::kArray, "RawBytesULE < 2 > | N + 1"},
      {"(u8, u16)", K::kTuple, "2"},
      {"(u8,)", K::kTuple, "1"},
      {"()", K::kTuple, "0"},
      {"(u8)", K::kOther, ""},
      {"fn(u8) -> u8", K::kOther, ""},
      {"m!(u8)", K::kOther, ""},
  };
  for (const ShapeCase& c : cases) {
    const std::string source = std::string("struct S { a: ") + c.ty + " }";
    const std::vector<std::uint8_t> wire = testing::wire_of(source);
    Array<Token> tokens;
    Failure failure;
    ASSERT_TRUE(decode(wire.data(), wire.size(), tokens, failure)) << c.ty;
    Reader r(tokens);
    Item item;
    ASSERT_TRUE(r.read_item(item)) << c.ty << ": " << testing::message_of(r.failure());
    ASSERT_EQ(item.fields.size(), 1u);
    // An item holds only a range into the reader's own list of fields, so the field is fetched
    // through the reader.
    const Field& f = r.fields[item.fields.begin];
    // The type's range is the type as written.
    const auto squeezed = [](std::string text) {
      std::erase(text, ' ');
      return text;
    };
    // text_of puts a space between all tokens and the source does not, so spaces are removed from
    // both sides first.
    EXPECT_EQ(squeezed(text_of(r, f.ty)), squeezed(c.ty));
    const TypeShape& s = f.shape;
    EXPECT_EQ(s.kind, c.kind) << c.ty;
    std::string detail;
    switch (s.kind) {
      case K::kOneSegment:
        // `name` is a single token index, widened here to a range of one token.
        detail = text_of(r, Range{s.name, s.name + 1}) + " " + std::to_string(s.lifetimes) + "," +
                 std::to_string(s.types) + "," + std::to_string(s.others) + " | " +
                 text_of(r, s.lifetime) + " | " + text_of(r, s.type_arg);
        break;
      case K::kReference:
        detail =
            text_of(r, s.lifetime) + " | " + std::to_string(s.mut) + " | " + text_of(r, s.elem);
        break;
      case K::kSlice:
      case K::kArray:
        // A slice has no length, so `[u8]` is expected to end right after the bar, as "u8 | ".
        detail = text_of(r, s.elem) + " | " + text_of(r, s.len);
        break;
      case K::kTuple:
        detail = std::to_string(s.elems);
        break;
      default:
        break;
    }
    // Path and other shapes leave `detail` empty, which is what their table rows hold.
    EXPECT_EQ(detail, c.detail) << c.ty;
  }
}

// A failure is a value: the message of the table with its holes filled,
// at the span of the token where reading stopped.
TEST(PlainReaderTest, FailsWithTheTablesMessageAtTheToken) {
  // Spans count tokens from 0, with a group taking one number for both delimiters. In the first
  // source `struct`, `S` and the brace are 0 to 2, so `fn` is 3. In the second, reading stops at
  // the closing brace, which carries the group's 2. The third runs out of tokens and falls back to
  // the call site.
  const struct {
    const char* source;
    const char* message;
    std::uint32_t span;
  } cases[] = {
      {"struct S { fn: u8 }", "expected identifier, found keyword `fn`", 3},
      {"struct S { a: Vec<u8 }", "expected `,` or `>`", 2},
      {"struct S", "expected `where`, `{`, `(` or `;`", kCallSite},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> wire = testing::wire_of(c.source);
    Array<Token> tokens;
    Failure failure;
    // The sources must decode, so that the failure checked below comes from the reader, which
    // keeps its own, and not from `failure`.
    ASSERT_TRUE(decode(wire.data(), wire.size(), tokens, failure));
    Reader r(tokens);
    Item item;
    ASSERT_FALSE(r.read_item(item)) << c.source;
    EXPECT_EQ(testing::message_of(r.failure()), c.message) << c.source;
    EXPECT_EQ(r.failure().span, c.span) << c.source;
  }
}

}  // namespace
}  // namespace kestvec::plain
