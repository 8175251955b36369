// Types.
//
// Every type rule runs under one level of the cursor's nesting depth, so
// chains without groups (`&&&&u8`, `Vec<Vec<u8>>`, `*const *const u8`) are
// bounded like nested groups are. `&&T` arrives as two `&` tokens and is
// two references. A none-delimited group standing where a type starts (a
// `$t:ty` fragment) is a `kGroup` type holding the type inside it; other
// invisible groups, such as a `$l:lifetime` after `&`, the cursor looks
// through.
#include "source/syntax/tree/grammar.hpp"
#include "source/syntax/tree/parse.hpp"

namespace kestvec {
namespace grammar {
namespace {

bool peek_bare_fn(const Cursor& c) {
  return c.peek_ident("fn") || c.peek_ident("unsafe") || c.peek_ident("extern");
}

// group_type := NONE_GROUP(type)
//
// A `$t:ty` fragment stays one type, so that `&$t` with `$t` = `dyn A + B`
// is a reference to the whole of it.
Expected<Unit> group_type(Cursor& c, Type& t) {
  Cursor inner = c.enter(*c.take_tree().group());
  KV_TRY_ASSIGN(elem, type(inner));
  KV_TRY(inner.expect_end());
  t.kind = Type::Kind::kGroup;
  t.elem = std::move(elem);
  return Unit{};
}

// paren_or_tuple := '(' ')' | '(' type ')' | '(' type ',' (type (',' type)* ','?)? ')'
Expected<Unit> paren_or_tuple(Cursor& c, Type& t) {
  Cursor inner = c.enter(*c.take().group());
  t.kind = Type::Kind::kTuple;
  bool trailing_comma = false;
  KV_TRY(comma_separated(
      inner, ListEnd::kEndOfGroup,
      [&](Cursor& c) -> Expected<Unit> {
        KV_TRY_ASSIGN(elem, type(c));
        t.elems.push_back(std::move(elem));
        trailing_comma = false;
        return Unit{};
      },
      [&](const Punct&) { trailing_comma = true; }));
  if (t.elems.size() == 1 && !trailing_comma) {
    t.kind = Type::Kind::kParen;
    t.elem = std::move(t.elems.front());
    t.elems.clear();
  }
  return Unit{};
}

// slice_or_array := '[' type ']' | '[' type ';' expr ']'
Expected<Unit> slice_or_array(Cursor& c, Type& t) {
  Cursor inner = c.enter(*c.take().group());
  KV_TRY_ASSIGN(elem, type(inner));
  t.elem = std::move(elem);
  t.kind = Type::Kind::kSlice;
  if (inner.at_end())
    return Unit{};
  KV_TRY(inner.expect_punct(';'));
  if (inner.at_end())
    return inner.error("expected expression");
  t.kind = Type::Kind::kArray;
  t.len = inner.take_rest();
  return Unit{};
}

// reference := '&' lifetime? 'mut'? type
Expected<Unit> reference(Cursor& c, Type& t) {
  c.skip(1);
  t.kind = Type::Kind::kReference;
  if (c.peek_lifetime()) {
    KV_TRY_ASSIGN(lt, lifetime(c));
    t.lifetime = std::move(lt);
  }
  if (c.peek_ident("mut")) {
    c.skip(1);
    t.mutability = true;
  }
  KV_TRY_ASSIGN(elem, type(c, /*allow_plus=*/false));
  t.elem = std::move(elem);
  return Unit{};
}

// pointer := '*' ('const' | 'mut') type
Expected<Unit> pointer(Cursor& c, Type& t) {
  c.skip(1);
  t.kind = Type::Kind::kPtr;
  if (c.peek_ident("mut")) {
    t.mutability = true;
  } else if (!c.peek_ident("const")) {
    return c.error("expected `mut` or `const`");
  }
  c.skip(1);
  KV_TRY_ASSIGN(elem, type(c, /*allow_plus=*/false));
  t.elem = std::move(elem);
  return Unit{};
}

// fn_arg := outer_attr* ((IDENT | '_') ':')? (type | '...')
Expected<Unit> fn_argument(Cursor& c) {
  KV_TRY(outer_attributes(c));
  const TokenTree* name = c.peek();
  if (name != nullptr && name->ident() != nullptr && c.peek_punct(':', 1) && !c.peek_op("::", 1)) {
    c.skip(2);
  }
  if (c.peek_op("...")) {
    c.skip(3);
    return Unit{};
  }
  KV_TRY(type(c));
  return Unit{};
}

// bare_fn := bound_lifetimes? 'unsafe'? ('extern' STRING?)? 'fn' '(' fn_args ')' ('->' type)?
Expected<Unit> bare_fn(Cursor& c, Type& t) {
  t.kind = Type::Kind::kBareFn;
  if (peek_bound_lifetimes(c))
    KV_TRY(bound_lifetimes(c));
  if (c.peek_ident("unsafe"))
    c.skip(1);
  if (c.peek_ident("extern")) {
    c.skip(1);
    if (c.peek() != nullptr && c.peek()->literal() != nullptr)
      c.skip(1);
  }
  if (!c.peek_ident("fn"))
    return c.error("expected `fn`");
  c.skip(1);
  const Group* params = c.peek_group(Delimiter::kParenthesis);
  if (params == nullptr)
    return c.error("expected `(`");
  c.skip(1);
  Cursor inner = c.enter(*params);
  KV_TRY(comma_separated(inner, ListEnd::kEndOfGroup, fn_argument));
  if (c.peek_op("->")) {
    c.skip(2);
    KV_TRY(type(c, /*allow_plus=*/false));
  }
  return Unit{};
}

// trait_object := ('dyn' | 'impl')? bound ('+' bound)*
Expected<Unit> trait_object(Cursor& c, Type& t, Type::Kind kind, bool allow_plus) {
  t.kind = kind;
  if (kind == Type::Kind::kImplTrait || c.peek_ident("dyn"))
    c.skip(1);
  if (allow_plus) {
    KV_TRY_ASSIGN(bs, bounds(c));
    t.bounds = std::move(bs);
  } else {
    KV_TRY_ASSIGN(b, bound(c));
    t.bounds.push_back(std::move(b));
  }
  if (t.bounds.empty())
    return c.error("expected trait bound");
  return Unit{};
}

// qualified_path := '<' type ('as' path)? '>' '::' path
Expected<Unit> qualified_path(Cursor& c, Type& t) {
  c.skip(1);
  KV_TRY_ASSIGN(self_ty, type(c));
  QSelf qself{std::move(self_ty), 0, false};
  if (c.peek_ident("as")) {
    c.skip(1);
    KV_TRY_ASSIGN(trait, path(c, PathStyle::kType));
    qself.has_as = true;
    qself.position = trait.segments.size();
    t.path = std::move(trait);
  }
  KV_TRY(c.expect_punct('>'));
  if (!c.peek_op("::"))
    return c.error("expected `::`");
  // The path's tokens are the trait's and the segments after `>`, without
  // the self type and the brackets around it.
  const Cursor::Position before_colons = c.pos();
  c.skip(2);
  const Cursor::Position rest_start = qself.has_as ? before_colons : c.pos();
  if (c.peek_op("::"))
    return c.error("expected identifier");
  KV_TRY_ASSIGN(rest, path(c, PathStyle::kType));
  for (PathSegment& seg : rest.segments)
    t.path.segments.push_back(std::move(seg));
  // Two runs apart (the trait before `>`, the rest after it): one copy.
  TokenStream path_tokens = t.path.tokens.to_stream();
  extend(path_tokens, c.since(rest_start));
  t.path.tokens = TokenRange(std::move(path_tokens));
  t.kind = Type::Kind::kPath;
  t.qself = std::move(qself);
  return Unit{};
}

// path_type := path ('!' GROUP)?
Expected<Unit> path_type(Cursor& c, Type& t) {
  KV_TRY_ASSIGN(p, path(c, PathStyle::kType));
  t.kind = Type::Kind::kPath;
  t.path = std::move(p);
  if (c.peek_punct('!') && c.peek(1) != nullptr && c.peek(1)->group() != nullptr &&
      c.peek(1)->group()->delimiter != Delimiter::kNone) {
    c.skip(2);
    t.kind = Type::Kind::kMacro;
  }
  return Unit{};
}

Expected<Unit> type_kind(Cursor& c, Type& t, bool allow_plus) {
  if (c.peek_group(Delimiter::kNone))
    return group_type(c, t);
  const TokenTree* next = c.peek();
  if (next == nullptr)
    return c.error("expected type");
  if (const Group* g = next->group()) {
    switch (g->delimiter) {
      case Delimiter::kNone:
        break;
      case Delimiter::kParenthesis:
        return paren_or_tuple(c, t);
      case Delimiter::kBracket:
        return slice_or_array(c, t);
      case Delimiter::kBrace:
        return c.error("expected type");
    }
  }
  if (c.peek_punct('&'))
    return reference(c, t);
  if (c.peek_punct('*'))
    return pointer(c, t);
  if (c.peek_punct('!')) {
    c.skip(1);
    t.kind = Type::Kind::kNever;
    return Unit{};
  }
  if (is_underscore(next)) {
    c.skip(1);
    t.kind = Type::Kind::kInfer;
    return Unit{};
  }
  if (c.peek_punct('<'))
    return qualified_path(c, t);
  if (peek_bare_fn(c))
    return bare_fn(c, t);
  if (peek_bound_lifetimes(c)) {
    // `for<'a> fn(..)`, or a bare trait object `for<'a> Trait<'a>`.
    Cursor::Position start = c.pos();
    KV_TRY(bound_lifetimes(c));
    bool is_fn = peek_bare_fn(c);
    c.rewind(start);
    if (is_fn)
      return bare_fn(c, t);
    return trait_object(c, t, Type::Kind::kTraitObject, allow_plus);
  }
  if (c.peek_ident("dyn"))
    return trait_object(c, t, Type::Kind::kTraitObject, allow_plus);
  if (c.peek_ident("impl"))
    return trait_object(c, t, Type::Kind::kImplTrait, allow_plus);
  if (peek_path_start(c))
    return path_type(c, t);
  return c.error("expected type");
}

}  // namespace

// type := group | paren_or_tuple | slice_or_array | reference | pointer | '!' | '_'
//       | qualified_path | bare_fn | trait_object | path_type
Expected<Type> type(Cursor& c, bool allow_plus) {
  KV_TRY_ASSIGN(guard, c.nest());
  Type t;
  Cursor::Position start = c.pos();
  KV_TRY(type_kind(c, t, allow_plus));
  t.tokens = c.since(start);
  return t;
}

}  // namespace grammar

Expected<Type> parse_type(const TokenStream& tokens) {
  return parse_whole(tokens, [](Cursor& c) { return grammar::type(c); });
}

}  // namespace kestvec
