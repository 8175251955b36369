#include "utils/bounds.hpp"

#include "utils/model.hpp"

namespace kestvec::plain {
namespace {

// Whether the group at `open` holds the lifetime `'lt` anywhere inside.
bool holds_lifetime(const Reader& r, std::uint32_t open, Str lt) {
  for (std::uint32_t i = open + 1; i + 1 < r.token(open).match; ++i) {
    if (r.token(i).is_punct('\'') && r.token(i + 1).kind == Kind::kIdent &&
        r.token(i + 1).str() == lt) {
      return true;
    }
  }
  return false;
}

// The text that closes a group the writer opened as a record like the
// input's at `open` (`Writer::open`): a group without delimiters is
// closed as the writer's records are, by `]`.
Str closing(const Token& open) {
  return open.ch == static_cast<std::uint8_t>(Delim::kParen)   ? Str(")")
         : open.ch == static_cast<std::uint8_t>(Delim::kBrace) ? Str("}")
                                                               : Str("]");
}

// The tokens of `ty` with every use of the lifetime `'lt` written
// `'replacement` instead, inside groups too, each token keeping its span.
void with_lifetime_as(const Reader& r, Range ty, Str lt, Str replacement, Writer& w) {
  std::uint32_t from = ty.begin;
  for (std::uint32_t i = ty.begin; i < ty.end; ++i) {
    const Token& t = r.token(i);
    if (t.kind == Kind::kOpen && t.match < ty.end && holds_lifetime(r, i, lt)) {
      w.tokens(Range{from, i});
      w.open(i);
      with_lifetime_as(r, Range{i + 1, t.match}, lt, replacement, w);
      w.text(closing(t));
      i = t.match;
      from = i + 1;
      continue;
    }
    if (t.kind == Kind::kOpen && t.match < ty.end) {
      i = t.match;
      continue;
    }
    if (!t.is_punct('\''))
      continue;
    // A group's delimiter whose partner is outside `ty` is not in the
    // type's trees: the lifetime's name may stand after it.
    std::uint32_t next = i + 1;
    while (next < ty.end && r.token(next).is_invisible() &&
           (r.token(next).match < ty.begin || r.token(next).match >= ty.end)) {
      ++next;
    }
    if (next >= ty.end)
      continue;
    const Token& name = r.token(next);
    if (name.kind != Kind::kIdent || !(name.str() == lt))
      continue;
    w.tokens(Range{from, next});
    w.ident(replacement, name.span);
    from = next + 1;
    i = next;
  }
  w.tokens(Range{from, ty.end});
}

// `ty` with the item's lifetime (if any) written `'replacement`.
void type_with(const Reader& r, Range ty, std::uint32_t lifetime, Str replacement, Writer& w) {
  if (lifetime == kNoToken)
    w.tokens(ty);
  else
    with_lifetime_as(r, ty, r.token(lifetime).str(), replacement, w);
}

// `<form as FieldForm<{ has_byte_form::<checked>() }>>::`, its made tokens
// spanned at the type's first token.
void field_form(const Reader& r, Range ty, std::uint32_t lifetime, bool form_as_written,
                Writer& w) {
  const std::uint32_t span = first_span(r, ty);
  w.spanned("<", span);
  if (form_as_written)
    w.tokens(ty);
  else
    type_with(r, ty, lifetime, "static", w);
  w.spanned(
      " as kestvec::__kestvec_internal_reexport::FieldForm<{ "
      "kestvec::__kestvec_internal_reexport::has_byte_form::<",
      span);
  type_with(r, ty, lifetime, "_", w);
  w.spanned(">() }>>::", span);
}

void write_type(const TypeBound& bound, Writer& w) {
  if (bound.ty_call != nullptr)
    bound.ty_call(w, bound.ty_context);
  else
    w.tokens(bound.ty);
}

}  // namespace

void write_byte_form(const Reader& r, Range ty, std::uint32_t lifetime, Writer& w) {
  field_form(r, ty, lifetime, false, w);
  w.spanned("ULE", first_span(r, ty));
}

void write_documented_byte_form(const Reader& r, Range ty, std::uint32_t lifetime, Writer& w) {
  const std::uint32_t span = first_span(r, ty);
  w.spanned("<", span);
  type_with(r, ty, lifetime, "static", w);
  w.spanned(" as kestvec::ule::AsULE>::ULE", span);
}

void write_byte_form_conversion(const Reader& r, Range ty, std::uint32_t lifetime, Str method,
                                Writer& w) {
  field_form(r, ty, lifetime, true, w);
  w.spanned(method, first_span(r, ty));
}

void byte_form_bounds(const Reader& r, Range fields, Bounds& out) {
  out.reader = &r;
  for (std::uint32_t i = fields.begin; i < fields.end; ++i) {
    const Field& field = r.fields[i];
    std::uint32_t count = 0;
    std::uint32_t first = kNoToken;
    cfg_of(r, field.attrs, count, first);
    if (count != 0)
      continue;
    TypeBound bound;
    bound.ty = field.ty;
    bound.trait_path = "kestvec::ule::AsULE";
    bound.span = first_span(r, field.ty);
    out.bounds.push(bound);
  }
}

void prepare_bounds(Bounds& bounds) {
  // Two fields of one type need its bound once; the first of each text is
  // kept, in the bounds' order, found in one table of the texts.
  Bytes texts;
  Distinct seen;
  bounds.repeated.resize(bounds.bounds.size());
  for (std::size_t i = 0; i < bounds.bounds.size(); ++i) {
    const TypeBound& bound = bounds.bounds[i];
    const std::size_t at = texts.size();
    if (bound.key.empty())
      print_tokens(*bounds.reader, bound.ty, texts);
    else
      texts.text(bound.key);
    texts.ch(':');
    texts.text(bound.trait_path);
    bool added = false;
    seen.find_or_add(texts, at, texts.size() - at, added);
    bounds.repeated[i] = !added;
  }
}

void write_where_for_all(Writer& w, const void* context) {
  const Bounds& bounds = *static_cast<const Bounds*>(context);
  if (bounds.bounds.empty())
    return;
  w.text(" where ");
  bool comma = false;
  for (std::size_t i = 0; i < bounds.bounds.size(); ++i) {
    if (bounds.repeated[i])
      continue;
    const TypeBound& bound = bounds.bounds[i];
    if (comma)
      w.text(", ");
    comma = true;
    w.spanned("for<'__kestvec>", bound.span);
    write_type(bound, w);
    w.spanned(":", bound.span);
    w.spanned(bound.trait_path, bound.span);
  }
}

void write_check_bounds(Writer& w, const void* context) {
  const Bounds& bounds = *static_cast<const Bounds*>(context);
  if (bounds.bounds.empty())
    return;
  w.text(" const _: () = { fn __kestvec_fields_have_byte_forms() where ");
  bool comma = false;
  for (const TypeBound& bound : bounds.bounds) {
    if (comma)
      w.text(", ");
    comma = true;
    write_type(bound, w);
    w.spanned(":", bound.span);
    w.spanned(bound.trait_path, bound.span);
  }
  w.text(" {} };");
}

}  // namespace kestvec::plain
