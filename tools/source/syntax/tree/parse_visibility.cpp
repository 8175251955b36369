// Visibility: `pub`, `pub(crate)`, `pub(self)`, `pub(super)`, `pub(in path)`.
//
// `pub` followed by parentheses is restricted only when the parentheses hold
// exactly `crate`, `self` or `super`, or start with `in`; otherwise (as in
// the tuple field `pub (u8, u16)`) the parentheses belong to what follows.
// A `$v:vis` fragment arrives in an invisible group, which the cursor looks
// through; an empty one is the empty visibility.
#include "source/syntax/tree/grammar.hpp"

namespace kestvec::grammar {
namespace {

bool is_restriction(const Group& g) {
  if (g.delimiter != Delimiter::kParenthesis || g.stream.empty())
    return false;
  const TokenTree& first = g.stream.front();
  if (first.is_ident("in"))
    return true;
  return g.stream.size() == 1 &&
         (first.is_ident("crate") || first.is_ident("self") || first.is_ident("super"));
}

}  // namespace

// visibility := 'pub' ('(' ('crate' | 'self' | 'super' | 'in' path) ')')? | ε
Expected<Visibility> visibility(Cursor& c) {
  Visibility vis;
  Cursor::Position start = c.pos();
  if (!c.peek_ident("pub")) {
    c.skip_empty_groups();
    vis.tokens = c.since(start);
    return vis;
  }
  c.skip(1);
  vis.kind = Visibility::Kind::kPublic;
  if (const Group* g = c.peek_group(Delimiter::kParenthesis); g != nullptr && is_restriction(*g)) {
    if (g->stream.front().is_ident("in")) {
      Cursor inner = c.enter(*g);
      inner.skip(1);
      KV_TRY(path(inner, PathStyle::kMod));
      KV_TRY(inner.expect_end());
    }
    c.skip(1);
    vis.kind = Visibility::Kind::kRestricted;
    vis.restriction = g->stream;
  }
  vis.tokens = c.since(start);
  return vis;
}

}  // namespace kestvec::grammar
