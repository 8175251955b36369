/*
 * Matches and consumes tokens of one stream for the parsing rules. The `peek` family tests tokens
 * without moving and answers null or false past the end, so rules can look ahead freely. The
 * `expect_` methods build on those tests and return an error at the current token instead of
 * advancing when they fail.
 */
#include "syntax/cursor.hpp"

#include <iterator>

namespace kestvec {

const TokenTree* Cursor::peek(std::size_t ahead) const {
  std::size_t i = pos_ + ahead;
  return i < tokens_->size() ? &(*tokens_)[i] : nullptr;
}

bool Cursor::peek_ident(std::string_view text, std::size_t ahead) const {
  const TokenTree* t = peek(ahead);
  return t != nullptr && t->is_ident(text);
}

bool Cursor::peek_punct(char ch, std::size_t ahead) const {
  const TokenTree* t = peek(ahead);
  return t != nullptr && t->is_punct(ch);
}

bool Cursor::peek_op(std::string_view op, std::size_t ahead) const {
  for (std::size_t i = 0; i < op.size(); ++i) {
    const TokenTree* t = peek(ahead + i);
    const Punct* p = t != nullptr ? t->punct() : nullptr;
    if (p == nullptr || p->ch != op[i])
      return false;
    // The last character's spacing is ignored, so `:` also matches the start of `::`; callers must
    // test longer operators first.
    if (i + 1 < op.size() && p->spacing != Spacing::kJoint)
      return false;
  }
  return true;
}

bool Cursor::peek_lifetime(std::size_t ahead) const {
  const TokenTree* name = peek(ahead + 1);
  // `peek_op` ignores the spacing of a one-character operator, so jointness is tested here, after
  // it has shown the token is punctuation.
  return peek_op("'", ahead) && peek(ahead)->punct()->spacing == Spacing::kJoint &&
         name != nullptr && name->ident() != nullptr;
}

const Group* Cursor::peek_group(Delimiter delimiter, std::size_t ahead) const {
  const TokenTree* t = peek(ahead);
  const Group* g = t != nullptr ? t->group() : nullptr;
  return g != nullptr && g->delimiter == delimiter ? g : nullptr;
}

TokenStream Cursor::since(std::size_t start) const {
  // Requires `start` <= `pos_` <= the stream's size.
  return TokenStream(tokens_->begin() + static_cast<std::ptrdiff_t>(start),
                     tokens_->begin() + static_cast<std::ptrdiff_t>(pos_));
}

TokenStream Cursor::take_rest() {
  std::size_t start = pos_;
  // Moves first, because `since` copies only up to `pos_`.
  pos_ = tokens_->size();
  return since(start);
}

Span Cursor::span() const {
  return at_end() ? end_ : (*tokens_)[pos_].span();
}

Expected<Punct> Cursor::expect_punct(char ch) {
  if (!peek_punct(ch))
    return error(std::string("expected `") + ch + "`");
  return *take().punct();
}

Expected<Unit> Cursor::expect_end() const {
  if (!at_end())
    return error("unexpected token");
  return Unit{};
}

Expected<Cursor::DepthGuard> Cursor::nest() const {
  // Tested before the guard increments, so exactly `kMaxNestingDepth` guards can be alive at once.
  if (*depth_ >= kMaxNestingDepth) {
    return error("nesting too deep: more than " + std::to_string(kMaxNestingDepth) + " levels");
  }
  return DepthGuard(depth_);
}

bool is_underscore(const TokenTree* token) {
  return token != nullptr && (token->is_ident("_") || token->is_punct('_'));
}

}  // namespace kestvec
