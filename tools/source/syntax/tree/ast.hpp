// The syntax tree of a derive input: one struct, enum or union definition.
//
// The tree is small and exists for the generators: they read attributes,
// visibility, generics, fields, variants and the shape of field types. Every
// node keeps the range of tokens it was parsed from (`tokens`), so
// interpolating a node into generated code reproduces exactly what the user
// wrote, spans included.
//
// The ranges, and the groups nodes point to (`Attribute::args`,
// `Fields::group`, `DeriveInput::variants_group`), are views of the parsed
// stream, not copies: a tree is valid while that stream lives. A
// `DeriveInput` parsed from a stream given by value owns it (`source`), and
// takes it along when moved; one parsed from a stream the caller keeps
// borrows it. Nodes move but do not copy.
// Nodes that the attribute macros edit (attribute lists of the item and of
// fields) are printed back from their parts by `DeriveInput::to_tokens`, which
// gives the original tokens when nothing was changed.
//
// Expressions (array lengths, const arguments, discriminants, defaults of
// const parameters) are kept as token ranges: the generators never look
// inside them.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "source/syntax/tokens/token.hpp"

// The special members of a syntax node: movable, not copyable (a copy of a
// tree is deep, and nothing needs one), and defined once in ast.cpp rather
// than inlined into every function that builds, moves or drops a node.
#define KV_SYNTAX_NODE(T)                       \
  [[gnu::noinline]] T();                        \
  [[gnu::noinline]] T(T&&) noexcept;            \
  [[gnu::noinline]] T& operator=(T&&) noexcept; \
  [[gnu::noinline]] ~T();                       \
  T(const T&) = delete;                         \
  T& operator=(const T&) = delete;

namespace kestvec {

struct Type;
struct GenericArgument;
struct TypeParamBound;

// `'a`: a joint `'` followed by an identifier.
struct Lifetime {
  Punct apostrophe;
  Ident ident;
  TokenStream to_tokens() const;
};

// `for<'a, 'b>` in front of a bound, a where predicate or a fn pointer.
struct BoundLifetimes {
  KV_SYNTAX_NODE(BoundLifetimes)
  std::vector<Lifetime> lifetimes;
  TokenRange tokens;
};

struct PathArguments {
  KV_SYNTAX_NODE(PathArguments)
  enum class Kind { kNone, kAngleBracketed, kParenthesized };
  Kind kind = Kind::kNone;
  // kAngleBracketed: `<A, B>` or `::<A, B>`.
  bool turbofish = false;
  std::vector<GenericArgument> args;
  // kParenthesized: `(A, B) -> C` (the `Fn` sugar).
  std::vector<Type> inputs;
  Box<Type> output;
  TokenRange tokens;
};

struct PathSegment {
  KV_SYNTAX_NODE(PathSegment)
  Ident ident;
  PathArguments arguments;
  TokenRange tokens;
};

struct Path {
  KV_SYNTAX_NODE(Path)
  bool leading_colon = false;
  std::vector<PathSegment> segments;
  TokenRange tokens;

  // True when the path is exactly one identifier with this text (no leading
  // `::`, no arguments). A raw identifier names what its text names, as in
  // rustc: `r#repr` is `repr`.
  bool is_ident(std::string_view text) const;
};

// The `<T as Trait>` part of a qualified path `<T as Trait>::Assoc`. The
// first `position` segments of the type's path belong to the trait.
struct QSelf {
  Box<Type> ty;
  std::size_t position = 0;
  bool has_as = false;
};

struct TypeParamBound {
  KV_SYNTAX_NODE(TypeParamBound)
  enum class Kind { kTrait, kLifetime, kPreciseCapture };
  Kind kind = Kind::kTrait;
  // kTrait: `?Sized`, `for<'a> Fn(&'a u8)`, `(Trait)`, `~const Trait`.
  bool maybe = false;
  bool parenthesized = false;
  std::optional<BoundLifetimes> lifetimes;
  Path path;
  // kLifetime.
  Lifetime lifetime;
  TokenRange tokens;
};

struct Type {
  KV_SYNTAX_NODE(Type)
  enum class Kind {
    kPath,         // `a::B<C>`, `<T as Tr>::X`, `Self`
    kReference,    // `&'a mut T`
    kPtr,          // `*const T`, `*mut T`
    kSlice,        // `[T]`
    kArray,        // `[T; N]`
    kTuple,        // `()`, `(A,)`, `(A, B)`
    kParen,        // `(T)`
    kGroup,        // a none-delimited group holding a type (from `$t:ty`)
    kNever,        // `!`
    kInfer,        // `_`
    kBareFn,       // `for<'a> unsafe extern "C" fn(u8) -> u16`
    kTraitObject,  // `dyn A + 'a`
    kImplTrait,    // `impl A + B`
    kMacro,        // `m!(...)`
  };
  Kind kind = Kind::kPath;

  // kPath.
  std::optional<QSelf> qself;
  Path path;
  // kReference: optional lifetime and `mut`; kPtr: `mut` (else `const`).
  std::optional<Lifetime> lifetime;
  bool mutability = false;
  // kReference, kPtr, kSlice, kArray, kParen, kGroup: the inner type.
  Box<Type> elem;
  // kArray: the length expression.
  TokenRange len;
  // kTuple.
  std::vector<Type> elems;
  // kTraitObject, kImplTrait.
  std::vector<TypeParamBound> bounds;

  TokenRange tokens;

  // The span of the type's first token: where code generated for the type
  // is reported.
  Span first_span() const;
};

struct GenericArgument {
  KV_SYNTAX_NODE(GenericArgument)
  enum class Kind {
    kLifetime,    // `'a`
    kType,        // `T`
    kConst,       // `3`, `{ N + 1 }`, `-1`
    kAssocType,   // `Item = T`, `Item<'a> = T`
    kAssocConst,  // `N = 3`
    kConstraint,  // `Item: Bound`
  };
  Kind kind = Kind::kType;
  Lifetime lifetime;
  Box<Type> ty;
  TokenRange expr;
  Ident ident;
  std::optional<PathArguments> ident_args;
  std::vector<TypeParamBound> bounds;
  TokenRange tokens;
};

// An outer (`#[...]`) or inner (`#![...]`) attribute.
struct Attribute {
  KV_SYNTAX_NODE(Attribute)
  enum class Kind { kPath, kList, kNameValue };
  bool inner = false;
  // The path inside the brackets: `repr`, `kestvec::derive`, `doc`.
  Path path;
  Kind kind = Kind::kPath;
  // kList: the delimited group after the path (usually parentheses), in
  // the parsed stream.
  const Group* args = nullptr;
  // kNameValue: the tokens after `=`.
  TokenStream value;
  TokenRange tokens;

  // Where errors about the whole attribute point: from `#` to `]`.
  Span first_span() const;
  Span last_span() const;
};

struct Visibility {
  KV_SYNTAX_NODE(Visibility)
  enum class Kind { kInherited, kPublic, kRestricted };
  Kind kind = Kind::kInherited;
  // kRestricted: `crate`, `self`, `super` or `in some::path`.
  TokenStream restriction;
  TokenRange tokens;
};

struct LifetimeParam {
  KV_SYNTAX_NODE(LifetimeParam)
  Lifetime lifetime;
  std::vector<Lifetime> bounds;
};

struct GenericParam {
  KV_SYNTAX_NODE(GenericParam)
  enum class Kind { kLifetime, kType, kConst };
  Kind kind = Kind::kType;
  std::vector<Attribute> attrs;
  // kLifetime.
  LifetimeParam lifetime;
  // kType and kConst: the parameter's name.
  Ident ident;
  // kType: bounds and default.
  std::vector<TypeParamBound> bounds;
  std::optional<Type> default_type;
  // kConst: type and default expression.
  Box<Type> const_type;
  std::optional<TokenRange> const_default;
  TokenRange tokens;
};

struct WherePredicate {
  KV_SYNTAX_NODE(WherePredicate)
  enum class Kind { kType, kLifetime };
  Kind kind = Kind::kType;
  std::optional<BoundLifetimes> lifetimes;
  Box<Type> bounded_ty;
  Lifetime lifetime;
  std::vector<TypeParamBound> bounds;
  std::vector<Lifetime> lifetime_bounds;
  TokenRange tokens;
};

struct WhereClause {
  KV_SYNTAX_NODE(WhereClause)
  std::vector<WherePredicate> predicates;
  // From `where` to the end of the last predicate, trailing comma included.
  TokenRange tokens;
};

struct Generics {
  KV_SYNTAX_NODE(Generics)
  // Whether `<...>` was written (possibly empty: `struct S<>`).
  bool has_brackets = false;
  std::vector<GenericParam> params;
  std::optional<WhereClause> where_clause;
  // The `<...>` tokens alone, empty when not written.
  TokenRange tokens;

  bool has_type_params() const;
  bool has_lifetime_params() const;
  bool has_const_params() const;
};

struct Field {
  KV_SYNTAX_NODE(Field)
  std::vector<Attribute> attrs;
  Visibility vis;
  std::optional<Ident> ident;
  Type ty;
  // The field without its attributes: visibility, name, `:` and type.
  TokenRange tokens;
  // The `,` after the field, when written.
  std::optional<Punct> comma;

  // The field's span, from its first token (attributes excluded) to its last.
  Span first_span() const;
  Span last_span() const;
};

struct Fields {
  KV_SYNTAX_NODE(Fields)
  enum class Style { kNamed, kUnnamed, kUnit };
  Style style = Style::kUnit;
  std::vector<Field> fields;
  // kNamed: the brace group; kUnnamed: the parenthesis group, in the parsed
  // stream. Its stream is the original one; printing uses `fields`.
  const Group* group = nullptr;

  bool empty() const { return fields.empty(); }
};

struct Variant {
  KV_SYNTAX_NODE(Variant)
  std::vector<Attribute> attrs;
  Visibility vis;
  Ident ident;
  Fields fields;
  // `= expr`: the expression tokens.
  std::optional<TokenRange> discriminant;
  std::optional<Punct> eq;
  std::optional<Punct> comma;
  TokenRange tokens;
};

struct DeriveInput {
  KV_SYNTAX_NODE(DeriveInput)
  enum class Kind { kStruct, kEnum, kUnion };
  Kind kind = Kind::kStruct;
  std::vector<Attribute> attrs;
  Visibility vis;
  // The `struct`, `enum` or `union` keyword.
  Ident keyword;
  Ident ident;
  Generics generics;
  // Struct and union fields (a union has named fields).
  Fields fields;
  // Enum variants, and the brace group that held them.
  std::vector<Variant> variants;
  const Group* variants_group = nullptr;
  // Where the where clause was written: tuple and unit structs put it after
  // the fields (`struct S<T>(T) where T: X;`).
  bool where_after_fields = false;
  // The final `;` of a tuple or unit struct.
  std::optional<Punct> semi;
  // All tokens the item was parsed from.
  TokenRange tokens;
  // The stream the tree views, when the item owns it (null when the caller
  // of the parser keeps it).
  std::shared_ptr<const TokenStream> source;

  // The item printed from its current parts; equal to `tokens` when nothing
  // was changed.
  TokenStream to_tokens() const;
  // The span of the whole item, for errors about it.
  Span first_span() const;
  Span last_span() const;
};

}  // namespace kestvec
