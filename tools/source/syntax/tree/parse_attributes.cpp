// Outer attributes: `#[path]`, `#[path(...)]`, `#[path = value]`.
//
// The brackets may hold the meta inside an invisible group (a `$m:meta`
// fragment), the path alone in one (`$p:path`), or fragments among the
// arguments; the cursor looks through them all.
#include "source/syntax/tree/grammar.hpp"
#include "source/syntax/tree/parse.hpp"

namespace kestvec {
namespace grammar {
namespace {

// meta := path (group | '=' expr)?
Expected<Unit> meta(Cursor& c, Attribute& attr) {
  KV_TRY_ASSIGN(p, path(c, PathStyle::kMod));
  attr.path = std::move(p);
  if (c.at_end()) {
    attr.kind = Attribute::Kind::kPath;
  } else if (const Group* g = c.peek()->group()) {
    attr.kind = Attribute::Kind::kList;
    attr.args = g;
    c.skip(1);
  } else if (c.peek_punct('=')) {
    c.skip(1);
    if (c.at_end())
      return c.error("expected expression");
    attr.kind = Attribute::Kind::kNameValue;
    attr.value = c.take_rest();
  }
  return c.expect_end();
}

// outer_attribute := '#' '[' meta ']'
Expected<Attribute> outer_attribute(Cursor& c) {
  Cursor::Position start = c.pos();
  c.skip(1);
  if (c.peek_punct('!'))
    return c.error("an inner attribute is not permitted here");
  const Group* brackets = c.peek_group(Delimiter::kBracket);
  if (brackets == nullptr)
    return c.error("expected `[`");
  c.skip(1);
  Attribute attr;
  Cursor inner = c.enter(*brackets);
  KV_TRY(meta(inner, attr));
  attr.tokens = c.since(start);
  return attr;
}

}  // namespace

// outer_attributes := outer_attribute*
Expected<std::vector<Attribute>> outer_attributes(Cursor& c) {
  std::vector<Attribute> attrs;
  while (c.peek_punct('#')) {
    KV_TRY_ASSIGN(attr, outer_attribute(c));
    attrs.push_back(std::move(attr));
  }
  return attrs;
}

}  // namespace grammar

Expected<std::vector<Attribute>> parse_outer_attributes(const TokenStream& tokens) {
  return parse_whole(tokens, grammar::outer_attributes);
}

}  // namespace kestvec
