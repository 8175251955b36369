// Paths and their generic arguments.
//
// A generic argument is parsed as a type unless it is a lifetime or plainly
// a constant (a literal, `-` literal, `true`, `false` or a block). A single
// segment type followed by `=` or `:` is then reread as an associated item
// (`Item = T`, `N = 3`, `Item<'a> = T`, `Item: Bound`), so no argument is
// parsed twice.
#include "source/syntax/tree/grammar.hpp"

namespace kestvec::grammar {
namespace {

// path_ident := IDENT | 'self' | 'super' | 'crate' | 'Self'  (kMod: any identifier)
Expected<Ident> path_ident(Cursor& c, PathStyle style) {
  const TokenTree* t = c.peek();
  if (t != nullptr && t->ident() != nullptr &&
      (style == PathStyle::kMod || (!t->ident()->raw && is_path_keyword(t->ident()->text)))) {
    c.skip(1);
    return *t->ident();
  }
  return ident(c);
}

// An `=` that is not part of `==`, a `:` that is not part of `::`.
bool peek_single(const Cursor& c, char ch) {
  const std::string op{ch, ch};
  return c.peek_punct(ch) && !c.peek_op(op);
}

// bare_trait_object := path '+' bounds  (2015 edition: `Box<Trait + Send>`)
Expected<Type> bare_trait_object(Cursor& c, Type first, const Cursor::Position& start) {
  Type t;
  t.kind = Type::Kind::kTraitObject;
  TypeParamBound bound;
  bound.path = std::move(first.path);
  bound.tokens = std::move(first.tokens);
  t.bounds.push_back(std::move(bound));
  c.skip(1);
  KV_TRY_ASSIGN(rest, bounds(c));
  for (TypeParamBound& b : rest)
    t.bounds.push_back(std::move(b));
  t.tokens = c.since(start);
  return t;
}

// generic_arg := lifetime | const_arg | IDENT args? ('=' (const_arg | type) | ':' bounds) | type
Expected<GenericArgument> generic_argument(Cursor& c) {
  GenericArgument arg;
  Cursor::Position start = c.pos();
  if (c.peek_lifetime()) {
    KV_TRY_ASSIGN(lt, lifetime(c));
    arg.kind = GenericArgument::Kind::kLifetime;
    arg.lifetime = std::move(lt);
  } else if (peek_const_argument(c)) {
    KV_TRY_ASSIGN(expr, const_argument(c));
    arg.kind = GenericArgument::Kind::kConst;
    arg.expr = std::move(expr);
  } else {
    KV_TRY_ASSIGN(ty, type(c));
    if (ty.kind == Type::Kind::kPath && !ty.qself && c.peek_punct('+')) {
      KV_TRY_ASSIGN(object, bare_trait_object(c, std::move(ty), start));
      ty = std::move(object);
    }
    bool single = ty.kind == Type::Kind::kPath && !ty.qself && !ty.path.leading_colon &&
                  ty.path.segments.size() == 1 &&
                  ty.path.segments[0].arguments.kind != PathArguments::Kind::kParenthesized;
    if (single && (peek_single(c, '=') || peek_single(c, ':'))) {
      PathSegment& seg = ty.path.segments[0];
      arg.ident = seg.ident;
      if (seg.arguments.kind != PathArguments::Kind::kNone)
        arg.ident_args = std::move(seg.arguments);
      if (c.take().is_punct(':')) {
        KV_TRY_ASSIGN(bs, bounds(c));
        arg.kind = GenericArgument::Kind::kConstraint;
        arg.bounds = std::move(bs);
      } else if (peek_const_argument(c)) {
        KV_TRY_ASSIGN(expr, const_argument(c));
        arg.kind = GenericArgument::Kind::kAssocConst;
        arg.expr = std::move(expr);
      } else {
        KV_TRY_ASSIGN(value, type(c));
        arg.kind = GenericArgument::Kind::kAssocType;
        arg.ty = std::move(value);
      }
    } else {
      arg.kind = GenericArgument::Kind::kType;
      arg.ty = std::move(ty);
    }
  }
  arg.tokens = c.since(start);
  return arg;
}

// parenthesized_args := '(' (type (',' type)* ','?)? ')' ('->' type)?
Expected<PathArguments> parenthesized_arguments(Cursor& c) {
  PathArguments args;
  args.kind = PathArguments::Kind::kParenthesized;
  Cursor::Position start = c.pos();
  Cursor inner = c.enter(*c.take().group());
  KV_TRY(comma_separated(inner, ListEnd::kEndOfGroup, [&](Cursor& c) -> Expected<Unit> {
    KV_TRY_ASSIGN(ty, type(c));
    args.inputs.push_back(std::move(ty));
    return Unit{};
  }));
  if (c.peek_op("->")) {
    c.skip(2);
    KV_TRY_ASSIGN(out, type(c, /*allow_plus=*/false));
    args.output = std::move(out);
  }
  args.tokens = c.since(start);
  return args;
}

// segment := path_ident ('::'? '<' generic_args '>' | parenthesized_args)?
Expected<PathSegment> segment(Cursor& c, PathStyle style) {
  PathSegment seg;
  Cursor::Position start = c.pos();
  KV_TRY_ASSIGN(id, path_ident(c, style));
  seg.ident = std::move(id);
  if (style == PathStyle::kType) {
    if (c.peek_punct('<') || c.peek_op("::<")) {
      KV_TRY_ASSIGN(args, angle_bracketed_arguments(c));
      seg.arguments = std::move(args);
    } else if (c.peek_group(Delimiter::kParenthesis)) {
      KV_TRY_ASSIGN(args, parenthesized_arguments(c));
      seg.arguments = std::move(args);
    }
  }
  seg.tokens = c.since(start);
  return seg;
}

}  // namespace

bool peek_path_start(const Cursor& c) {
  const TokenTree* t = c.peek(c.peek_op("::") ? 2 : 0);
  return t != nullptr && t->ident() != nullptr && !is_underscore(t);
}

// generic_args := '::'? '<' (generic_arg (',' generic_arg)* ','?)? '>'
Expected<PathArguments> angle_bracketed_arguments(Cursor& c) {
  PathArguments args;
  args.kind = PathArguments::Kind::kAngleBracketed;
  Cursor::Position start = c.pos();
  if (c.peek_op("::")) {
    c.skip(2);
    args.turbofish = true;
  }
  KV_TRY(c.expect_punct('<'));
  KV_TRY(comma_separated(c, ListEnd::kAngle, [&](Cursor& c) -> Expected<Unit> {
    KV_TRY_ASSIGN(arg, generic_argument(c));
    args.args.push_back(std::move(arg));
    return Unit{};
  }));
  c.skip(1);
  args.tokens = c.since(start);
  return args;
}

// path := '::'? segment ('::' segment)*
Expected<Path> path(Cursor& c, PathStyle style) {
  Path p;
  Cursor::Position start = c.pos();
  if (c.peek_op("::")) {
    c.skip(2);
    p.leading_colon = true;
  }
  while (true) {
    KV_TRY_ASSIGN(seg, segment(c, style));
    p.segments.push_back(std::move(seg));
    if (!c.peek_op("::") || c.peek(2) == nullptr || c.peek(2)->ident() == nullptr)
      break;
    c.skip(2);
  }
  p.tokens = c.since(start);
  return p;
}

}  // namespace kestvec::grammar
