#include "entry/wire.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "entry/c_api.h"
#include "syntax/printer.hpp"
#include "test_support.hpp"

namespace kestvec {
namespace {

using testing::error_message;

using Bytes = std::vector<std::uint8_t>;

// `r#Foo '( -1 )` with spans 7, call site, 1 and 2: every record kind once.
// The bridge's own tests read the same bytes, which pins the format on both
// sides of the ABI.
const Bytes kSample = {
    0x01, 7,    0,    0,    0,    5,    0, 0, 0, 'r', '#', 'F', 'o', 'o',  //
    0x02, 0xFF, 0xFF, 0xFF, 0xFF, '\'', 1,                                 //
    0x04, 1,    0,    0,    0,    0,                                       //
    0x03, 2,    0,    0,    0,    2,    0, 0, 0, '-', '1',                 //
    0x05,
};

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
  auto decoded = decode_tokens(kSample);
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  EXPECT_EQ(*decoded, sample_tokens());
  EXPECT_TRUE(decoded->at(0).ident()->raw);
  EXPECT_EQ(encode_tokens(sample_tokens()), kSample);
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

// Runs the C entry point and decodes what it returns; the buffer is always
// released through the ABI's own free function.
struct CallResult {
  std::int32_t status;
  std::string message;  // For status 1.
  TokenStream tokens;   // For status 0.
};

CallResult call(std::uint32_t row, const Bytes& attr, const Bytes& item) {
  std::uint8_t* out = nullptr;
  std::size_t out_len = 0;
  CallResult result{kestvec_derive_expand(row, attr.data(), attr.size(), item.data(), item.size(),
                                          &out, &out_len),
                    "",
                    {}};
  if (result.status == 0) {
    auto decoded = decode_tokens({out, out_len});
    EXPECT_TRUE(decoded.ok()) << "the core's output does not decode";
    if (decoded)
      result.tokens = std::move(decoded).value();
  } else if (out != nullptr) {
    result.message.assign(reinterpret_cast<const char*>(out), out_len);
  }
  kestvec_derive_free(out, out_len);
  return result;
}

TEST(WireCApiTest, UndecodableInputIsACompileError) {
  const CallResult truncated = call(0, {}, Bytes(kSample.begin(), kSample.end() - 1));
  EXPECT_EQ(truncated.status, 0);
  EXPECT_EQ(error_message(truncated.tokens), "malformed token stream: unclosed group");
  EXPECT_EQ(truncated.tokens[7].span(), Span::host(1));

  const CallResult bad_attr = call(0, {0x05}, kSample);
  EXPECT_EQ(bad_attr.status, 0);
  EXPECT_NE(error_message(bad_attr.tokens).find("unbalanced group close"), std::string::npos);
}

TEST(WireCApiTest, ExpansionKeepsTheInputSpans) {
  // The item's tokens numbered as the bridge would: `S` is token 8.
  const TokenStream item = host_tokens_of("#[repr(C, packed)] struct S { a: u8 }");
  const CallResult ok = call(0, {}, encode_tokens(item));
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
  const CallResult misuse = call(0, {}, encode_tokens(host_tokens_of("struct S;")));
  ASSERT_EQ(misuse.status, 0);
  EXPECT_NE(error_message(misuse.tokens).find("must be applied to a #[repr"), std::string::npos);
  EXPECT_EQ(misuse.tokens[0].span(), Span::host(0));
}

TEST(WireCApiTest, InternalFailuresNameTheMacro) {
  std::uint8_t* out = nullptr;
  std::size_t out_len = 0;
  const std::uint8_t* null_input = nullptr;
  ASSERT_EQ(kestvec_derive_expand(0, nullptr, 0, null_input, 3, &out, &out_len), 1);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out), out_len),
            "derive(ULE): internal error: null input buffer");
  kestvec_derive_free(out, out_len);

  // Empty inputs may be passed as null; an unknown row is the entry's error.
  const CallResult unknown = call(99, {}, {});
  EXPECT_EQ(unknown.status, 0);
  EXPECT_NE(error_message(unknown.tokens).find("unknown macro"), std::string::npos);
  kestvec_derive_free(nullptr, 0);
}

}  // namespace
}  // namespace kestvec
