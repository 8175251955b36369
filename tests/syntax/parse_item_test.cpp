// Items: exact round trips through the tree, printing after attributes are
// removed, and the shapes the generators read (fields, variants, generics).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "source/syntax/tree/parse.hpp"
#include "test_support.hpp"

namespace kestvec {
namespace {

using testing::item_of;
using testing::normalized;
using testing::position;
using testing::tokens_of;

// Real-world shapes covering every construct the item grammar has.
const char* const kItems[] = {
    "struct Unit;",
    "pub struct S { pub a: u8, b: u16 }",
    "pub(crate) struct T(pub u8, pub(super) u16, pub(self) u32);",
    "struct P(pub (u8, u16), pub (crate::A));",
    "#[repr(C, packed)] #[derive(Clone, Copy)] pub struct S { a: u8, }",
    "/// Docs.\n#[doc = \"x\"] pub(in crate::a) struct S<'a, T: ?Sized + 'a> where T: Clone { a: "
    "&'a T }",
    "struct S<'a: 'b + 'c, 'b, 'c>(&'a &'b &'c u8);",
    "struct S<#[cfg(x)] T = u8, #[cfg(y)] 'a, const N: usize = 3>([T; N], &'a ());",
    "struct S<const N: usize = { 1 + 2 }, const M: i32 = -1, const B: bool = true, const C: u8 = "
    "X>;",
    "struct S<T>(T) where T: for<'a> Fn(&'a u8) -> u8;",
    "struct S<T>(T) where T: Copy, for<'a> &'a T: Send, 'static: 'static,;",
    "struct S<T> where T: Copy;",
    "struct S where;",
    "struct Empty {}",
    "struct E2();",
    "struct S<>(u8);",
    "struct r#type { r#match: u8 }",
    "enum E { A, B = 2, C(u8) = 3, D { x: u8 }, }",
    "#[repr(u8)] enum E { #[default] A = 0, /** Docs. */ B = 1 << 2, C = size_of::<(u8, u16)>() as "
    "u8,"
    " D = foo::<A, B>(), E = <T as X<A, B>>::C, F = a < b, G }",
    "pub enum E<T> where T: Clone { A(T), B { t: T }, pub C }",
    "enum E { #[cfg(a)] A = 1, B = -2, C = 1 + 2 * 3, D = { 3 }, }",
    "union U<T: Copy> { a: T, b: ManuallyDrop<String> }",
    "pub union U where Self: Sized { x: u32 }",
    "struct S { a: <T as Trait>::Assoc, b: <T>::X, c: ::std::vec::Vec<u8>, d: crate::x::Y,"
    " e: super::Z, f: self::W, g: Self, h: <<T as A>::B as ::c::D<u8>>::E::F }",
    "struct S<'a> { a: dyn Trait + Send + 'a, b: Box<dyn for<'b> Fn(&'b u8) + Send>,"
    " c: &'a (dyn A + Sync) }",
    "struct S { f: for<'a> unsafe extern \"C\" fn(a: u8, _: &'a u16, ...) -> u32, g: fn(),"
    " h: extern fn(#[cfg(x)] u8) -> !, i: unsafe fn(x: ::a::B) }",
    "struct S<'a, T> { a: &'a mut T, b: &&T, c: *const T, d: *mut *const T, e: [T],"
    " f: [T; N * 2], g: (), h: (T,), i: (T), j: !, k: _ }",
    "struct S { a: m!(x), b: a::m![y], c: m! { z } }",
    "struct S { a: Foo<3>, b: Foo<{ N + 1 }>, c: Foo<-1>, d: Foo<N>,"
    " e: Foo<'a, T, Item = u8, Assoc: Bound + 'a, N = 3, Gat<'a> = u8> }",
    "struct S<T: Iterator<Item: Copy>>(T);",
    "struct S<F: ~const Fn() -> u8 + (Clone) + (?Sized) + async Fn()>(F);",
    "struct S<T>(Vec<Vec<T>>, HashMap<K, Vec<V>, S>);",
    "struct S<'a> { f: impl Iterator<Item = &'a u8> + use<'a, T> }",
    "struct S { #[kestvec::varule(Ord)] pub(self) a: Cow<'static, str>, }",
    "struct S<T: 'static + Copy,>(T,);",
    "#[a::b::c] #[x = 1 + 2] #[unsafe(no_mangle)] #[cfg_attr(a, b = \"c\")] struct S;",
    "struct S { a: Option<Box<dyn Fn(u8, &str) -> Result<(), E>>>, b: &'a dyn Fn(&u8) -> &u8 }",
    "struct S { a: <Vec<u8> as IntoIterator>::Item, b: Foo::<u8> }",
    "struct S<'a>(Box<Trait + Send + 'a>, &'_ u8);",
};

// Each text is lexed to a named stream that outlives the item, parsed, then printed back. A
// construct the tree drops, reorders or normalises shows up as a difference here, so new grammar
// needs a row in `kItems`.
TEST(ParseItemTest, RoundTripsExactly) {
  for (const char* text : kItems) {
    const std::string source = text;
    const TokenStream tokens = tokens_of(source);
    auto item = parse_derive_input(tokens);
    ASSERT_TRUE(item.ok()) << source << ": " << item.error().message << " at "
                           << position(item.error().start);
    // The item's own range has to cover the whole input, leading attributes and the final `;`
    // included, so no token is left over unread.
    EXPECT_TRUE(item->tokens == tokens) << source;
    const TokenStream printed = item->to_tokens();
    // The text comparison comes first because its failure shows two readable strings. The stream
    // comparison after it also looks at spans, which text can't show.
    EXPECT_EQ(to_string(printed), to_string(tokens)) << source;
    EXPECT_TRUE(printed == tokens) << "spans differ: " << source;
  }
}

// True when every token of `range` is one of `stream`'s, in place.
bool views(const TokenRange& range, const TokenStream& stream) {
  // This compares addresses, not contents, so an equal copy held elsewhere does not pass, and
  // neither does an empty range. It covers just the top level of `stream`: tokens inside a group
  // live in that group's own stream and must be checked against that one.
  return !range.empty() && range.begin() >= stream.data() &&
         range.end() <= stream.data() + stream.size();
}

TEST(ParseItemTest, NodesViewTheStreamTheyWereParsedFrom) {
  const TokenStream tokens = tokens_of("#[repr(C)] pub struct S<T> { pub a: Vec<T>, b: [u8; 4] }");
  auto item = parse_derive_input(tokens);
  ASSERT_TRUE(item.ok()) << item.error().message;
  // `tokens` is a named stream that the caller keeps, so the item borrows it and has no stream of
  // its own. It must therefore not be used after `tokens` is gone.
  EXPECT_EQ(item->source, nullptr);
  EXPECT_TRUE(views(item->tokens, tokens));
  EXPECT_TRUE(views(item->attrs[0].tokens, tokens));
  EXPECT_TRUE(views(item->generics.tokens, tokens));
  ASSERT_NE(item->fields.group, nullptr);
  // The fields were read from inside the braces, so their ranges point into the brace group's
  // stream and not into `tokens`.
  const TokenStream& body = item->fields.group->stream;
  EXPECT_TRUE(views(item->fields.fields[0].tokens, body));
  EXPECT_TRUE(views(item->fields.fields[0].ty.path.segments[0].tokens, body));
  const Type& array = item->fields.fields[1].ty;
  // `[u8; 4]` is a single bracket group in the field's type, and its length `4` is a view one
  // level further down, in that group's stream.
  EXPECT_TRUE(views(array.len, array.tokens.front().group()->stream));
}

TEST(ParseItemTest, AnItemParsedFromATemporaryOwnsIt) {
  // Declared outside the block so that both the result and the temporary stream are gone before
  // the tokens are read again.
  std::optional<DeriveInput> moved;
  {
    auto item = parse_derive_input(tokens_of("struct S { a: u8, b: [u16; 2] }"));
    ASSERT_TRUE(item.ok()) << item.error().message;
    // Here the argument is a temporary that dies at the end of the statement, so the item has to
    // keep the stream itself. A null `source` would mean that its ranges dangle.
    ASSERT_NE(item->source, nullptr);
    EXPECT_TRUE(views(item->tokens, *item->source));
    // The ranges inside the item are plain views into `*source`, so moving the item must leave
    // those tokens where they are.
    moved = std::move(*item);
  }
  // The item outlives the result it came in and still reads its tokens.
  EXPECT_EQ(to_string(moved->to_tokens()), normalized("struct S { a: u8, b: [u16; 2] }"));
  // A nested node is read as well, because its range points into a group's stream and not into the
  // top level of `*source`.
  EXPECT_EQ(to_string(moved->fields.fields[1].ty.tokens), normalized("[u16; 2]"));
}

TEST(ParseItemTest, PrintsWithoutRemovedAttributes) {
  struct Case {
    const char* input;
    const char* expected;
  };
  // Removes the first attribute of the item, and of the first field of the
  // struct or first variant of the enum (and of that variant's first field).
  const Case cases[] = {
      {"#[a] #[b] pub struct S { #[x] #[y] pub f: u8, #[z] g: u16 }",
       "#[b] pub struct S { #[y] pub f: u8, #[z] g: u16 }"},
      {"#[a] struct S<T>(#[x] T, u8) where T: Copy;", "struct S<T>(T, u8) where T: Copy;"},
      {"#[a] union U { #[x] f: u8 }", "union U { f: u8 }"},
      {"#[a] enum E { #[x] A(#[y] u8) = 1, #[z] B }", "enum E { A(u8) = 1, #[z] B }"},
      {"#[a] enum E { #[x] A { #[y] f: u8, }, B, }", "enum E { A { f: u8, }, B, }"},
  };
  // The first row shows the pattern: the item loses `#[a]` and field `f` loses `#[x]`, while
  // `#[b]`, `#[y]` and the second field's `#[z]` must stay. Printing has to follow the edited
  // `attrs` lists, since the item's token range still covers what was removed.
  for (const Case& c : cases) {
    DeriveInput item = item_of(c.input);
    // Erasing at `begin()` needs a non-empty list, so each input must start with an attribute, and
    // so must its first variant or, for a struct or union, its first field.
    item.attrs.erase(item.attrs.begin());
    if (item.kind == DeriveInput::Kind::kEnum) {
      Variant& v = item.variants.front();
      v.attrs.erase(v.attrs.begin());
      // A unit variant has no first field, and `front()` on an empty vector is undefined.
      // `clear()` below accepts a field without attributes, unlike the erasures.
      if (!v.fields.empty())
        v.fields.fields.front().attrs.clear();
    } else {
      Field& f = item.fields.fields.front();
      f.attrs.erase(f.attrs.begin());
    }
    EXPECT_EQ(to_string(item.to_tokens()), normalized(c.expected)) << c.input;
  }
}

TEST(ParseItemTest, FieldsAndTheirVisibility) {
  const DeriveInput tuple = item_of("pub(crate) struct P(pub (u8, u16), pub(crate) u8, u32);");
  EXPECT_EQ(tuple.vis.kind, Visibility::Kind::kRestricted);
  // The restriction holds what stands between the parentheses, without `pub` or the parentheses
  // themselves.
  EXPECT_EQ(to_string(tuple.vis.restriction), normalized("crate"));
  ASSERT_EQ(tuple.fields.style, Fields::Style::kUnnamed);
  ASSERT_EQ(tuple.fields.fields.size(), 3u);
  // `pub (u8, u16)` is a public field of tuple type, not a restriction.
  EXPECT_EQ(tuple.fields.fields[0].vis.kind, Visibility::Kind::kPublic);
  EXPECT_EQ(tuple.fields.fields[0].ty.kind, Type::Kind::kTuple);
  EXPECT_EQ(tuple.fields.fields[1].vis.kind, Visibility::Kind::kRestricted);
  EXPECT_EQ(tuple.fields.fields[2].vis.kind, Visibility::Kind::kInherited);
  // `u32` is the last field and nothing follows it. Whether a comma was written is kept per field,
  // so that `S(T)` and `S(T,)` can print differently.
  EXPECT_FALSE(tuple.fields.fields[2].comma.has_value());

  // The line breaks give the tokens distinct positions, which are written as line:column and count
  // from 1.
  const DeriveInput named = item_of("struct S {\n  #[x] pub a: Vec<u8>,\n  b: (u8, u16),\n}");
  const Field& a = named.fields.fields[0];
  EXPECT_EQ(a.ident->text, "a");
  EXPECT_EQ(a.attrs.size(), 1u);
  // A field's tokens leave out its attributes and its trailing comma, unlike the item's range,
  // which begins at the first attribute.
  EXPECT_EQ(to_string(a.tokens), normalized("pub a : Vec < u8 >"));
  // Column 3 is the `#` of `#[x]`; column 8 is `pub`, where the field proper starts. Column 21 is
  // the closing `>` of `Vec<u8>`, just before the comma.
  EXPECT_EQ(position(a.first_span()), "2:8");
  EXPECT_EQ(position(a.last_span()), "2:21");
  EXPECT_EQ(position(named.fields.fields[1].last_span()), "3:6");
  EXPECT_EQ(position(named.last_span()), "1:10");

  const DeriveInput unit = item_of("#[a]\nstruct U;");
  EXPECT_EQ(unit.fields.style, Fields::Style::kUnit);
  EXPECT_EQ(position(unit.first_span()), "1:1");
  EXPECT_EQ(position(unit.last_span()), "2:9");
}

TEST(ParseItemTest, WhereClausePlacement) {
  const DeriveInput after = item_of("struct S<T>(T) where T: Copy;");
  // Both placements fill the same `where_clause` member, so this flag is what tells a clause after
  // the tuple fields from one before the braces.
  EXPECT_TRUE(after.where_after_fields);
  ASSERT_TRUE(after.generics.where_clause.has_value());
  EXPECT_EQ(to_string(after.generics.where_clause->tokens), normalized("where T : Copy"));
  const DeriveInput before = item_of("struct S<T> where T: Copy, { t: T }");
  EXPECT_FALSE(before.where_after_fields);
  // The trailing comma adds no empty second predicate, yet it stays in the clause's tokens so that
  // printing is exact.
  EXPECT_EQ(before.generics.where_clause->predicates.size(), 1u);
  EXPECT_EQ(to_string(before.generics.where_clause->tokens), normalized("where T : Copy ,"));
  // The generics' tokens stop at the `>`; the where clause has a range of its own.
  EXPECT_EQ(to_string(before.generics.tokens), normalized("< T >"));
}

TEST(ParseItemTest, GenericParams) {
  const DeriveInput item =
      item_of("struct S<'a: 'b + 'c, #[cfg(x)] T: Copy + 'a = u8, const N: usize = { 3 }>;");
  const Generics& g = item.generics;
  ASSERT_EQ(g.params.size(), 3u);
  EXPECT_TRUE(g.has_lifetime_params() && g.has_type_params() && g.has_const_params());
  EXPECT_EQ(g.params[0].kind, GenericParam::Kind::kLifetime);
  // The name is stored without its quote.
  EXPECT_EQ(g.params[0].lifetime.lifetime.ident.text, "a");
  EXPECT_EQ(g.params[0].lifetime.bounds.size(), 2u);
  const GenericParam& t = g.params[1];
  EXPECT_EQ(t.kind, GenericParam::Kind::kType);
  EXPECT_EQ(t.attrs.size(), 1u);
  EXPECT_EQ(t.ident.text, "T");
  ASSERT_EQ(t.bounds.size(), 2u);
  // Trait and lifetime bounds share one list in source order: `Copy` is at index 0 and `'a` at
  // index 1.
  EXPECT_EQ(t.bounds[1].kind, TypeParamBound::Kind::kLifetime);
  ASSERT_TRUE(t.default_type.has_value());
  EXPECT_TRUE(t.default_type->path.is_ident("u8"));
  // As with fields, a parameter's tokens skip its attributes, here `#[cfg(x)]`, but include bounds
  // and default.
  EXPECT_EQ(to_string(t.tokens), normalized("T : Copy + 'a = u8"));
  const GenericParam& n = g.params[2];
  EXPECT_EQ(n.kind, GenericParam::Kind::kConst);
  EXPECT_TRUE(n.const_type->path.is_ident("usize"));
  // The default of a const parameter is kept as raw tokens, braces included, where a type
  // parameter's default is a parsed `Type`.
  EXPECT_EQ(to_string(*n.const_default), normalized("{ 3 }"));

  const DeriveInput plain = item_of("struct S<>;");
  // `S<>` and `S` both have an empty parameter list, so only this flag records that brackets were
  // written.
  EXPECT_TRUE(plain.generics.has_brackets);
  EXPECT_FALSE(plain.generics.has_type_params() || plain.generics.has_lifetime_params());
}

TEST(ParseItemTest, VariantDiscriminantsEndAtTopLevelCommas) {
  const DeriveInput item = item_of(
      "enum E { A = 1 << 2, B = a < b, C = foo::<A, B>(), D = <T as X<A, B>>::C,"
      " E = x as <T as Y<A, B>>::Z, F = a >> b, G = -<T>::V, H = f::<fn() -> u8, u8>(), I(u8),"
      " J { x: u8 } = 4 }");
  // A comma ends a discriminant unless it sits inside generic arguments. In `a < b` the `<` opens
  // nothing, so the next comma ends it; in `foo::<A, B>()` and `<T as X<A, B>>::C` it does open
  // arguments. In `f::<fn() -> u8, u8>()` the `>` of `->` must not count as a closing bracket.
  const std::vector<std::string> expected = {
      "1 << 2", "a < b",   "foo::<A, B>()",        "<T as X<A, B>>::C", "x as <T as Y<A, B>>::Z",
      "a >> b", "-<T>::V", "f::<fn() -> u8, u8>()"};
  // The two extra variants are `I` and `J`, at indexes 8 and 9, checked on their own below.
  ASSERT_EQ(item.variants.size(), expected.size() + 2);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_TRUE(item.variants[i].discriminant.has_value()) << i;
    EXPECT_EQ(to_string(*item.variants[i].discriminant), normalized(expected[i])) << i;
  }
  const Variant& i = item.variants[8];
  EXPECT_FALSE(i.discriminant.has_value());
  EXPECT_EQ(i.fields.style, Fields::Style::kUnnamed);
  const Variant& j = item.variants[9];
  EXPECT_EQ(j.fields.style, Fields::Style::kNamed);
  EXPECT_EQ(to_string(*j.discriminant), normalized("4"));
  // The discriminant follows the braces here, and the variant's tokens run from its name to the
  // end of that value.
  EXPECT_EQ(to_string(j.tokens), normalized("J { x : u8 } = 4"));
}

// Wraps `tokens` in a none-delimited group, as a `macro_rules!` fragment.
TokenTree none_group(TokenStream tokens) {
  return make_group(Delimiter::kNone, std::move(tokens));
}

TEST(ParseItemTest, LooksThroughNoneDelimitedGroups) {
  // #[$m] $vis struct S($vis $ty, $ty); with $m = repr(C), $vis = pub(crate) or
  // nothing, $ty = u8.
  TokenStream attr_inner{none_group(tokens_of("repr(C)"))};
  TokenStream tuple;
  // A `$vis` that matched nothing still leaves an empty group in front of the type. The parser has
  // to step over it and read the `u8` behind it as the field's type.
  tuple.push_back(none_group({}));
  tuple.push_back(none_group(tokens_of("u8")));
  tuple.push_back(make_punct(','));
  tuple.push_back(none_group(tokens_of("u8")));
  TokenStream item_tokens;
  item_tokens.push_back(make_punct('#'));
  item_tokens.push_back(make_group(Delimiter::kBracket, attr_inner));
  item_tokens.push_back(none_group(tokens_of("pub(crate)")));
  extend(item_tokens, tokens_of("struct S"));
  item_tokens.push_back(make_group(Delimiter::kParenthesis, tuple));
  item_tokens.push_back(make_punct(';'));

  auto item = parse_derive_input(item_tokens);
  ASSERT_TRUE(item.ok()) << item.error().message;
  ASSERT_EQ(item->attrs.size(), 1u);
  EXPECT_TRUE(item->attrs[0].path.is_ident("repr"));
  // The path and the argument list are both found inside the group that fills the brackets.
  EXPECT_EQ(item->attrs[0].kind, Attribute::Kind::kList);
  EXPECT_EQ(item->vis.kind, Visibility::Kind::kRestricted);
  ASSERT_EQ(item->fields.fields.size(), 2u);
  for (const Field& f : item->fields.fields) {
    EXPECT_EQ(f.vis.kind, Visibility::Kind::kInherited);
    // For types the group is not dissolved: it stays a node of its own, and the path is one step
    // down in `elem`.
    ASSERT_EQ(f.ty.kind, Type::Kind::kGroup);
    EXPECT_TRUE(f.ty.elem->path.is_ident("u8"));
  }
  // The first field is inherited but still holds the empty group as its one visibility token;
  // without it the printed stream would lack that token.
  EXPECT_EQ(item->fields.fields[0].vis.tokens.size(), 1u);
  // Compared as tokens because `to_string` prints none-delimited groups without a trace, so text
  // would not reveal a lost group.
  EXPECT_TRUE(item->to_tokens() == item_tokens);
}

}  // namespace
}  // namespace kestvec
