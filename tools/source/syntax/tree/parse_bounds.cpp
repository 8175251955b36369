// Bounds on type parameters, in where clauses and in `dyn` / `impl` types.
#include "source/syntax/tree/grammar.hpp"

namespace kestvec::grammar {
namespace {

bool peek_bound_start(const Cursor& c) {
  return c.peek_lifetime() || c.peek_punct('?') || c.peek_punct('~') ||
         c.peek_group(Delimiter::kParenthesis) || peek_bound_lifetimes(c) || peek_path_start(c);
}

// modifiers := ('?' | '~' 'const' | 'const' | 'async')*
Expected<Unit> modifiers(Cursor& c, TypeParamBound& b) {
  // Modifiers may come in any order and repeat. Only `?` is recorded in the node; the others
  // survive just in the bound's `tokens`.
  while (true) {
    if (c.peek_punct('?')) {
      c.skip(1);
      b.maybe = true;
    } else if (c.peek_punct('~')) {
      c.skip(1);
      if (!c.peek_ident("const"))
        return c.error("expected `const`");
      c.skip(1);
    } else if (c.peek_ident("const") || c.peek_ident("async")) {
      c.skip(1);
    } else {
      return Unit{};
    }
  }
}

// trait_bound := modifiers bound_lifetimes? modifiers path
Expected<Unit> trait_bound(Cursor& c, TypeParamBound& b) {
  KV_TRY(modifiers(c, b));
  if (peek_bound_lifetimes(c)) {
    KV_TRY_ASSIGN(lts, bound_lifetimes(c));
    b.lifetimes = std::move(lts);
    // Modifiers are accepted on both sides of `for<...>`, and a `?` on either side sets the same
    // flag.
    KV_TRY(modifiers(c, b));
  }
  if (!peek_path_start(c))
    return c.error("expected trait bound");
  KV_TRY_ASSIGN(p, path(c, PathStyle::kType));
  b.path = std::move(p);
  return Unit{};
}

// precise_capture := 'use' '<' ((lifetime | IDENT) (',' (lifetime | IDENT))* ','?)? '>'
Expected<Unit> precise_capture(Cursor& c) {
  // The caller has already seen `use` followed by `<`. The names inside are checked but not
  // stored.
  c.skip(1);
  KV_TRY(c.expect_punct('<'));
  KV_TRY(comma_separated(c, ListEnd::kAngle, [](Cursor& c) -> Expected<Unit> {
    if (c.peek_lifetime()) {
      // A lifetime is two tokens, the `'` and its identifier.
      c.skip(2);
    } else if (c.peek() != nullptr && c.peek()->ident() != nullptr) {
      c.skip(1);
    } else {
      return c.error("expected lifetime or type parameter");
    }
    return Unit{};
  }));
  // The list stops before the `>`, which is taken here.
  c.skip(1);
  return Unit{};
}

}  // namespace

// bound := lifetime | precise_capture | '(' trait_bound ')' | trait_bound
Expected<TypeParamBound> bound(Cursor& c) {
  // The guard lives until the bound is finished, so bounds nested in this one's path arguments add
  // up towards the limit.
  KV_TRY_ASSIGN(guard, c.nest());
  TypeParamBound b;
  Cursor::Position start = c.pos();
  if (c.peek_lifetime()) {
    KV_TRY_ASSIGN(lt, lifetime(c));
    b.kind = TypeParamBound::Kind::kLifetime;
    b.lifetime = std::move(lt);
  } else if (c.peek_ident("use") && c.peek_punct('<', 1)) {
    KV_TRY(precise_capture(c));
    b.kind = TypeParamBound::Kind::kPreciseCapture;
  } else if (const Group* parens = c.peek_group(Delimiter::kParenthesis)) {
    c.skip(1);
    Cursor inner = c.enter(*parens);
    KV_TRY(trait_bound(inner, b));
    // The parentheses hold exactly one trait bound, so anything after it, such as the `+` in `(A +
    // B)`, is an error.
    KV_TRY(inner.expect_end());
    b.parenthesized = true;
  } else {
    KV_TRY(trait_bound(c, b));
  }
  // Taken last, so the range covers the parentheses and modifiers too.
  b.tokens = c.since(start);
  return b;
}

// bounds := (bound ('+' bound)*)? '+'?
Expected<std::vector<TypeParamBound>> bounds(Cursor& c) {
  std::vector<TypeParamBound> bs;
  // Testing for a start before each bound is what allows an empty list and a trailing `+`: in `A
  // +`, the `+` is taken and the loop then ends without an error. In `A B`, the missing `+` leaves
  // `B` to the caller.
  while (peek_bound_start(c)) {
    KV_TRY_ASSIGN(b, bound(c));
    bs.push_back(std::move(b));
    if (!c.peek_punct('+'))
      break;
    c.skip(1);
  }
  return bs;
}

// lifetime_bounds := (lifetime ('+' lifetime)*)? '+'?
Expected<std::vector<Lifetime>> lifetime_bounds(Cursor& c) {
  std::vector<Lifetime> lts;
  // Only lifetimes continue the list: `'a + T` takes `'a +` and leaves `T` at the cursor.
  while (c.peek_lifetime()) {
    KV_TRY_ASSIGN(lt, lifetime(c));
    lts.push_back(std::move(lt));
    if (!c.peek_punct('+'))
      break;
    c.skip(1);
  }
  return lts;
}

}  // namespace kestvec::grammar
