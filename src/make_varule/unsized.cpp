/*
 * Sorts a struct's fields into sized and unsized ones and writes the Rust code for the companion's
 * variable-length tail: its type, validator, getters, conversions back and encoding.
 * `split_fields` must run first, then `make_companion`, since the writers read the lists and
 * bounds these leave in `VarItem`. A lone unsized field is the tail itself; several share one
 * `MultiFieldsULE`, where a field is known by its place in `v.unsized`. Writers pass pointers to
 * the `VarItem`, or to a `VarField` in it, as untyped contexts of template callbacks, and some
 * pointers are stored in the item itself, so it must keep its address once split.
 */
#include "make_varule/unsized.hpp"

#include "syntax/paths.hpp"
#include "utils/fields.hpp"

namespace kestvec::plain {
namespace {

// The cast is unchecked: callbacks that go through `at` need a `VarField` as context, those that
// go through `var_item` a `VarItem`. Handing one kind to the other compiles and reads the wrong
// object.
const VarField& at(const void* context) {
  return *static_cast<const VarField*>(context);
}

void fill_varule(Writer& w, const void* context) {
  write_field_varule(*at(context).v, at(context).f, w);
}

void fill_getter(Writer& w, const void* context) {
  write_getter_name(*at(context).v, at(context).f, w);
}

void fill_multi_ty(Writer& w, const void* context) {
  write_multi_ty(var_item(context), w);
}

void fill_tail_accessor(Writer& w, const void* context) {
  write_tail_accessor(var_item(context), w);
}

// The type whose `EncodeAsVarULE<VarULE type>` writes the field: a custom
// type is encoded as itself, every other kind as its `VarULE` type.
void fill_encodeable_ty(Writer& w, const void* context) {
  const VarField& a = at(context);
  // `a.f` numbers a field model, as the entries of `v.sized` and `v.unsized` do, not a field of
  // the item.
  const FieldForm& form = a.v->model_of(a.f).form;
  if (form.kind == Unsized::kCustom)
    w.tokens(form.elem);
  else
    write_field_varule(*a.v, a.f, w);
}

// The field handed to its encoder: a custom type by reference, every other
// kind dereferenced to its `VarULE` type.
void fill_encodeable_value(Writer& w, const void* context) {
  const VarField& a = at(context);
  // With a field `name`, a custom type gives `&self.name`, another kind `&*self.name`, which turns
  // an owner or a reference such as `&str` into the plain `&str` that the trait call names as its
  // type.
  w.text(a.v->model_of(a.f).form.kind == Unsized::kCustom ? Str(" &self.") : Str(" &*self."));
  write_var_accessor(*a.v, a.f, w);
}

// `<ty as kestvec::ule::EncodeAsVarULE<VarULE type>>::method(value, extra)`:
// the comma after the value stays when `extra` is empty.
constexpr Str kEncodeCall =
    " <{encodeable_ty} as kestvec::ule::EncodeAsVarULE<{varule_ty}>>::{method}({encodeable_value}, "
    "{extra}) ";

void write_encode_call(const VarItem& v, std::uint32_t f, Str method, Str extra, Writer& w) {
  // `a` lives on this frame, so the callbacks that point at it have to run before `w.write`
  // returns. The same holds for the local `VarField`s of the other writers below.
  const VarField a{&v, f};
  w.write(kEncodeCall,
          {Fill::of_call("encodeable_ty", fill_encodeable_ty, &a),
           Fill::of_call("varule_ty", fill_varule, &a), Fill::of_text("method", method),
           Fill::of_call("encodeable_value", fill_encodeable_value, &a),
           Fill::of_text("extra", extra)});
}

// Each field's call of `method`, comma-joined.
void write_len_calls(const VarItem& v, Str method, Writer& w) {
  for (std::uint32_t k = 0; k < v.unsized.size(); ++k) {
    // The comma goes before every call but the first, so one field gives `a` and three give
    // `a,b,c`, ready to stand between the brackets of an array.
    if (k != 0)
      w.text(",");
    write_encode_call(v, v.unsized[k], method, Str(), w);
  }
}

// `make_companion` declares the tail field under this name and `write_tail_accessor` spells it out
// again as a literal; the two must stay equal, or the generated getters name a field that does not
// exist.
constexpr Str kMultiTailName = "__kestvec_unsized_fields";

// A doc attribute's string literal, `text` in one literal of `buffer`.
Str doc_literal(Str text, Bytes& buffer) {
  // Clearing first lets one buffer serve many literals. The result views `buffer`, so it holds
  // only until the buffer is next changed, and `text` must not itself be a view of it.
  buffer.clear();
  string_literal(text, buffer);
  return buffer.view();
}

// The type and position given to `get_field` must be the pair that the validator checked for this
// tail. Both come from the same walk over `v.unsized`, so a change of order in one place has to be
// made in the other.
constexpr Str kMultiGetter = R"KV(
  #[doc = {doc}]
  pub fn {getter}<'a>(&'a self) -> &'a {varule_ty} {
    unsafe { {multi_ty}::get_field::<{varule_ty}>(&self.{multi_accessor}, {position}) }
  }
)KV";

// Leaves its `unsafe` block open for the field checks; `write_tail_check` writes the closing
// brace. The `?` returns before any field is looked at when the bytes do not parse as the
// multi-field layout.
constexpr Str kMultiValidator =
    " let __kestvec_multi = <{multi_ty} as kestvec::ule::VarULE>::parse_bytes({bytes})?; unsafe {";

constexpr Str kMultiFieldCheck =
    " __kestvec_multi.validate_field_at::<{varule_ty}>({position}, {depth})?;";

// In multi mode `{read}` is a getter call that already returns a reference, so the `&` makes a
// double one, which Rust's deref coercion reduces to the `&` that `kest_from` takes.
constexpr Str kKestFromInit =
    " {setter} <{field_ty} as kestvec::__kestvec_internal_reexport::KestFrom<{lt}, {varule_ty}>>"
    "::kest_from(&__kestvec_other.{read})";

// An unnamed constant is evaluated when the user's crate is compiled, so a zero-sized element
// stops the build with the message. With such an element any count would take up zero bytes, and
// the count could not be told from the length.
constexpr Str kElementHoldsBytes =
    " const _: () = ::core::assert!(::core::mem::size_of::<{element_ty}>() != 0, {message});";

// The lengths are computed first because the layout over the output is built from them before any
// field is written. The `unsafe` block stays open for the field writes, and `write_encode_write`
// closes it.
constexpr Str kMultiEncodeWrite = R"KV(
  let __kestvec_lengths = [{len_calls}];
  let __kestvec_multi = {multi_ty}::new_from_lengths_partially_initialized(
      __kestvec_lengths, __kestvec_out);
  unsafe {
)KV";

constexpr Str kMultiFieldWrite =
    " __kestvec_multi.set_field_at::<{varule_ty}, {encodeable_ty}>({position}, "
    "{encodeable_value});";

}  // namespace

// Expects an item with at most one lifetime parameter, which `check_var_driver` has ensured, so
// stopping at the first one found loses nothing. Without one, `lifetime` and `lifetime_ident` keep
// their initial values.
void split_fields(VarItem& v) {
  const Reader& r = v.r;
  for (std::uint32_t i = v.item.params.begin; i < v.item.params.end; ++i) {
    const Param& p = r.params[i];
    if (p.kind != Param::Kind::kLifetime)
      continue;
    // The `'` before the identifier, seen through invisible groups.
    std::uint32_t quote = p.name - 1;
    while (r.token(quote).is_invisible())
      --quote;
    v.lifetime = Range{quote, p.name + 1};
    v.lifetime_ident = p.name;
    break;
  }
  for (std::uint32_t f = v.model.field_models.begin; f < v.model.field_models.end; ++f) {
    // Every verdict other than unsized lands in `sized`, including that of a field whose type
    // turns out to have no byte form; that is reported later by the check of its byte form. Both
    // lists keep declaration order.
    if (v.model_of(f).form.verdict == FieldForm::Verdict::kUnsized)
      v.unsized.push(f);
    else
      v.sized.push(f);
  }
  // The bounds' keys are their types' text; they view `bound_keys` once it
  // is whole.
  Array<std::size_t> key_ends;
  for (const std::uint32_t f : v.unsized) {
    // Only fields that store sized elements get a `VarULE` bound; for `str`, custom types and
    // `VarKestVec` none is recorded here.
    if (!stores_sized_elements(v, f))
      continue;
    v.bound_fields.push(VarField{&v, f});
    write_varule_ty(r, v.model_of(f).form, v.bound_keys);
    key_ends.push(v.bound_keys.size());
  }
  v.bounds.reader = &r;
  std::size_t key_start = 0;
  // A second pass, because each bound keeps the address of an element of `bound_fields` and a view
  // into `bound_keys`; growing either array afterwards could leave them dangling.
  for (std::uint32_t k = 0; k < v.bound_fields.size(); ++k) {
    TypeBound bound;
    bound.ty_call = fill_varule;
    bound.ty_context = &v.bound_fields[k];
    bound.trait_path = "kestvec::ule::VarULE";
    bound.span = first_span(r, v.field(v.bound_fields[k].f).ty);
    // Keys lie back to back in one buffer. With texts of 4 and 6 bytes, `key_ends` is 4, 10, and
    // the keys are bytes 0 to 3 and 4 to 9.
    bound.key = Str(reinterpret_cast<const char*>(v.bound_keys.data()) + key_start,
                    key_ends[k] - key_start);
    key_start = key_ends[k];
    v.bounds.bounds.push(bound);
  }
  prepare_bounds(v.bounds);
}

namespace {

void fill_tail_ty(Writer& w, const void* context) {
  write_tail_ty(var_item(context), w);
}

void fill_tail_check(Writer& w, const void* context, const TailBindings& bindings) {
  write_tail_check(var_item(context), bindings.bytes, bindings.depth, w);
}

// The span of the first token `write_field_varule` writes for `f`.
std::uint32_t varule_span(const VarItem& v, std::uint32_t f) {
  // Has to follow the cases of `write_field_varule`: `holds_str` counts only once the custom and
  // the two vector kinds are ruled out, and `str` has no token of the user's to point at.
  const FieldForm& form = v.model_of(f).form;
  if (form.kind == Unsized::kCustom)
    return v.r.token(form.custom).span;
  if (form.kind != Unsized::kKestVec && form.kind != Unsized::kVarKestVec && form.holds_str)
    return kCallSite;
  return first_span(v.r, form.elem);
}

}  // namespace

// Needs the lists and the lifetime from `split_fields`, and at least one unsized field, since
// `v.unsized[0]` is read without a check. The stored contexts point back at `v`.
void make_companion(VarItem& v) {
  Array<std::uint32_t> sized;
  // `v.sized` numbers field models, while the companion's builder is given the numbers of the
  // item's fields, so each is translated here.
  for (const std::uint32_t f : v.sized)
    sized.push(v.model_of(f).field);
  const Name companion{v.model.companion_text, v.model.companion_spelling, v.model.companion_span};
  plain_bytes_companion(v.r, v.item, companion, sized.data(),
                        static_cast<std::uint32_t>(sized.size()), v.lifetime_ident, v.companion);
  LaidType ty;
  ty.kind = LaidType::Kind::kCall;
  ty.call = fill_tail_ty;
  ty.context = &v;
  // The tail comes right after the sized fields: with two of them at 0 and 1, its index is 2.
  const std::uint32_t index = static_cast<std::uint32_t>(v.sized.size());
  PlainTail& tail = v.companion.tail;
  v.companion.has_tail = true;
  if (!v.multi()) {
    // The field itself, under its own name (or position) and visibility;
    // its own validator checks it.
    const Field& field = v.field(v.unsized[0]);
    // A tuple struct's field has no name, so an empty one is passed and the field is known by its
    // index.
    const Name name = field.name == kNoToken ? Name{} : name_of(v.r.token(field.name));
    tail.field = declared_field(v.r, index, field.vis, name, ty, varule_span(v, v.unsized[0]));
    return;
  }
  // Private to the companion's module; its check validates every field.
  const Name name = v.model.style == Style::kNamed ? made_name(kMultiTailName) : Name{};
  tail.field = declared_field(v.r, index, Range{}, name, ty, kCallSite);
  tail.check = fill_tail_check;
  tail.context = &v;
}

void write_var_companion_name(Writer& w, const void* context) {
  // `expand_make_varule` fills in `companion_spelling` after the model is read; nothing may write
  // the name before that.
  const Model& m = var_item(context).model;
  w.ident(m.companion_spelling, m.companion_span);
}

void write_where(Writer& w, const void* context) {
  // Each implementation gets its clause from the same prepared bounds, so all of them hold under
  // the same conditions.
  write_where_for_all(w, &var_item(context).bounds);
}

void write_var_accessor(const VarItem& v, std::uint32_t f, Writer& w) {
  const Field& field = v.field(f);
  if (field.name != kNoToken) {
    w.tokens(Range{field.name, field.name + 1});
    return;
  }
  // A tuple field is reached by number, as in `self.2`, and the number carries the field's own
  // span so that errors point at the field.
  w.literal(Numbered("", v.position(f)).view(), first_span(v.r, field.tokens));
}

void write_getter_name(const VarItem& v, std::uint32_t f, Writer& w) {
  const Field& field = v.field(f);
  if (field.name != kNoToken) {
    w.tokens(Range{field.name, field.name + 1});
    return;
  }
  // A method name cannot start with a digit, so the tuple field at position 2 gets the getter
  // `field_2`. The number is the position in the struct, not in the tail.
  w.ident(Numbered("field_", v.position(f)).view(), first_span(v.r, field.tokens));
}

void write_field_varule(const VarItem& v, std::uint32_t f, Writer& w) {
  const FieldForm& form = v.model_of(f).form;
  // For an element type `u16`, the kinds give `kestvec::KestSlice<u16>`,
  // `kestvec::VarKestSlice<u16>` or `[u16]`. Whoever changes the first token of a case must change
  // `varule_span` with it.
  switch (form.kind) {
    case Unsized::kKestVec:
    case Unsized::kVarKestVec: {
      const std::uint32_t span = first_span(v.r, form.elem);
      w.text(" ");
      w.spanned(form.kind == Unsized::kKestVec ? Str("kestvec::KestSlice<")
                                               : Str("kestvec::VarKestSlice<"),
                span);
      w.tokens(form.elem);
      w.spanned(">", span);
      w.text(" ");
      return;
    }
    case Unsized::kCustom:
      w.tokens(Range{form.custom, form.custom + 1});
      return;
    default:
      if (form.holds_str) {
        w.text(" " KV_STR " ");
        return;
      }
      // The brackets point at the element type, so that an element
      // without a byte form is reported where it is written.
      w.spanned("[", first_span(v.r, form.elem));
      w.tokens(form.elem);
      w.text("]");
  }
}

// The index format, named by its path when written as a runtime format's
// name alone.
void write_format(const VarItem& v, Writer& w) {
  const Options& o = v.model.options;
  if (!o.has_format) {
    w.text(" kestvec::vecs::Index16 ");
    return;
  }
  if (v.model.options.format_by_name)
    w.spanned("kestvec::vecs::", first_span(v.r, o.format));
  w.tokens(o.format);
}

void write_multi_ty(const VarItem& v, Writer& w) {
  // The `::<` form is needed because this text also stands in expressions, as in
  // `{multi_ty}::get_field`, where a bare `<` would be read as a comparison; in a type Rust
  // accepts both. Three fields in the default format give `MultiFieldsULE::<3usize, Index16>`,
  // with paths in full.
  w.text(" kestvec::ule::MultiFieldsULE::<");
  w.text(Numbered("", v.unsized.size(), "usize").view());
  w.text(",");
  write_format(v, w);
  w.text("> ");
}

void write_tail_ty(const VarItem& v, Writer& w) {
  if (v.multi())
    write_multi_ty(v, w);
  else
    write_field_varule(v, v.unsized[0], w);
}

void write_tail_accessor(const VarItem& v, Writer& w) {
  // A tuple struct's unsized fields are its last, after the sized ones,
  // so the first one's position is the tail's position in the companion.
  if (v.multi() && v.model.style == Style::kNamed)
    w.text(" __kestvec_unsized_fields ");
  else
    write_var_accessor(v, v.unsized[0], w);
}

// Decides both which fields get a `VarULE` bound and which get an element size check. True for a
// `KestVec` and for a slice; false where the elements vary in length, for `str` and for a custom
// type.
bool stores_sized_elements(const VarItem& v, std::uint32_t f) {
  const FieldForm& form = v.model_of(f).form;
  switch (form.kind) {
    case Unsized::kKestVec:
      return true;
    case Unsized::kVarKestVec:
    case Unsized::kCustom:
      return false;
    default:
      return !form.holds_str;
  }
}

// Returns a field model's number, with `kNoToken` meaning that every unsized field can be borrowed
// back. `write_kest_from` writes nothing when there is such a field, and the traits that convert
// take their span from it.
std::uint32_t first_owned(const VarItem& v) {
  for (const std::uint32_t f : v.unsized) {
    if (!borrows(v.model_of(f).form))
      return f;
  }
  return kNoToken;
}

void write_tail_check(const VarItem& v, Str bytes, Str depth, Writer& w) {
  w.write(kMultiValidator, {Fill::of_call("multi_ty", fill_multi_ty, &v),
                            Fill::of_ident("bytes", bytes, kCallSite)});
  for (std::uint32_t k = 0; k < v.unsized.size(); ++k) {
    const VarField a{&v, v.unsized[k]};
    // `k` counts within the tail, not the struct: with one sized field before two unsized ones,
    // the positions are 0 and 1, though the fields stand at 1 and 2.
    w.write(kMultiFieldCheck, {Fill::of_call("varule_ty", fill_varule, &a),
                               Fill::of_text("position", Numbered("", k, "usize").view()),
                               Fill::of_ident("depth", depth, kCallSite)});
  }
  w.text(" }");
}

void write_multi_getters(const VarItem& v, Writer& w) {
  Bytes doc_text;
  Bytes doc;
  for (std::uint32_t k = 0; k < v.unsized.size(); ++k) {
    const std::uint32_t f = v.unsized[k];
    Bytes phrase;
    // The documentation names the field by its place in the struct, which a user knows, while the
    // getter's body below uses its place in the tail.
    field_phrase(v.r, v.field(f), v.position(f), Phrase::kUnsized, phrase);
    Failure text;
    text.msg = Msg::kVaruleGetterDoc;
    text.with(phrase.view());
    doc_text.clear();
    write_message(text, doc_text);
    const VarField a{&v, f};
    w.write(kMultiGetter,
            {Fill::of_literal("doc", doc_literal(doc_text.view(), doc)),
             Fill::of_call("getter", fill_getter, &a), Fill::of_call("varule_ty", fill_varule, &a),
             Fill::of_call("multi_ty", fill_multi_ty, &v),
             Fill::of_call("multi_accessor", fill_tail_accessor, &v),
             Fill::of_text("position", Numbered("", k, "usize").view())});
  }
}

namespace {

// What a `KestFrom` initialiser reads: in single mode the companion's tail
// is the field itself, under its own name or position; in multi mode the
// getter reads it from the tail.
void fill_kest_from_read(Writer& w, const void* context) {
  const VarField& a = at(context);
  if (a.v->multi()) {
    write_getter_name(*a.v, a.f, w);
    w.text("()");
  } else {
    write_var_accessor(*a.v, a.f, w);
  }
}

void fill_setter(Writer& w, const void* context) {
  write_setter(at(context).v->field(at(context).f), w);
}

void fill_field_ty(Writer& w, const void* context) {
  w.tokens(at(context).v->field(at(context).f).ty);
}

void fill_lifetime(Writer& w, const void* context) {
  w.tokens(var_item(context).lifetime);
}

// The type of one stored element of a field that stores sized values: a
// `KestVec`'s is the byte form of its argument, a slice's its element.
void fill_element_ty(Writer& w, const void* context) {
  const FieldForm& form = at(context).v->model_of(at(context).f).form;
  if (form.kind == Unsized::kKestVec) {
    w.write(" <{ty} as kestvec::ule::AsULE>::ULE ", {Fill::of_tokens("ty", form.elem)});
    return;
  }
  w.tokens(form.elem);
}

}  // namespace

void write_kest_from_setter(const VarItem& v, std::uint32_t f, Writer& w) {
  const VarField a{&v, f};
  w.write(kKestFromInit,
          {Fill::of_call("setter", fill_setter, &a), Fill::of_call("field_ty", fill_field_ty, &a),
           Fill::of_call("lt", fill_lifetime, &v), Fill::of_call("varule_ty", fill_varule, &a),
           Fill::of_call("read", fill_kest_from_read, &a)});
}

void write_element_size_checks(const VarItem& v, Writer& w) {
  Bytes text;
  Bytes literal;
  for (const std::uint32_t f : v.unsized) {
    // Elements of varying length carry no fixed size to assert, so their fields are passed over.
    if (!stores_sized_elements(v, f))
      continue;
    Bytes phrase;
    field_phrase(v.r, v.field(f), v.position(f), Phrase::kField, phrase);
    Failure message;
    message.msg = Msg::kVaruleZeroSized;
    message.with(phrase.view()).with(v.r.token(v.item.name).str());
    // Both buffers are shared by all rounds and emptied in each, so that one field's message does
    // not run into the next.
    text.clear();
    write_message(message, text);
    literal.clear();
    string_literal(text.view(), literal);
    const VarField a{&v, f};
    w.write(kElementHoldsBytes, {Fill::of_call("element_ty", fill_element_ty, &a),
                                 Fill::of_literal("message", literal.view())});
  }
}

namespace {

// A callback receives a single context pointer, so the item and the method to call travel together
// in this pair.
struct LenCalls {
  const VarItem* v;
  Str method;
};

void fill_len_calls(Writer& w, const void* context) {
  const LenCalls& calls = *static_cast<const LenCalls*>(context);
  write_len_calls(*calls.v, calls.method, w);
}

}  // namespace

void write_encode_len(const VarItem& v, bool try_len, Writer& w) {
  const Str method = try_len ? Str("try_encode_var_ule_len") : Str("encode_var_ule_len");
  if (!v.multi()) {
    write_encode_call(v, v.unsized[0], method, Str(), w);
    // Here the `?` follows the field's own call. In multi mode the calls in the array have none:
    // their results go unopened to `try_compute_encoded_len_for`, and the one `?` stands after
    // that.
    if (try_len)
      w.text("? ");
    return;
  }
  const LenCalls calls{&v, method};
  w.write(try_len ? Str(" {multi_ty}::try_compute_encoded_len_for([{len_calls}])? ")
                  : Str(" {multi_ty}::compute_encoded_len_for([{len_calls}]) "),
          {Fill::of_call("multi_ty", fill_multi_ty, &v),
           Fill::of_call("len_calls", fill_len_calls, &calls)});
}

void write_encode_write(const VarItem& v, Writer& w) {
  if (!v.multi()) {
    write_encode_call(v, v.unsized[0], "encode_var_ule_write", "__kestvec_out", w);
    return;
  }
  // `new_from_lengths_partially_initialized` hands back `&mut` to the
  // layout over the output; the binding itself is never reassigned.
  const LenCalls calls{&v, "encode_var_ule_len"};
  // The lengths array and the writes below both follow `v.unsized`, so entry `k` is the length of
  // the field set at position `k`. A different order would give a field a slot sized for another.
  w.write(kMultiEncodeWrite, {Fill::of_call("len_calls", fill_len_calls, &calls),
                              Fill::of_call("multi_ty", fill_multi_ty, &v)});
  for (std::uint32_t k = 0; k < v.unsized.size(); ++k) {
    const VarField a{&v, v.unsized[k]};
    w.write(kMultiFieldWrite, {Fill::of_call("varule_ty", fill_varule, &a),
                               Fill::of_call("encodeable_ty", fill_encodeable_ty, &a),
                               Fill::of_text("position", Numbered("", k, "usize").view()),
                               Fill::of_call("encodeable_value", fill_encodeable_value, &a)});
  }
  w.text(" }");
}

}  // namespace kestvec::plain
