// The parse buffer: a position in one token stream.
//
// A `Cursor` walks the token trees of one stream, either the whole input or
// the inside of one group (`enter`). Rules peek any distance ahead, take
// tokens one at a time, rewind to a saved position for the few places where
// the grammar needs to look past a construct, and copy the tokens a node was
// parsed from with `since`. Errors point at the current token, or, at the end
// of the stream, at the close delimiter of the enclosing group (the call site
// for the top-level input).
//
// All cursors of one parse share a depth counter. `nest` raises it for the
// life of the returned guard and fails past `kMaxNestingDepth`, so recursion
// stays bounded even where nesting needs no groups (`&&&&u8`, `Vec<Vec<u8>>`).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "syntax/error.hpp"
#include "syntax/token.hpp"

namespace kestvec {

class Cursor {
 public:
  // Holds one level of nesting; releases it when destroyed.
  class [[nodiscard]] DepthGuard {
   public:
    explicit DepthGuard(int* depth) : depth_(depth) { ++*depth_; }
    DepthGuard(DepthGuard&& other) noexcept : depth_(other.depth_) { other.depth_ = nullptr; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    DepthGuard& operator=(DepthGuard&&) = delete;
    ~DepthGuard() {
      if (depth_ != nullptr)
        --*depth_;
    }

   private:
    int* depth_;
  };

  // `depth` is shared by every cursor of one parse and must outlive them.
  Cursor(const TokenStream& tokens, Span end, int* depth)
      : tokens_(&tokens), end_(end), depth_(depth) {}

  bool at_end() const { return pos_ >= tokens_->size(); }
  // The token `ahead` positions further on, or null past the end.
  const TokenTree* peek(std::size_t ahead = 0) const;
  // A plain (not raw) identifier with this text: keywords are matched this way.
  bool peek_ident(std::string_view text, std::size_t ahead = 0) const;
  bool peek_punct(char ch, std::size_t ahead = 0) const;
  // The characters of `op` as consecutive punctuation, each but the last
  // joint to the next: `::`, `->`, `...`.
  bool peek_op(std::string_view op, std::size_t ahead = 0) const;
  // `'` joint with an identifier.
  bool peek_lifetime(std::size_t ahead = 0) const;
  const Group* peek_group(Delimiter delimiter, std::size_t ahead = 0) const;

  // Takes the next token; the cursor must not be at the end.
  const TokenTree& take() { return (*tokens_)[pos_++]; }
  void skip(std::size_t n) { pos_ += n; }

  std::size_t pos() const { return pos_; }
  void rewind(std::size_t pos) { pos_ = pos; }
  // Copies of the tokens from `start` up to the current position.
  TokenStream since(std::size_t start) const;
  // The tokens from the current position to the end, taking them.
  TokenStream take_rest();

  // A cursor over the inside of `group`, sharing this cursor's depth.
  Cursor enter(const Group& group) const { return Cursor(group.stream, group.close, depth_); }

  // The span of the current token, or of the end of the stream.
  Span span() const;
  Error error(std::string message) const { return Error(span(), std::move(message)); }
  // Takes the punctuation `ch`, else "expected `ch`".
  Expected<Punct> expect_punct(char ch);
  // Succeeds at the end of the stream, else "unexpected token".
  Expected<Unit> expect_end() const;
  // One more level of nesting, or an error past `kMaxNestingDepth`.
  Expected<DepthGuard> nest() const;

 private:
  const TokenStream* tokens_;
  std::size_t pos_ = 0;
  Span end_;
  int* depth_;
};

// True for `_`, whether it arrives as an identifier or as punctuation.
bool is_underscore(const TokenTree* token);

// Runs `rule` over the whole of `tokens`: leftover tokens are an error.
template <typename Rule>
auto parse_whole(const TokenStream& tokens, Rule rule) -> decltype(rule(std::declval<Cursor&>())) {
  int depth = 0;
  Cursor cursor(tokens, Span::call_site(), &depth);
  auto result = rule(cursor);
  if (!result)
    return result;
  KV_TRY(cursor.expect_end());
  return result;
}

}  // namespace kestvec
