// The reader's rules follow today's parser (src/syntax/tree/) one for one,
// in the same order, so that what either accepts and every failure's
// message and span agree; the differential test holds them to that.
#include "syntax/reader.hpp"

namespace kestvec::plain {

// What a path tells the type it is read for: its segments, their first,
// second and last identifiers, and the last segment's arguments.
struct Reader::PathInfo {
  std::uint32_t segments = 0;
  TypeShape* shape = nullptr;
};

// ---------------------------------------------------------------------------
// Walking the tokens
//
// A cursor is a position and the end of its group (the index of the close
// delimiter, or of the end of the input). The delimiters of invisible
// groups are stepped over as though they were not there: a taken token
// leaves every invisible group it ends, a peek looks past them.

inline std::uint32_t Reader::after(std::uint32_t i) const {
  return t_[i].kind == Kind::kOpen ? t_[i].match + 1 : i + 1;
}

inline std::uint32_t Reader::leave(std::uint32_t i, std::uint32_t end) const {
  while (i < end && t_[i].kind == Kind::kClose && t_[i].is_invisible())
    ++i;
  return i;
}

inline std::uint32_t Reader::peek_at(const Cur& c, std::uint32_t ahead) const {
  // The common case first: the next token, not an invisible group's.
  if (ahead == 0 && c.pos < c.end && !t_[c.pos].is_invisible())
    return c.pos;
  for (std::uint32_t i = c.pos;;) {
    while (i < c.end && t_[i].is_invisible())
      ++i;
    if (i >= c.end)
      return kNoToken;
    if (ahead == 0)
      return i;
    --ahead;
    i = after(i);
  }
}

inline const Token* Reader::peek(const Cur& c, std::uint32_t ahead) const {
  const std::uint32_t i = peek_at(c, ahead);
  return i == kNoToken ? nullptr : &t_[i];
}

inline bool Reader::peek_word(const Cur& c, Str word, std::uint32_t ahead) const {
  const Token* t = peek(c, ahead);
  return t != nullptr && t->is_word(word);
}

inline bool Reader::peek_punct(const Cur& c, char ch, std::uint32_t ahead) const {
  const Token* t = peek(c, ahead);
  return t != nullptr && t->is_punct(ch);
}

// The characters of `op` as consecutive punctuation, each but the last
// joint to the next.
bool Reader::peek_op(const Cur& c, Str op, std::uint32_t ahead) const {
  for (std::uint32_t i = 0; i < op.size; ++i) {
    const Token* t = peek(c, ahead + i);
    if (t == nullptr || !t->is_punct(op[i]) || (i + 1 < op.size && !t->joint))
      return false;
  }
  return true;
}

bool Reader::peek_lifetime(const Cur& c, std::uint32_t ahead) const {
  const Token* name = peek(c, ahead + 1);
  return peek_op(c, "'", ahead) && peek(c, ahead)->joint && name != nullptr &&
         name->kind == Kind::kIdent;
}

// For `Delim::kNone`, the invisible group right at the cursor; else the
// group `ahead` tokens on.
std::uint32_t Reader::peek_group(const Cur& c, Delim d, std::uint32_t ahead) const {
  if (d == Delim::kNone)
    return ahead == 0 && c.pos < c.end && t_[c.pos].is_open(d) ? c.pos : kNoToken;
  const std::uint32_t i = peek_at(c, ahead);
  return i != kNoToken && t_[i].is_open(d) ? i : kNoToken;
}

inline std::uint32_t Reader::take(Cur& c) const {
  std::uint32_t i = c.pos;
  while (t_[i].is_invisible())
    ++i;
  c.pos = leave(after(i), c.end);
  return i;
}

void Reader::skip(Cur& c, std::uint32_t n) const {
  for (std::uint32_t k = 0; k < n; ++k)
    take(c);
}

// The tree at the cursor, an invisible group whole.
std::uint32_t Reader::take_tree(Cur& c) const {
  const std::uint32_t i = c.pos;
  c.pos = leave(after(i), c.end);
  return i;
}

// Takes the invisible groups at the cursor that hold no token (an empty
// `$v:vis`).
void Reader::skip_empty_groups(Cur& c) const {
  while (c.pos < c.end && t_[c.pos].is_open(Delim::kNone)) {
    for (std::uint32_t i = c.pos + 1; i < t_[c.pos].match; ++i) {
      if (!t_[i].is_invisible())
        return;
    }
    take_tree(c);
  }
}

bool Reader::is_underscore(const Token* t) const {
  return t != nullptr && (t->is_word("_") || t->is_punct('_'));
}

// The current token's span; at the end, its group's, or the call site's
// at the end of the input.
std::uint32_t Reader::span(const Cur& c) const {
  const std::uint32_t i = peek_at(c);
  if (i != kNoToken)
    return t_[i].span;
  return c.end != whole_end_ ? t_[c.end].span : kCallSite;
}

bool Reader::fail(const Cur& c, Msg msg) {
  failure_ = Failure{};
  failure_.span = span(c);
  failure_.msg = msg;
  return false;
}

bool Reader::expect_punct(Cur& c, char ch, Msg msg, std::uint32_t* at) {
  if (!peek_punct(c, ch))
    return fail(c, msg);
  const std::uint32_t i = take(c);
  if (at != nullptr)
    *at = i;
  return true;
}

bool Reader::expect_end(const Cur& c) {
  return at_end(c) || fail(c, Msg::kUnexpectedToken);
}

bool Reader::nest(const Cur& c) {
  if (depth_ >= kMaxDepth)
    return fail(c, Msg::kNestingTooDeep);
  ++depth_;
  return true;
}

bool Reader::at_list_end(const Cur& c, ListEnd end) const {
  return end == ListEnd::kAngle ? peek_punct(c, '>') : at_end(c);
}

// list := (item (',' item)* ','?)?
//
// Stops at the end of the group, or before the `>` of `ListEnd::kAngle`.
// After an element, anything but a comma or the end is "expected `,`" (or
// "expected `,` or `>`"). Counts the elements into `count`, and tells
// whether a comma came last.
bool Reader::comma_list(Cur& c, ListEnd end, ListItem item, void* context, std::uint32_t* count,
                        bool* trailing_comma) {
  std::uint32_t n = 0;
  bool comma = false;
  while (!at_list_end(c, end)) {
    if (!(this->*item)(c, context))
      return false;
    ++n;
    comma = false;
    if (at_list_end(c, end))
      break;
    if (!expect_punct(c, ',',
                      end == ListEnd::kAngle ? Msg::kExpectedCommaOrGt : Msg::kExpectedComma))
      return false;
    comma = true;
  }
  if (count != nullptr)
    *count = n;
  if (trailing_comma != nullptr)
    *trailing_comma = comma;
  return true;
}

// A list up to a `>`, and the `>`.
bool Reader::angle_list(Cur& c, ListItem item, void* context) {
  if (!comma_list(c, ListEnd::kAngle, item, context))
    return false;
  skip(c, 1);
  return true;
}

// The `,` right after `pos`, kNoToken when there is none.
std::uint32_t Reader::comma_at(std::uint32_t pos, std::uint32_t end) const {
  const std::uint32_t i = peek_at(Cur{pos, end});
  return i != kNoToken && t_[i].is_punct(',') ? i : kNoToken;
}

bool Reader::lifetime_item(Cur& c, void*) {
  return lifetime(c);
}

bool Reader::type_item(Cur& c, void*) {
  TypeShape ty;
  return type(c, true, ty);
}

// ---------------------------------------------------------------------------
// Identifiers, attributes, visibility

// ident := IDENT (not a keyword unless raw, not `_`)
bool Reader::ident(Cur& c, std::uint32_t* out) {
  const Token* t = peek(c);
  if (t == nullptr || t->kind != Kind::kIdent || is_underscore(t))
    return fail(c, Msg::kExpectedIdent);
  if (!t->raw && is_keyword(t->str())) {
    fail(c, Msg::kFoundKeyword);
    failure_.with(t->str());
    return false;
  }
  const std::uint32_t i = take(c);
  if (out != nullptr)
    *out = i;
  return true;
}

// lifetime := '\'' IDENT
bool Reader::lifetime(Cur& c, Range* out) {
  if (!peek_lifetime(c))
    return fail(c, Msg::kExpectedLifetime);
  const std::uint32_t start = c.pos;
  skip(c, 2);
  if (out != nullptr)
    *out = Range{start, c.pos};
  return true;
}

// outer_attributes := outer_attribute*
bool Reader::outer_attributes(Cur& c, Range& out) {
  out.begin = static_cast<std::uint32_t>(attrs.size());
  while (peek_punct(c, '#')) {
    if (!outer_attribute(c))
      return false;
  }
  out.end = static_cast<std::uint32_t>(attrs.size());
  return true;
}

// outer_attribute := '#' '[' meta ']'
bool Reader::outer_attribute(Cur& c) {
  const std::uint32_t start = c.pos;
  skip(c, 1);
  if (peek_punct(c, '!'))
    return fail(c, Msg::kInnerAttribute);
  const std::uint32_t brackets = peek_group(c, Delim::kBracket);
  if (brackets == kNoToken)
    return fail(c, Msg::kExpectedBracket);
  skip(c, 1);
  Attr attr{};
  Cur inner = enter(brackets);
  if (!meta(inner, attr))
    return false;
  attr.tokens = Range{start, c.pos};
  attrs.push(attr);
  return true;
}

// meta := path (group | '=' expr)?
bool Reader::meta(Cur& c, Attr& attr) {
  const std::uint32_t start = c.pos;
  if (!path(c, PathStyle::kMod, nullptr))
    return false;
  attr.path = Range{start, c.pos};
  attr.kind = Attr::Kind::kPath;
  if (at_end(c))
    return true;
  if (peek(c)->kind == Kind::kOpen) {
    const std::uint32_t g = take(c);
    attr.kind = Attr::Kind::kList;
    attr.args = Range{g, t_[g].match + 1};
  } else if (peek_punct(c, '=')) {
    skip(c, 1);
    if (at_end(c))
      return fail(c, Msg::kExpectedExpression);
    attr.kind = Attr::Kind::kNameValue;
    attr.args = Range{c.pos, c.end};
    c.pos = c.end;
  }
  return expect_end(c);
}

// `pub` followed by parentheses is restricted only when they hold exactly
// `crate`, `self` or `super`, or start with `in`: in the tuple field
// `pub (u8, u16)` they are the type.
bool Reader::is_restriction(std::uint32_t group) const {
  const std::uint32_t first = group + 1;
  if (!t_[group].is_open(Delim::kParen) || first == t_[group].match)
    return false;
  const Token& t = t_[first];
  if (t.is_word("in"))
    return true;
  return after(first) == t_[group].match &&
         (t.is_word("crate") || t.is_word("self") || t.is_word("super"));
}

// visibility := 'pub' ('(' ('crate' | 'self' | 'super' | 'in' path) ')')? | ε
bool Reader::visibility(Cur& c, Range& out) {
  const std::uint32_t start = c.pos;
  if (!peek_word(c, "pub")) {
    skip_empty_groups(c);
    out = Range{start, c.pos};
    return true;
  }
  skip(c, 1);
  const std::uint32_t g = peek_group(c, Delim::kParen);
  if (g != kNoToken && is_restriction(g)) {
    if (t_[g + 1].is_word("in")) {
      Cur inner = enter(g);
      skip(inner, 1);
      if (!path(inner, PathStyle::kMod, nullptr) || !expect_end(inner))
        return false;
    }
    skip(c, 1);
  }
  out = Range{start, c.pos};
  return true;
}

// ---------------------------------------------------------------------------
// Paths

bool Reader::peek_path_start(const Cur& c) const {
  const Token* t = peek(c, peek_op(c, "::") ? 2 : 0);
  return t != nullptr && t->kind == Kind::kIdent && !is_underscore(t);
}

// path := '::'? segment ('::' segment)*
bool Reader::path(Cur& c, PathStyle style, PathInfo* info) {
  if (peek_op(c, "::")) {
    skip(c, 2);
    if (info != nullptr)
      info->shape->leading_colon = true;
  }
  for (;;) {
    if (!segment(c, style, info))
      return false;
    if (info != nullptr)
      info->shape->segments = ++info->segments;
    const Token* next = peek(c, 2);
    if (!peek_op(c, "::") || next == nullptr || next->kind != Kind::kIdent)
      return true;
    skip(c, 2);
  }
}

// segment := path_ident ('::'? '<' generic_args '>' | parenthesized_args)?
// path_ident := IDENT | 'self' | 'super' | 'crate' | 'Self'  (kMod: any identifier)
bool Reader::segment(Cur& c, PathStyle style, PathInfo* info) {
  // Each segment's arguments replace the one's before, so that the last
  // segment's are told.
  TypeShape* shape = info != nullptr ? info->shape : nullptr;
  const Token* t = peek(c);
  std::uint32_t name = kNoToken;
  if (t != nullptr && t->kind == Kind::kIdent &&
      (style == PathStyle::kMod || (!t->raw && is_path_keyword(t->str())))) {
    name = take(c);
  } else if (!ident(c, &name)) {
    return false;
  }
  if (shape != nullptr) {
    if (info->segments == 0)
      shape->name = name;
    else if (info->segments == 1)
      shape->second = name;
    shape->last = name;
    shape->prefix_args = shape->prefix_args || shape->args != TypeShape::Args::kNone;
    shape->args = TypeShape::Args::kNone;
    shape->lifetimes = shape->types = shape->others = 0;
    shape->lifetime = shape->type_arg = Range{};
  }
  if (style != PathStyle::kType)
    return true;
  if (peek_punct(c, '<') || peek_op(c, "::<")) {
    if (shape != nullptr)
      shape->args = TypeShape::Args::kAngle;
    return angle_bracketed_arguments(c, info);
  }
  if (peek_group(c, Delim::kParen) != kNoToken) {
    if (shape != nullptr)
      shape->args = TypeShape::Args::kParen;
    return parenthesized_arguments(c);
  }
  return true;
}

// generic_args := '::'? '<' (generic_arg (',' generic_arg)* ','?)? '>'
bool Reader::angle_bracketed_arguments(Cur& c, PathInfo* info) {
  if (peek_op(c, "::"))
    skip(c, 2);
  return expect_punct(c, '<', Msg::kExpectedLt) && angle_list(c, &Reader::generic_argument, info);
}

// The parameters in `group` (taken), then `-> type` if written: the `Fn`
// sugar and function pointers.
bool Reader::parameters_and_output(Cur& c, std::uint32_t group, ListItem param) {
  Cur inner = enter(group);
  if (!comma_list(inner, ListEnd::kGroup, param, nullptr))
    return false;
  if (!peek_op(c, "->"))
    return true;
  skip(c, 2);
  TypeShape out;
  return type(c, false, out);
}

// parenthesized_args := '(' (type (',' type)* ','?)? ')' ('->' type)?
bool Reader::parenthesized_arguments(Cur& c) {
  return parameters_and_output(c, take(c), &Reader::type_item);
}

// generic_arg := lifetime | const_arg | IDENT args? ('=' (const_arg | type) | ':' bounds) | type
//
// A one-segment type followed by `=` or `:` is reread as an associated
// item (`Item = T`, `N = 3`, `Item: Bound`), so no argument is read twice.
bool Reader::generic_argument(Cur& c, void* path_info) {
  PathInfo* info = static_cast<PathInfo*>(path_info);
  const std::uint32_t start = c.pos;
  TypeShape* counts = info != nullptr ? info->shape : nullptr;
  if (peek_lifetime(c)) {
    if (!lifetime(c))
      return false;
    if (counts != nullptr && counts->lifetimes++ == 0)
      counts->lifetime = Range{start, c.pos};
    return true;
  }
  if (peek_const_argument(c)) {
    if (counts != nullptr)
      ++counts->others;
    return const_argument(c);
  }
  TypeShape ty;
  if (!type(c, true, ty))
    return false;
  // As written, not through invisible groups.
  const bool as_path =
      (ty.kind == TypeShape::Kind::kOneSegment || ty.kind == TypeShape::Kind::kPath) &&
      !ty.in_group && !ty.qself;
  bool is_type = true;
  if (as_path && peek_punct(c, '+')) {
    // bare_trait_object := path '+' bounds  (2015 edition: `Box<Trait + Send>`)
    skip(c, 1);
    if (!bounds(c))
      return false;
  } else {
    const bool single = as_path && !ty.leading_colon && ty.kind == TypeShape::Kind::kOneSegment &&
                        ty.args != TypeShape::Args::kParen;
    // An `=` that is not part of `==`, a `:` that is not part of `::`.
    const bool eq = peek_punct(c, '=') && !peek_op(c, "==");
    const bool colon = peek_punct(c, ':') && !peek_op(c, "::");
    if (single && (eq || colon)) {
      is_type = false;
      if (t_[take(c)].is_punct(':')) {
        if (!bounds(c))
          return false;
      } else if (peek_const_argument(c)) {
        if (!const_argument(c))
          return false;
      } else {
        TypeShape value;
        if (!type(c, true, value))
          return false;
      }
    }
  }
  if (counts != nullptr) {
    if (!is_type) {
      ++counts->others;
    } else if (counts->types++ == 0) {
      counts->type_arg = Range{start, c.pos};
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// Types
//
// Every type and every bound runs under one level of nesting, so chains
// without groups (`&&&&u8`, `Vec<Vec<u8>>`) are bounded like groups are.

// type := group | paren_or_tuple | slice_or_array | reference | pointer | '!' | '_'
//       | qualified_path | bare_fn | trait_object | path_type
bool Reader::type(Cur& c, bool allow_plus, TypeShape& shape) {
  if (!nest(c))
    return false;
  const bool ok = type_kind(c, allow_plus, shape);
  --depth_;
  return ok;
}

static bool peek_bare_fn_word(const Token* t) {
  return t != nullptr && (t->is_word("fn") || t->is_word("unsafe") || t->is_word("extern"));
}

bool Reader::type_kind(Cur& c, bool allow_plus, TypeShape& shape) {
  // group_type := NONE_GROUP(type): a `$t:ty` fragment stays one type.
  if (const std::uint32_t g = peek_group(c, Delim::kNone); g != kNoToken) {
    take_tree(c);
    Cur inner = enter(g);
    if (!type(inner, true, shape) || !expect_end(inner))
      return false;
    shape.in_group = true;
    return true;
  }
  const Token* next = peek(c);
  if (next == nullptr)
    return fail(c, Msg::kExpectedType);
  if (next->is_open(Delim::kParen))
    return paren_or_tuple(c, shape);
  if (next->is_open(Delim::kBracket))
    return slice_or_array(c, shape);
  if (next->is_open(Delim::kBrace))
    return fail(c, Msg::kExpectedType);
  if (next->is_punct('&'))
    return reference(c, shape);
  if (next->is_punct('*'))
    return pointer(c);
  if (next->is_punct('!') || is_underscore(next)) {
    // `!` and `_`.
    skip(c, 1);
    return true;
  }
  if (next->is_punct('<')) {
    shape.kind = TypeShape::Kind::kPath;
    shape.qself = true;
    return qualified_path(c, shape);
  }
  if (peek_bare_fn_word(next))
    return bare_fn(c);
  if (peek_bound_lifetimes(c)) {
    // `for<'a> fn(..)`, or a bare trait object `for<'a> Trait<'a>`.
    const Cur start = c;
    if (!bound_lifetimes(c))
      return false;
    const bool is_fn = peek_bare_fn_word(peek(c));
    c = start;
    return is_fn ? bare_fn(c) : trait_object(c, false, allow_plus);
  }
  if (next->is_word("dyn"))
    return trait_object(c, false, allow_plus);
  if (next->is_word("impl"))
    return trait_object(c, true, allow_plus);
  if (peek_path_start(c))
    return path_type(c, shape);
  return fail(c, Msg::kExpectedType);
}

// paren_or_tuple := '(' ')' | '(' type ')' | '(' type ',' (type (',' type)* ','?)? ')'
bool Reader::paren_or_tuple(Cur& c, TypeShape& shape) {
  Cur inner = enter(take(c));
  std::uint32_t elems = 0;
  bool trailing_comma = false;
  if (!comma_list(inner, ListEnd::kGroup, &Reader::type_item, nullptr, &elems, &trailing_comma))
    return false;
  // `(T)` is a parenthesised type, not a tuple.
  if (elems != 1 || trailing_comma) {
    shape.kind = TypeShape::Kind::kTuple;
    shape.elems = elems;
  }
  return true;
}

// slice_or_array := '[' type ']' | '[' type ';' expr ']'
bool Reader::slice_or_array(Cur& c, TypeShape& shape) {
  Cur inner = enter(take(c));
  const std::uint32_t start = inner.pos;
  TypeShape elem;
  if (!type(inner, true, elem))
    return false;
  shape.kind = TypeShape::Kind::kSlice;
  shape.elem = Range{start, inner.pos};
  if (at_end(inner))
    return true;
  if (!expect_punct(inner, ';', Msg::kExpectedSemi))
    return false;
  if (at_end(inner))
    return fail(inner, Msg::kExpectedExpression);
  shape.kind = TypeShape::Kind::kArray;
  shape.len = Range{inner.pos, inner.end};
  return true;
}

// reference := '&' lifetime? 'mut'? type
bool Reader::reference(Cur& c, TypeShape& shape) {
  skip(c, 1);
  shape.kind = TypeShape::Kind::kReference;
  if (peek_lifetime(c) && !lifetime(c, &shape.lifetime))
    return false;
  if (peek_word(c, "mut")) {
    skip(c, 1);
    shape.mut = true;
  }
  const std::uint32_t start = c.pos;
  TypeShape elem;
  if (!type(c, false, elem))
    return false;
  shape.elem = Range{start, c.pos};
  return true;
}

// pointer := '*' ('const' | 'mut') type
bool Reader::pointer(Cur& c) {
  skip(c, 1);
  if (!peek_word(c, "mut") && !peek_word(c, "const"))
    return fail(c, Msg::kExpectedMutOrConst);
  skip(c, 1);
  TypeShape elem;
  return type(c, false, elem);
}

// fn_arg := outer_attr* ((IDENT | '_') ':')? (type | '...')
bool Reader::fn_argument(Cur& c, void*) {
  Range ignored;
  if (!outer_attributes(c, ignored))
    return false;
  const Token* name = peek(c);
  if (name != nullptr && name->kind == Kind::kIdent && peek_punct(c, ':', 1) &&
      !peek_op(c, "::", 1))
    skip(c, 2);
  if (peek_op(c, "...")) {
    skip(c, 3);
    return true;
  }
  TypeShape ty;
  return type(c, true, ty);
}

// bare_fn := bound_lifetimes? 'unsafe'? ('extern' STRING?)? 'fn' '(' fn_args ')' ('->' type)?
bool Reader::bare_fn(Cur& c) {
  if (peek_bound_lifetimes(c) && !bound_lifetimes(c))
    return false;
  if (peek_word(c, "unsafe"))
    skip(c, 1);
  if (peek_word(c, "extern")) {
    skip(c, 1);
    if (peek(c) != nullptr && peek(c)->kind == Kind::kLiteral)
      skip(c, 1);
  }
  if (!peek_word(c, "fn"))
    return fail(c, Msg::kExpectedFn);
  skip(c, 1);
  const std::uint32_t params = peek_group(c, Delim::kParen);
  if (params == kNoToken)
    return fail(c, Msg::kExpectedParen);
  skip(c, 1);
  return parameters_and_output(c, params, &Reader::fn_argument);
}

// trait_object := ('dyn' | 'impl')? bound ('+' bound)*
bool Reader::trait_object(Cur& c, bool impl, bool allow_plus) {
  if (impl || peek_word(c, "dyn"))
    skip(c, 1);
  std::uint32_t count = 1;
  if (allow_plus ? !bounds(c, &count) : !bound(c))
    return false;
  return count != 0 || fail(c, Msg::kExpectedTraitBound);
}

// qualified_path := '<' type ('as' path)? '>' '::' path
//
// The trait's segments and the rest make one path, as `<T as a::B>::C` is
// the path `a::B::C` with `T` as its self type.
bool Reader::qualified_path(Cur& c, TypeShape& shape) {
  skip(c, 1);
  TypeShape self_ty;
  if (!type(c, true, self_ty))
    return false;
  PathInfo info;
  info.shape = &shape;
  if (peek_word(c, "as")) {
    skip(c, 1);
    if (!path(c, PathStyle::kType, &info))
      return false;
  }
  if (!expect_punct(c, '>', Msg::kExpectedGt))
    return false;
  if (!peek_op(c, "::"))
    return fail(c, Msg::kExpectedColons);
  skip(c, 2);
  if (peek_op(c, "::"))
    return fail(c, Msg::kExpectedIdent);
  return path(c, PathStyle::kType, &info);
}

// path_type := path ('!' GROUP)?
bool Reader::path_type(Cur& c, TypeShape& shape) {
  PathInfo info;
  info.shape = &shape;
  if (!path(c, PathStyle::kType, &info))
    return false;
  shape.kind = info.segments == 1 ? TypeShape::Kind::kOneSegment : TypeShape::Kind::kPath;
  const Token* bang_group = peek(c, 1);
  if (peek_punct(c, '!') && bang_group != nullptr && bang_group->kind == Kind::kOpen) {
    // A macro invocation in type position.
    skip(c, 2);
    shape = TypeShape{};
  }
  return true;
}

// ---------------------------------------------------------------------------
// Bounds

bool Reader::peek_bound_start(const Cur& c) const {
  return peek_lifetime(c) || peek_punct(c, '?') || peek_punct(c, '~') ||
         peek_group(c, Delim::kParen) != kNoToken || peek_bound_lifetimes(c) || peek_path_start(c);
}

// modifiers := ('?' | '~' 'const' | 'const' | 'async')*
bool Reader::modifiers(Cur& c) {
  for (;;) {
    if (peek_punct(c, '?')) {
      skip(c, 1);
    } else if (peek_punct(c, '~')) {
      skip(c, 1);
      if (!peek_word(c, "const"))
        return fail(c, Msg::kExpectedConst);
      skip(c, 1);
    } else if (peek_word(c, "const") || peek_word(c, "async")) {
      skip(c, 1);
    } else {
      return true;
    }
  }
}

// trait_bound := modifiers bound_lifetimes? modifiers path
bool Reader::trait_bound(Cur& c) {
  if (!modifiers(c))
    return false;
  if (peek_bound_lifetimes(c) && (!bound_lifetimes(c) || !modifiers(c)))
    return false;
  if (!peek_path_start(c))
    return fail(c, Msg::kExpectedTraitBound);
  return path(c, PathStyle::kType, nullptr);
}

// captured := lifetime | IDENT
bool Reader::captured(Cur& c, void*) {
  if (peek_lifetime(c)) {
    skip(c, 2);
    return true;
  }
  if (peek(c) == nullptr || peek(c)->kind != Kind::kIdent)
    return fail(c, Msg::kExpectedCaptured);
  skip(c, 1);
  return true;
}

// precise_capture := 'use' '<' (captured (',' captured)* ','?)? '>'
bool Reader::precise_capture(Cur& c) {
  skip(c, 1);
  return expect_punct(c, '<', Msg::kExpectedLt) && angle_list(c, &Reader::captured, nullptr);
}

// bound := lifetime | precise_capture | '(' trait_bound ')' | trait_bound
bool Reader::bound(Cur& c) {
  if (!nest(c))
    return false;
  bool ok = false;
  if (peek_lifetime(c)) {
    ok = lifetime(c);
  } else if (peek_word(c, "use") && peek_punct(c, '<', 1)) {
    ok = precise_capture(c);
  } else if (const std::uint32_t parens = peek_group(c, Delim::kParen); parens != kNoToken) {
    skip(c, 1);
    Cur inner = enter(parens);
    ok = trait_bound(inner) && expect_end(inner);
  } else {
    ok = trait_bound(c);
  }
  --depth_;
  return ok;
}

// bounds := (bound ('+' bound)*)? '+'?
bool Reader::bounds(Cur& c, std::uint32_t* count) {
  std::uint32_t n = 0;
  while (peek_bound_start(c)) {
    if (!bound(c))
      return false;
    ++n;
    if (!peek_punct(c, '+'))
      break;
    skip(c, 1);
  }
  if (count != nullptr)
    *count = n;
  return true;
}

// lifetime_bounds := (lifetime ('+' lifetime)*)? '+'?
bool Reader::lifetime_bounds(Cur& c) {
  while (peek_lifetime(c)) {
    if (!lifetime(c))
      return false;
    if (!peek_punct(c, '+'))
      break;
    skip(c, 1);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Generics

bool Reader::peek_bound_lifetimes(const Cur& c) const {
  return peek_word(c, "for") && peek_punct(c, '<', 1);
}

// bound_lifetimes := 'for' '<' (lifetime (',' lifetime)* ','?)? '>'
bool Reader::bound_lifetimes(Cur& c) {
  skip(c, 2);
  return angle_list(c, &Reader::lifetime_item, nullptr);
}

// const_default := const_arg | path
bool Reader::const_default(Cur& c) {
  if (peek_const_argument(c))
    return const_argument(c);
  if (!peek_path_start(c))
    return fail(c, Msg::kExpectedConstDefault);
  return path(c, PathStyle::kType, nullptr);
}

// param := lifetime (':' lifetime_bounds)?
//        | 'const' ident ':' type ('=' const_default)?
//        | ident (':' bounds)? ('=' type)?
bool Reader::generic_param(Cur& c, void*) {
  Param p{};
  if (!outer_attributes(c, p.attrs))
    return false;
  const std::uint32_t start = c.pos;
  if (peek_lifetime(c)) {
    p.kind = Param::Kind::kLifetime;
    Range lt;
    if (!lifetime(c, &lt))
      return false;
    p.name = peek_at(Cur{lt.begin, lt.end}, 1);
    if (peek_punct(c, ':')) {
      skip(c, 1);
      p.bounds.begin = c.pos;
      if (!lifetime_bounds(c))
        return false;
      p.bounds.end = c.pos;
    }
  } else if (peek_word(c, "const")) {
    skip(c, 1);
    p.kind = Param::Kind::kConst;
    if (!ident(c, &p.name) || !expect_punct(c, ':', Msg::kExpectedColon))
      return false;
    p.bounds.begin = c.pos;
    TypeShape ty;
    if (!type(c, true, ty))
      return false;
    p.bounds.end = c.pos;
    if (peek_punct(c, '=')) {
      skip(c, 1);
      p.default_value.begin = c.pos;
      if (!const_default(c))
        return false;
      p.default_value.end = c.pos;
    }
  } else {
    p.kind = Param::Kind::kType;
    if (!ident(c, &p.name))
      return false;
    if (peek_punct(c, ':')) {
      skip(c, 1);
      p.bounds.begin = c.pos;
      if (!bounds(c))
        return false;
      p.bounds.end = c.pos;
    }
    if (peek_punct(c, '=')) {
      skip(c, 1);
      p.default_value.begin = c.pos;
      TypeShape ty;
      if (!type(c, true, ty))
        return false;
      p.default_value.end = c.pos;
    }
  }
  p.tokens = Range{start, c.pos};
  params.push(p);
  return true;
}

// generics := ('<' (param (',' param)* ','?)? '>')?
bool Reader::generics(Cur& c, Item& item) {
  item.params.begin = item.params.end = static_cast<std::uint32_t>(params.size());
  if (!peek_punct(c, '<'))
    return true;
  const std::uint32_t start = c.pos;
  skip(c, 1);
  item.has_brackets = true;
  if (!angle_list(c, &Reader::generic_param, nullptr))
    return false;
  item.generics = Range{start, c.pos};
  item.params.end = static_cast<std::uint32_t>(params.size());
  return true;
}

// predicate := lifetime ':' lifetime_bounds | bound_lifetimes? type ':' bounds
bool Reader::where_predicate(Cur& c) {
  if (peek_lifetime(c))
    return lifetime(c) && expect_punct(c, ':', Msg::kExpectedColon) && lifetime_bounds(c);
  if (peek_bound_lifetimes(c) && !bound_lifetimes(c))
    return false;
  TypeShape ty;
  return type(c, true, ty) && expect_punct(c, ':', Msg::kExpectedColon) && bounds(c);
}

// where_clause := 'where' (predicate (',' predicate)* ','?)?
bool Reader::where_clause(Cur& c, Item& item) {
  const std::uint32_t start = c.pos;
  skip(c, 1);
  while (!at_end(c) && peek_group(c, Delim::kBrace) == kNoToken && !peek_punct(c, ';')) {
    if (!where_predicate(c))
      return false;
    if (!peek_punct(c, ','))
      break;
    skip(c, 1);
  }
  item.has_where = true;
  item.where_clause = Range{start, c.pos};
  return true;
}

// ---------------------------------------------------------------------------
// Expressions, kept as tokens
//
// A discriminant ends at the first `,` outside groups and generic argument
// lists. A `<` opens a list right after `::` or where an operand starts (at
// the start, after an operator or a keyword such as `as`); elsewhere it is
// a comparison or a shift. Inside a list every `<` opens and every `>`
// closes, but the `>` of `->`.

static bool is_joint(const Token* t, char ch) {
  return t != nullptr && t->is_punct(ch) && t->joint;
}

bool Reader::opens_generics(std::uint32_t prev, std::uint32_t prev2) const {
  if (prev == kNoToken)
    return true;
  const Token& p = t_[prev];
  if (p.is_punct(':'))
    return is_joint(prev2 == kNoToken ? nullptr : &t_[prev2], ':');
  if (p.kind == Kind::kPunct)
    return !is_joint(&p, '<');
  if (p.kind == Kind::kIdent) {
    return !p.raw && is_keyword(p.str()) && !is_path_keyword(p.str()) && !p.is_word("true") &&
           !p.is_word("false");
  }
  return false;
}

// expr := (TOKEN but a top-level ',')+
bool Reader::expr_until_comma(Cur& c, Range& out) {
  const std::uint32_t start = c.pos;
  int open_lists = 0;
  std::uint32_t prev = kNoToken;
  std::uint32_t prev2 = kNoToken;
  // An invisible group (a `$e:expr` fragment) is one operand.
  while (c.pos < c.end) {
    const Token& t = t_[c.pos];
    if (open_lists == 0 && t.is_punct(','))
      break;
    if (t.is_punct('<') && (open_lists > 0 || opens_generics(prev, prev2))) {
      ++open_lists;
    } else if (t.is_punct('>') && open_lists > 0 &&
               !is_joint(prev == kNoToken ? nullptr : &t_[prev], '-')) {
      --open_lists;
    }
    prev2 = prev;
    prev = take_tree(c);
  }
  if (prev == kNoToken)
    return fail(c, Msg::kExpectedExpression);
  out = Range{start, c.pos};
  return true;
}

bool Reader::peek_const_argument(const Cur& c) const {
  const Token* t = peek(c);
  if (t != nullptr && t->is_punct('-'))
    t = peek(c, 1);
  return t != nullptr && (t->kind == Kind::kLiteral || t->is_word("true") || t->is_word("false") ||
                          peek_group(c, Delim::kBrace) != kNoToken);
}

// const_arg := '-'? LITERAL | 'true' | 'false' | BLOCK
bool Reader::const_argument(Cur& c) {
  if (peek_punct(c, '-')) {
    skip(c, 1);
    const Token* t = peek(c);
    if (t == nullptr || t->kind != Kind::kLiteral)
      return fail(c, Msg::kExpectedLiteral);
  }
  skip(c, 1);
  return true;
}

// ---------------------------------------------------------------------------
// Items

// named_field := outer_attr* visibility ident ':' type
// tuple_field := outer_attr* visibility type
bool Reader::field(Cur& c, void* fields_style) {
  const Style style = *static_cast<const Style*>(fields_style);
  Field f{};
  f.name = kNoToken;
  if (!outer_attributes(c, f.attrs))
    return false;
  const std::uint32_t start = c.pos;
  if (!visibility(c, f.vis))
    return false;
  if (style == Style::kNamed && (!ident(c, &f.name) || !expect_punct(c, ':', Msg::kExpectedColon)))
    return false;
  f.ty.begin = c.pos;
  if (!type(c, true, f.shape))
    return false;
  f.ty.end = c.pos;
  f.tokens = Range{start, c.pos};
  fields.push(f);
  return true;
}

// fields := '{' (named_field (',' named_field)* ','?)? '}'
//         | '(' (tuple_field (',' tuple_field)* ','?)? ')'
bool Reader::fields_of(Cur& c, Style& style, std::uint32_t& group, Range& out) {
  group = take(c);
  style = t_[group].is_open(Delim::kBrace) ? Style::kNamed : Style::kUnnamed;
  out.begin = static_cast<std::uint32_t>(fields.size());
  Cur inner = enter(group);
  if (!comma_list(inner, ListEnd::kGroup, &Reader::field, &style))
    return false;
  out.end = static_cast<std::uint32_t>(fields.size());
  for (std::uint32_t i = out.begin; i < out.end; ++i)
    fields[i].comma = comma_at(fields[i].tokens.end, inner.end);
  return true;
}

// variant := outer_attr* visibility ident fields? ('=' expr)?
bool Reader::variant(Cur& c, void*) {
  Variant v{};
  v.style = Style::kUnit;
  v.group = kNoToken;
  v.eq = kNoToken;
  if (!outer_attributes(c, v.attrs))
    return false;
  const std::uint32_t start = c.pos;
  if (!visibility(c, v.vis) || !ident(c, &v.name))
    return false;
  v.fields.begin = v.fields.end = static_cast<std::uint32_t>(fields.size());
  if ((peek_group(c, Delim::kBrace) != kNoToken || peek_group(c, Delim::kParen) != kNoToken) &&
      !fields_of(c, v.style, v.group, v.fields)) {
    return false;
  }
  if (peek_punct(c, '=')) {
    v.eq = peek_at(c);
    skip(c, 1);
    v.has_discriminant = true;
    if (!expr_until_comma(c, v.discriminant))
      return false;
  }
  v.tokens = Range{start, c.pos};
  variants.push(v);
  return true;
}

// struct_body := where_clause? '{' named_fields '}'
//              | '(' tuple_fields ')' where_clause? ';'
//              | where_clause? ';'
// union_body  := where_clause? '{' named_fields '}'
// enum_body   := where_clause? '{' (variant (',' variant)* ','?)? '}'
bool Reader::struct_body(Cur& c, Item& item) {
  const bool has_where = peek_word(c, "where");
  if (has_where && !where_clause(c, item))
    return false;
  if (item.kind == Item::Kind::kEnum) {
    item.group = peek_group(c, Delim::kBrace);
    if (item.group == kNoToken)
      return fail(c, Msg::kExpectedBrace);
    skip(c, 1);
    item.variants.begin = static_cast<std::uint32_t>(variants.size());
    Cur inner = enter(item.group);
    if (!comma_list(inner, ListEnd::kGroup, &Reader::variant, nullptr))
      return false;
    item.variants.end = static_cast<std::uint32_t>(variants.size());
    for (std::uint32_t i = item.variants.begin; i < item.variants.end; ++i)
      variants[i].comma = comma_at(variants[i].tokens.end, inner.end);
    return true;
  }
  if (peek_group(c, Delim::kBrace) != kNoToken)
    return fields_of(c, item.style, item.group, item.fields);
  if (item.kind == Item::Kind::kUnion)
    return fail(c, Msg::kExpectedBrace);
  if (!has_where && peek_group(c, Delim::kParen) != kNoToken) {
    if (!fields_of(c, item.style, item.group, item.fields))
      return false;
    if (peek_word(c, "where")) {
      if (!where_clause(c, item))
        return false;
      item.where_after_fields = true;
    }
  } else if (!peek_punct(c, ';')) {
    return fail(c, has_where ? Msg::kExpectedBraceOrSemi : Msg::kExpectedStructBody);
  }
  return expect_punct(c, ';', Msg::kExpectedSemi, &item.semi);
}

// derive_input := outer_attr* visibility ('struct' | 'enum' | 'union') ident generics body
bool Reader::derive_input(Cur& c, Item& item) {
  const std::uint32_t start = c.pos;
  if (!outer_attributes(c, item.attrs) || !visibility(c, item.vis))
    return false;
  const Token* second = peek(c, 1);
  if (peek_word(c, "struct")) {
    item.kind = Item::Kind::kStruct;
  } else if (peek_word(c, "enum")) {
    item.kind = Item::Kind::kEnum;
  } else if (peek_word(c, "union") && second != nullptr && second->kind == Kind::kIdent) {
    item.kind = Item::Kind::kUnion;
  } else {
    return fail(c, Msg::kExpectedItem);
  }
  item.keyword = take(c);
  if (!ident(c, &item.name) || !generics(c, item) || !struct_body(c, item))
    return false;
  item.tokens = Range{start, c.pos};
  return true;
}

Reader::Cur Reader::start(Range whole) {
  depth_ = 0;
  whole_end_ = whole.end;
  return Cur{whole.begin, whole.end};
}

bool Reader::read_item(Item& out) {
  out = Item{};
  Cur c = start(Range{0, n_});
  return derive_input(c, out) && expect_end(c);
}

bool Reader::read_ident(std::uint32_t& out) {
  Cur c = start(Range{0, n_});
  return ident(c, &out) && expect_end(c);
}

bool Reader::read_type(Range tokens, TypeShape& out) {
  out = TypeShape{};
  Cur c = start(tokens);
  return type(c, true, out) && expect_end(c);
}

bool Reader::name_item(Cur& c, void*) {
  std::uint32_t name = 0;
  if (!ident(c, &name))
    return false;
  names.push(name);
  return true;
}

// ident_list := (ident (',' ident)* ','?)?
bool Reader::read_ident_list(Range tokens, Range& out) {
  out.begin = static_cast<std::uint32_t>(names.size());
  Cur c = start(tokens);
  if (!comma_list(c, ListEnd::kGroup, &Reader::name_item, nullptr) || !expect_end(c))
    return false;
  out.end = static_cast<std::uint32_t>(names.size());
  return true;
}

}  // namespace kestvec::plain
