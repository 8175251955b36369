// Expressions, kept as tokens.
//
// The generators never look inside an expression, so the parser only finds
// where one ends. A discriminant ends at the first `,` outside groups and
// outside generic argument lists (`size_of::<(u8, u16)>()` is one group, but
// `foo::<A, B>()` and `<T as X<A, B>>::C` hold top-level commas). A `<`
// opens a generic list right after `::` or where an operand starts (at the
// start, after an operator or after a keyword such as `as`); elsewhere it is
// a comparison or a shift, so `a < b, c` still ends at the comma. Inside a
// list every `<` opens and every `>` closes, except the `>` of `->`.
#include "source/syntax/tree/grammar.hpp"

namespace kestvec::grammar {
namespace {

bool is_joint(const TokenTree* t, char ch) {
  return t != nullptr && t->is_punct(ch) && t->punct()->spacing == Spacing::kJoint;
}

bool is_operand_keyword(const Ident& id) {
  return is_path_keyword(id.text) || id.text == "true" || id.text == "false";
}

// Whether a `<` after `prev2 prev` (null when absent) opens generic arguments.
bool opens_generics(const TokenTree* prev, const TokenTree* prev2) {
  if (prev == nullptr)
    return true;
  if (prev->is_punct(':'))
    return is_joint(prev2, ':');
  if (prev->punct() != nullptr)
    return !is_joint(prev, '<');
  if (const Ident* id = prev->ident())
    return !id->raw && is_keyword(id->text) && !is_operand_keyword(*id);
  return false;
}

}  // namespace

// expr := (TOKEN but a top-level ',')+
Expected<TokenRange> expr_until_comma(Cursor& c) {
  Cursor::Position start = c.pos();
  int open_lists = 0;
  bool any = false;
  const TokenTree* prev = nullptr;
  const TokenTree* prev2 = nullptr;
  // An invisible group (a `$e:expr` fragment) is one operand: its commas
  // and angle brackets are its own.
  while (const TokenTree* t = c.peek_tree()) {
    if (open_lists == 0 && t->is_punct(','))
      break;
    if (t->is_punct('<') && (open_lists > 0 || opens_generics(prev, prev2))) {
      ++open_lists;
    } else if (t->is_punct('>') && open_lists > 0 && !is_joint(prev, '-')) {
      --open_lists;
    }
    prev2 = prev;
    prev = t;
    c.take_tree();
    any = true;
  }
  if (!any)
    return c.error("expected expression");
  return c.since(start);
}

bool peek_const_argument(const Cursor& c) {
  const TokenTree* t = c.peek();
  if (t == nullptr)
    return false;
  if (t->is_punct('-'))
    t = c.peek(1);
  return t != nullptr && (t->literal() != nullptr || t->is_ident("true") || t->is_ident("false") ||
                          c.peek_group(Delimiter::kBrace));
}

// const_arg := '-'? LITERAL | 'true' | 'false' | BLOCK
Expected<TokenRange> const_argument(Cursor& c) {
  Cursor::Position start = c.pos();
  if (c.peek_punct('-')) {
    c.skip(1);
    const TokenTree* t = c.peek();
    if (t == nullptr || t->literal() == nullptr)
      return c.error("expected literal");
  }
  c.skip(1);
  return c.since(start);
}

}  // namespace kestvec::grammar
