// The reader: what the generators use of a struct, enum or union, read from
// its flat tokens (plain/tokens.hpp) by index, with no tree.
//
// Everything read is a `Range` of token indices, so generated code can pass
// the user's tokens back as they came. The reader accepts what rustc
// accepts for an item (the grammar of today's parser, kept rule for rule),
// looks through invisible groups as that parser does, and fails with the
// same message at the same span. Nesting of types and bounds is bounded by
// `kMaxDepth`. A failure is a value: `failure()` after a read returns false.
#pragma once

#include <cstdint>

#include "syntax/messages.hpp"
#include "syntax/support.hpp"
#include "syntax/tokens.hpp"

namespace kestvec::plain {

inline constexpr std::uint32_t kNoToken = 0xFFFFFFFF;

// Token indices [begin, end), or indices into one of the reader's arrays.
struct Range {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  bool empty() const { return begin == end; }
  std::uint32_t size() const { return end - begin; }
};

// `#[path]`, `#[path(args)]`, `#[path = value]`.
struct Attr {
  enum class Kind : std::uint8_t { kPath, kList, kNameValue };
  Kind kind;
  Range path;
  // kList: the delimited group after the path; kNameValue: the value.
  Range args;
  // From `#` to `]`.
  Range tokens;
};

struct Param {
  enum class Kind : std::uint8_t { kLifetime, kType, kConst };
  Kind kind;
  // The name's identifier (a lifetime's is the one after `'`).
  std::uint32_t name;
  Range attrs;
  // After `:`: bounds of a type or lifetime, the type of a const.
  Range bounds;
  // After `=`, empty when none.
  Range default_value;
  Range tokens;
};

// What a type is, as far as the generators look, seen through the
// invisible groups it may be written in.
struct TypeShape {
  enum class Kind : std::uint8_t {
    kOneSegment,  // `Vec<'a, T>`, `u8`, `::Vec<T>`
    kPath,        // `a::B`, `<T as X>::Y`
    kReference,   // `&'a mut T`
    kSlice,       // `[T]`
    kArray,       // `[T; N]`
    kTuple,       // `()`, `(A,)`, `(A, B)`
    kOther,
  };
  enum class Args : std::uint8_t { kNone, kAngle, kParen };
  Kind kind = Kind::kOther;
  // kOneSegment, kPath: the number of segments (with `<T as a::B>::C`, those
  // of `a::B::C`), the first's, the second's and the last's identifiers, and
  // whether a segment before the last has arguments.
  std::uint32_t segments = 0;
  std::uint32_t name = kNoToken;
  std::uint32_t second = kNoToken;
  std::uint32_t last = kNoToken;
  bool prefix_args = false;
  // kOneSegment, kPath: how the last segment's arguments are written, how
  // many lifetimes and types there are and how many other arguments
  // (constants, associated items), and the first lifetime and type.
  Args args = Args::kNone;
  std::uint32_t lifetimes = 0;
  std::uint32_t types = 0;
  std::uint32_t others = 0;
  // kOneSegment, kPath: the first lifetime argument; kReference: its
  // lifetime.
  Range lifetime;
  Range type_arg;
  // kReference, kSlice, kArray: the element type; kArray: the length.
  Range elem;
  Range len;
  bool mut = false;
  // kTuple: the number of elements.
  std::uint32_t elems = 0;
  // Written inside an invisible group (a `$t:ty` fragment), and for a path,
  // with a `<T as Trait>` part or a leading `::`.
  bool in_group = false;
  bool qself = false;
  bool leading_colon = false;
};

enum class Style : std::uint8_t { kNamed, kUnnamed, kUnit };

struct Field {
  Range attrs;
  Range vis;
  // kNoToken for a tuple field.
  std::uint32_t name;
  Range ty;
  TypeShape shape;
  // Visibility, name, `:` and type.
  Range tokens;
  // The `,` after the field, kNoToken when none.
  std::uint32_t comma;
};

struct Variant {
  Range attrs;
  Range vis;
  std::uint32_t name;
  Style style;
  // The group of the fields, kNoToken for a unit variant.
  std::uint32_t group;
  Range fields;
  // The `=` and what follows it; `has_discriminant` tells an empty one
  // from none.
  std::uint32_t eq;
  Range discriminant;
  bool has_discriminant;
  Range tokens;
  std::uint32_t comma;
};

struct Item {
  enum class Kind : std::uint8_t { kStruct, kEnum, kUnion };
  Kind kind = Kind::kStruct;
  Range attrs;
  Range vis;
  std::uint32_t keyword = kNoToken;
  std::uint32_t name = kNoToken;
  // `<...>`, empty when not written; whether it was (`struct S<>`).
  Range generics;
  bool has_brackets = false;
  Range params;
  // From `where` to the end of the last predicate, comma included.
  Range where_clause;
  bool has_where = false;
  bool where_after_fields = false;
  Style style = Style::kUnit;
  // The fields' (or the variants') group, kNoToken for a unit struct.
  std::uint32_t group = kNoToken;
  Range fields;
  Range variants;
  std::uint32_t semi = kNoToken;
  Range tokens;
};

class Reader {
 public:
  // Reads `tokens`, which must outlive the reader.
  explicit Reader(const Array<Token>& tokens)
      : t_(tokens.data()), n_(static_cast<std::uint32_t>(tokens.size())) {}

  // The whole input as one item.
  bool read_item(Item& out);
  // The whole input as one identifier (a macro's argument).
  bool read_ident(std::uint32_t& out);
  // Exactly one type in `tokens` (an option's argument). A read of a range
  // that fails at its end points at the call site, as at the end of the
  // input.
  bool read_type(Range tokens, TypeShape& out);
  // Identifiers separated by commas in `tokens` (`derive(Debug, Hash)`),
  // a trailing comma allowed: `out` indexes them in `names`.
  bool read_ident_list(Range tokens, Range& out);

  const Failure& failure() const { return failure_; }
  const Token& token(std::uint32_t i) const { return t_[i]; }

  // What the reads found, referred to by the index ranges of the records.
  Array<Attr> attrs;
  Array<Param> params;
  Array<Field> fields;
  Array<Variant> variants;
  Array<std::uint32_t> names;

 private:
  struct Cur {
    std::uint32_t pos;
    std::uint32_t end;
  };
  struct PathInfo;
  enum class ListEnd : std::uint8_t { kGroup, kAngle };
  enum class PathStyle : std::uint8_t { kType, kMod };

  Cur start(Range whole);
  bool name_item(Cur& c, void*);

  // Walking the tokens, through invisible groups.
  std::uint32_t after(std::uint32_t i) const;
  std::uint32_t leave(std::uint32_t i, std::uint32_t end) const;
  std::uint32_t peek_at(const Cur& c, std::uint32_t ahead = 0) const;
  const Token* peek(const Cur& c, std::uint32_t ahead = 0) const;
  bool at_end(const Cur& c) const { return peek_at(c) == kNoToken; }
  bool peek_word(const Cur& c, Str word, std::uint32_t ahead = 0) const;
  bool peek_punct(const Cur& c, char ch, std::uint32_t ahead = 0) const;
  bool peek_op(const Cur& c, Str op, std::uint32_t ahead = 0) const;
  bool peek_lifetime(const Cur& c, std::uint32_t ahead = 0) const;
  std::uint32_t peek_group(const Cur& c, Delim d, std::uint32_t ahead = 0) const;
  std::uint32_t take(Cur& c) const;
  void skip(Cur& c, std::uint32_t n) const;
  std::uint32_t take_tree(Cur& c) const;
  void skip_empty_groups(Cur& c) const;
  Cur enter(std::uint32_t open) const { return Cur{open + 1, t_[open].match}; }
  bool is_underscore(const Token* t) const;
  std::uint32_t span(const Cur& c) const;
  bool fail(const Cur& c, Msg msg);
  bool expect_punct(Cur& c, char ch, Msg msg, std::uint32_t* at = nullptr);
  bool expect_end(const Cur& c);
  bool nest(const Cur& c);
  bool at_list_end(const Cur& c, ListEnd end) const;
  // An element of a list, read with what its list gives it.
  using ListItem = bool (Reader::*)(Cur& c, void* context);
  bool comma_list(Cur& c, ListEnd end, ListItem item, void* context, std::uint32_t* count = nullptr,
                  bool* trailing_comma = nullptr);
  bool angle_list(Cur& c, ListItem item, void* context);
  std::uint32_t comma_at(std::uint32_t pos, std::uint32_t end) const;
  bool lifetime_item(Cur& c, void*);
  bool type_item(Cur& c, void*);

  // The rules, one per construct of the grammar.
  bool ident(Cur& c, std::uint32_t* out = nullptr);
  bool lifetime(Cur& c, Range* out = nullptr);
  bool outer_attributes(Cur& c, Range& out);
  bool outer_attribute(Cur& c);
  bool meta(Cur& c, Attr& attr);
  bool visibility(Cur& c, Range& out);
  bool is_restriction(std::uint32_t group) const;
  bool peek_path_start(const Cur& c) const;
  bool path(Cur& c, PathStyle style, PathInfo* info);
  bool segment(Cur& c, PathStyle style, PathInfo* info);
  bool angle_bracketed_arguments(Cur& c, PathInfo* info);
  bool parameters_and_output(Cur& c, std::uint32_t group, ListItem param);
  bool parenthesized_arguments(Cur& c);
  bool generic_argument(Cur& c, void* path_info);
  bool type(Cur& c, bool allow_plus, TypeShape& shape);
  bool type_kind(Cur& c, bool allow_plus, TypeShape& shape);
  bool paren_or_tuple(Cur& c, TypeShape& shape);
  bool slice_or_array(Cur& c, TypeShape& shape);
  bool reference(Cur& c, TypeShape& shape);
  bool pointer(Cur& c);
  bool fn_argument(Cur& c, void*);
  bool bare_fn(Cur& c);
  bool trait_object(Cur& c, bool impl, bool allow_plus);
  bool qualified_path(Cur& c, TypeShape& shape);
  bool path_type(Cur& c, TypeShape& shape);
  bool peek_bound_start(const Cur& c) const;
  bool modifiers(Cur& c);
  bool trait_bound(Cur& c);
  bool captured(Cur& c, void*);
  bool precise_capture(Cur& c);
  bool bound(Cur& c);
  bool bounds(Cur& c, std::uint32_t* count = nullptr);
  bool lifetime_bounds(Cur& c);
  bool peek_bound_lifetimes(const Cur& c) const;
  bool bound_lifetimes(Cur& c);
  bool const_default(Cur& c);
  bool generic_param(Cur& c, void*);
  bool generics(Cur& c, Item& item);
  bool where_predicate(Cur& c);
  bool where_clause(Cur& c, Item& item);
  bool opens_generics(std::uint32_t prev, std::uint32_t prev2) const;
  bool expr_until_comma(Cur& c, Range& out);
  bool peek_const_argument(const Cur& c) const;
  bool const_argument(Cur& c);
  bool field(Cur& c, void* fields_style);
  bool fields_of(Cur& c, Style& style, std::uint32_t& group, Range& out);
  bool variant(Cur& c, void*);
  bool struct_body(Cur& c, Item& item);
  bool derive_input(Cur& c, Item& item);

  const Token* t_;
  std::uint32_t n_;
  int depth_ = 0;
  // The end of what is being read, where failures point at the call site.
  std::uint32_t whole_end_ = 0;
  Failure failure_;
};

}  // namespace kestvec::plain
