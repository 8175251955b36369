// Every message a user can see from the plain core, whole, in one table: a
// search for the text of an error finds it here. A message may hold named
// holes (`{keyword}`), which the failure's arguments fill left to right.
#pragma once

#include <cstdint>

#include "plain/support.hpp"

namespace kestvec::plain {

// X(name, text)
#define KV_PLAIN_MESSAGES(X)                                                          \
  /* Decoding the token stream the bridge sends. */                                   \
  X(kWireTruncated, "malformed token stream: truncated")                              \
  X(kWireEmptyIdent, "malformed token stream: empty identifier")                      \
  X(kWireIdentUtf8, "malformed token stream: invalid UTF-8 in identifier")            \
  X(kWireEmptyRaw, "malformed token stream: empty raw identifier")                    \
  X(kWireEmptyLiteral, "malformed token stream: empty literal")                       \
  X(kWireLiteralUtf8, "malformed token stream: invalid UTF-8 in literal")             \
  X(kWirePunct, "malformed token stream: invalid punctuation character {char}")       \
  X(kWireSpacing, "malformed token stream: invalid spacing {spacing}")                \
  X(kWireDelimiter, "malformed token stream: invalid delimiter {delimiter}")          \
  X(kWireUnbalanced, "malformed token stream: unbalanced group close at byte {byte}") \
  X(kWireUnknownTag, "malformed token stream: unknown tag {tag} at byte {byte}")      \
  X(kWireUnclosed, "malformed token stream: unclosed group")                          \
  X(kNestingTooDeep, "nesting too deep: more than 256 levels")                        \
  /* Reading the item. */                                                             \
  X(kExpectedItem, "expected `struct`, `enum` or `union`")                            \
  X(kInnerAttribute, "an inner attribute is not permitted here")                      \
  X(kExpectedBracket, "expected `[`")                                                 \
  X(kExpectedIdent, "expected identifier")                                            \
  X(kFoundKeyword, "expected identifier, found keyword `{keyword}`")                  \
  X(kUnexpectedToken, "unexpected token")                                             \
  X(kExpectedExpression, "expected expression")                                       \
  X(kExpectedStructBody, "expected `where`, `{`, `(` or `;`")                         \
  X(kExpectedBraceOrSemi, "expected `{` or `;`")                                      \
  X(kExpectedBrace, "expected `{`")                                                   \
  X(kExpectedParen, "expected `(`")                                                   \
  X(kExpectedComma, "expected `,`")                                                   \
  X(kExpectedCommaOrGt, "expected `,` or `>`")                                        \
  X(kExpectedColon, "expected `:`")                                                   \
  X(kExpectedSemi, "expected `;`")                                                    \
  X(kExpectedLt, "expected `<`")                                                      \
  X(kExpectedGt, "expected `>`")                                                      \
  X(kExpectedColons, "expected `::`")                                                 \
  X(kExpectedType, "expected type")                                                   \
  X(kExpectedMutOrConst, "expected `mut` or `const`")                                 \
  X(kExpectedTraitBound, "expected trait bound")                                      \
  X(kExpectedFn, "expected `fn`")                                                     \
  X(kExpectedConst, "expected `const`")                                               \
  X(kExpectedLifetime, "expected lifetime")                                           \
  X(kExpectedCaptured, "expected lifetime or type parameter")                         \
  X(kExpectedConstDefault, "expected a literal, a block or a path")                   \
  X(kExpectedLiteral, "expected literal")

enum class Msg : std::uint8_t {
#define KV_PLAIN_MESSAGE_NAME(name, text) name,
  KV_PLAIN_MESSAGES(KV_PLAIN_MESSAGE_NAME)
#undef KV_PLAIN_MESSAGE_NAME
};

// The text of `msg`, holes unfilled.
Str message_text(Msg msg);

// The span the wire names the call site with.
inline constexpr std::uint32_t kCallSite = 0xFFFFFFFF;

// A failure as a value: where, what, and what fills the message's holes.
struct Failure {
  struct Arg {
    Str text;
    std::uint64_t number = 0;
    bool is_text = false;
  };
  std::uint32_t span = kCallSite;
  Msg msg = Msg::kUnexpectedToken;
  Arg args[2];
  std::uint8_t arg_count = 0;

  // Fills the next hole; a message has two at the most.
  Failure& with(Str text) {
    if (arg_count < 2)
      args[arg_count++] = Arg{text, 0, true};
    return *this;
  }
  Failure& with(std::uint64_t number) {
    if (arg_count < 2)
      args[arg_count++] = Arg{Str(), number, false};
    return *this;
  }
};

// Appends the message of `failure` with its holes filled.
void write_message(const Failure& failure, Bytes& out);

}  // namespace kestvec::plain
