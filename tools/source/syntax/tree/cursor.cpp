/*
 * Walks a token stream as if its none-delimited groups were not there. A position is an index in
 * the innermost stream plus a stack of the invisible groups entered to reach it; `descend` pushes
 * onto that stack and `leave_finished` pops it. Peeking works on the stream or on a copy of the
 * position, so it never moves the cursor. Taking does not test for the end, so a caller peeks
 * first. `since` turns two positions into tokens: a view when both lie in one stream, else a
 * rebuilt copy.
 */
#include "source/syntax/tree/cursor.hpp"

#include <algorithm>
#include <iterator>
#include <span>

namespace kestvec {
namespace {

const Group* invisible(const TokenTree& token) {
  const Group* g = token.group();
  return g != nullptr && g->delimiter == Delimiter::kNone ? g : nullptr;
}

// True when `g` holds nothing but (possibly) more invisible groups holding
// nothing. Bounded by the depth of the tree.
bool holds_no_token(const Group& g) {
  for (const TokenTree& t : g.stream) {
    const Group* inner = invisible(t);
    if (inner == nullptr || !holds_no_token(*inner))
      return false;
  }
  return true;
}

void append(TokenStream& out, const TokenStream& s, std::size_t from, std::size_t to) {
  out.insert(out.end(), s.begin() + static_cast<std::ptrdiff_t>(from),
             s.begin() + static_cast<std::ptrdiff_t>(to));
}

// One step of a position's path: a stream and an index in it.
struct Step {
  const TokenStream* stream;
  std::size_t index;
};

// Copies the tokens of `s` between two paths into it: `a` (the start) and
// `b` (the end), each a run of steps whose first step is in `s`; an empty
// run means the beginning (for `a`) or the end (for `b`) of `s`. A path with
// more than one step lies inside the invisible group at its first index.
void copy_between(const TokenStream& s, const Step* a, std::size_t an, const Step* b,
                  std::size_t bn, TokenStream& out) {
  // For `A G(B C) D` with the start before `C` and the end after `D`, `a` is the steps 1, 1 and
  // `b` is the step 3. `C` is copied from inside the group, `lo` becomes 2, and then `D` is
  // copied.
  std::size_t lo = an > 0 ? a[0].index : 0;
  const std::size_t hi = bn > 0 ? b[0].index : s.size();
  const bool start_inside = an > 1;
  const bool end_inside = bn > 1;
  // Both ends lie in the same group, so only the part of it between them is wanted; the steps
  // below would copy its tail and then its head.
  if (start_inside && end_inside && lo == hi) {
    copy_between(*a[1].stream, a + 1, an - 1, b + 1, bn - 1, out);
    return;
  }
  if (start_inside) {
    copy_between(*a[1].stream, a + 1, an - 1, nullptr, 0, out);
    // The group's remaining tokens are already out, so step past it or it would be copied again
    // whole.
    ++lo;
  }
  if (lo < hi)
    append(out, s, lo, hi);
  // The group at `hi` is covered only up to the end position: its head is copied without the group
  // around it.
  if (end_inside)
    copy_between(*b[1].stream, nullptr, 0, b + 1, bn - 1, out);
}

}  // namespace

void Cursor::leave_finished(Position& p) {
  // A loop, because a finished group may itself be the last token of the group around it. With no
  // outer level left, the index stays at the stream's size, which is the end.
  while (p.index_ >= p.stream_->size() && !p.outer_.empty()) {
    p.stream_ = p.outer_.back().stream;
    p.index_ = p.outer_.back().index + 1;
    p.outer_.pop_back();
  }
}

void Cursor::descend(Position& p) {
  // Each turn enters one group, so nested groups are opened in turn. An empty group is entered at
  // index 0 of 0 and left again by the next turn.
  for (;;) {
    leave_finished(p);
    if (p.index_ >= p.stream_->size())
      return;
    const Group* g = invisible((*p.stream_)[p.index_]);
    if (g == nullptr)
      return;
    p.outer_.push_back(Position::Level{p.stream_, p.index_});
    p.stream_ = &g->stream;
    p.index_ = 0;
  }
}

const TokenTree* Cursor::current(const Position& p) {
  return p.index_ < p.stream_->size() ? &(*p.stream_)[p.index_] : nullptr;
}

const TokenTree* Cursor::peek_slow(std::size_t ahead) const {
  // Most streams hold no invisible group: index directly when none stands
  // between here and the token asked for.
  if (at_.outer_.empty()) {
    const TokenStream& s = *at_.stream_;
    bool plain = true;
    // The token asked for is tested too, since it may itself be an invisible group.
    for (std::size_t i = at_.index_; i < s.size() && i <= at_.index_ + ahead; ++i) {
      if (invisible(s[i]) != nullptr) {
        plain = false;
        break;
      }
    }
    if (plain) {
      const std::size_t i = at_.index_ + ahead;
      return i < s.size() ? &s[i] : nullptr;
    }
  }
  // Here `k` counts visible tokens only. Stepping past a group's last token is fine, as the next
  // `descend` leaves the group.
  Position p = at_;
  for (std::size_t k = 0;; ++k) {
    descend(p);
    const TokenTree* t = current(p);
    if (t == nullptr || k == ahead)
      return t;
    ++p.index_;
  }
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
    // The last character's spacing is not tested, so `>` matches the first half of `>>`.
    if (i + 1 < op.size() && p->spacing != Spacing::kJoint)
      return false;
  }
  return true;
}

bool Cursor::peek_lifetime(std::size_t ahead) const {
  const TokenTree* name = peek(ahead + 1);
  // A one-character operator passes `peek_op` whatever its spacing, hence the separate joint test.
  // It must come second: `peek_op` has shown that the token is there and is punctuation.
  return peek_op("'", ahead) && peek(ahead)->punct()->spacing == Spacing::kJoint &&
         name != nullptr && name->ident() != nullptr;
}

const Group* Cursor::peek_group(Delimiter delimiter, std::size_t ahead) const {
  if (delimiter == Delimiter::kNone) {
    const TokenTree* t = ahead == 0 ? peek_tree() : nullptr;
    return t != nullptr ? invisible(*t) : nullptr;
  }
  const TokenTree* t = peek(ahead);
  const Group* g = t != nullptr ? t->group() : nullptr;
  return g != nullptr && g->delimiter == delimiter ? g : nullptr;
}

const TokenTree& Cursor::take() {
  descend(at_);
  const TokenTree& t = (*at_.stream_)[at_.index_++];
  // Leaving at once puts the position after the group, not at its inner end. In `A G(B) C`, a
  // range from before `G` to after `B` then has both ends in one stream, and `since` gives `G`
  // whole.
  leave_finished(at_);
  return t;
}

void Cursor::skip(std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    take();
}

const TokenTree* Cursor::peek_tree() const {
  return current(at_);
}

const TokenTree& Cursor::take_tree() {
  const TokenTree& t = (*at_.stream_)[at_.index_++];
  leave_finished(at_);
  return t;
}

void Cursor::skip_empty_groups() {
  for (const TokenTree* t = peek_tree(); t != nullptr; t = peek_tree()) {
    const Group* g = invisible(*t);
    if (g == nullptr || !holds_no_token(*g))
      return;
    take_tree();
  }
}

TokenRange Cursor::since(const Position& start) const {
  // Both ends in one stream: the tokens between them, in place.
  if (start.stream_ == at_.stream_) {
    // An end before the start gives an empty range instead of a wrapped length.
    const std::size_t to = std::max(start.index_, at_.index_);
    return TokenRange(
        std::span<const TokenTree>(*at_.stream_).subspan(start.index_, to - start.index_));
  }
  const auto path = [](const Position& p) {
    std::vector<Step> steps;
    steps.reserve(p.outer_.size() + 1);
    for (const Position::Level& level : p.outer_)
      steps.push_back(Step{level.stream, level.index});
    steps.push_back(Step{p.stream_, p.index_});
    return steps;
  };
  const std::vector<Step> a = path(start);
  const std::vector<Step> b = path(at_);
  TokenStream out;
  // Both paths begin in the same outermost stream, as the two positions must come from one cursor.
  // In `G(A B)`, from before `G` to after `A` gives the steps 0 and 0, 1, so `A` alone is copied.
  copy_between(*a[0].stream, a.data(), a.size(), b.data(), b.size(), out);
  return TokenRange(std::move(out));
}

TokenRange Cursor::take_rest() {
  const Position start = at_;
  if (!at_.outer_.empty()) {
    // The rest means the rest of the outermost stream: the open groups' remaining tokens and what
    // follows them are both taken.
    at_.stream_ = at_.outer_.front().stream;
    at_.outer_.clear();
  }
  at_.index_ = at_.stream_->size();
  return since(start);
}

Span Cursor::span() const {
  const TokenTree* t = peek();
  return t != nullptr ? t->span() : end_;
}

BoxedError Cursor::error(std::string_view message) const {
  return box_error(Error(span(), message));
}

Expected<Punct> Cursor::expect_punct(char ch) {
  // On failure nothing is taken, so the error points at the offending token.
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
  // Tested before the guard raises the count, so guards made here never push it above the limit.
  if (*depth_ >= kMaxNestingDepth)
    return error(nesting_too_deep_message());
  return DepthGuard(depth_);
}

bool is_underscore(const TokenTree* token) {
  return token != nullptr && (token->is_ident("_") || token->is_punct('_'));
}

}  // namespace kestvec
