/*
 * Turns a parsed struct into a model of its fields and writes that model back out as the pieces of
 * a Rust struct declaration. `run_derive` is the full path: it decodes the item's tokens, reads
 * and checks the item, builds the model, hands it to the generator and finishes the writer, and
 * any step that fails puts its failure in the output instead. Models hold a pointer to the reader
 * and ranges into its tokens rather than text, so the reader has to outlive every write. The
 * writers share one model, and a `#[cfg]` on a field travels with it into the declaration.
 */
#include "utils/bytes.hpp"

#include "utils/bounds.hpp"

namespace kestvec::plain {
namespace {

// The trees of what the parentheses of `attr` hold, seen through
// invisible groups.
void argument_trees(const Reader& r, const Attr& attr, Array<std::uint32_t>& trees) {
  // The argument range includes its own parentheses, so the walk starts one past the first and
  // stops before the last. A delimited group counts as one tree, recorded by its opening token:
  // `packed(1), C` gives four entries, `packed`, `(`, `,` and `C`.
  for (std::uint32_t i = attr.args.begin + 1; i + 1 < attr.args.end;) {
    const Token& t = r.token(i);
    if (t.is_invisible()) {
      ++i;
      continue;
    }
    trees.push(i);
    i = t.kind == Kind::kOpen ? t.match + 1 : i + 1;
  }
}

// The group at `open` holds the one literal `1`, invisible groups aside.
bool holds_one(const Reader& r, std::uint32_t open) {
  // `inner` keeps the first visible token while `count` goes on counting, nested tokens included,
  // so `(1,)` counts two and is refused.
  std::uint32_t inner = kNoToken;
  std::uint32_t count = 0;
  for (std::uint32_t i = open + 1; i < r.token(open).match; ++i) {
    if (!r.token(i).is_invisible())
      inner = count++ == 0 ? i : inner;
  }
  return count == 1 && r.token(inner).kind == Kind::kLiteral && r.token(inner).str() == "1";
}

// The hints of one `#[repr(...)]` whose argument is a list of words;
// false for any other argument.
bool repr_words(const Reader& r, const Attr& attr, Repr& out) {
  Array<std::uint32_t> trees;
  argument_trees(r, attr, trees);
  // Hints are gathered here and merged only once the whole list has been read, so a list refused
  // halfway leaves `out` untouched: `C, packed(2)` sets both flags in `seen`, then fails at the
  // `(` and adds nothing.
  Repr seen;
  for (std::size_t k = 0; k < trees.size(); ++k) {
    const Token& word = r.token(trees[k]);
    if (word.kind != Kind::kIdent)
      return false;
    const Str text = word.str();
    seen.c = seen.c || text == "C" || text == "c";
    seen.transparent = seen.transparent || text == "transparent";
    seen.packed = seen.packed || text == "packed";
    seen.u8 = seen.u8 || text == "u8";
    // `packed(1)` is the layout of `packed`: alignment 1, no padding.
    if (text == "packed" && k + 1 < trees.size() && r.token(trees[k + 1]).is_open(Delim::kParen) &&
        holds_one(r, trees[k + 1])) {
      ++k;
    }
    // Steps onto the separator, and the loop's own increment then moves to the next word. The last
    // word needs no comma, and a trailing one is accepted.
    if (k + 1 < trees.size() && !r.token(trees[++k]).is_punct(','))
      return false;
  }
  out.c = out.c || seen.c;
  out.transparent = out.transparent || seen.transparent;
  out.packed = out.packed || seen.packed;
  out.u8 = out.u8 || seen.u8;
  return true;
}

bool is_cfg_list(const Reader& r, const Attr& a) {
  return path_is(r, a.path, "cfg") && a.kind == Attr::Kind::kList &&
         r.token(a.args.begin).is_open(Delim::kParen);
}

Failure item_failure(const Reader& r, const Item& item, Msg msg, Str macro) {
  const std::uint32_t first = !item.attrs.empty() ? first_span(r, r.attrs[item.attrs.begin].tokens)
                              : !item.vis.empty() ? first_span(r, item.vis)
                                                  : r.token(item.keyword).span;
  const std::uint32_t last = item.semi != kNoToken    ? r.token(item.semi).span
                             : item.group != kNoToken ? r.token(item.group).span
                                                      : last_span(r, item.tokens);
  Failure failure = Failure::at(first, last, msg);
  failure.with(macro);
  return failure;
}

PlainField field_as_written(const Reader& r, const Field& field, std::uint32_t index) {
  PlainField out;
  if (field.name != kNoToken)
    out.name = name_of(r.token(field.name));
  out.index = index;
  out.vis = field.vis;
  out.ty.ty = field.ty;
  out.attrs = field.attrs;
  cfg_of(r, field.attrs, out.cfg_count, out.first_cfg);
  out.span = first_span(r, field.tokens);
  return out;
}

// The span of a field a macro declares: its visibility's first token's,
// else its name's, else its type's.
std::uint32_t declared_span(const Reader& r, Range vis, const Name& name, std::uint32_t ty_span) {
  return !vis.empty() ? first_span(r, vis) : !name.empty() ? name.span : ty_span;
}

// The tail is written after the sized fields, so it is the last field of the struct, where Rust
// requires an unsized field to be.
void write_fields(const PlainBytes& model, Writer& w, Shown shown) {
  bool comma = false;
  for (const PlainField& field : model.fields) {
    if (comma)
      w.text(", ");
    comma = true;
    write_declaration(model, field, w, shown);
  }
  if (model.has_tail) {
    if (comma)
      w.text(", ");
    write_declaration(model, model.tail.field, w, shown);
  }
}

}  // namespace

Repr read_repr(const Reader& r, Range attrs) {
  Repr out;
  for (std::uint32_t a = attrs.begin; a < attrs.end; ++a) {
    const Attr& attr = r.attrs[a];
    if (path_is(r, attr.path, "repr") && attr.kind == Attr::Kind::kList &&
        r.token(attr.args.begin).is_open(Delim::kParen)) {
      // The result is dropped on purpose of the merge rule: an unreadable list such as `C,
      // align(8)` counts as no hint, while several readable attributes add up, `#[repr(C)]` and
      // `#[repr(packed)]` giving both.
      repr_words(r, attr, out);
    }
  }
  return out;
}

Name name_of(const Token& t) {
  Name out;
  out.text = t.str();
  out.spelling = t.spelling();
  out.span = t.span;
  return out;
}

Name made_name(Str text) {
  Name out;
  out.text = text;
  out.spelling = text;
  return out;
}

void write_name(const Name& name, Writer& w) {
  w.ident(name.spelling, name.span);
}

// The first failing check decides the message, so an enum without a suitable repr is told about
// the repr, not about being an enum. `failure` is set only when the result is false. The check for
// an empty struct also protects the field arithmetic of `plain_bytes_of_item`.
bool check_plain_bytes_struct(const Reader& r, const Item& item, Str macro, Failure& failure) {
  if (!read_repr(r, item.attrs).cpacked_or_transparent()) {
    failure = item_failure(r, item, Msg::kPlainBytesRepr, macro);
    return false;
  }
  if (!item.params.empty()) {
    failure = Failure::at(first_span(r, item.generics), last_span(r, item.generics),
                          Msg::kPlainBytesGenerics);
    failure.with(macro);
    return false;
  }
  if (item.kind != Item::Kind::kStruct) {
    failure = item_failure(r, item, Msg::kPlainBytesNotStruct, macro);
    return false;
  }
  if (item.fields.empty()) {
    failure = item_failure(r, item, Msg::kPlainBytesEmpty, macro);
    return false;
  }
  return true;
}

void plain_bytes_of_item(const Reader& r, const Item& item, bool with_tail, PlainBytes& out) {
  out.reader = &r;
  out.name = name_of(r.token(item.name));
  out.style = item.style;
  out.transparent = read_repr(r, item.attrs).transparent;
  const std::uint32_t count = item.fields.size();
  // With a tail the item must have at least one field, or this unsigned subtraction wraps. Three
  // fields with a tail give sized fields 0 and 1 and a tail with index 2.
  const std::uint32_t sized = with_tail ? count - 1 : count;
  out.fields.clear();
  out.fields.reserve(sized);
  for (std::uint32_t i = 0; i < sized; ++i)
    out.fields.push(field_as_written(r, r.fields[item.fields.begin + i], i));
  out.has_tail = with_tail;
  if (with_tail)
    out.tail =
        PlainTail{field_as_written(r, r.fields[item.fields.end - 1], sized), nullptr, nullptr};
}

// `sized` holds `count` indices into `r.fields`, not positions within the item. For indices 4 and
// 6 the companion's fields are numbered 0 and 1.
void plain_bytes_companion(const Reader& r, const Item& item, Name name, const std::uint32_t* sized,
                           std::uint32_t count, std::uint32_t lifetime, PlainBytes& out) {
  out.reader = &r;
  out.name = name;
  out.style = item.style;
  // Counts the item's fields, not the sized ones: an item with one sized field and one other gets
  // a one-field companion that is still `C, packed`.
  out.transparent = item.fields.size() == 1;
  out.fields.clear();
  out.fields.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    // The companion's field keeps the item's name and `#[cfg]`; a tuple
    // field takes its position in the companion.
    const Field& item_field = r.fields[sized[i]];
    PlainField field = field_as_written(r, item_field, i);
    field.ty.kind = LaidType::Kind::kByteForm;
    field.ty.lifetime = lifetime;
    // Its span is a declared field's, the byte form's spanned at its type.
    field.span = declared_span(r, field.vis, field.name, first_span(r, item_field.ty));
    out.fields.push(field);
  }
  out.has_tail = false;
  out.tail = PlainTail{};
}

// Neither attributes nor a `#[cfg]` are taken over here, since the field is made from the
// arguments alone and not from one of the item's.
PlainField declared_field(const Reader& r, std::uint32_t index, Range vis, Name name, LaidType ty,
                          std::uint32_t ty_span) {
  PlainField out;
  out.name = name;
  out.index = index;
  out.vis = vis;
  out.ty = ty;
  out.span = declared_span(r, vis, name, ty_span);
  return out;
}

void write_repr(const PlainBytes& model, Writer& w) {
  w.text(model.transparent ? Str("transparent") : Str("C, packed"));
}

void write_body(const PlainBytes& model, Writer& w, Shown shown) {
  if (model.style == Style::kNamed) {
    w.text("{");
    write_fields(model, w, shown);
    w.text("}");
  } else {
    w.text("(");
    write_fields(model, w, shown);
    w.text(");");
  }
}

// The order is Rust's own: attribute, visibility, name, type. For a tuple field the setter writes
// nothing, which leaves just the visibility and the type.
void write_declaration(const PlainBytes& model, const PlainField& field, Writer& w, Shown shown) {
  write_field_cfg(model, field, w);
  w.tokens(field.vis);
  write_field_setter(field, w);
  write_laid_type(model, field, w, shown);
}

void write_laid_type(const PlainBytes& model, const PlainField& field, Writer& w, Shown shown) {
  switch (field.ty.kind) {
    case LaidType::Kind::kTokens:
      w.tokens(field.ty.ty);
      return;
    case LaidType::Kind::kByteForm:
      // `shown` matters only for byte forms; the other kinds are written the same way for
      // documentation and for code.
      if (shown == Shown::kDocumented)
        write_documented_byte_form(*model.reader, field.ty.ty, field.ty.lifetime, w);
      else
        write_byte_form(*model.reader, field.ty.ty, field.ty.lifetime, w);
      return;
    case LaidType::Kind::kCall:
      field.ty.call(w, field.ty.context);
      return;
  }
}

void write_accessor(const PlainField& field, Writer& w) {
  if (!field.name.empty()) {
    write_name(field.name, w);
    return;
  }
  const Numbered index("", field.index);
  if (field.span == kCallSite) {
    // The spaces keep the index a token of its own; in Rust text, `0` directly followed by `.1`
    // can be read as the float `0.1`.
    w.text(" ");
    w.text(index.view());
    w.text(" ");
  } else {
    w.literal(index.view(), field.span);
  }
}

void write_field_setter(const PlainField& field, Writer& w) {
  if (field.name.empty())
    return;
  write_name(field.name, w);
  w.text(": ");
}

// Writes only the predicate, so callers can wrap it in `cfg(...)` or `cfg(not(...))`. Several
// `#[cfg]`s on a field must all hold, hence `all(...)`: `#[cfg(a)] #[doc = "x"] #[cfg(b)]` becomes
// `all(a, b)`, the attribute in between being skipped.
void write_field_condition(const PlainBytes& model, const PlainField& field, Writer& w) {
  if (!field.has_cfg())
    return;
  const Reader& r = *model.reader;
  const auto inside = [&](std::uint32_t a) {
    return Range{r.attrs[a].args.begin + 1, r.attrs[a].args.end - 1};
  };
  if (field.cfg_count == 1) {
    w.tokens(inside(field.first_cfg));
    return;
  }
  w.text("all(");
  bool comma = false;
  for (std::uint32_t a = field.first_cfg; a < field.attrs.end; ++a) {
    if (!is_cfg_list(r, r.attrs[a]))
      continue;
    if (comma)
      w.text(", ");
    comma = true;
    w.tokens(inside(a));
  }
  w.text(")");
}

void write_field_cfg(const PlainBytes& model, const PlainField& field, Writer& w) {
  if (!field.has_cfg())
    return;
  w.text(" #[cfg(");
  write_field_condition(model, field, w);
  w.text(")]");
}

// Negates the joined condition as a whole: for `a` and `b` this is `not(all(a, b))`, true when
// either is off. Negating each attribute separately would require both to be off.
void write_field_cfg_not(const PlainBytes& model, const PlainField& field, Writer& w) {
  if (!field.has_cfg())
    return;
  w.text(" #[cfg(not(");
  write_field_condition(model, field, w);
  w.text("))]");
}

void run_derive(const std::uint8_t* item, std::size_t item_len, Str macro, bool with_tail,
                DeriveGenerator generate, Bytes& out) {
  Array<Token> tokens;
  Failure failure;
  if (!decode(item, item_len, tokens, failure)) {
    // The failure is sent with an empty token array, because decoding did not complete; the later
    // failures pass the decoded tokens.
    failure_wire(failure, Array<Token>(), out);
    return;
  }
  // A derive has no argument: the bridge numbers the item's tokens from 0.
  mark_numbered(tokens, 0);
  Reader r(tokens);
  Item read;
  if (!r.read_item(read)) {
    failure_wire(r.failure(), tokens, out);
    return;
  }
  if (!check_plain_bytes_struct(r, read, macro, failure)) {
    failure_wire(failure, tokens, out);
    return;
  }
  PlainBytes model;
  // Must follow the check, which guarantees the field that `with_tail` takes off the end.
  plain_bytes_of_item(r, read, with_tail, model);
  Writer w(tokens);
  generate(model, Fill::of_text("", ""), w);
  w.finish(out);
}

}  // namespace kestvec::plain
