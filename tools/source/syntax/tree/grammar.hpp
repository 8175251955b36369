// The rules of the parser, shared between its files.
//
// Each rule parses one construct at the cursor and leaves the cursor after
// it; a rule that fails returns the first error and the caller gives up, so
// the first error wins. Rules are grouped by grammar area, one file each:
// identifiers and lifetimes, attributes, visibility, paths, types, bounds,
// generics, expressions (kept as tokens) and items. The public entry points
// of parse.hpp wrap them with `parse_whole`.
#pragma once

#include <vector>

#include "source/syntax/tokens/error.hpp"
#include "source/syntax/tokens/function_ref.hpp"
#include "source/syntax/tree/ast.hpp"
#include "source/syntax/tree/cursor.hpp"

namespace kestvec::grammar {

// Where a comma-separated list stops: at the end of the group it fills, or
// before a `>` (which the caller then takes).
enum class ListEnd { kEndOfGroup, kAngle };

// list := (item (',' item)* ','?)?
//
// `item(c)` parses one element; `on_comma(p)` receives the comma taken after
// it. After an element, anything but a comma or the list's end is "expected
// `,`" (or "expected `,` or `>`"), at that token.
Expected<Unit> comma_separated(Cursor& c, ListEnd end, FunctionRef<Expected<Unit>(Cursor&)> item,
                               FunctionRef<void(const Punct&)> on_comma);
Expected<Unit> comma_separated(Cursor& c, ListEnd end, FunctionRef<Expected<Unit>(Cursor&)> item);

// parse_ident.cpp
Expected<Ident> ident(Cursor& c);
Expected<Lifetime> lifetime(Cursor& c);

// parse_attributes.cpp
Expected<std::vector<Attribute>> outer_attributes(Cursor& c);

// parse_visibility.cpp
Expected<Visibility> visibility(Cursor& c);

// parse_path.cpp
enum class PathStyle {
  // Segments may carry generic arguments and `Fn(A) -> B` sugar.
  kType,
  // Identifiers only (keywords allowed), as in attributes and `pub(in ...)`.
  kMod,
};
bool peek_path_start(const Cursor& c);
Expected<Path> path(Cursor& c, PathStyle style);
// `<...>` or `::<...>` at the cursor.
Expected<PathArguments> angle_bracketed_arguments(Cursor& c);

// parse_type.cpp
// `allow_plus` is false where a `+` belongs to an enclosing construct
// (behind `&` or `*`, in a return type), so `dyn A + B` stops before it.
Expected<Type> type(Cursor& c, bool allow_plus = true);

// parse_bounds.cpp
Expected<TypeParamBound> bound(Cursor& c);
// `B + B + ...`, possibly empty, possibly ending in `+`.
Expected<std::vector<TypeParamBound>> bounds(Cursor& c);
// `'a + 'b + ...`, possibly empty.
Expected<std::vector<Lifetime>> lifetime_bounds(Cursor& c);

// parse_generics.cpp
bool peek_bound_lifetimes(const Cursor& c);
Expected<BoundLifetimes> bound_lifetimes(Cursor& c);
Expected<Generics> generics(Cursor& c);
Expected<WhereClause> where_clause(Cursor& c);

// parse_expr.cpp
// An expression up to the next top-level `,` (or the end of the stream).
Expected<TokenRange> expr_until_comma(Cursor& c);
// A const generic argument written without braces being needed: a
// literal, `-` literal, `true`, `false`, or a block.
bool peek_const_argument(const Cursor& c);
Expected<TokenRange> const_argument(Cursor& c);

// parse_item.cpp
Expected<DeriveInput> derive_input(Cursor& c);

}  // namespace kestvec::grammar
