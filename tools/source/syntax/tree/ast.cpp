/*
 * Turns parsed syntax nodes back into token streams and answers small questions about them, such
 * as where they start and end. `DeriveInput::to_tokens` prints an item from its parts in source
 * order, so changes to the lists of attributes, fields or variants show in the result. Enum
 * variants and plain items share `fields_group` for their fields. Span queries on attributes,
 * types and fields read the node's own tokens and fall back to the call site when there are none.
 */
#include "source/syntax/tree/ast.hpp"

#include <algorithm>
#include <span>

namespace kestvec {
namespace {

Span first_span_of(std::span<const TokenTree> tokens) {
  return tokens.empty() ? Span::call_site() : tokens.front().span();
}

// For a group, the span of the whole group (which, from the compiler, ends
// at its close delimiter), as `error_spanning` does.
Span last_span_of(std::span<const TokenTree> tokens) {
  return tokens.empty() ? Span::call_site() : tokens.back().span();
}

void append_attrs(TokenStream& out, const std::vector<Attribute>& attrs) {
  for (const Attribute& attr : attrs)
    extend(out, attr.tokens);
}

// A group like `original`, empty, for a stream printed from parts.
Group emptied(const Group& original) {
  // The three spans are kept so that the rebuilt group still points at the original source; the
  // old tokens are not copied.
  return Group{original.delimiter, {}, original.span, original.open, original.close};
}

// The fields' group with its stream printed from the fields.
Group fields_group(const Fields& fields) {
  // `fields.group` must be set; both callers test it first.
  Group g = emptied(*fields.group);
  for (const Field& f : fields.fields) {
    append_attrs(g.stream, f.attrs);
    // Attributes were printed just above, so `f.tokens` must not hold them too, or they would
    // appear twice.
    extend(g.stream, f.tokens);
    // Commas are printed only where a field has one. A field added after another needs the earlier
    // one's `comma` set, or the two run together.
    if (f.comma)
      g.stream.emplace_back(*f.comma);
  }
  return g;
}

void append_variant(TokenStream& out, const Variant& v) {
  append_attrs(out, v.attrs);
  extend(out, v.vis.tokens);
  out.emplace_back(v.ident);
  if (v.fields.group)
    out.emplace_back(fields_group(v.fields));
  // The discriminant is printed only along with its `=`, so setting `discriminant` alone has no
  // effect.
  if (v.eq) {
    out.emplace_back(*v.eq);
    if (v.discriminant)
      extend(out, *v.discriminant);
  }
  if (v.comma)
    out.emplace_back(*v.comma);
}

}  // namespace

// The special members `KV_SYNTAX_NODE` declares, as the compiler writes them.
#define KV_SYNTAX_NODE_MEMBERS(T)          \
  T::T() = default;                        \
  T::T(T&&) noexcept = default;            \
  T& T::operator=(T&&) noexcept = default; \
  T::~T() = default;
// Each node type needs its line here: a type that declares these members without one fails to link
// once they are used.
KV_SYNTAX_NODE_MEMBERS(BoundLifetimes)
KV_SYNTAX_NODE_MEMBERS(PathArguments)
KV_SYNTAX_NODE_MEMBERS(PathSegment)
KV_SYNTAX_NODE_MEMBERS(Path)
KV_SYNTAX_NODE_MEMBERS(TypeParamBound)
KV_SYNTAX_NODE_MEMBERS(Type)
KV_SYNTAX_NODE_MEMBERS(GenericArgument)
KV_SYNTAX_NODE_MEMBERS(Attribute)
KV_SYNTAX_NODE_MEMBERS(Visibility)
KV_SYNTAX_NODE_MEMBERS(LifetimeParam)
KV_SYNTAX_NODE_MEMBERS(GenericParam)
KV_SYNTAX_NODE_MEMBERS(WherePredicate)
KV_SYNTAX_NODE_MEMBERS(WhereClause)
KV_SYNTAX_NODE_MEMBERS(Generics)
KV_SYNTAX_NODE_MEMBERS(Field)
KV_SYNTAX_NODE_MEMBERS(Fields)
KV_SYNTAX_NODE_MEMBERS(Variant)
KV_SYNTAX_NODE_MEMBERS(DeriveInput)
#undef KV_SYNTAX_NODE_MEMBERS

TokenStream Lifetime::to_tokens() const {
  return TokenStream{apostrophe, ident};
}

bool Path::is_ident(std::string_view text) const {
  // `::x`, `a::x` and `x<T>` are all refused. Only the text is compared, so unlike
  // `TokenTree::is_ident` this also accepts the raw `r#x`.
  return !leading_colon && segments.size() == 1 &&
         segments[0].arguments.kind == PathArguments::Kind::kNone && segments[0].ident.text == text;
}

Span Attribute::first_span() const {
  return first_span_of(tokens);
}
Span Attribute::last_span() const {
  return last_span_of(tokens);
}

bool Generics::has_type_params() const {
  return std::any_of(params.begin(), params.end(),
                     [](const GenericParam& p) { return p.kind == GenericParam::Kind::kType; });
}

bool Generics::has_lifetime_params() const {
  return std::any_of(params.begin(), params.end(),
                     [](const GenericParam& p) { return p.kind == GenericParam::Kind::kLifetime; });
}

bool Generics::has_const_params() const {
  return std::any_of(params.begin(), params.end(),
                     [](const GenericParam& p) { return p.kind == GenericParam::Kind::kConst; });
}

Span Type::first_span() const {
  return first_span_of(tokens);
}

Span Field::first_span() const {
  return first_span_of(tokens);
}
Span Field::last_span() const {
  return last_span_of(tokens);
}

TokenStream DeriveInput::to_tokens() const {
  TokenStream out;
  append_attrs(out, attrs);
  extend(out, vis.tokens);
  out.emplace_back(keyword);
  out.emplace_back(ident);
  extend(out, generics.tokens);
  // A where clause comes before a braced body but after a tuple struct's fields, as in `struct
  // A<T>(T) where T: Copy;`. The flag picks one of the two places, so the clause is printed once.
  if (generics.where_clause && !where_after_fields)
    extend(out, generics.where_clause->tokens);
  if (kind == Kind::kEnum) {
    if (variants_group) {
      Group g = emptied(*variants_group);
      for (const Variant& v : variants)
        append_variant(g.stream, v);
      out.emplace_back(std::move(g));
    }
  } else if (fields.group) {
    // Reached only for items that are not enums; a unit struct has no group and prints no body.
    out.emplace_back(fields_group(fields));
  }
  if (generics.where_clause && where_after_fields)
    extend(out, generics.where_clause->tokens);
  if (semi)
    out.emplace_back(*semi);
  return out;
}

Span DeriveInput::first_span() const {
  // Follows the order of printing: attributes come first, then a visibility if one was written,
  // and the keyword is the fallback.
  if (!attrs.empty())
    return attrs.front().first_span();
  if (!vis.tokens.empty())
    return first_span_of(vis.tokens);
  return keyword.span;
}

Span DeriveInput::last_span() const {
  // Tested first because the semicolon follows the body: `struct A(u8);` ends at `;`, not at the
  // parenthesis.
  if (semi)
    return semi->span;
  if (kind == Kind::kEnum && variants_group)
    return variants_group->span;
  if (fields.group)
    return fields.group->span;
  // With no semicolon or body group to point at, the item's last stored token decides.
  return last_span_of(tokens);
}

}  // namespace kestvec
