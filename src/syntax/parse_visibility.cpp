// Visibility: `pub`, `pub(crate)`, `pub(self)`, `pub(super)`, `pub(in path)`.
//
// `pub` followed by parentheses is restricted only when the parentheses hold
// exactly `crate`, `self` or `super`, or start with `in`; otherwise (as in
// the tuple field `pub (u8, u16)`) the parentheses belong to what follows.
// A none-delimited group (a `$vis:vis` fragment) is a visibility when its
// whole content is one, the empty visibility included.
#include "syntax/grammar.hpp"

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
  std::size_t start = c.pos();
  if (const Group* g = c.peek_group(Delimiter::kNone)) {
    Cursor inner = c.enter(*g);
    Expected<Visibility> nested = visibility(inner);
    if (nested && inner.at_end()) {
      c.skip(1);
      vis = std::move(*nested);
      vis.tokens = c.since(start);
    }
    return vis;
  }
  if (!c.peek_ident("pub"))
    return vis;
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
