// Generic parameters, where clauses and `for<...>` binders.
#include "source/syntax/tree/grammar.hpp"

namespace kestvec::grammar {
namespace {

// const_default := const_arg | path
Expected<TokenRange> const_default(Cursor& c) {
  // Constants are tried first, because `true` and `false` are identifiers as well and
  // peek_path_start would let them into the path branch.
  if (peek_const_argument(c))
    return const_argument(c);
  Cursor::Position start = c.pos();
  if (!peek_path_start(c))
    return c.error("expected a literal, a block or a path");
  KV_TRY(path(c, PathStyle::kType));
  return c.since(start);
}

// param := lifetime (':' lifetime_bounds)?
//        | 'const' ident ':' type ('=' const_default)?
//        | ident (':' bounds)? ('=' type)?
Expected<GenericParam> generic_param(Cursor& c) {
  GenericParam param;
  KV_TRY_ASSIGN(attrs, outer_attributes(c));
  param.attrs = std::move(attrs);
  // Taken after the attributes, so `param.tokens` starts at the lifetime, `const` or name, and the
  // attributes are kept only in `param.attrs`.
  Cursor::Position start = c.pos();
  if (c.peek_lifetime()) {
    KV_TRY_ASSIGN(lt, lifetime(c));
    param.kind = GenericParam::Kind::kLifetime;
    param.lifetime.lifetime = std::move(lt);
    if (c.peek_punct(':')) {
      c.skip(1);
      KV_TRY_ASSIGN(lts, lifetime_bounds(c));
      param.lifetime.bounds = std::move(lts);
    }
  } else if (c.peek_ident("const")) {
    c.skip(1);
    param.kind = GenericParam::Kind::kConst;
    KV_TRY_ASSIGN(id, ident(c));
    param.ident = std::move(id);
    KV_TRY(c.expect_punct(':'));
    KV_TRY_ASSIGN(ty, type(c));
    param.const_type = std::move(ty);
    if (c.peek_punct('=')) {
      c.skip(1);
      // A general expression is not accepted here: stopping after one literal, block or path
      // leaves the `>` in `const N: usize = 3>` to end the list.
      KV_TRY_ASSIGN(expr, const_default(c));
      param.const_default = std::move(expr);
    }
  } else {
    param.kind = GenericParam::Kind::kType;
    KV_TRY_ASSIGN(id, ident(c));
    param.ident = std::move(id);
    if (c.peek_punct(':')) {
      c.skip(1);
      KV_TRY_ASSIGN(bs, bounds(c));
      param.bounds = std::move(bs);
    }
    if (c.peek_punct('=')) {
      c.skip(1);
      KV_TRY_ASSIGN(ty, type(c));
      param.default_type = std::move(ty);
    }
  }
  param.tokens = c.since(start);
  return param;
}

// predicate := lifetime ':' lifetime_bounds | bound_lifetimes? type ':' bounds
Expected<WherePredicate> where_predicate(Cursor& c) {
  WherePredicate pred;
  Cursor::Position start = c.pos();
  if (c.peek_lifetime()) {
    KV_TRY_ASSIGN(lt, lifetime(c));
    pred.kind = WherePredicate::Kind::kLifetime;
    pred.lifetime = std::move(lt);
    KV_TRY(c.expect_punct(':'));
    KV_TRY_ASSIGN(lts, lifetime_bounds(c));
    pred.lifetime_bounds = std::move(lts);
  } else {
    // The binder is taken before the type, since type() would otherwise read `for<'a>` as the
    // start of a function pointer or a bare trait object. In `for<'a> F: Fn(&'a u8)` the lifetime
    // goes to `pred.lifetimes` and `bounded_ty` is just `F`.
    if (peek_bound_lifetimes(c)) {
      KV_TRY_ASSIGN(lts, bound_lifetimes(c));
      pred.lifetimes = std::move(lts);
    }
    KV_TRY_ASSIGN(ty, type(c));
    pred.bounded_ty = std::move(ty);
    KV_TRY(c.expect_punct(':'));
    KV_TRY_ASSIGN(bs, bounds(c));
    pred.bounds = std::move(bs);
  }
  pred.tokens = c.since(start);
  return pred;
}

}  // namespace

// This test must pass before bound_lifetimes is called, as that one skips `for` and `<` without
// looking.
bool peek_bound_lifetimes(const Cursor& c) {
  return c.peek_ident("for") && c.peek_punct('<', 1);
}

// bound_lifetimes := 'for' '<' (lifetime (',' lifetime)* ','?)? '>'
Expected<BoundLifetimes> bound_lifetimes(Cursor& c) {
  BoundLifetimes binder;
  Cursor::Position start = c.pos();
  c.skip(2);
  KV_TRY(comma_separated(c, ListEnd::kAngle, [&](Cursor& c) -> Expected<Unit> {
    KV_TRY_ASSIGN(lt, lifetime(c));
    binder.lifetimes.push_back(std::move(lt));
    return Unit{};
  }));
  // Success above means the next token is `>`, so it is skipped unchecked; `for<>` gives an empty
  // binder.
  c.skip(1);
  binder.tokens = c.since(start);
  return binder;
}

// generics := ('<' (param (',' param)* ','?)? '>')?
Expected<Generics> generics(Cursor& c) {
  Generics g;
  if (!c.peek_punct('<'))
    return g;
  Cursor::Position start = c.pos();
  c.skip(1);
  // Tells `<>` apart from no brackets at all, since `params` is empty in both cases.
  g.has_brackets = true;
  KV_TRY(comma_separated(c, ListEnd::kAngle, [&](Cursor& c) -> Expected<Unit> {
    KV_TRY_ASSIGN(param, generic_param(c));
    g.params.push_back(std::move(param));
    return Unit{};
  }));
  c.skip(1);
  g.tokens = c.since(start);
  return g;
}

// where_clause := 'where' (predicate (',' predicate)* ','?)?
Expected<WhereClause> where_clause(Cursor& c) {
  WhereClause wc;
  Cursor::Position start = c.pos();
  c.skip(1);
  // Testing for the end before each predicate allows both `where {` with no predicates and a comma
  // before the brace, as in `where T: A, {`. The `{` or `;` is left for the caller, and so is
  // whatever follows a predicate that has no comma after it.
  while (!c.at_end() && !c.peek_group(Delimiter::kBrace) && !c.peek_punct(';')) {
    KV_TRY_ASSIGN(pred, where_predicate(c));
    wc.predicates.push_back(std::move(pred));
    if (!c.peek_punct(','))
      break;
    c.skip(1);
  }
  wc.tokens = c.since(start);
  return wc;
}

}  // namespace kestvec::grammar
