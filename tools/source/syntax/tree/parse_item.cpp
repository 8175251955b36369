// Items: the struct, enum or union a derive is applied to.
//
// Fields and variants keep their attributes apart from their own tokens, and
// the comma after them apart too, so that `DeriveInput::to_tokens` can print
// the item back from its parts after attributes were removed.
#include "source/syntax/tree/grammar.hpp"
#include "source/syntax/tree/parse.hpp"

namespace kestvec {
namespace grammar {
namespace {

// named_field := outer_attr* visibility ident ':' type
// tuple_field := outer_attr* visibility type
Expected<Field> field(Cursor& c, Fields::Style style) {
  Field f;
  KV_TRY_ASSIGN(attrs, outer_attributes(c));
  f.attrs = std::move(attrs);
  Cursor::Position start = c.pos();
  KV_TRY_ASSIGN(vis, visibility(c));
  f.vis = std::move(vis);
  if (style == Fields::Style::kNamed) {
    KV_TRY_ASSIGN(id, ident(c));
    f.ident = std::move(id);
    KV_TRY(c.expect_punct(':'));
  }
  KV_TRY_ASSIGN(ty, type(c));
  f.ty = std::move(ty);
  f.tokens = c.since(start);
  return f;
}

// fields := '{' (named_field (',' named_field)* ','?)? '}'
//         | '(' (tuple_field (',' tuple_field)* ','?)? ')'
Expected<Fields> fields(Cursor& c) {
  Fields fs;
  const Group& group = *c.take().group();
  fs.style = group.delimiter == Delimiter::kBrace ? Fields::Style::kNamed : Fields::Style::kUnnamed;
  fs.group = &group;
  // Room for a field per top-level comma (a few more where generic
  // arguments hold commas), so a wide struct's fields are not moved and
  // left with twice the room they need.
  std::size_t commas = 0;
  for (const TokenTree& tree : group.stream)
    commas += tree.is_punct(',') ? 1 : 0;
  fs.fields.reserve(commas + 1);
  Cursor inner = c.enter(group);
  KV_TRY(comma_separated(
      inner, ListEnd::kEndOfGroup,
      [&](Cursor& c) -> Expected<Unit> {
        KV_TRY_ASSIGN(f, field(c, fs.style));
        fs.fields.push_back(std::move(f));
        return Unit{};
      },
      [&](const Punct& comma) { fs.fields.back().comma = comma; }));
  return fs;
}

bool peek_fields(const Cursor& c) {
  return c.peek_group(Delimiter::kBrace) || c.peek_group(Delimiter::kParenthesis);
}

// variant := outer_attr* visibility ident fields? ('=' expr)?
Expected<Variant> variant(Cursor& c) {
  Variant v;
  KV_TRY_ASSIGN(attrs, outer_attributes(c));
  v.attrs = std::move(attrs);
  Cursor::Position start = c.pos();
  KV_TRY_ASSIGN(vis, visibility(c));
  v.vis = std::move(vis);
  KV_TRY_ASSIGN(id, ident(c));
  v.ident = std::move(id);
  if (peek_fields(c)) {
    KV_TRY_ASSIGN(fs, fields(c));
    v.fields = std::move(fs);
  }
  if (c.peek_punct('=')) {
    v.eq = *c.take().punct();
    KV_TRY_ASSIGN(expr, expr_until_comma(c));
    v.discriminant = std::move(expr);
  }
  v.tokens = c.since(start);
  return v;
}

// variants := '{' (variant (',' variant)* ','?)? '}'
Expected<Unit> variants(Cursor& c, DeriveInput& item) {
  const Group* group = c.peek_group(Delimiter::kBrace);
  if (group == nullptr)
    return c.error("expected `{`");
  c.skip(1);
  item.variants_group = group;
  Cursor inner = c.enter(*group);
  return comma_separated(
      inner, ListEnd::kEndOfGroup,
      [&](Cursor& c) -> Expected<Unit> {
        KV_TRY_ASSIGN(v, variant(c));
        item.variants.push_back(std::move(v));
        return Unit{};
      },
      [&](const Punct& comma) { item.variants.back().comma = comma; });
}

Expected<Unit> where_clause_into(Cursor& c, Generics& generics) {
  KV_TRY_ASSIGN(wc, where_clause(c));
  generics.where_clause = std::move(wc);
  return Unit{};
}

// struct_body := where_clause? '{' named_fields '}'
//              | '(' tuple_fields ')' where_clause? ';'
//              | where_clause? ';'
Expected<Unit> struct_body(Cursor& c, DeriveInput& item) {
  bool has_where = c.peek_ident("where");
  if (has_where)
    KV_TRY(where_clause_into(c, item.generics));
  if (c.peek_group(Delimiter::kBrace)) {
    KV_TRY_ASSIGN(fs, fields(c));
    item.fields = std::move(fs);
    return Unit{};
  }
  if (!has_where && c.peek_group(Delimiter::kParenthesis)) {
    KV_TRY_ASSIGN(fs, fields(c));
    item.fields = std::move(fs);
    if (c.peek_ident("where")) {
      KV_TRY(where_clause_into(c, item.generics));
      item.where_after_fields = true;
    }
  } else if (!c.peek_punct(';')) {
    return c.error(has_where ? "expected `{` or `;`" : "expected `where`, `{`, `(` or `;`");
  }
  KV_TRY_ASSIGN(semi, c.expect_punct(';'));
  item.semi = semi;
  return Unit{};
}

// union_body := where_clause? '{' named_fields '}'
Expected<Unit> union_body(Cursor& c, DeriveInput& item) {
  if (c.peek_ident("where"))
    KV_TRY(where_clause_into(c, item.generics));
  if (!c.peek_group(Delimiter::kBrace))
    return c.error("expected `{`");
  KV_TRY_ASSIGN(fs, fields(c));
  item.fields = std::move(fs);
  return Unit{};
}

// enum_body := where_clause? variants
Expected<Unit> enum_body(Cursor& c, DeriveInput& item) {
  if (c.peek_ident("where"))
    KV_TRY(where_clause_into(c, item.generics));
  return variants(c, item);
}

}  // namespace

// derive_input := outer_attr* visibility
//                 ('struct' | 'enum' | 'union') ident generics (struct_body | enum_body |
//                 union_body)
Expected<DeriveInput> derive_input(Cursor& c) {
  DeriveInput item;
  Cursor::Position start = c.pos();
  KV_TRY_ASSIGN(attrs, outer_attributes(c));
  item.attrs = std::move(attrs);
  KV_TRY_ASSIGN(vis, visibility(c));
  item.vis = std::move(vis);
  if (c.peek_ident("struct")) {
    item.kind = DeriveInput::Kind::kStruct;
  } else if (c.peek_ident("enum")) {
    item.kind = DeriveInput::Kind::kEnum;
  } else if (c.peek_ident("union") && c.peek(1) != nullptr && c.peek(1)->ident() != nullptr) {
    item.kind = DeriveInput::Kind::kUnion;
  } else {
    return c.error("expected `struct`, `enum` or `union`");
  }
  item.keyword = *c.take().ident();
  KV_TRY_ASSIGN(id, ident(c));
  item.ident = std::move(id);
  KV_TRY_ASSIGN(gs, generics(c));
  item.generics = std::move(gs);
  switch (item.kind) {
    case DeriveInput::Kind::kStruct:
      KV_TRY(struct_body(c, item));
      break;
    case DeriveInput::Kind::kEnum:
      KV_TRY(enum_body(c, item));
      break;
    case DeriveInput::Kind::kUnion:
      KV_TRY(union_body(c, item));
      break;
  }
  item.tokens = c.since(start);
  return item;
}

}  // namespace grammar

Expected<DeriveInput> parse_derive_input(const TokenStream& tokens) {
  return parse_whole(tokens, grammar::derive_input);
}

Expected<DeriveInput> parse_derive_input(TokenStream&& tokens) {
  // The stream moves to the heap first, so the views point where it stays.
  auto source = std::make_shared<const TokenStream>(std::move(tokens));
  auto item = parse_whole(*source, grammar::derive_input);
  if (item)
    item->source = std::move(source);
  return item;
}

}  // namespace kestvec
