/*
 * Turns the tokens of an attribute macro's argument and item into a checked model for a generator,
 * and writes the item and failures back as tokens. run_attribute decodes and parses both inputs,
 * then calls the generator it was given. read_model collects the options and one entry per field;
 * read_field_forms then classifies those entries, so it has to come second. The readers return
 * false with the failure filled in, and the order of their checks decides which message the user
 * sees. Fields and attributes are kept as indices into one Reader's arrays, so a model goes with
 * the reader it was read from.
 */
#include "utils/model.hpp"

namespace kestvec::plain {
namespace {

// The index of the first token at or after `i` (before `end`) that is not
// an invisible group's delimiter, or `end`.
std::uint32_t solid(const Reader& r, std::uint32_t i, std::uint32_t end) {
  // A path substituted by a macro_rules fragment can arrive wrapped in such a group; path_is steps
  // over the delimiters so that it still matches.
  while (i < end && r.token(i).is_invisible())
    ++i;
  return i;
}

// The identifiers of a path (`::a::b` has two), and the second's index.
std::uint32_t segments(const Reader& r, Range path, std::uint32_t* first, std::uint32_t* second) {
  std::uint32_t count = 0;
  // Counting identifiers alone makes `kestvec::format` and `::kestvec::format` both give 2. An
  // index is left untouched when the path is too short for it, so callers preset it to kNoToken.
  for (std::uint32_t i = path.begin; i < path.end; ++i) {
    if (r.token(i).kind != Kind::kIdent)
      continue;
    if (count == 0 && first != nullptr)
      *first = i;
    if (count == 1 && second != nullptr)
      *second = i;
    ++count;
  }
  return count;
}

// The path must have exactly two identifiers, the first being `kestvec`. A longer one such as
// `kestvec::a::b` is no option and stays on the item as an ordinary attribute.
bool is_option_attr(const Reader& r, const Attr& a) {
  std::uint32_t first = kNoToken;
  return segments(r, a.path, &first, nullptr) == 2 && r.token(first).str() == "kestvec";
}

// The option an option attribute selects: its second segment.
Str option_of(const Reader& r, const Attr& a) {
  std::uint32_t second = kNoToken;
  segments(r, a.path, nullptr, &second);
  return r.token(second).str();
}

bool is_paren_list(const Reader& r, const Attr& a) {
  return a.kind == Attr::Kind::kList && r.token(a.args.begin).is_open(Delim::kParen);
}

// What the parentheses of a list attribute hold.
Range inside(const Attr& a) {
  // The range must cover a whole delimited group: arguments 5..9 give 6..8, and `()` gives an
  // empty range.
  return Range{a.args.begin + 1, a.args.end - 1};
}

Failure attr_failure(const Reader& r, const Attr& a, Msg msg) {
  return Failure::at(first_span(r, a.tokens), last_span(r, a.tokens), msg);
}

Str macro_name(Macro macro) {
  return macro == Macro::kMakeUle ? Str("make_ule") : Str("make_varule");
}

// The words of `derive(...)` and `skip_derive(...)`: the list a word is
// written in, the flag it sets and the macros that accept it. A word that
// a macro does not accept is an unknown word at that word, unless the row
// refuses it: the macro then reads it and refuses it at the whole item,
// once every option has been read.
struct OptionWord {
  Str list;
  Str word;
  bool Options::*flag;
  bool make_ule;
  bool refused;
};

// Under make_varule each row is accepted. Under make_ule, `Debug` is accepted, `Serialize` is
// found but refused later by read_options, and `ToOwned` is not found at all and becomes an
// unknown word.
constexpr OptionWord kOptionWords[] = {
    {"derive", "Serialize", &Options::serialize, false, true},
    {"derive", "Deserialize", &Options::deserialize, false, true},
    {"derive", "Debug", &Options::debug, true, false},
    {"derive", "Hash", &Options::hash, true, false},
    {"skip_derive", "KestMapKV", &Options::skip_kv, true, false},
    {"skip_derive", "Ord", &Options::skip_ord, true, false},
    {"skip_derive", "ToOwned", &Options::skip_toowned, false, false},
    {"skip_derive", "From", &Options::skip_from, false, false},
};

const OptionWord* find_word(Str list, Str word, Macro macro) {
  for (const OptionWord& row : kOptionWords) {
    if (row.list == list && row.word == word &&
        (macro == Macro::kMakeVarule || row.make_ule || row.refused)) {
      return &row;
    }
  }
  return nullptr;
}

// format_form uses a position in this array as the index into kFormatSuggestions, so the two must
// keep the same order. The extra last suggestion, index 3, is the one for an unrecognised format.
constexpr Str kIndexFormats[] = {"Index8", "Index16", "Index32"};
constexpr Str kFormatSuggestions[] = {
    "#[kestvec::format(kestvec::vecs::Index8)]",
    "#[kestvec::format(kestvec::vecs::Index16)]",
    "#[kestvec::format(kestvec::vecs::Index32)]",
    "#[kestvec::format(kestvec::vecs::Index8)], #[kestvec::format(kestvec::vecs::Index16)] or "
    "#[kestvec::format(kestvec::vecs::Index32)]",
};

// `#[kestvec::format = "Index8"]` or `#[kestvec::format]`: the format goes
// in parentheses, as a type; a string naming one of the runtime's formats
// is turned into the attribute to write.
Failure format_form(const Reader& r, const Attr& a) {
  std::size_t which = 3;
  const Range value = trimmed(r, a.args);
  if (a.kind == Attr::Kind::kNameValue && value.size() == 1 &&
      r.token(value.begin).kind == Kind::kLiteral) {
    const Str text = r.token(value.begin).str();
    // The token's text includes its quotes: `"Index16"` has 9 characters, the 7 inside match entry
    // 1, and the second suggestion is used. A raw or byte string starts with another character and
    // keeps the general suggestion.
    if (text.size >= 2 && text[0] == '"' && text[text.size - 1] == '"') {
      const Str written(text.data + 1, text.size - 2);
      for (std::size_t k = 0; k < 3; ++k)
        which = written == kIndexFormats[k] ? k : which;
    }
  }
  Failure f = attr_failure(r, a, Msg::kFormatForm);
  f.with(kFormatSuggestions[which]);
  return f;
}

// The item's option attributes being read: each is taken by the option
// that reads it, and one left over is unknown.
struct OptionReader {
  Reader& r;
  const Item& item;
  Model& model;
  Failure& failure;
  // Token indices of the words read, appended by successive calls of lists; read_options notes the
  // size between two calls to tell which list a word came from.
  Array<std::uint32_t> names;

  // Reads every `kestvec::<option>(a, b)` into `names`. An argument that
  // is not such a list fails at its attribute; the last such failure is
  // the one returned.
  bool lists(Str option) {
    bool ok = true;
    for (std::uint32_t i = item.attrs.begin; i < item.attrs.end; ++i) {
      const Attr& a = r.attrs[i];
      if (!model.is_option[i] || !(option_of(r, a) == option) || taken(i))
        continue;
      take(i);
      Range words;
      if (is_paren_list(r, a) && r.read_ident_list(inside(a), words)) {
        for (std::uint32_t k = words.begin; k < words.end; ++k)
          names.push(r.names[k]);
      } else {
        failure = attr_failure(r, a, Msg::kOptionList);
        failure.with(option);
        ok = false;
      }
    }
    return ok;
  }

  // `kestvec::format(T)`: at most one, in parentheses.
  bool format(std::uint32_t& attr) {
    bool ok = true;
    attr = kNoToken;
    for (std::uint32_t i = item.attrs.begin; i < item.attrs.end; ++i) {
      const Attr& a = r.attrs[i];
      if (!model.is_option[i] || !(option_of(r, a) == "format") || taken(i))
        continue;
      take(i);
      if (attr != kNoToken) {
        failure = attr_failure(r, a, Msg::kFormatTwice);
        ok = false;
      } else if (is_paren_list(r, a)) {
        attr = i;
      } else {
        failure = format_form(r, a);
        ok = false;
      }
    }
    return ok;
  }

  // One flag per attribute of the item, counted from item.attrs.begin: with attributes 4..7,
  // attribute 5 uses slot 1. read_options sizes and clears it before the first read.
  Array<bool> taken_;
  bool taken(std::uint32_t i) const { return taken_[i - item.attrs.begin]; }
  void take(std::uint32_t i) { taken_[i - item.attrs.begin] = true; }
};

// Handles names from `from` up to, not including, `to`, and stops at the first unknown word. A
// repeated word sets the same flag again and changes nothing.
bool read_words(const Reader& r, const Array<std::uint32_t>& names, std::size_t from,
                std::size_t to, Str list, Macro macro, Options& options, Failure& failure) {
  for (std::size_t k = from; k < to; ++k) {
    const Token& word = r.token(names[k]);
    const OptionWord* row = find_word(list, word.str(), macro);
    if (row == nullptr) {
      failure = Failure{};
      failure.span = word.span;
      failure.msg = Msg::kOptionUnknownWord;
      failure.with(macro_name(macro)).with(list).with(word.spelling());
      return false;
    }
    options.*(row->flag) = true;
  }
  return true;
}

// The format's tokens: one type; a runtime format by its name alone is
// marked, for the generators to name it by its path.
bool read_format(Reader& r, const Attr& a, Macro macro, Options& options, Bytes& printed,
                 Failure& failure) {
  const Range tokens = inside(a);
  // An empty argument has no tokens of its own to point at: its failures
  // are at the attribute.
  const Failure at = tokens.empty() ? attr_failure(r, a, Msg::kOptionUnknownWord)
                                    : Failure::at(first_span(r, tokens), last_span(r, tokens),
                                                  Msg::kOptionUnknownWord);
  // make_ule takes no format, so the option is reported as an unknown word with its argument as
  // printed. The text is printed before its view is taken, because a view lasts only until the
  // buffer grows.
  if (macro == Macro::kMakeUle) {
    print_tokens(r, tokens, printed);
    failure = at;
    failure.with(macro_name(macro)).with("format").with(printed.view());
    return false;
  }
  TypeShape shape;
  if (tokens.empty() || !r.read_type(tokens, shape)) {
    failure = at;
    failure.msg = Msg::kFormatNotType;
    return false;
  }
  options.format = tokens;
  options.has_format = true;
  // A raw identifier (`r#Index16`) names the user's own type.
  if (tokens.size() == 1 && r.token(tokens.begin).kind == Kind::kIdent &&
      !r.token(tokens.begin).raw) {
    for (const Str name : kIndexFormats)
      options.format_by_name = options.format_by_name || r.token(tokens.begin).str() == name;
  }
  return true;
}

// The order fixes which mistake is reported first: malformed lists, the format's form, unknown
// options, unknown words, the format's type, and last the words refused for make_ule.
// model.is_option must be filled before the call.
bool read_options(Reader& r, const Item& item, Model& model, Bytes& printed, Failure& failure) {
  OptionReader read{r, item, model, failure, {}, {}};
  read.taken_.resize(item.attrs.size());
  for (bool& t : read.taken_)
    t = false;
  if (!read.lists("derive"))
    return false;
  // Words before this index came from `derive`, later ones from `skip_derive`. For `derive(Debug,
  // Hash)` and `skip_derive(Ord)` it is 2, so the second read_words call handles index 2 alone.
  const std::size_t derives = read.names.size();
  if (!read.lists("skip_derive"))
    return false;
  std::uint32_t format = kNoToken;
  if (!read.format(format))
    return false;
  // The reads above have marked the options they recognise, so one still unmarked has a name that
  // none of them takes.
  for (std::uint32_t i = item.attrs.begin; i < item.attrs.end; ++i) {
    if (model.is_option[i] && !read.taken(i)) {
      failure = attr_failure(r, r.attrs[i], Msg::kOptionUnknown);
      failure.with(macro_name(model.macro));
      return false;
    }
  }
  Options& options = model.options;
  if (!read_words(r, read.names, 0, derives, "derive", model.macro, options, failure) ||
      !read_words(r, read.names, derives, read.names.size(), "skip_derive", model.macro, options,
                  failure)) {
    return false;
  }
  if (format != kNoToken &&
      !read_format(r, r.attrs[format], model.macro, options, printed, failure))
    return false;
  // A word refused at the item is reported after every option has been
  // read, so that an unknown word or a bad format is reported first.
  if (model.macro == Macro::kMakeUle && (options.serialize || options.deserialize)) {
    failure = Failure::at(model.first_span, model.last_span, Msg::kOptionNoSerde);
    return false;
  }
  return true;
}

bool is_cfg(const Reader& r, const Attr& a) {
  return path_is(r, a.path, "cfg") && is_paren_list(r, a);
}

// Whether what a `cfg_attr` applies (everything after its predicate)
// holds `cfg` or `cfg_attr` at its top level.
bool applies_cfg(const Reader& r, const Attr& a) {
  if (a.kind != Attr::Kind::kList)
    return false;
  bool after_predicate = false;
  const Range in = inside(a);
  // A nested group is skipped whole by jumping past its matching close. In `cfg_attr(all(a, b),
  // cfg(c))` the comma inside `all` is not seen, the one after it ends the predicate, and `cfg`
  // then matches.
  for (std::uint32_t i = in.begin; i < in.end;) {
    const Token& t = r.token(i);
    after_predicate = after_predicate || t.is_punct(',');
    if (after_predicate && t.kind == Kind::kIdent && (t.str() == "cfg" || t.str() == "cfg_attr"))
      return true;
    i = t.kind == Kind::kOpen ? t.match + 1 : i + 1;
  }
  return false;
}

constexpr char kHex[] = "0123456789abcdef";

// A group of fields as today's tree prints it: from its fields, each with
// its attributes, its tokens and its comma, so that an invisible group
// across a field's edge is left out, as the tree has no place for it.
void write_fields_group(const Reader& r, std::uint32_t group, Range fields, Writer& w) {
  w.open(group);
  for (std::uint32_t f = fields.begin; f < fields.end; ++f) {
    const Field& field = r.fields[f];
    for (std::uint32_t i = field.attrs.begin; i < field.attrs.end; ++i)
      w.tokens(r.attrs[i].tokens);
    w.tokens(field.tokens);
    if (field.comma != kNoToken)
      w.tokens(Range{field.comma, field.comma + 1});
  }
  // The opening delimiter is copied from its token, while the closing one is written as text and
  // has to be chosen to match it.
  w.text(r.token(group).is_open(Delim::kParen) ? Str(")") : Str("}"));
}

}  // namespace

// Drops invisible delimiters whose partner lies outside the range, one per turn from either end,
// until neither end has one. A group wholly inside the range keeps both delimiters. A range made
// of such halves alone becomes empty, for which first_span and last_span fall back to kCallSite.
Range trimmed(const Reader& r, Range range) {
  for (bool changed = true; changed && !range.empty();) {
    const Token& first = r.token(range.begin);
    const Token& last = r.token(range.end - 1);
    changed = true;
    if (first.is_invisible() && (first.kind == Kind::kClose || first.match >= range.end))
      ++range.begin;
    else if (last.is_invisible() && (last.kind == Kind::kOpen || last.match < range.begin))
      --range.end;
    else
      changed = false;
  }
  return range;
}

std::uint32_t first_span(const Reader& r, Range tokens) {
  tokens = trimmed(r, tokens);
  return tokens.empty() ? kCallSite : r.token(tokens.begin).span;
}

// A group's last token is its close, which carries the group's span.
std::uint32_t last_span(const Reader& r, Range tokens) {
  tokens = trimmed(r, tokens);
  return tokens.empty() ? kCallSite : r.token(tokens.end - 1).span;
}

// True for a path of exactly one identifier equal to `word`, ignoring invisible delimiters on
// either side. `::cfg` and `cfg::a` do not match, as another token stands before or after the
// word.
bool path_is(const Reader& r, Range path, Str word) {
  const std::uint32_t i = solid(r, path.begin, path.end);
  return i < path.end && r.token(i).kind == Kind::kIdent && r.token(i).str() == word &&
         solid(r, i + 1, path.end) == path.end;
}

// Reads one field's options in two passes: the first collects `kestvec::varule(V)`, the second
// rejects other options. Problems with `varule` are thus reported before an unknown option, even
// one written earlier. `varule` stays kNoToken when no identifier is given.
bool read_field_options(Reader& r, Range attrs, std::uint32_t& varule, Failure& failure) {
  varule = kNoToken;
  std::uint32_t second = kNoToken;
  bool ok = true;
  for (std::uint32_t i = attrs.begin; i < attrs.end; ++i) {
    const Attr& a = r.attrs[i];
    if (!is_option_attr(r, a) || !(option_of(r, a) == "varule"))
      continue;
    Range words;
    if (is_paren_list(r, a) && r.read_ident_list(inside(a), words)) {
      for (std::uint32_t k = words.begin; k < words.end; ++k) {
        // `second` is set before `varule`, so the first identifier does not count as its own
        // repeat. For `varule(A, B, C)`, A becomes varule, B becomes second and C changes nothing;
        // the error points at B.
        second = varule != kNoToken && second == kNoToken ? r.names[k] : second;
        varule = varule == kNoToken ? r.names[k] : varule;
      }
    } else {
      // The last such failure is the one returned.
      failure = attr_failure(r, a, Msg::kOptionList);
      failure.with("varule");
      ok = false;
    }
  }
  if (!ok)
    return false;
  if (second != kNoToken) {
    failure = Failure{};
    failure.span = r.token(second).span;
    failure.msg = Msg::kFieldVaruleTwice;
    return false;
  }
  for (std::uint32_t i = attrs.begin; i < attrs.end; ++i) {
    const Attr& a = r.attrs[i];
    if (is_option_attr(r, a) && !(option_of(r, a) == "varule")) {
      failure = attr_failure(r, a, Msg::kFieldOptionUnknown);
      return false;
    }
  }
  return true;
}

// Counts the `#[cfg(...)]` attributes in the range and finds the first, for write_cfg to use
// later. `first` is an index into r.attrs, or kNoToken when the count is 0.
void cfg_of(const Reader& r, Range attrs, std::uint32_t& count, std::uint32_t& first) {
  count = 0;
  first = kNoToken;
  for (std::uint32_t i = attrs.begin; i < attrs.end; ++i) {
    if (!is_cfg(r, r.attrs[i]))
      continue;
    first = count++ == 0 ? i : first;
  }
}

// `count` and `first` must be what cfg_of gave for the same `attrs`. Several conditions have to
// hold together, so `cfg(a)` and `cfg(b)` are merged into `#[cfg(all(a, b))]`.
void write_cfg(const Reader& r, Range attrs, std::uint32_t count, std::uint32_t first, Writer& w) {
  if (count == 0)
    return;
  if (count == 1) {
    w.write(" #[cfg({cond})]", {Fill::of_tokens("cond", inside(r.attrs[first]))});
    return;
  }
  w.text(" #[cfg(all(");
  bool comma = false;
  for (std::uint32_t i = first; i < attrs.end; ++i) {
    if (!is_cfg(r, r.attrs[i]))
      continue;
    if (comma)
      w.text(",");
    comma = true;
    w.tokens(inside(r.attrs[i]));
  }
  w.text("))]");
}

// cfg_of does not look inside `cfg_attr`, so a condition applied there would be missed when
// generated code repeats the field's `cfg`; such an attribute is refused. Unlike the readers, this
// returns true when it has filled in a failure.
bool refuses_cfg_attr(const Reader& r, Range attrs, Str macro, Failure& failure) {
  for (std::uint32_t i = attrs.begin; i < attrs.end; ++i) {
    const Attr& a = r.attrs[i];
    if (path_is(r, a.path, "cfg_attr") && applies_cfg(r, a)) {
      failure = attr_failure(r, a, Msg::kCfgInsideCfgAttr);
      failure.with(macro);
      return true;
    }
  }
  return false;
}

bool read_model(Reader& r, const Item& item, std::uint32_t companion_span, Str companion_text,
                Macro macro, Model& out, Bytes& scratch, Failure& failure) {
  out = Model{};
  out.macro = macro;
  out.name = item.name;
  out.companion_span = companion_span;
  out.companion_text = companion_text;
  out.style = item.style;
  // Failures about the whole item start at its first attribute, else its visibility, else its
  // keyword, and end at its semicolon, else its group, else its last token.
  out.first_span = !item.attrs.empty() ? first_span(r, r.attrs[item.attrs.begin].tokens)
                   : !item.vis.empty() ? first_span(r, item.vis)
                                       : r.token(item.keyword).span;
  out.last_span = item.semi != kNoToken    ? r.token(item.semi).span
                  : item.group != kNoToken ? r.token(item.group).span
                                           : last_span(r, item.tokens);
  // Sized for all of the reader's attributes, not just the item's, because it is indexed by
  // position in r.attrs. It is filled first, as read_options depends on it.
  out.is_option.resize(r.attrs.size());
  for (std::uint32_t i = 0; i < r.attrs.size(); ++i)
    out.is_option[i] = is_option_attr(r, r.attrs[i]);
  if (!read_options(r, item, out, scratch, failure))
    return false;
  out.field_models = Range{0, 0};
  for (std::uint32_t i = item.fields.begin; i < item.fields.end; ++i) {
    FieldModel f{i, 0, kNoToken, kNoToken, FieldForm{}};
    // Field options are read for make_varule alone; under make_ule `varule` stays kNoToken. The
    // form keeps its default until read_field_forms sets it.
    if (macro == Macro::kMakeVarule && !read_field_options(r, r.fields[i].attrs, f.varule, failure))
      return false;
    cfg_of(r, r.fields[i].attrs, f.cfg_count, f.first_cfg);
    out.fields.push(f);
  }
  out.field_models.end = static_cast<std::uint32_t>(out.fields.size());
  return true;
}

// Classifies the fields and checks their arrangement: at least one is unsized unless the struct
// has no fields, a tuple struct has its unsized fields last, and `cfg` stands on neither tuple
// fields nor unsized ones.
bool read_field_forms(Reader& r, Model& model, Bytes& scratch, Failure& failure) {
  std::uint32_t unsized = 0;
  std::uint32_t first_unsized = kNoToken;
  for (std::uint32_t i = model.field_models.begin; i < model.field_models.end; ++i) {
    FieldModel& f = model.fields[i];
    f.form = classify_field(r, r.fields[f.field], f.varule, scratch, failure);
    if (f.form.verdict == FieldForm::Verdict::kRejected)
      return false;
    if (f.form.verdict == FieldForm::Verdict::kUnsized) {
      first_unsized = unsized++ == 0 ? i : first_unsized;
      // Clears the reason left by an earlier sized field. That reason is reported only when no
      // field is unsized, and then this line has not run.
      failure = Failure{};
    }
  }
  if (model.field_models.empty())
    return true;
  if (unsized == 0) {
    // The last field's reason, which `failure` still holds.
    const Field& last = r.fields[model.fields[model.field_models.end - 1].field];
    failure.span = first_span(r, last.tokens);
    failure.end = last_span(r, last.tokens);
    failure.has_end = true;
    return false;
  }
  const Field& first = r.fields[model.fields[first_unsized].field];
  // The unsized fields must form the end of the tuple. With four fields and two unsized, the first
  // must be at 4 - 2 = 2; if fields 1 and 3 are the unsized ones, 1 differs from 2 and the error
  // marks field 1.
  if (model.style == Style::kUnnamed && first_unsized != model.field_models.end - unsized) {
    failure = Failure::at(first_span(r, first.tokens), last_span(r, first.tokens),
                          Msg::kVarTupleUnsizedLast);
    return false;
  }
  for (std::uint32_t i = model.field_models.begin; i < model.field_models.end; ++i) {
    const FieldModel& f = model.fields[i];
    if (refuses_cfg_attr(r, r.fields[f.field].attrs, "#[make_varule]", failure))
      return false;
    if (f.cfg_count == 0)
      continue;
    // In a tuple struct, a field left out by `cfg` would shift the positions of those after it.
    // For a named struct the answer depends on the verdict, so this loop runs after
    // classification.
    if (model.style == Style::kUnnamed || f.form.verdict == FieldForm::Verdict::kUnsized) {
      failure =
          attr_failure(r, r.attrs[f.first_cfg],
                       model.style == Style::kUnnamed ? Msg::kVarCfgTuple : Msg::kVarCfgUnsized);
      return false;
    }
  }
  return true;
}

// `position` is used as given, and only for a field without a name. A field `r#type` reads as
// "field `type`" in one phrase and as "the unsized `r#type` field" in the other.
void field_phrase(const Reader& r, const Field& field, std::uint32_t position, Phrase phrase,
                  Bytes& out) {
  if (field.name == kNoToken) {
    out.text(phrase == Phrase::kField ? Str("field ") : Str("tuple struct field #"));
    out.number(position);
    return;
  }
  const Token& name = r.token(field.name);
  out.text(phrase == Phrase::kField ? Str("field `") : Str("the unsized `"));
  if (phrase == Phrase::kUnsized && name.raw)
    out.text("r#");
  out.text(name.str());
  out.text(phrase == Phrase::kField ? Str("`") : Str("` field"));
}

// Writes the `name:` that precedes a value in a struct expression. A tuple field gets nothing, so
// a caller can write the value next for either style.
void write_setter(const Field& field, Writer& w) {
  if (field.name == kNoToken)
    return;
  w.tokens(Range{field.name, field.name + 1});
  w.punct(':', false, kCallSite);
}

void write_item(const Reader& r, const Item& item, const Model& model, Writer& w) {
  for (std::uint32_t i = item.attrs.begin; i < item.attrs.end; ++i) {
    if (!model.is_option[i])
      w.tokens(r.attrs[i].tokens);
  }
  w.tokens(item.vis);
  w.tokens(Range{item.keyword, item.keyword + 1});
  w.tokens(Range{item.name, item.name + 1});
  w.tokens(item.generics);
  // A where clause stands before the braces of a struct or enum, but after a tuple struct's fields
  // and before its semicolon. where_after_fields selects which of the two tests writes it, so it
  // is written once.
  if (item.has_where && !item.where_after_fields)
    w.tokens(item.where_clause);
  if (item.kind == Item::Kind::kEnum) {
    w.open(item.group);
    for (std::uint32_t v = item.variants.begin; v < item.variants.end; ++v) {
      const Variant& variant = r.variants[v];
      for (std::uint32_t i = variant.attrs.begin; i < variant.attrs.end; ++i)
        w.tokens(r.attrs[i].tokens);
      w.tokens(variant.vis);
      w.tokens(Range{variant.name, variant.name + 1});
      if (variant.group != kNoToken)
        write_fields_group(r, variant.group, variant.fields, w);
      if (variant.eq != kNoToken) {
        w.tokens(Range{variant.eq, variant.eq + 1});
        w.tokens(variant.discriminant);
      }
      if (variant.comma != kNoToken)
        w.tokens(Range{variant.comma, variant.comma + 1});
    }
    w.text("}");
  } else if (item.group != kNoToken) {
    write_fields_group(r, item.group, item.fields, w);
  }
  if (item.has_where && item.where_after_fields)
    w.tokens(item.where_clause);
  if (item.semi != kNoToken)
    w.tokens(Range{item.semi, item.semi + 1});
}

// Appends `text` as a quoted Rust string literal. Bytes from 0x80 up count as plain and are copied
// unchanged, which keeps UTF-8 sequences whole.
void string_literal(Str text, Bytes& out) {
  out.ch('"');
  const auto is_plain = [](unsigned char c) {
    return c >= 0x20 && c != 0x7f && c != '"' && c != '\\';
  };
  for (std::size_t i = 0; i < text.size; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (is_plain(c)) {
      // The bytes that need no escape, in one piece.
      std::size_t end = i + 1;
      while (end < text.size && is_plain(static_cast<unsigned char>(text[end])))
        ++end;
      out.text(Str(text.data + i, end - i));
      // The loop's own increment then moves on to `end`.
      i = end - 1;
      continue;
    }
    out.ch('\\');
    switch (c) {
      case '"':
      case '\\':
        out.ch(text[i]);
        break;
      case '\n':
        out.ch('n');
        break;
      case '\r':
        out.ch('r');
        break;
      case '\t':
        out.ch('t');
        break;
      case '\0':
        out.ch('0');
        break;
      default:
        // Control bytes and 0x7f are what reach this case, within the limit of 0x7f that Rust sets
        // for `\x` in a string. Byte 0x1b gives `\x1b`: the high four bits are 1, the low four are
        // b.
        out.ch('x');
        out.ch(kHex[c >> 4]);
        out.ch(kHex[c & 0xf]);
    }
  }
  out.ch('"');
}

// Writes `::core::compile_error!{"..."}`. The path carries the failure's first span, the opening
// brace and literal its last, so that rustc can underline from one to the other. The leading `::`
// avoids a module named `core` in the user's scope, and braces let the call stand as an item
// without a semicolon.
void write_failure(const Failure& failure, Writer& w) {
  const std::uint32_t start = failure.span;
  const std::uint32_t end = failure.end_span();
  w.punct(':', true, start);
  w.punct(':', false, start);
  w.ident("core", start);
  w.punct(':', true, start);
  w.punct(':', false, start);
  w.ident("compile_error", start);
  w.punct('!', false, start);
  Bytes message;
  write_message(failure, message);
  Bytes literal;
  string_literal(message.view(), literal);
  if (start == kCallSite && end == kCallSite) {
    w.text("{");
    w.text(literal.view());
    w.text("}");
    return;
  }
  w.spanned("{", end);
  w.literal(literal.view(), end);
  w.text("}");
}

void failure_wire(const Failure& failure, const Array<Token>& tokens, Bytes& out) {
  Writer w(tokens);
  write_failure(failure, w);
  w.finish(out);
}

// As the compiler prints: a space before every token but the first, none
// after a `'` before an identifier, none between a joint punctuation
// character and the next (but a `'`, and `//` or `/*`, which would start a
// comment); an empty group is `()`.
void print_tokens(const Reader& r, Range range, Bytes& out) {
  enum class Last : std::uint8_t { kNothing, kPunct, kIdent, kOpen, kOther };
  Last last = Last::kNothing;
  char last_ch = 0;
  bool joint = false;
  // `out` may already hold text, so the shebang check below looks from here on.
  const std::size_t start = out.size();
  for (std::uint32_t i = range.begin; i < range.end; ++i) {
    const Token& t = r.token(i);
    if (t.is_invisible())
      continue;
    if (t.kind == Kind::kClose) {
      if (last != Last::kOpen)
        out.ch(' ');
      out.ch(t.ch == 0 ? ')' : t.ch == 1 ? '}' : ']');
      last = Last::kOther, last_ch = 0, joint = false;
      continue;
    }
    const Last kind = t.kind == Kind::kPunct   ? Last::kPunct
                      : t.kind == Kind::kIdent ? Last::kIdent
                      : t.kind == Kind::kOpen  ? Last::kOpen
                                               : Last::kOther;
    const char ch = t.kind == Kind::kPunct ? static_cast<char>(t.ch) : 0;
    // The first token gets no space before it. `Index16<'a>` prints as `Index16 < 'a >`: the quote
    // is spaced from `<` even if that is joint, and `a` is glued to the quote. A joint `::` stays
    // together, as in `a :: b`.
    bool glue = last == Last::kNothing;
    if (last == Last::kPunct) {
      if (last_ch == '\'')
        glue = kind == Last::kIdent;
      else if (kind == Last::kPunct && joint)
        glue = ch != '\'' && !(last_ch == '/' && (ch == '/' || ch == '*'));
    }
    if (!glue)
      out.ch(' ');
    last = kind, last_ch = ch, joint = false;
    switch (t.kind) {
      case Kind::kPunct:
        out.ch(ch);
        joint = t.joint;
        break;
      case Kind::kIdent:
        out.text(t.spelling());
        break;
      case Kind::kOpen:
        out.ch(t.ch == 0 ? '(' : t.ch == 1 ? '{' : '[');
        break;
      default:
        out.text(t.str());
    }
  }
  // Text that starts `#!` but not `#![` would read as a shebang line.
  const Str printed(reinterpret_cast<const char*>(out.data()) + start, out.size() - start);
  if (printed.starts_with("#!") && !printed.starts_with("#! [") && !printed.starts_with("#![")) {
    // Appending a byte makes room; the text is then shifted right by one, starting from the end so
    // that no byte is overwritten before it is moved. `printed` must not be used past this point,
    // as `out` may have moved.
    out.ch(' ');
    for (std::size_t k = out.size() - 1; k > start; --k)
      out[k] = out[k - 1];
    out[start] = ' ';
  }
}

// Takes one macro call from encoded input to encoded output. The item is decoded and parsed before
// the argument is parsed, so its syntax errors are reported first. After a failure the output is a
// compile_error call and `generate` does not run.
void run_attribute(const std::uint8_t* attr, std::size_t attr_len, const std::uint8_t* item,
                   std::size_t item_len, AttributeGenerator generate, Bytes& out) {
  Array<Token> item_tokens;
  Array<Token> attr_tokens;
  Failure failure;
  if (!decode(item, item_len, item_tokens, failure) ||
      !decode(attr, attr_len, attr_tokens, failure)) {
    failure_wire(failure, Array<Token>(), out);
    return;
  }
  Reader r(item_tokens);
  Item read;
  if (!r.read_item(read)) {
    failure_wire(r.failure(), item_tokens, out);
    return;
  }
  Reader arg(attr_tokens);
  std::uint32_t companion = 0;
  if (!arg.read_ident(companion)) {
    failure_wire(arg.failure(), item_tokens, out);
    return;
  }
  // The bridge numbers the argument's tokens from 0 and the item's on from
  // them; an argument off that numbering leaves no id to trust.
  if (!mark_numbered(attr_tokens, 0) || !mark_numbered(item_tokens, id_count(attr_tokens))) {
    // The item's numbering continues from the argument's, so a mismatch in either clears the flag
    // on the whole item.
    for (Token& t : item_tokens)
      t.numbered = false;
  }
  generate(r, read, attr_tokens[companion], item_tokens, out);
}

}  // namespace kestvec::plain
