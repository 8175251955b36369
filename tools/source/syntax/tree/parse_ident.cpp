// Identifiers and lifetimes.
#include "source/syntax/tree/grammar.hpp"
#include "source/syntax/tree/parse.hpp"

namespace kestvec {
namespace grammar {

// ident := IDENT (not a keyword unless raw, not `_`)
Expected<Ident> ident(Cursor& c) {
  const TokenTree* t = c.peek();
  if (t == nullptr || t->ident() == nullptr || is_underscore(t)) {
    return c.error("expected identifier");
  }
  const Ident& id = *t->ident();
  // A raw identifier such as `r#type` passes the keyword test, while plain `type` fails with its
  // name in the message. The cursor moves only on success.
  if (!id.raw && is_keyword(id.text)) {
    return c.error("expected identifier, found keyword `" + id.text + "`");
  }
  c.skip(1);
  return id;
}

// lifetime := '\'' IDENT
Expected<Lifetime> lifetime(Cursor& c) {
  if (!c.peek_lifetime())
    return c.error("expected lifetime");
  // peek_lifetime has vouched for both tokens, the apostrophe and the name, so neither take is
  // checked. Keywords are not refused as they are in ident(), so `'static` gets through.
  Punct apostrophe = *c.take().punct();
  return Lifetime{apostrophe, *c.take().ident()};
}

}  // namespace grammar

Expected<Ident> parse_ident(const TokenStream& tokens) {
  return parse_whole(tokens, grammar::ident);
}

// ident_list := (ident (',' ident)* ','?)?
Expected<std::vector<Ident>> parse_ident_list(const TokenStream& tokens) {
  return parse_whole(tokens, [](Cursor& c) -> Expected<std::vector<Ident>> {
    std::vector<Ident> idents;
    // An empty stream gives an empty vector and `a, b,` gives two names, but `a b` fails for want
    // of a comma.
    KV_TRY(grammar::comma_separated(c, grammar::ListEnd::kEndOfGroup,
                                    [&](Cursor& c) -> Expected<Unit> {
                                      KV_TRY_ASSIGN(id, grammar::ident(c));
                                      idents.push_back(std::move(id));
                                      return Unit{};
                                    }));
    return idents;
  });
}

}  // namespace kestvec
