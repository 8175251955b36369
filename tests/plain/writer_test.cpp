// The text writer's output read back by today's decoder of the output wire,
// as the bridge reads it: the text it was meant to be, the user's tokens
// with their own spans, made identifiers with the spans given, everything
// else at the call site.
#include "syntax/writer.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "plain_support.hpp"
#include "source/entry/wire.hpp"
#include "source/syntax/tokens/lexer.hpp"
#include "source/syntax/tokens/printer.hpp"
#include "syntax/reader.hpp"

namespace kestvec::plain {
namespace {

// "text@span" of every token, groups at their open delimiter, in order.
void spans_of(const TokenStream& tokens, std::string& out) {
  for (const TokenTree& t : tokens) {
    const Span span = t.span();
    const std::string at =
        span.kind() == Span::Kind::kHost ? std::to_string(span.host_index()) : std::string("c");
    if (const Group* g = t.group()) {
      out += "group@" + at + " ";
      spans_of(g->stream, out);
      out += "end ";
    } else {
      out += to_string(t) + "@" + at + " ";
    }
  }
}

// The item, its tokens for both decoders, and what the reader made of it.
struct Input {
  std::vector<std::uint8_t> wire;
  Array<Token> tokens;
  TokenStream stream;
  Item item;
  Reader* reader = nullptr;

  explicit Input(const char* text) : wire(testing::wire_of(text)) {
    Failure failure;
    EXPECT_TRUE(decode(wire.data(), wire.size(), tokens, failure));
    stream = std::move(decode_tokens(wire)).value();
  }
};

struct Decoded {
  std::string text;
  std::string spans;
};

Decoded round_trip(Writer& writer, const TokenStream& input) {
  Bytes out;
  EXPECT_TRUE(writer.finish(out));
  const TokenStream attr;
  const HostTokens hosts({&attr, &input});
  auto decoded = decode_output(std::span<const std::uint8_t>(out.data(), out.size()), hosts);
  if (!decoded)
    return {"does not decode: " + decoded.error().message, ""};
  Decoded d{to_string(*decoded), ""};
  spans_of(*decoded, d.spans);
  return d;
}

TEST(PlainWriterTest, FillsHolesWithTextTokensAndMadeIdentifiers) {
  // Span ids: struct 0, S 1, {} 2, a 3, : 4, Vec 5, < 6, u8 7, > 8, , 9,
  // b 10, : 11, [] 12, u8 13, ; 14, 4 15.
  Input in("struct S { a: Vec<u8>, b: [u8; 4] }");
  Reader reader(in.tokens);
  ASSERT_TRUE(reader.read_item(in.item));
  const Field& a = reader.fields[0];
  const Field& b = reader.fields[1];
  Writer w(in.tokens);
  w.write(
      "impl ::kestvec::Check for {name} {\n"
      "    fn f(x: {a}, y: &'static {kind}) -> [{b}; 1] { let {size} = {zero}; }\n"
      "}\n"
      "const _: () = ();",
      {Fill::of_tokens("name", Range{in.item.name, in.item.name + 1}), Fill::of_tokens("a", a.ty),
       Fill::of_tokens("b", b.ty), Fill::of_text("kind", "str"),
       Fill::of_ident("size", "__KESTVEC_SIZE_0", in.tokens[a.name].span),
       Fill::of_text("zero", "0usize")});
  const Decoded d = round_trip(w, in.stream);
  EXPECT_EQ(d.text, to_string(lex("impl ::kestvec::Check for S { fn f(x: Vec<u8>, y: &'static str) "
                                  "-> [[u8; 4]; 1] { let __KESTVEC_SIZE_0 = 0usize; } } "
                                  "const _: () = ();")
                                  .value()));
  // The groups that hold records are records at the call site; the user's
  // tokens keep theirs, the made identifier has the field name's.
  EXPECT_EQ(d.spans,
            "impl@c :@c :@c kestvec@c :@c :@c Check@c for@c S@1 group@c fn@c f@c group@c x@c :@c "
            "Vec@5 <@6 u8@7 >@8 ,@c y@c :@c &@c '@c static@c str@c end -@c >@c group@c group@12 "
            "u8@13 ;@14 4@15 end ;@c 1@c end group@c let@c __KESTVEC_SIZE_0@3 =@c 0usize@c ;@c end "
            "end const@c _@c :@c group@c end =@c group@c end ;@c ");
}

TEST(PlainWriterTest, PassesTokensOfInvisibleGroupsAndCallSiteTokens) {
  // A `$t:ty` fragment (an invisible group) whole, and the tokens inside
  // one from a range that starts in it; a token without a host span
  // spelled out.
  Input in("struct S(u8);");
  Array<Token> tokens;
  for (const Token& t : in.tokens)
    tokens.push(t);
  Token open{};
  open.kind = Kind::kOpen;
  open.ch = static_cast<std::uint8_t>(Delim::kNone);
  open.span = 5;
  Token close = open;
  close.kind = Kind::kClose;
  // struct S ( $(u8 u16) ) ;  with `u16` at the call site.
  Array<Token> wrapped;
  wrapped.append(tokens.data(), 3);
  wrapped.push(open);
  wrapped.push(tokens[3]);
  Token extra = tokens[3];
  extra.span = kCallSite;
  extra.text = "u16";
  extra.len = 3;
  wrapped.push(extra);
  wrapped.push(close);
  wrapped.append(tokens.data() + 4, tokens.size() - 4);
  const std::vector<std::uint8_t> wire = testing::wire_of(wrapped.data(), wrapped.size());
  Array<Token> flat;
  Failure failure;
  ASSERT_TRUE(decode(wire.data(), wire.size(), flat, failure));
  const TokenStream stream = std::move(decode_tokens(wire)).value();
  Writer w(flat);
  w.write("type A = ({whole}); type B = ({inside});",
          {Fill::of_tokens("whole", Range{3, 7}), Fill::of_tokens("inside", Range{4, 7})});
  const Decoded d = round_trip(w, stream);
  EXPECT_EQ(d.spans,
            "type@c A@c =@c group@c group@5 u8@3 u16@c end end ;@c type@c B@c =@c group@c u8@3 "
            "u16@c end ;@c ")
      << d.text;
}

TEST(PlainWriterTest, WritesEachDistinctRunAndRecurringRecordOnce) {
  // Span ids: struct 0, S 1, ; 2.
  Input in("struct S;");
  Writer w(in.tokens);
  const Range name{1, 2};
  w.write("{s} + {s} + {s} - 1", {Fill::of_tokens("s", name)});
  Bytes out;
  {
    Writer copy(in.tokens);
    copy.write("{s} + {s} + {s} - 1", {Fill::of_tokens("s", name)});
    ASSERT_TRUE(copy.finish(out));
  }
  // ` + ` twice and ` - 1`: two runs in the text, the first named twice.
  EXPECT_EQ(out[1], 2);
  const std::string text(reinterpret_cast<const char*>(out.data()) + 9, out[5]);
  EXPECT_EQ(text, "( + )( - 1)");
  // The name is kept the first time and named again as a piece; the first
  // run's last naming is a LastRun.
  const std::vector<std::uint8_t> records(out.data() + 9 + out[5], out.data() + out.size());
  const std::vector<std::uint8_t> expected = {
      0x0A, 0x08, 1, 0, 0, 0, 1, 0, 0, 0,  // Keep, Handles S
      0x07, 0,    0, 0, 0,                 // Run 0
      0x0B, 0,    0, 0, 0,                 // Piece 0
      0x09, 0,    0, 0, 0,                 // LastRun 0
      0x0C, 0,    0, 0, 0,                 // LastPiece 0
      0x09, 1,    0, 0, 0,                 // LastRun 1
  };
  EXPECT_EQ(records, expected);
  const Decoded d = round_trip(w, in.stream);
  EXPECT_EQ(d.spans, "S@1 +@c S@1 +@c S@1 -@c 1@c ");
}

TEST(PlainWriterTest, RefusesTextThatLeavesGroupsUnbalanced) {
  Input in("struct S;");
  for (const char* text : {"fn f() {", "fn f() }", "fn f(]"}) {
    Writer w(in.tokens);
    w.text(Str(text, std::strlen(text)));
    Bytes out;
    EXPECT_FALSE(w.finish(out)) << text;
  }
}

}  // namespace
}  // namespace kestvec::plain
