#include "source/entry/wire.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "entry/c_api.h"
#include "source/entry/entry.hpp"
#include "source/syntax/tokens/lex_chars.hpp"
#include "source/syntax/tokens/lexer.hpp"
#include "source/syntax/tokens/printer.hpp"
#include "test_support.hpp"

namespace kestvec {
namespace {

using testing::error_message;

using Bytes = std::vector<std::uint8_t>;

// A sample stream of tests/fixtures/wire, which the bridge's tests read too,
// so that both sides of the ABI are held to the same bytes: one record a
// line in hexadecimal, `#` starting a comment.
Bytes wire_sample(std::string_view name) {
  std::ifstream in(std::string(KV_SOURCE_DIR) + "/tests/fixtures/wire/" + std::string(name));
  EXPECT_TRUE(in.is_open()) << name;
  Bytes bytes;
  std::string line;
  while (std::getline(in, line)) {
    std::string digits;
    for (const char c : line.substr(0, line.find('#'))) {
      if (c != ' ' && c != '\t')
        digits += c;
    }
    EXPECT_EQ(digits.size() % 2, 0u) << line;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
      const int high = lexing::hex_value(static_cast<unsigned char>(digits[i]));
      const int low = lexing::hex_value(static_cast<unsigned char>(digits[i + 1]));
      EXPECT_TRUE(high >= 0 && low >= 0) << line;
      bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
  }
  EXPECT_FALSE(bytes.empty()) << name;
  return bytes;
}

// The stream of input.hex: `r#Foo '( -1 )` with spans 7, call site, 1, 2.
TokenStream sample_tokens() {
  TokenStream inner;
  inner.emplace_back(Literal{"-1", Span::host(2)});
  return {
      make_ident("r#Foo", Span::host(7)),
      make_punct('\'', Spacing::kJoint),
      make_group(Delimiter::kParenthesis, std::move(inner), Span::host(1)),
  };
}

TokenStream host_tokens_of(std::string_view text) {
  TokenStream tokens = testing::tokens_of(text);
  assign_host_spans(tokens);
  return tokens;
}

TEST(WireFormatTest, SampleBytesDecodeAndEncodeExactly) {
  const Bytes sample = wire_sample("input.hex");
  auto decoded = decode_tokens(sample);
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  EXPECT_EQ(*decoded, sample_tokens());
  EXPECT_TRUE(decoded->at(0).ident()->raw);
  EXPECT_EQ(encode_tokens(sample_tokens()), sample);
}

TEST(WireFormatTest, RoundTripKeepsEveryKindAndSpan) {
  TokenStream tokens = host_tokens_of(R"(
      #[repr(C, packed)] pub struct r#Type<'a> where T: ?Sized {
        a: [u8; 0x1F_u8], b: (), c: { x += 1 }, d: "é \"q\"", e: r#"raw"#, f: b'a', g: 1.5e3
      })");
  // Spans past the ones a table would hold in practice, and the call site.
  tokens.emplace_back(make_punct(';', Spacing::kAlone, Span::host(0xFFFFFFFE)));
  tokens.emplace_back(make_ident("tail"));
  TokenStream none;
  none.emplace_back(make_ident("inner", Span::host(0)));
  tokens.emplace_back(make_group(Delimiter::kNone, std::move(none), Span::host(3)));

  auto decoded = decode_tokens(encode_tokens(tokens));
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  EXPECT_EQ(*decoded, tokens);
  EXPECT_TRUE(decode_tokens({}).ok());
}

TEST(WireFormatTest, SpansThatAreNotHostSpansBecomeTheCallSite) {
  // The lexer's text positions mean nothing to the compiler.
  const TokenStream text_spanned = testing::tokens_of("a (b)");
  auto decoded = decode_tokens(encode_tokens(text_spanned));
  ASSERT_TRUE(decoded.ok());
  ASSERT_EQ(decoded->size(), 2u);
  EXPECT_TRUE(decoded->at(0).span().is_call_site());
  EXPECT_TRUE(decoded->at(1).span().is_call_site());
  EXPECT_TRUE(decoded->at(1).group()->stream[0].span().is_call_site());
  EXPECT_EQ(to_string(*decoded), testing::normalized("a (b)"));
}

TEST(WireMalformedTest, EveryTruncationIsAnError) {
  // Wrapped in a group so that no proper prefix is a complete stream.
  TokenStream wrapped;
  wrapped.emplace_back(make_group(Delimiter::kBracket, sample_tokens(), Span::host(9)));
  const Bytes full = encode_tokens(wrapped);
  for (std::size_t len = 1; len < full.size(); ++len) {
    const Bytes prefix(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(len));
    auto decoded = decode_tokens(prefix);
    EXPECT_FALSE(decoded.ok()) << "prefix of " << len << " bytes";
  }
  EXPECT_TRUE(decode_tokens(full).ok());
}

TEST(WireMalformedTest, InvalidRecordsAreErrors) {
  const Span at7 = Span::host(7);
  struct Case {
    Bytes bytes;
    std::string message;
    Span span = Span::call_site();
  };
  const Case cases[] = {
      {{0x00}, "unknown tag 0"},
      {{0x06, 0, 0, 0, 0}, "unknown tag 6"},
      {{0xFF}, "unknown tag 255"},
      {{0x05}, "unbalanced group close"},
      {{0x04, 7, 0, 0, 0, 1, 0x05, 0x05}, "unbalanced group close"},
      {{0x04, 7, 0, 0, 0, 1}, "unclosed group", at7},
      {{0x04, 0, 0, 0, 0, 1, 0x04, 7, 0, 0, 0, 2}, "unclosed group", at7},
      {{0x04, 7, 0, 0, 0, 4, 0x05}, "invalid delimiter 4", at7},
      {{0x02, 7, 0, 0, 0, 'a', 0}, "invalid punctuation character 97", at7},
      {{0x02, 7, 0, 0, 0, 0xC3, 0}, "invalid punctuation character 195", at7},
      {{0x02, 7, 0, 0, 0, 0, 0}, "invalid punctuation character 0", at7},
      {{0x02, 7, 0, 0, 0, '+', 2}, "invalid spacing 2", at7},
      {{0x01, 7, 0, 0, 0, 0, 0, 0, 0}, "empty identifier", at7},
      {{0x01, 7, 0, 0, 0, 2, 0, 0, 0, 'r', '#'}, "empty raw identifier", at7},
      {{0x03, 7, 0, 0, 0, 0, 0, 0, 0}, "empty literal", at7},
      {{0x01, 7, 0, 0, 0, 1, 0, 0, 0, 0xFF}, "invalid UTF-8 in identifier", at7},
      // Overlong `/`, a surrogate, a code point past U+10FFFF, a cut sequence.
      {{0x03, 7, 0, 0, 0, 2, 0, 0, 0, 0xC0, 0xAF}, "invalid UTF-8 in literal", at7},
      {{0x03, 7, 0, 0, 0, 3, 0, 0, 0, 0xED, 0xA0, 0x80}, "invalid UTF-8 in literal", at7},
      {{0x03, 7, 0, 0, 0, 4, 0, 0, 0, 0xF4, 0x90, 0x80, 0x80}, "invalid UTF-8 in literal", at7},
      {{0x03, 7, 0, 0, 0, 2, 0, 0, 0, 'a', 0xE2}, "invalid UTF-8 in literal", at7},
      // A length far past the end of the buffer.
      {{0x03, 7, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, '1'}, "truncated"},
  };
  for (const Case& c : cases) {
    auto decoded = decode_tokens(c.bytes);
    ASSERT_FALSE(decoded.ok()) << c.message;
    EXPECT_NE(decoded.error().message.find(c.message), std::string::npos)
        << decoded.error().message;
    EXPECT_EQ(decoded.error().start, c.span) << c.message;
  }
  // Valid multi-byte text passes: two-, three- and four-byte sequences.
  const Bytes utf8 = {0x03, 0,    0,    0,    0,    9,    0,    0,    0,
                      0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80};
  EXPECT_TRUE(decode_tokens(utf8).ok());
}

// `depth` nested brackets, the group at depth d (from 0) spanned host(d).
Bytes nested(std::size_t depth) {
  Bytes bytes;
  for (std::size_t d = 0; d < depth; ++d) {
    bytes.insert(bytes.end(),
                 {0x04, static_cast<std::uint8_t>(d), static_cast<std::uint8_t>(d >> 8),
                  static_cast<std::uint8_t>(d >> 16), 0, 2});
  }
  bytes.insert(bytes.end(), depth, 0x05);
  return bytes;
}

TEST(WireMalformedTest, NestingIsBounded) {
  EXPECT_TRUE(decode_tokens(nested(kMaxNestingDepth)).ok());

  auto one_too_deep = decode_tokens(nested(kMaxNestingDepth + 1));
  ASSERT_FALSE(one_too_deep.ok());
  EXPECT_EQ(one_too_deep.error().message.rfind("nesting too deep: ", 0), 0u);
  EXPECT_EQ(one_too_deep.error().start, Span::host(kMaxNestingDepth));

  EXPECT_FALSE(decode_tokens(nested(100000)).ok());
}

// `count` bytes of a little-endian u32.
void put(Bytes& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k)
    out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

// The output stream of output.hex, `struct S <'a> (T S) U <'a> S` for the
// input `S T ;`, decodes, and the core writes exactly those bytes for it.
TEST(WireOutputTest, SampleBytesDecodeAndEncodeExactly) {
  const TokenStream input = host_tokens_of("S T ;");
  const HostTokens handles({&input});
  const Bytes sample = wire_sample("output.hex");
  auto decoded = decode_output(sample, handles);
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  EXPECT_EQ(to_string(*decoded), testing::normalized("struct S <'a> (T S) U <'a> S"));
  ASSERT_EQ(decoded->size(), 13u);
  EXPECT_TRUE(decoded->at(0).span().is_call_site());
  EXPECT_EQ(decoded->at(1).span(), Span::host(0));
  EXPECT_TRUE(decoded->at(6).span().is_call_site());
  EXPECT_EQ(decoded->at(6).group()->stream.at(0).span(), Span::host(1));
  EXPECT_EQ(decoded->at(6).group()->stream.at(1).span(), Span::host(0));
  EXPECT_EQ(decoded->at(7).span(), Span::host(2));
  EXPECT_TRUE(decoded->at(11).span().is_call_site());
  EXPECT_EQ(decoded->at(12).span(), Span::host(0));
  EXPECT_EQ(encode_output(*decoded, handles), sample);
}

// Streams as generators make them, each with the tokens of the input
// `input` numbered as the bridge would: an output decodes to exactly the
// stream that was encoded, spans and spacing included, however its trees
// mix the call site and the user's tokens.
TEST(WireOutputTest, EveryStreamRoundTripsExactly) {
  TokenStream input = host_tokens_of(
      "#[repr(C, packed)] struct S<'a> { a: ::k::R<2>, b: [u8; 3], c: &'a u8, d: $crate::X }");
  // A `$crate` identifier, which only the compiler can make.
  input.emplace_back(make_ident("$crate", Span::host(99)));
  assign_host_spans(input);
  const HostTokens handles({&input});
  const TokenStream& body = input[8].group()->stream;

  auto tokens = [](std::string_view text) { return testing::tokens_of(text); };
  // The call site for every template token, as templates make them.
  auto at_call_site = [](std::string_view text) {
    auto lexed = lex(text, LexOptions{.fixed_span = Span::call_site()});
    EXPECT_TRUE(lexed.ok()) << text;
    return lexed ? std::move(lexed).value() : TokenStream{};
  };
  auto cat = [](std::initializer_list<TokenStream> parts) {
    TokenStream out;
    for (const TokenStream& part : parts)
      extend(out, part);
    return out;
  };
  auto group = [](Delimiter d, TokenStream inner, Span span = Span::call_site()) {
    TokenStream out;
    out.emplace_back(make_group(d, std::move(inner), span));
    return out;
  };
  auto one = [](TokenTree tree) { return TokenStream{std::move(tree)}; };
  const TokenStream field_type(body.begin() + 2, body.begin() + 11);   // `::k::R<2>`
  const TokenStream array_type(body.begin() + 14, body.begin() + 15);  // `[u8; 3]`

  const std::vector<TokenStream> cases = {
      {},
      at_call_site("unsafe impl k::ULE for X { fn f() -> ::core::result::Result<(), E> {} }"),
      // The user's tokens amid template tokens, at the top and in groups.
      cat({at_call_site("impl"), one(input[3]),
           group(Delimiter::kBrace, cat({at_call_site("const _: usize = size_of::<"), field_type,
                                         at_call_site(">();")}))}),
      cat({at_call_site("a"),
           group(Delimiter::kBrace,
                 cat({at_call_site("x ::"), array_type,
                      group(Delimiter::kParenthesis, cat({one(input[3]), at_call_site(",")}))}))}),
      // Tokens made with a user's span, and a user group with a changed
      // inside.
      cat({at_call_site("const"), one(make_ident("__KESTVEC_SIZE_0", body[0].span())),
           one(make_punct(';', Spacing::kAlone, body[1].span())),
           group(Delimiter::kBrace, at_call_site("changed"), input[8].span())}),
      // Invisible groups and the `$crate` token.
      cat({group(Delimiter::kNone, at_call_site("a + b")), one(input.back()), at_call_site("::")}),
      // Punctuation whose spacing the text would lose: joint before a
      // user's token, before a group, at the end; `'` before a user's token
      // or alone; `/` before `/` and `*`.
      cat({one(make_punct('&', Spacing::kJoint)), one(input[3]),
           one(make_punct(':', Spacing::kJoint)), group(Delimiter::kParenthesis, {}),
           one(make_punct('\'', Spacing::kJoint)), one(input[3]),
           one(make_punct('\'', Spacing::kAlone)), at_call_site("a"),
           one(make_punct('/', Spacing::kJoint)), one(make_punct('/', Spacing::kAlone)),
           one(make_punct('/', Spacing::kJoint)), one(make_punct('*', Spacing::kAlone)),
           one(make_punct('=', Spacing::kJoint))}),
      // Identifiers and literals the text cannot carry.
      cat({one(make_ident("r#crate")), one(make_ident("é")), one(Literal{"-1", Span::call_site()}),
           one(Literal{"1u8", Span::call_site()}), at_call_site("r#type 'a x")}),
      // A real expansion, and one of input with text spans (which travel as
      // the call site) for good measure.
      ule_derive(input),
      tokens("fn f() { 'a: loop { break 'a; } }"),
  };
  for (const TokenStream& stream : cases) {
    SCOPED_TRACE(to_string(stream));
    auto decoded = decode_output(encode_output(stream, handles), handles);
    ASSERT_TRUE(decoded.ok()) << decoded.error().message;
    TokenStream expected = stream;
    // Positions in text mean nothing to the compiler.
    for (TokenTree& token : expected) {
      if (token.span().kind() == Span::Kind::kText) {
        expected = at_call_site(to_string(stream));
        break;
      }
    }
    EXPECT_EQ(*decoded, expected) << to_string(*decoded);
  }
}

// Counts the records of an output buffer that spell a token out, and the
// handles it holds, a piece named again counting as often as it is named.
struct RecordCounts {
  int spelled = 0;
  std::uint32_t handles = 0;
};

RecordCounts count_records(const Bytes& out) {
  RecordCounts counts;
  std::size_t at = 1 + 4;
  std::uint32_t text_len = 0;
  for (int k = 3; k >= 0; --k)
    text_len = (text_len << 8) | out[at + static_cast<std::size_t>(k)];
  at += 4 + text_len;
  auto u32_at = [&](std::size_t i) {
    return static_cast<std::uint32_t>(out[i] | out[i + 1] << 8 | out[i + 2] << 16 |
                                      out[i + 3] << 24);
  };
  std::vector<RecordCounts> pieces;
  bool keep = false;
  while (at < out.size()) {
    const RecordCounts before = counts;
    const bool kept = std::exchange(keep, false);
    switch (static_cast<WireTag>(out[at])) {
      case WireTag::kRun:
      case WireTag::kLastRun:
        at += 5;
        break;
      case WireTag::kKeep:
        keep = true;
        at += 1;
        break;
      case WireTag::kPiece:
      case WireTag::kLastPiece:
        counts.spelled += pieces.at(u32_at(at + 1)).spelled;
        counts.handles += pieces.at(u32_at(at + 1)).handles;
        at += 5;
        break;
      case WireTag::kClose:
        at += 1;
        break;
      case WireTag::kOpen:
        at += 6;
        break;
      case WireTag::kHandles:
        counts.handles += u32_at(at + 5);
        at += 9;
        break;
      case WireTag::kPunct:
        ++counts.spelled;
        at += 7;
        break;
      default:  // Ident, Literal
        ++counts.spelled;
        at += 9 + u32_at(at + 5);
        break;
    }
    if (kept)
      pieces.push_back({counts.spelled - before.spelled, counts.handles - before.handles});
  }
  return counts;
}

TEST(WireOutputTest, UserTokensTravelAsHandlesAndTemplatesAsText) {
  TokenStream item = host_tokens_of("#[repr(C, packed)] struct S { a: ::k::R<2>, b: X::T }");
  // `X` becomes `$crate`, which only the compiler can make.
  Ident& x = std::get<Ident>(item[4].group()->stream[14].value);
  ASSERT_EQ(x.text, "X");
  x.text = "$crate";
  const HostTokens handles({&item});
  const TokenStream out = ule_derive(item);
  const RecordCounts counts = count_records(encode_output(out, handles));
  // Each field's type goes back twice or more, all of it as handles; what
  // is spelled out is only what the core made with a field's span.
  std::uint32_t user_tokens = 0;
  int made_at_a_field = 0;
  std::vector<const TokenStream*> pending{&out};
  while (!pending.empty()) {
    const TokenStream* stream = pending.back();
    pending.pop_back();
    for (const TokenTree& token : *stream) {
      if (const Group* group = token.group())
        pending.push_back(&group->stream);
      if (token.span().kind() != Span::Kind::kHost)
        continue;
      if (handles.is_received(token))
        ++user_tokens;
      else
        ++made_at_a_field;
    }
  }
  EXPECT_GT(user_tokens, 10u);
  EXPECT_EQ(counts.handles, user_tokens);
  EXPECT_EQ(counts.spelled, made_at_a_field);
}

// The generators repeat much of their text, field by field: a run that
// recurs, at any depth, is in the text once and named again, and the
// output still decodes to the stream.
TEST(WireOutputTest, ARecurringRunIsInTheTextOnce) {
  const TokenStream input = host_tokens_of("X");
  const HostTokens handles({&input});
  auto text = [](std::string_view source) {
    auto lexed = lex(source, LexOptions{.fixed_span = Span::call_site()});
    EXPECT_TRUE(lexed.ok()) << source;
    return lexed ? std::move(lexed).value() : TokenStream{};
  };
  TokenStream stream = text("a :: b");
  stream.push_back(input[0]);
  extend(stream, text("a :: b"));
  TokenStream inner = text("c");
  inner.push_back(input[0]);
  extend(inner, text("a :: b"));
  stream.push_back(make_group(Delimiter::kBrace, std::move(inner)));
  extend(stream, text("c"));

  const Bytes out = encode_output(stream, handles);
  ASSERT_GT(out.size(), 9u);
  EXPECT_EQ(out[1], 2);  // Runs in the text.
  const std::string_view printed(reinterpret_cast<const char*>(out.data()) + 9, out[5]);
  EXPECT_EQ(printed, "(a :: b)(c)");
  auto decoded = decode_output(out, handles);
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  EXPECT_EQ(*decoded, stream) << to_string(*decoded);
}

TEST(WireOutputTest, MalformedOutputIsAnError) {
  const TokenStream input = host_tokens_of("S T ;");
  const HostTokens handles({&input});
  auto with_text = [](std::string_view text, std::uint32_t runs, Bytes records) {
    Bytes out{0x06};
    put(out, runs);
    put(out, static_cast<std::uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    out.insert(out.end(), records.begin(), records.end());
    return out;
  };
  struct Case {
    Bytes bytes;
    std::string message;
  };
  const Case cases[] = {
      {{}, "truncated"},
      {{0x07}, "does not start with its text"},
      {with_text("(a)", 2, {0x07}), "holds 1 runs, not 2"},
      {with_text("a", 1, {0x07}), "not in parentheses"},
      {with_text("(a", 1, {0x07}), "does not lex"},
      {with_text("(a)", 1, {0x07, 1, 0, 0, 0}), "run 1 of 1 in the text"},
      {with_text("(a)", 1, {0x07, 0, 0, 0}), "truncated"},
      {with_text("(a)", 1, {0x09, 0, 0, 0, 0, 0x07, 0, 0, 0, 0}), "run 0 after its last"},
      {with_text("", 0, {0x0A, 0x07, 0, 0, 0, 0}), "Keep record before neither"},
      {with_text("", 0, {0x0A}), "Keep record at the end"},
      {with_text("", 0, {0x0B, 0, 0, 0, 0}), "no piece 0 to name"},
      {with_text("", 0, {0x0A, 0x08, 0, 0, 0, 0, 1, 0, 0, 0, 0x0C, 0, 0, 0, 0, 0x0B, 0, 0, 0, 0}),
       "no piece 0 to name"},
      {with_text("", 0, {0x08, 2, 0, 0, 0, 2, 0, 0, 0}), "no input token with span 3"},
      {with_text("", 0, {0x08, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0}), "no input token"},
      {with_text("", 0, {0x06}), "unknown tag 6"},
      {with_text("", 0, {0x04, 0, 0, 0, 0, 1}), "unclosed group"},
  };
  for (const Case& c : cases) {
    auto decoded = decode_output(c.bytes, handles);
    ASSERT_FALSE(decoded.ok()) << c.message;
    EXPECT_NE(decoded.error().message.find(c.message), std::string::npos)
        << decoded.error().message;
  }
}

// Runs the C entry point and decodes what it returns, with the handles of
// `attr` and `item`; the buffer is always released through the ABI's own
// free function.
struct CallResult {
  std::int32_t status;
  std::string message;  // For status 1.
  TokenStream tokens;   // For status 0.
};

CallResult call(std::string_view name, const Bytes& attr, const Bytes& item) {
  std::uint8_t* out = nullptr;
  std::size_t out_len = 0;
  CallResult result{kestvec_derive_expand(name.data(), name.size(), attr.data(), attr.size(),
                                          item.data(), item.size(), &out, &out_len),
                    "",
                    {}};
  if (result.status == 0) {
    const auto attr_tokens = decode_tokens(attr);
    const auto item_tokens = decode_tokens(item);
    const TokenStream none;
    const HostTokens handles =
        attr_tokens && item_tokens ? HostTokens({&*attr_tokens, &*item_tokens}) : HostTokens();
    auto decoded = decode_output({out, out_len}, handles);
    EXPECT_TRUE(decoded.ok()) << "the core's output does not decode: "
                              << (decoded ? "" : decoded.error().message);
    if (decoded)
      result.tokens = std::move(decoded).value();
  } else if (out != nullptr) {
    result.message.assign(reinterpret_cast<const char*>(out), out_len);
  }
  kestvec_derive_free(out, out_len);
  return result;
}

TEST(WireCApiTest, UndecodableInputIsACompileError) {
  const Bytes sample = wire_sample("input.hex");
  const CallResult truncated = call("ULE", {}, Bytes(sample.begin(), sample.end() - 1));
  EXPECT_EQ(truncated.status, 0);
  EXPECT_EQ(error_message(truncated.tokens), "malformed token stream: unclosed group");
  EXPECT_EQ(truncated.tokens[7].span(), Span::host(1));

  const CallResult bad_attr = call("ULE", {0x05}, sample);
  EXPECT_EQ(bad_attr.status, 0);
  EXPECT_NE(error_message(bad_attr.tokens).find("unbalanced group close"), std::string::npos);
}

TEST(WireCApiTest, ExpansionKeepsTheInputSpans) {
  // The item's tokens numbered as the bridge would: `S` is token 8.
  const TokenStream item = host_tokens_of("#[repr(C, packed)] struct S { a: u8 }");
  const CallResult ok = call("ULE", {}, encode_tokens(item));
  ASSERT_EQ(ok.status, 0);
  EXPECT_EQ(error_message(ok.tokens), "");
  ASSERT_FALSE(ok.tokens.empty());
  EXPECT_TRUE(ok.tokens[0].is_punct('#'));
  EXPECT_TRUE(ok.tokens[0].span().is_call_site());
  const auto name = std::find_if(ok.tokens.begin(), ok.tokens.end(),
                                 [](const TokenTree& t) { return t.is_ident("S"); });
  ASSERT_NE(name, ok.tokens.end());
  EXPECT_EQ(name->span(), Span::host(8));

  // A generator's error comes back at the span it names.
  const CallResult misuse = call("ULE", {}, encode_tokens(host_tokens_of("struct S;")));
  ASSERT_EQ(misuse.status, 0);
  EXPECT_NE(error_message(misuse.tokens).find("must be applied to a #[repr"), std::string::npos);
  EXPECT_EQ(misuse.tokens[0].span(), Span::host(0));
}

TEST(WireCApiTest, InternalFailuresNameTheMacro) {
  struct Case {
    const char* name;
    std::size_t name_len;
    std::string message;
  };
  const Case cases[] = {
      {"ULE", 3, "derive(ULE): internal error: null input buffer"},
      {"make_varule", 11, "#[make_varule]: internal error: null input buffer"},
      {"Nope", 4, "kestvec-derive macro `Nope`: internal error: null input buffer"},
      {nullptr, 3, "kestvec-derive: internal error: null macro name"},
  };
  for (const Case& c : cases) {
    std::uint8_t* out = nullptr;
    std::size_t out_len = 0;
    const std::uint8_t* null_input = nullptr;
    ASSERT_EQ(kestvec_derive_expand(c.name, c.name_len, nullptr, 0, null_input, 3, &out, &out_len),
              1);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), out_len), c.message);
    kestvec_derive_free(out, out_len);
  }
}

TEST(WireCApiTest, TheMacroIsFoundByItsName) {
  const Bytes item = encode_tokens(host_tokens_of("#[repr(transparent)] struct S(u8);"));
  const auto implements = [&](std::string_view name, const std::string& trait) {
    const std::string out = to_string(call(name, {}, item).tokens);
    return out.find("unsafe impl kestvec :: ule :: " + trait + " for S") != std::string::npos;
  };
  // The name is its bytes, not a C string: `ULEX` cut to 3 is `ULE`.
  EXPECT_TRUE(implements(std::string_view("ULEX", 3), "ULE"));
  EXPECT_TRUE(implements("VarULE", "VarULE"));
  // An unknown name is the core's compile error, with or without input
  // (empty inputs may be passed as null).
  for (const std::string_view name : {std::string_view("ULEX"), std::string_view()}) {
    const CallResult unknown = call(name, {}, {});
    EXPECT_EQ(unknown.status, 0);
    EXPECT_EQ(error_message(unknown.tokens),
              "kestvec-derive has no macro `" + std::string(name) + "`");
  }
  kestvec_derive_free(nullptr, 0);
}

}  // namespace
}  // namespace kestvec
