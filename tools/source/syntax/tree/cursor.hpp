// The parse buffer: a position in one token stream.
//
// A `Cursor` walks the token trees of one stream, either the whole input or
// the inside of one group (`enter`). Rules peek any distance ahead, take
// tokens one at a time, rewind to a saved position for the few places where
// the grammar needs to look past a construct, and give the range of tokens a
// node was parsed from with `since`. Errors point at the current token, or, at the end
// of the stream, at the close delimiter of the enclosing group (the call site
// for the top-level input).
//
// Invisible groups. A `macro_rules!` fragment (`$t:ty`, `$l:lifetime`,
// `$p:path`, `$m:meta`, `$e:expr`, `$v:vis`, ...) reaches a procedural macro
// as a none-delimited group around its tokens. The cursor looks through such
// groups, here and nowhere else: `peek`, `take` and the token tests see the
// tokens inside a none-delimited group as if it were not there, entering it
// when a token inside is taken and leaving it after its last token. Only
// `peek_group(Delimiter::kNone)`, `peek_tree` and `take_tree` see the group
// itself, for the rule that keeps a `$t:ty` fragment as one type. `since`
// keeps a group whole when a node covers it, so the tokens a node keeps,
// and so the generated code, still hold the user's groups.
//
// All cursors of one parse share a depth counter. `nest` raises it for the
// life of the returned guard and fails past `kMaxNestingDepth`, so recursion
// stays bounded even where nesting needs no groups (`&&&&u8`, `Vec<Vec<u8>>`).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "source/syntax/tokens/error.hpp"
#include "source/syntax/tokens/token.hpp"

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

  // A place in the stream: the index in the innermost stream, and for each
  // none-delimited group entered on the way there, the stream holding it and
  // its index. Positions are saved with `pos` and given to `since` and
  // `rewind`.
  class Position {
   public:
    friend class Cursor;

   private:
    struct Level {
      const TokenStream* stream;
      std::size_t index;
    };
    // Entered groups, outermost first; empty outside any invisible group.
    std::vector<Level> outer_;
    const TokenStream* stream_ = nullptr;
    std::size_t index_ = 0;
  };

  // `depth` is shared by every cursor of one parse and must outlive them.
  Cursor(const TokenStream& tokens, Span end, int* depth) : end_(end), depth_(depth) {
    at_.stream_ = &tokens;
  }

  bool at_end() const { return peek() == nullptr; }
  // The token `ahead` positions further on, or null past the end; tokens
  // inside none-delimited groups count, the groups themselves do not.
  const TokenTree* peek(std::size_t ahead = 0) const {
    // The common case, inline: the next token of a stream, not in or at an
    // invisible group.
    if (ahead == 0 && at_.outer_.empty() && at_.index_ < at_.stream_->size()) {
      const TokenTree& t = (*at_.stream_)[at_.index_];
      const Group* g = t.group();
      if (g == nullptr || g->delimiter != Delimiter::kNone)
        return &t;
    }
    return peek_slow(ahead);
  }
  // A plain (not raw) identifier with this text: keywords are matched this way.
  bool peek_ident(std::string_view text, std::size_t ahead = 0) const;
  bool peek_punct(char ch, std::size_t ahead = 0) const;
  // The characters of `op` as consecutive punctuation, each but the last
  // joint to the next: `::`, `->`, `...`.
  bool peek_op(std::string_view op, std::size_t ahead = 0) const;
  // `'` joint with an identifier.
  bool peek_lifetime(std::size_t ahead = 0) const;
  // A group with this delimiter. For `Delimiter::kNone`, the invisible group
  // standing right at the cursor (`ahead` must be 0); for the others, looking
  // through invisible groups as `peek` does.
  const Group* peek_group(Delimiter delimiter, std::size_t ahead = 0) const;

  // Takes the next token, as `peek` shows it; the cursor must not be at the
  // end.
  const TokenTree& take();
  void skip(std::size_t n);

  // The token tree at the cursor without looking through an invisible group
  // (null at the end of the current stream), and taking it whole.
  const TokenTree* peek_tree() const;
  const TokenTree& take_tree();
  // Takes the invisible groups at the cursor that hold no token at all (an
  // empty `$v:vis`).
  void skip_empty_groups();

  Position pos() const { return at_; }
  void rewind(Position pos) { at_ = std::move(pos); }
  // The tokens from `start` up to the current position: a view of the
  // stream when both are in the same one (an invisible group the range
  // covers whole is one token of it). A range that enters or leaves an
  // invisible group is a copy, holding the tokens inside the range.
  TokenRange since(const Position& start) const;
  // The tokens from the current position to the end, taking them.
  TokenRange take_rest();

  // A cursor over the inside of `group`, sharing this cursor's depth.
  Cursor enter(const Group& group) const { return Cursor(group.stream, group.close, depth_); }

  // The span of the current token, or of the end of the stream.
  Span span() const;
  // An error at the current token, ready to return; built out of line, so
  // that a rule's many failures cost a call each.
  BoxedError error(std::string_view message) const;
  // Takes the punctuation `ch`, else "expected `ch`".
  Expected<Punct> expect_punct(char ch);
  // Succeeds at the end of the stream, else "unexpected token".
  Expected<Unit> expect_end() const;
  // One more level of nesting, or an error past `kMaxNestingDepth`.
  Expected<DepthGuard> nest() const;

 private:
  // Leaves invisible groups whose tokens are all taken.
  static void leave_finished(Position& p);
  // Leaves finished groups and enters the invisible groups at `p`, so that
  // `p` stands at a token that is not one (or at the very end).
  static void descend(Position& p);
  static const TokenTree* current(const Position& p);
  const TokenTree* peek_slow(std::size_t ahead) const;

  Position at_;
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
