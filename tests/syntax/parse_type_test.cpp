// Types: the tree shapes generators read, and bounded nesting.
#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "source/syntax/tree/parse.hpp"
#include "test_support.hpp"

namespace kestvec {
namespace {

using testing::normalized;
using testing::tokens_of;

// A type views the stream it was parsed from: the fixtures' streams live
// as long as the test program.
Type type_of(std::string_view text) {
  // A deque keeps references to its elements valid when more are appended. A vector could
  // reallocate and leave `tokens` dangling in a type returned earlier.
  static std::deque<TokenStream> fixtures;
  const TokenStream& tokens = fixtures.emplace_back(tokens_of(text));
  auto ty = parse_type(tokens);
  // gtest's `ASSERT_` macros work only in functions returning void, so a failure is recorded here
  // and an empty `Type` is returned to let the caller carry on.
  EXPECT_TRUE(ty.ok()) << text << ": " << (ty ? "" : ty.error().message);
  if (!ty)
    return Type{};
  EXPECT_TRUE(ty->tokens == tokens) << text;
  return std::move(ty).value();
}

TEST(ParseTypeTest, PathWithReferenceToSlice) {
  const Type t = type_of("Option<&'a [u8]>");
  ASSERT_EQ(t.kind, Type::Kind::kPath);
  ASSERT_EQ(t.path.segments.size(), 1u);
  const PathSegment& option = t.path.segments[0];
  EXPECT_EQ(option.ident.text, "Option");
  ASSERT_EQ(option.arguments.kind, PathArguments::Kind::kAngleBracketed);
  // The `<` follows the name directly, without the `::` that `Option::<T>` would have.
  EXPECT_FALSE(option.arguments.turbofish);
  ASSERT_EQ(option.arguments.args.size(), 1u);
  const GenericArgument& arg = option.arguments.args[0];
  ASSERT_EQ(arg.kind, GenericArgument::Kind::kType);
  const Type& ref = *arg.ty;
  ASSERT_EQ(ref.kind, Type::Kind::kReference);
  ASSERT_TRUE(ref.lifetime.has_value());
  EXPECT_EQ(ref.lifetime->ident.text, "a");
  EXPECT_FALSE(ref.mutability);
  ASSERT_EQ(ref.elem->kind, Type::Kind::kSlice);
  EXPECT_TRUE(ref.elem->elem->path.is_ident("u8"));
  EXPECT_EQ(to_string(ref.elem->tokens), normalized("[u8]"));
}

TEST(ParseTypeTest, QualifiedPaths) {
  const Type as = type_of("<T as a::Tr<u8>>::X");
  ASSERT_TRUE(as.qself.has_value());
  EXPECT_TRUE(as.qself->has_as);
  // `position` counts the leading path segments that name the trait: `a` and `Tr` make 2, so
  // `segments[2]`, the `X`, is the first one after the closing `>`.
  EXPECT_EQ(as.qself->position, 2u);
  EXPECT_TRUE(as.qself->ty->path.is_ident("T"));
  ASSERT_EQ(as.path.segments.size(), 3u);
  EXPECT_EQ(as.path.segments[1].ident.text, "Tr");
  EXPECT_EQ(as.path.segments[2].ident.text, "X");
  // The `>` that closes the qualified part stands between `Tr<u8>` and `::X` in the input but is
  // left out here, so these tokens are not one unbroken run of the source.
  EXPECT_EQ(to_string(as.path.tokens), normalized("a::Tr<u8>::X"));

  const Type bare = type_of("<[u8]>::Y");
  ASSERT_TRUE(bare.qself.has_value());
  EXPECT_FALSE(bare.qself->has_as);
  // Without `as` there is no trait, so the count is 0 and the whole path follows the `>`.
  EXPECT_EQ(bare.qself->position, 0u);
  EXPECT_EQ(bare.qself->ty->kind, Type::Kind::kSlice);
  ASSERT_EQ(bare.path.segments.size(), 1u);
  EXPECT_EQ(bare.path.segments[0].ident.text, "Y");
}

TEST(ParseTypeTest, GenericArgumentKinds) {
  const Type t =
      type_of("Foo<'a, T, Item = u8, Assoc: Bound, N = 3, 3, { N + 1 }, -1, true, Gat<'a> = T>");
  using K = GenericArgument::Kind;
  // In the order of the arguments above. A lone `T` reads as a type, since syntax alone can't show
  // that it names a const. After a name and `=`, `u8` makes an associated type and `3` an
  // associated const.
  const K expected[] = {K::kLifetime, K::kType,  K::kAssocType, K::kConstraint, K::kAssocConst,
                        K::kConst,    K::kConst, K::kConst,     K::kConst,      K::kAssocType};
  const auto& args = t.path.segments[0].arguments.args;
  // The loop indexes both lists by `i`, so a difference in length has to stop the test first.
  ASSERT_EQ(args.size(), std::size(expected));
  for (std::size_t i = 0; i < args.size(); ++i)
    EXPECT_EQ(args[i].kind, expected[i]) << i;
  EXPECT_EQ(args[2].ident.text, "Item");
  EXPECT_TRUE(args[2].ty->path.is_ident("u8"));
  EXPECT_EQ(args[3].bounds.size(), 1u);
  EXPECT_EQ(to_string(args[4].expr), normalized("3"));
  EXPECT_EQ(to_string(args[7].expr), normalized("-1"));
  ASSERT_TRUE(args[9].ident_args.has_value());
  // The `<'a>` of `Gat<'a> = T` belongs to the name on the left, not to the type `T` that is bound
  // to it.
  EXPECT_EQ(args[9].ident_args->args.size(), 1u);
}

TEST(ParseTypeTest, KindsOfEveryForm) {
  struct Case {
    const char* text;
    Type::Kind kind;
  };
  // Several rows are near twins. The comma makes `(u8,)` a tuple while `(u8)` is only
  // parenthesised, and `for<'a>` can open either a function pointer or a trait object, so the
  // parser has to look at what follows it.
  const Case cases[] = {
      {"&&T", Type::Kind::kReference},
      {"*const u8", Type::Kind::kPtr},
      {"[u8; N + 1]", Type::Kind::kArray},
      {"()", Type::Kind::kTuple},
      {"(u8,)", Type::Kind::kTuple},
      {"(u8)", Type::Kind::kParen},
      {"!", Type::Kind::kNever},
      {"_", Type::Kind::kInfer},
      {"for<'a> extern \"C\" fn(&'a u8, ...)", Type::Kind::kBareFn},
      {"dyn A + Send + 'a", Type::Kind::kTraitObject},
      {"for<'a> Tr<'a>", Type::Kind::kTraitObject},
      {"impl Iterator<Item = u8> + use<'a>", Type::Kind::kImplTrait},
      {"a::m![u8]", Type::Kind::kMacro},
      {"Self", Type::Kind::kPath},
      {"::std::boxed::Box<dyn Fn(u8) -> u8>", Type::Kind::kPath},
  };
  for (const Case& c : cases)
    EXPECT_EQ(type_of(c.text).kind, c.kind) << c.text;

  const Type refs = type_of("&&mut T");
  // `&&` is two references, the outer one shared; `mut` belongs to the inner one.
  EXPECT_FALSE(refs.mutability);
  EXPECT_TRUE(refs.elem->mutability);
  EXPECT_TRUE(refs.elem->elem->path.is_ident("T"));
  EXPECT_EQ(to_string(type_of("[u8; N + 1]").len), "N + 1");
  const Type dyn = type_of("dyn for<'b> Fn(&'b u8) -> u8 + Send + 'a");
  // The bounds are the `Fn` trait, `Send` and `'a`. The return type ends at `u8`, so the `+` after
  // it continues the `dyn` list.
  ASSERT_EQ(dyn.bounds.size(), 3u);
  EXPECT_TRUE(dyn.bounds[0].lifetimes.has_value());
  const PathArguments& sugar = dyn.bounds[0].path.segments[0].arguments;
  EXPECT_EQ(sugar.kind, PathArguments::Kind::kParenthesized);
  EXPECT_EQ(sugar.inputs.size(), 1u);
  EXPECT_TRUE(sugar.output->path.is_ident("u8"));
  EXPECT_EQ(dyn.bounds[2].kind, TypeParamBound::Kind::kLifetime);
  // A 2015-edition trait object without `dyn`, as a generic argument.
  const Type bare = std::move(*type_of("Box<Tr + Send>").path.segments[0].arguments.args[0].ty);
  // The `+` after `Tr` is what shows a trait object here; `Box<Tr>` would hold a plain path.
  EXPECT_EQ(bare.kind, Type::Kind::kTraitObject);
  EXPECT_EQ(bare.bounds.size(), 2u);
  const Type maybe = type_of("impl ?Sized + (Tr)");
  EXPECT_TRUE(maybe.bounds[0].maybe);
  EXPECT_TRUE(maybe.bounds[1].parenthesized);
}

TEST(ParseTypeTest, NoneDelimitedGroupIsAGroupType) {
  const TokenStream tokens{make_group(Delimiter::kNone, tokens_of("Vec<u8>"))};
  auto t = parse_type(tokens);
  ASSERT_TRUE(t.ok());
  ASSERT_EQ(t->kind, Type::Kind::kGroup);
  EXPECT_EQ(t->elem->path.segments[0].ident.text, "Vec");
  // The type's own range is the group token, while `elem` describes what is inside it.
  EXPECT_TRUE(t->tokens == tokens);
}

// Builds `[[[...u8...]]]` directly: the lexer refuses groups this deep.
TokenStream nested_brackets(int depth) {
  TokenStream inner = {make_ident("u8")};
  // Each round wraps what is built so far, from the inside out: depth 2 gives `[[u8]]`, and depth
  // 0 plain `u8`.
  for (int i = 0; i < depth; ++i) {
    inner = TokenStream{make_group(Delimiter::kBracket, std::move(inner))};
  }
  return inner;
}

TEST(ParseTypeTest, NestingIsBounded) {
  const std::string too_deep = "nesting too deep: more than 256 levels";
  const int kHuge = 100000;
  // References, angle brackets and pointers nest without forming any group, so the lexer accepts
  // them at this length and the parser's own limit has to stop them. Recursion without a limit
  // could exhaust the stack.
  const std::string refs = std::string(kHuge, '&') + "u8";
  std::string vecs;
  for (int i = 0; i < kHuge; ++i)
    vecs += "Vec<";
  vecs += "u8" + std::string(kHuge, '>');
  std::string pointers;
  for (int i = 0; i < kHuge; ++i)
    pointers += "*const ";
  pointers += "u8";
  for (const std::string& text : {refs, vecs, pointers}) {
    const TokenStream tokens = tokens_of(text);
    auto t = parse_type(tokens);
    // Only the first characters are shown, as the texts run to hundreds of thousands.
    ASSERT_FALSE(t.ok()) << text.substr(0, 10);
    EXPECT_EQ(t.error().message, too_deep);
  }
  const TokenStream deep = nested_brackets(1000);
  auto brackets = parse_type(deep);
  ASSERT_FALSE(brackets.ok());
  EXPECT_EQ(brackets.error().message, too_deep);

  // Everything up to the limit still parses.
  const TokenStream deepest_brackets = nested_brackets(kMaxNestingDepth - 1);
  EXPECT_TRUE(parse_type(deepest_brackets).ok());
  const TokenStream deepest_refs = tokens_of(std::string(kMaxNestingDepth - 1, '&') + "u8");
  EXPECT_TRUE(parse_type(deepest_refs).ok());
  // Inside an item, too.
  auto item = parse_derive_input(tokens_of("struct S { a: " + refs + " }"));
  ASSERT_FALSE(item.ok());
  EXPECT_EQ(item.error().message, too_deep);
}

}  // namespace
}  // namespace kestvec
