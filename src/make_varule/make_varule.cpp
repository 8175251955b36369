#include "make_varule/make_varule.hpp"

#include "make_varule/encode.hpp"
#include "make_varule/traits.hpp"
#include "make_varule/unsized.hpp"
#include "syntax/reader.hpp"
#include "syntax/tokens.hpp"
#include "syntax/writer.hpp"
#include "utils/bounds.hpp"
#include "utils/bytes.hpp"
#include "utils/model.hpp"
#include "varule/varule.hpp"

namespace kestvec::plain {
namespace {

// At most one lifetime parameter, and no other.
bool generics_fit(const Reader& r, const Item& item) {
  std::uint32_t lifetimes = 0;
  for (std::uint32_t i = item.params.begin; i < item.params.end; ++i) {
    if (r.params[i].kind != Param::Kind::kLifetime || ++lifetimes > 1)
      return false;
  }
  return true;
}

// A lifetime parameter with bounds, or written with a colon among its
// trees (`'a:`; a colon inside an invisible group of the parameter is no
// tree of it).
bool has_lifetime_bounds(const Reader& r, const Item& item) {
  for (std::uint32_t i = item.params.begin; i < item.params.end; ++i) {
    const Param& p = r.params[i];
    if (p.kind != Param::Kind::kLifetime)
      continue;
    if (!p.bounds.empty())
      return true;
    for (std::uint32_t k = p.tokens.begin; k < p.tokens.end; ++k) {
      const Token& t = r.token(k);
      if (t.is_punct(':'))
        return true;
      if (t.kind == Kind::kOpen && t.match < p.tokens.end)
        k = t.match;
    }
  }
  return false;
}

Failure generics_failure(const Reader& r, const Item& item, Msg msg) {
  return Failure::at(first_span(r, item.generics), last_span(r, item.generics), msg);
}

// The checks before the model is read: the generics, a companion named
// apart from the item.
bool check_var_driver(const Reader& r, const Item& item, const Token& companion, Failure& failure) {
  if (!generics_fit(r, item)) {
    failure = generics_failure(r, item, Msg::kVaruleGenerics);
    return false;
  }
  if (companion.str() == r.token(item.name).str()) {
    failure = Failure{};
    failure.span = companion.span;
    failure.msg = Msg::kCompanionClash;
    failure.with("make_varule").with(companion.str()).with("struct");
    return false;
  }
  return true;
}

// The checks after the item's options and before the fields' options: no
// lifetime bounds, a struct, with a field.
bool check_var_item(const Reader& r, const Item& item, const Model& model, Failure& failure) {
  if (has_lifetime_bounds(r, item)) {
    failure = generics_failure(r, item, Msg::kVaruleLifetimeBounds);
    return false;
  }
  if (item.kind != Item::Kind::kStruct) {
    failure = Failure::at(model.first_span, model.last_span, Msg::kPlainBytesNotStruct);
    failure.with("#[make_varule]");
    return false;
  }
  if (item.fields.empty()) {
    failure = Failure::at(model.first_span, model.last_span, Msg::kVaruleNoFields);
    return false;
  }
  return true;
}

// The model, read with the checks in order: the item's options, the checks
// of the item, the fields' options. The model reads the options of the
// item and of its fields in one go; when it fails, the item's options are
// read alone to tell which failed.
bool read_checked_model(Reader& r, const Item& item, const Token& companion, Model& model,
                        Bytes& scratch, Failure& failure) {
  if (read_model(r, item, companion.span, companion.str(), Macro::kMakeVarule, model, scratch,
                 failure)) {
    return check_var_item(r, item, model, failure);
  }
  Item options_only = item;
  options_only.fields = Range{};
  Model item_model;
  Failure options_failure;
  if (read_model(r, options_only, companion.span, companion.str(), Macro::kMakeVarule, item_model,
                 scratch, options_failure)) {
    check_var_item(r, item, item_model, failure);
  }
  return false;
}

// The companion is compiled with its fields' byte forms named through
// `FieldForm` (plain/bounds.hpp), which a reader of the documentation
// would see as `<u16 as FieldForm<{ _ }>>::ULE`; the documentation is
// given the same struct with `<u16 as AsULE>::ULE`. Nothing is compiled
// under `cfg(doc)`, so the one declaration is what every item is checked
// against.
constexpr Str kVarCompanion = R"KV(
  {cfg}
  #[repr({repr})]
  #[doc = {doc}]
  #[allow(missing_docs)]
  {vis} struct {ule} {body}
)KV";

struct VarDeclaration {
  const VarItem* v;
  Shown shown;
};

void fill_var_repr(Writer& w, const void* context) {
  write_repr(static_cast<const VarDeclaration*>(context)->v->companion, w);
}

void fill_var_body(Writer& w, const void* context) {
  const VarDeclaration& d = *static_cast<const VarDeclaration*>(context);
  write_body(d.v->companion, w, d.shown);
}

void write_declarations(const VarItem& v, Writer& w) {
  const Str name = v.r.token(v.item.name).str();
  Failure doc_text;
  doc_text.msg = Msg::kVaruleCompanionDoc;
  doc_text.with(name);
  Bytes text;
  write_message(doc_text, text);
  Bytes doc;
  string_literal(text.view(), doc);
  const bool documented = !v.sized.empty();
  const Shown shown[] = {Shown::kCompiled, Shown::kDocumented};
  const Str cfgs[] = {"#[cfg(not(doc))]", "#[cfg(doc)]"};
  for (int k = 0; k < (documented ? 2 : 1); ++k) {
    const VarDeclaration d{&v, shown[k]};
    w.write(kVarCompanion,
            {Fill::of_text("cfg", documented ? cfgs[k] : Str()),
             Fill::of_call("repr", fill_var_repr, &d), Fill::of_literal("doc", doc.view()),
             Fill::of_tokens("vis", v.item.vis), Fill::of_call("ule", write_var_companion_name, &v),
             Fill::of_call("body", fill_var_body, &d)});
  }
}

// A runtime format named without its path (`Index32`) resolves only where
// it is imported, and stands in several generated items: each of them
// would report it missing. The items name it by its path, and this check
// ties that to the name as written.
void write_format_check(const VarItem& v, Writer& w) {
  const Options& o = v.model.options;
  if (!v.model.options.format_by_name)
    return;
  w.write(" const _: ::core::marker::PhantomData<{written}> = ::core::marker::PhantomData::<",
          {Fill::of_tokens("written", o.format)});
  w.spanned("kestvec::vecs::", first_span(v.r, o.format));
  w.tokens(o.format);
  w.text(">;");
}

void fill_var_getters(Writer& w, const void* context) {
  write_multi_getters(var_item(context), w);
}

// The item as the macro gives it back: as it was written, option
// attributes left out, the item's and its fields' (the fields printed from
// their parts, as today's tree holds them).
void write_struct(const VarItem& v, Writer& w) {
  const Reader& r = v.r;
  const Item& item = v.item;
  const auto attrs = [&](Range range) {
    for (std::uint32_t i = range.begin; i < range.end; ++i) {
      if (!v.model.is_option[i])
        w.tokens(r.attrs[i].tokens);
    }
  };
  attrs(item.attrs);
  w.tokens(item.vis);
  w.tokens(Range{item.keyword, item.keyword + 1});
  w.tokens(v.name());
  w.tokens(item.generics);
  if (item.has_where && !item.where_after_fields)
    w.tokens(item.where_clause);
  w.open(item.group);
  for (std::uint32_t i = item.fields.begin; i < item.fields.end; ++i) {
    const Field& field = r.fields[i];
    attrs(field.attrs);
    w.tokens(field.tokens);
    if (field.comma != kNoToken)
      w.tokens(Range{field.comma, field.comma + 1});
  }
  w.text(v.model.style == Style::kNamed ? Str("}") : Str(")"));
  if (item.has_where && item.where_after_fields)
    w.tokens(item.where_clause);
  if (item.semi != kNoToken)
    w.tokens(Range{item.semi, item.semi + 1});
}

void write_expansion(const VarItem& v, Writer& w) {
  // A sized field without a byte form is reported once, at the field, by
  // its byte form's check; an unsized one by the check of its bound,
  // which every item carries.
  write_check_bounds(w, &v.bounds);
  write_format_check(v, w);
  write_declarations(v, w);
  if (v.multi()) {
    w.write(
        " impl {ule} {bounds} { {getters} }",
        {Fill::of_call("ule", write_var_companion_name, &v),
         Fill::of_call("bounds", write_where, &v), Fill::of_call("getters", fill_var_getters, &v)});
  }
  write_encode_impls(v, w);
  write_kest_from(v, w);
  write_element_size_checks(v, w);
  write_varule_impl(v.companion, Fill::of_call("", write_where, &v), w);
  write_trait_impls(v, w);
}

// The expansion once the inputs are read.
void expand_make_varule(Reader& r, const Item& read, const Token& name,
                        const Array<Token>& item_tokens, Bytes& out) {
  Failure failure;
  Model model;
  Bytes scratch;
  if (!check_var_driver(r, read, name, failure) ||
      !read_checked_model(r, read, name, model, scratch, failure) ||
      !read_field_forms(r, model, scratch, failure)) {
    failure_wire(failure, item_tokens, out);
    return;
  }
  model.companion_spelling = name.spelling();
  VarItem v{r, read, model, {}, {}, {}, kNoToken, {}, {}, {}, {}};
  split_fields(v);
  make_companion(v);
  Writer w(item_tokens);
  write_struct(v, w);
  write_expansion(v, w);
  w.finish(out);
}

}  // namespace

void make_varule(const std::uint8_t* attr, std::size_t attr_len, const std::uint8_t* item,
                 std::size_t item_len, Bytes& out) {
  run_attribute(attr, attr_len, item, item_len, &expand_make_varule, out);
}

}  // namespace kestvec::plain
