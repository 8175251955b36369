// Today's parser and the plain reader side by side, over every input the
// tests hold: the golden expansions, the UI fixtures, the fuzz seeds and
// regressions and the wire samples, each item of them, and variants of
// each item (every prefix, every token left out, runs of tokens wrapped in
// invisible groups). Both read the same wire bytes; what each reports is
// written out as text in one format and compared: the item's names,
// attributes, generics, fields with their type ranges and shapes, variants
// with their discriminants, or the failure with its message and span.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "entry/wire.hpp"
#include "syntax/reader.hpp"
#include "syntax/tokens.hpp"
#include "plain_support.hpp"
#include "syntax/tokens/lexer.hpp"
#include "syntax/tree/parse.hpp"

namespace kestvec {
namespace {

using Wire = std::vector<std::uint8_t>;

// ---------------------------------------------------------------------------
// Today's side

std::string id(Span span) {
  // A host span is written as its number, the same text Plain::id writes for that span, and the
  // call site is "c" on both sides. Plain::id has no "t", so a span of some other kind shows up as
  // a difference.
  if (span.kind() == Span::Kind::kHost)
    return std::to_string(span.host_index());
  return span.is_call_site() ? "c" : "t";
}

// Declared ahead because flatten and flatten_group call each other, one level of nesting per call.
void flatten(const TokenTree& t, std::string& out);

// A visible group with span 4 that holds tokens 5 and 6 comes out as "(4 5 6 ) ". A group without
// delimiters leaves only its contents, just as Plain::spans skips invisible tokens, so a parser
// may keep or drop such a group without causing a difference.
void flatten_group(const Group& g, std::string& out) {
  if (g.delimiter != Delimiter::kNone)
    out += "(" + id(g.span) + " ";
  for (const TokenTree& inner : g.stream)
    flatten(inner, out);
  if (g.delimiter != Delimiter::kNone)
    out += ") ";
}

// A leaf is written by its span alone, not its text: the reports check which tokens of the input a
// parser picked, and two tokens that share a span look alike here.
void flatten(const TokenTree& t, std::string& out) {
  if (const Group* g = t.group())
    flatten_group(*g, out);
  else
    out += id(t.span()) + " ";
}

// Each token leaves a space behind it, so tokens 5 and 6 give "[5 6 ]" and no tokens give "[]".
// Plain::spans has to keep the same spacing, since the reports are compared as whole strings.
std::string spans(std::span<const TokenTree> tokens) {
  std::string out = "[";
  for (const TokenTree& t : tokens)
    flatten(t, out);
  return out + "]";
}
std::string spans(const TokenRange& r) {
  return spans(std::span<const TokenTree>(r.begin(), r.end()));
}

// Kinds are written as integers here and in Plain::attrs, so the two enumerations must number
// their kinds alike; reordering one of them makes every attribute of a moved kind differ.
std::string attrs_report(const std::vector<Attribute>& attrs) {
  std::string out;
  for (const Attribute& a : attrs) {
    out += "  attr " + std::to_string(static_cast<int>(a.kind)) + " path=" + spans(a.path.tokens) +
           " tokens=" + spans(a.tokens) + " args=";
    // `args` is dereferenced for the list kind alone. The group writes its own delimiters inside
    // the brackets, so the plain side's range must take in the delimiters too.
    if (a.kind == Attribute::Kind::kList) {
      out += "[";
      flatten_group(*a.args, out);
      out += "]";
    } else if (a.kind == Attribute::Kind::kNameValue) {
      out += spans(a.value);
    } else {
      // An attribute that is only a path has no argument; "[]" is what Plain::spans gives for an
      // empty range.
      out += "[]";
    }
    out += "\n";
  }
  return out;
}

// Writes how a type is built, in the words Plain::shape uses. Spans are written only for the parts
// a shape exposes, such as the element of a slice; the full token range of the type is the `ty=`
// column of fields_report.
std::string shape_report(const Type& outer) {
  const Type* ty = &outer;
  bool in_group = false;
  // Steps inward through any number of wrapping groups before looking at the kind. However many
  // there were, the result starts with a single "group ", matching the one `in_group` flag on the
  // plain side.
  while (ty->kind == Type::Kind::kGroup) {
    ty = ty->elem.get();
    in_group = true;
  }
  std::string out = in_group ? "group " : "";
  switch (ty->kind) {
    case Type::Kind::kPath: {
      // Tested before the segments: a qualified path is reported as just that, with neither its
      // colon nor its arguments.
      if (ty->qself)
        return out + "path qself";
      // Only a path of one segment is described in detail. For a longer one such as `a::b::C<T>`
      // the report holds just whether it starts with `::`.
      if (ty->path.segments.size() != 1)
        return out + "path colon=" + std::to_string(ty->path.leading_colon);
      const PathSegment& seg = ty->path.segments[0];
      out += "one colon=" + std::to_string(ty->path.leading_colon) + " name=" + id(seg.ident.span) +
             " args=" + std::to_string(static_cast<int>(seg.arguments.kind));
      // Counts the arguments by sort but keeps the tokens of only the first lifetime and the first
      // type. `<'a, 'b, T>` gives counts=2,1,0 with the tokens of `'a` and of `T`; a later
      // argument shows in its count alone.
      int lifetimes = 0, types = 0, others = 0;
      std::string lifetime = "[]", type_arg = "[]";
      for (const GenericArgument& arg : seg.arguments.args) {
        if (arg.kind == GenericArgument::Kind::kLifetime) {
          // The count is tested before it goes up, so the tokens are taken on the first lifetime
          // and later ones only add to the count.
          if (lifetimes++ == 0)
            lifetime = spans(arg.tokens);
        } else if (arg.kind == GenericArgument::Kind::kType) {
          if (types++ == 0)
            type_arg = spans(arg.tokens);
        } else {
          ++others;
        }
      }
      return out + " counts=" + std::to_string(lifetimes) + "," + std::to_string(types) + "," +
             std::to_string(others) + " lifetime=" + lifetime + " type=" + type_arg;
    }
    case Type::Kind::kReference:
      return out + "ref lifetime=" +
             (ty->lifetime ? spans(ty->lifetime->to_tokens()) : std::string("[]")) +
             " mut=" + std::to_string(ty->mutability) + " elem=" + spans(ty->elem->tokens);
    case Type::Kind::kSlice:
      return out + "slice elem=" + spans(ty->elem->tokens);
    case Type::Kind::kArray:
      return out + "array elem=" + spans(ty->elem->tokens) + " len=" + spans(ty->len);
    // Only the number of elements is reported, so `()` gives 0; the elements themselves are not
    // described.
    case Type::Kind::kTuple:
      return out + "tuple " + std::to_string(ty->elems.size());
    // Type kinds not named above share one word, because the plain side has a single kOther for
    // them.
    default:
      return out + "other";
  }
}

// Serves the fields of the item and those of each variant. A missing name, as in a tuple struct,
// or a missing trailing comma is "-", the text Plain::tok gives for kNoToken. The field's
// attributes follow on lines of their own.
std::string fields_report(const Fields& fs) {
  std::string out;
  for (const Field& f : fs.fields) {
    out += "  field vis=" + spans(f.vis.tokens) + " name=" + (f.ident ? id(f.ident->span) : "-") +
           " ty=" + spans(f.ty.tokens) + " tokens=" + spans(f.tokens) +
           " comma=" + (f.comma ? id(f.comma->span) : "-") + " shape=" + shape_report(f.ty) + "\n" +
           attrs_report(f.attrs);
  }
  return out;
}

std::string today(const Wire& bytes) {
  auto tokens = decode_tokens(bytes);
  // The first word tells the stage that failed: "decode" for the wire bytes, "error" for the
  // grammar. Two parsers that refuse the same input at different stages therefore differ even if
  // the message is the same.
  if (!tokens)
    return "decode " + id(tokens.error().start) + " " + tokens.error().message;
  auto item = parse_derive_input(*tokens);
  if (!item) {
    const Error& e = item.error();
    // The end is written only when it differs from the start. The plain side reports a single
    // span, so a failure that covers a range, such as "error 3-5", cannot match it.
    return "error " + id(e.start) + (e.end == e.start ? "" : "-" + id(e.end)) + " " + e.message;
  }
  // From here on the columns and their order must follow Plain::item exactly; a column added to
  // one side only makes every accepted item differ. The leading word "item" is also what compare
  // looks for when it counts accepted inputs.
  const DeriveInput& d = *item;
  std::string out = "item " + std::to_string(static_cast<int>(d.kind)) +
                    " kw=" + id(d.keyword.span) + " name=" + id(d.ident.span) +
                    " vis=" + spans(d.vis.tokens) + " tokens=" + spans(d.tokens) + "\n" +
                    attrs_report(d.attrs);
  out += "  generics " + std::to_string(d.generics.has_brackets) + " " + spans(d.generics.tokens) +
         " where=" + (d.generics.where_clause ? spans(d.generics.where_clause->tokens) : "-") +
         " after=" + std::to_string(d.where_after_fields) + "\n";
  for (const GenericParam& p : d.generics.params) {
    // A lifetime parameter keeps its name in `lifetime`, a type or const parameter in `ident`.
    // Both go into the one name column, which the plain side fills from a single token index.
    const Span name =
        p.kind == GenericParam::Kind::kLifetime ? p.lifetime.lifetime.ident.span : p.ident.span;
    // A type default and a const default are separate members here but one range on the plain
    // side, so both are written to the same column, with "-" when there is neither.
    std::string def = "-";
    if (p.default_type)
      def = spans(p.default_type->tokens);
    else if (p.const_default)
      def = spans(*p.const_default);
    out += "  param " + std::to_string(static_cast<int>(p.kind)) + " name=" + id(name) +
           " tokens=" + spans(p.tokens) + " default=" + def + "\n" + attrs_report(p.attrs);
  }
  // The body's group is kept in a different member for an enum. The pointer may be null, as for a
  // struct without a body, and is then written as "-". Style and fields come from `fields` even
  // for an enum, so both parsers must leave the same values there.
  const Group* group = d.kind == DeriveInput::Kind::kEnum ? d.variants_group : d.fields.group;
  out += "  body " + std::to_string(static_cast<int>(d.fields.style)) +
         " group=" + (group ? id(group->span) : "-") +
         " semi=" + (d.semi ? id(d.semi->span) : "-") + "\n" + fields_report(d.fields);
  // The discriminant is "-" when absent, which keeps it apart from one whose tokens would print as
  // "[]".
  for (const Variant& v : d.variants) {
    out += "  variant name=" + id(v.ident.span) + " vis=" + spans(v.vis.tokens) +
           " style=" + std::to_string(static_cast<int>(v.fields.style)) +
           " group=" + (v.fields.group ? id(v.fields.group->span) : "-") +
           " discriminant=" + (v.discriminant ? spans(*v.discriminant) : "-") +
           " tokens=" + spans(v.tokens) + " comma=" + (v.comma ? id(v.comma->span) : "-") + "\n" +
           attrs_report(v.attrs) + fields_report(v.fields);
  }
  return out;
}

// The identifier of an attribute macro's argument.
std::string today_ident(const Wire& bytes) {
  // The message of a decoding failure is left out here and in plain_ident; today and plain are the
  // ones that compare it.
  auto tokens = decode_tokens(bytes);
  if (!tokens)
    return "decode";
  auto name = parse_ident(*tokens);
  if (!name)
    return "error " + id(name.error().start) + " " + name.error().message;
  return "ident " + id(name->span);
}

// One type, and a list of identifiers, as the options' arguments are read.
std::string today_type(const Wire& bytes) {
  auto tokens = decode_tokens(bytes);
  if (!tokens)
    return "decode";
  auto ty = parse_type(*tokens);
  // Only the start of the error is written, in the form of Plain::failure_report, which supplies
  // the other side of this comparison.
  if (!ty)
    return "error " + id(ty.error().start) + " " + ty.error().message;
  return "type " + shape_report(*ty);
}

std::string today_ident_list(const Wire& bytes) {
  auto tokens = decode_tokens(bytes);
  if (!tokens)
    return "decode";
  auto names = parse_ident_list(*tokens);
  if (!names)
    return "error " + id(names.error().start) + " " + names.error().message;
  // The names are written in the order read, each after a space, so an empty list is just "names".
  // compare_source builds the plain side's string the same way.
  std::string out = "names";
  for (const Ident& name : *names)
    out += " " + id(name.span);
  return out;
}

}  // namespace

namespace plain {
namespace {

// ---------------------------------------------------------------------------
// The plain side, in the same words

struct Plain {
  // Borrowed, not owned: the reader must outlive this object. The ranges handed to the methods
  // index either the reader's tokens or one of its tables (attrs, fields, params, variants), and
  // `end` is not part of a range.
  const Reader& r;

  std::string id(std::uint32_t span) const {
    return span == kCallSite ? "c" : std::to_string(span);
  }
  // kNoToken is tested before the lookup, since it marks an absent token and is no index. "-" is
  // what today's side writes for an empty optional.
  std::string tok(std::uint32_t i) const { return i == kNoToken ? "-" : id(r.token(i).span); }
  std::string failure_report(const Failure& f) const {
    return "error " + id(f.span) + " " + testing::message_of(f);
  }

  // The tokens are flat, with opening and closing delimiters as entries of their own, so one loop
  // gives the text today's side builds by recursion. The group's span is taken from the opening
  // token; a closing one writes only ") ".
  std::string spans(Range range) const {
    std::string out = "[";
    for (std::uint32_t i = range.begin; i < range.end; ++i) {
      const Token& t = r.token(i);
      // Skips the invisible delimiters but not what lies between them, as flatten_group does for a
      // group without delimiters.
      if (t.is_invisible())
        continue;
      if (t.kind == Kind::kOpen)
        out += "(" + id(t.span) + " ";
      else if (t.kind == Kind::kClose)
        out += ") ";
      else
        out += id(t.span) + " ";
    }
    return out + "]";
  }

  std::string attrs(Range range) const {
    std::string out;
    for (std::uint32_t i = range.begin; i < range.end; ++i) {
      const Attr& a = r.attrs[i];
      out += "  attr " + std::to_string(static_cast<int>(a.kind)) + " path=" + spans(a.path) +
             " tokens=" + spans(a.tokens) + " args=" + spans(a.args) + "\n";
    }
    return out;
  }

  // A path of one segment is a kind of its own here, while today's tree has one path kind and
  // counts segments; the words "path" and "one" bring the two together. Ranges that were not set
  // must be empty to print as the "[]" of today's side.
  std::string shape(const TypeShape& s) const {
    std::string out = s.in_group ? "group " : "";
    switch (s.kind) {
      case TypeShape::Kind::kPath:
        if (s.qself)
          return out + "path qself";
        return out + "path colon=" + std::to_string(s.leading_colon);
      case TypeShape::Kind::kOneSegment:
        return out + "one colon=" + std::to_string(s.leading_colon) + " name=" + tok(s.name) +
               " args=" + std::to_string(static_cast<int>(s.args)) +
               " counts=" + std::to_string(s.lifetimes) + "," + std::to_string(s.types) + "," +
               std::to_string(s.others) + " lifetime=" + spans(s.lifetime) +
               " type=" + spans(s.type_arg);
      case TypeShape::Kind::kReference:
        return out + "ref lifetime=" + spans(s.lifetime) + " mut=" + std::to_string(s.mut) +
               " elem=" + spans(s.elem);
      case TypeShape::Kind::kSlice:
        return out + "slice elem=" + spans(s.elem);
      case TypeShape::Kind::kArray:
        return out + "array elem=" + spans(s.elem) + " len=" + spans(s.len);
      case TypeShape::Kind::kTuple:
        return out + "tuple " + std::to_string(s.elems);
      case TypeShape::Kind::kOther:
        return out + "other";
    }
    // Each case above returns, so this is reached only for a value that none of them names.
    return out;
  }

  std::string fields(Range range) const {
    std::string out;
    for (std::uint32_t i = range.begin; i < range.end; ++i) {
      const Field& f = r.fields[i];
      out += "  field vis=" + spans(f.vis) + " name=" + tok(f.name) + " ty=" + spans(f.ty) +
             " tokens=" + spans(f.tokens) + " comma=" + tok(f.comma) + " shape=" + shape(f.shape) +
             "\n" + attrs(f.attrs);
    }
    return out;
  }

  // The counterpart of today, column for column. Nested parts are reached through ranges into the
  // reader's tables, so the item can be reported only with the reader that read it.
  std::string item(const Item& d) const {
    std::string out = "item " + std::to_string(static_cast<int>(d.kind)) + " kw=" + tok(d.keyword) +
                      " name=" + tok(d.name) + " vis=" + spans(d.vis) +
                      " tokens=" + spans(d.tokens) + "\n" + attrs(d.attrs);
    out += "  generics " + std::to_string(d.has_brackets) + " " + spans(d.generics) +
           " where=" + (d.has_where ? spans(d.where_clause) : "-") +
           " after=" + std::to_string(d.where_after_fields) + "\n";
    for (std::uint32_t i = d.params.begin; i < d.params.end; ++i) {
      const Param& p = r.params[i];
      out += "  param " + std::to_string(static_cast<int>(p.kind)) + " name=" + tok(p.name) +
             " tokens=" + spans(p.tokens) +
             " default=" + (p.default_value.empty() ? "-" : spans(p.default_value)) + "\n" +
             attrs(p.attrs);
    }
    out += "  body " + std::to_string(static_cast<int>(d.style)) + " group=" + tok(d.group) +
           " semi=" + tok(d.semi) + "\n" + fields(d.fields);
    for (std::uint32_t i = d.variants.begin; i < d.variants.end; ++i) {
      const Variant& v = r.variants[i];
      out += "  variant name=" + tok(v.name) + " vis=" + spans(v.vis) +
             " style=" + std::to_string(static_cast<int>(v.style)) + " group=" + tok(v.group) +
             " discriminant=" + (v.has_discriminant ? spans(v.discriminant) : "-") +
             " tokens=" + spans(v.tokens) + " comma=" + tok(v.comma) + "\n" + attrs(v.attrs) +
             fields(v.fields);
    }
    return out;
  }
};

std::string plain(const Wire& bytes) {
  Array<Token> tokens;
  Failure failure;
  // No reader exists yet when decoding fails, so the span is written by hand here rather than
  // through Plain::id. The texts must stay the same as those of today.
  if (!decode(bytes.data(), bytes.size(), tokens, failure)) {
    return "decode " +
           (failure.span == kCallSite ? std::string("c") : std::to_string(failure.span)) + " " +
           testing::message_of(failure);
  }
  Reader reader(tokens);
  Item item;
  // read_item returns only whether it succeeded; the reason is held by the reader and fetched with
  // failure().
  if (!reader.read_item(item)) {
    const Failure& f = reader.failure();
    return "error " + (f.span == kCallSite ? std::string("c") : std::to_string(f.span)) + " " +
           testing::message_of(f);
  }
  return Plain{reader}.item(item);
}

std::string plain_ident(const Wire& bytes) {
  Array<Token> tokens;
  Failure failure;
  if (!decode(bytes.data(), bytes.size(), tokens, failure))
    return "decode";
  Reader reader(tokens);
  // Receives the index of the identifier's token, not its span; the span is looked up below.
  std::uint32_t name = 0;
  if (!reader.read_ident(name)) {
    const Failure& f = reader.failure();
    return "error " + (f.span == kCallSite ? std::string("c") : std::to_string(f.span)) + " " +
           testing::message_of(f);
  }
  return "ident " + std::to_string(tokens[name].span);
}

// ---------------------------------------------------------------------------
// The inputs: plain_support.hpp finds them and makes their variants.

using testing::files_in;
using testing::Flat;
using testing::items_of;
using testing::read_file;
using testing::variants_of;

// Running totals for one test. `accepted` counts the inputs today's parser reads as an item, which
// lets a test check that it was not comparing failures only.
struct Tally {
  int compared = 0;
  int accepted = 0;
  int shown = 0;
};

// Runs both parsers on the same bytes and compares the whole reports. There is no expected result
// besides today's: an input that is refused is as good a case as one that is read.
void compare(const Wire& bytes, const std::string& where, Tally& tally) {
  const std::string expected = today(bytes);
  const std::string got = plain(bytes);
  ++tally.compared;
  tally.accepted += expected.starts_with("item") ? 1 : 0;
  // `shown` goes up only on a difference, because the left test is made first. The first ten are
  // printed and fail the test; later ones are just counted, which keeps a broad disagreement
  // readable.
  if (expected != got && tally.shown++ < 10)
    ADD_FAILURE() << where << "\ntoday:\n" << expected << "\nplain:\n" << got;
}

void compare_source(const std::filesystem::path& path, Tally& tally) {
  const Wire whole = testing::wire_of(read_file(path));
  Flat flat(whole);
  std::vector<Wire> items;
  items_of(flat.tokens, 0, static_cast<std::uint32_t>(flat.tokens.size()), items);
  // The whole file is an input too, beside its items, so text with several items in a row, or with
  // none, is also compared.
  items.push_back(whole);
  for (const Wire& item : items) {
    std::vector<Wire> inputs;
    variants_of(item, inputs);
    for (const Wire& input : inputs)
      compare(input, path.string(), tally);
  }
  // Every group's contents as an attribute macro's argument, and as an
  // option's: one type, or identifiers.
  const Array<Token>& t = flat.tokens;
  Reader reader(t);
  const Plain words{reader};
  for (std::uint32_t i = 0; i < t.size(); ++i) {
    // The index moves on by one token, not to the end of the group, so groups inside groups are
    // visited as well.
    if (t[i].kind != Kind::kOpen)
      continue;
    // Cuts out the contents without the delimiters: an opening token at 3 that closes at 7 gives 7
    // - 3 - 1 = 3 tokens starting at 4, and an empty group gives none.
    const Wire arg = testing::wire_of(t.data() + i + 1, t[i].match - i - 1);
    EXPECT_EQ(today_ident(arg), plain_ident(arg)) << path;
    // The same contents as `arg`, but read in place from the file's tokens, while today's side
    // decodes the cut-out bytes. The spans can agree only because the cut-out tokens keep the
    // numbers they have in the file.
    const Range inside{i + 1, t[i].match};
    TypeShape shape;
    EXPECT_EQ(today_type(arg), reader.read_type(inside, shape)
                                   ? "type " + words.shape(shape)
                                   : words.failure_report(reader.failure()))
        << path;
    Range names;
    std::string got = "names";
    // `names` is a range into reader.names, whose entries are token indexes; tok turns each into
    // its span.
    if (reader.read_ident_list(inside, names)) {
      for (std::uint32_t k = names.begin; k < names.end; ++k)
        got += " " + words.tok(reader.names[k]);
    } else {
      got = words.failure_report(reader.failure());
    }
    EXPECT_EQ(today_ident_list(arg), got) << path;
  }
}

// The string literals of the C++ tests (fixtures written inline, and
// anything else: what does not lex is left out).
std::vector<std::string> literals_in(const std::string& code) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < code.size(); ++i) {
    // The search for the closing quote starts past the character itself. For `'a'` that is two
    // places on; for `'\''` it is three, which steps over the escaped quote. The loop's own
    // increment then moves past the closing one.
    if (code[i] == '\'') {
      // A character literal: `'"'` must not start a string.
      i = code.find('\'', i + (code[i + 1] == '\\' ? 3 : 2));
      if (i == std::string::npos)
        break;
      continue;
    }
    // A quote right after `R` is not taken as the start of a literal; the test on `i` keeps the
    // look back inside the string.
    if (code[i] != '"' || (i > 0 && code[i - 1] == 'R'))
      continue;
    std::string text;
    for (++i; i < code.size() && code[i] != '"'; ++i) {
      if (code[i] == '\\' && i + 1 < code.size()) {
        ++i;
        // `\n` and `\t` become the characters they stand for; any other escape gives the character
        // after the backslash, so `\"` becomes a quote and `\\` one backslash.
        text += code[i] == 'n' ? '\n' : code[i] == 't' ? '\t' : code[i];
      } else {
        text += code[i];
      }
    }
    out.push_back(text);
  }
  return out;
}

TEST(PlainDifferentialTest, AgreesOnTheCppTestsInlineFixtures) {
  Tally tally;
  for (const auto& path : files_in("tests", ".cpp")) {
    // Leaves out the files whose own directory is named `plain`, this one among them.
    if (path.parent_path().filename() == "plain")
      continue;
    for (const std::string& text : literals_in(read_file(path))) {
      const Wire whole = testing::wire_of(text);
      if (whole.empty())
        continue;
      std::vector<Wire> inputs;
      variants_of(whole, inputs);
      for (const Wire& input : inputs)
        compare(input, path.string() + ": " + text, tally);
      // Only the whole literal is tried as an attribute argument, not its variants.
      EXPECT_EQ(today_ident(whole), plain_ident(whole)) << text;
    }
  }
}

TEST(PlainDifferentialTest, AgreesWithTodaysParserOnEveryInputTheTestsHold) {
  Tally tally;
  for (const char* dir : {"tests/golden", "tests/ui/tests/fail", "tools/fuzz/seeds"}) {
    for (const auto& path : files_in(dir, ".rs"))
      compare_source(path, tally);
  }
  // The fuzz regressions of the macros are source text too.
  for (const auto& path : files_in("tools/fuzz/regressions/fuzz_make_varule", ""))
    compare_source(path, tally);
  // Sanity: the inputs were found, and many of them are items.
  EXPECT_GT(tally.accepted, 100) << tally.compared;
}

// Corners of the grammar the fixtures above seldom reach; each is read
// with all its variants too.
TEST(PlainDifferentialTest, AgreesOnTheGrammarsCorners) {
  // No outcome is listed with the texts. Some are valid, others break off in the middle of a
  // construct or hold more than one item; each has to give the same report from both parsers,
  // message and span included.
  const char* const items[] = {
      "enum E { A = 1 << 2, B = 3 < 4, C = a < b, D = f::<A, B>(), E = <T as X<A, B>>::C, }",
      "enum E { A = -1, B = { 1, 2 }, C = x as u8 < 3, D = (a, b).0, E = if a < b { 1 } else { 2 } "
      "}",
      "enum E { A = || -> u8 { 1 }, B = <u8>::MAX, C = m!(a, b), D = 1 >> 2, E }",
      "struct S<'a, T: ?Sized + 'a + for<'b> Fn(&'b u8) -> u8, const N: usize = { 4 }>(&'a T);",
      "struct S<T: ~const Clone + const Copy + async Fn(), U: (Copy) + use<'a, T>, const N: i8 = "
      "-1>;",
      "struct S<T = Vec<u8>, const N: bool = true, const M: usize = N, const K: usize = "
      "::a::B>(T);",
      "struct S<T>(T) where T: Iterator<Item = u8, Item2<'a> = u16, N = 3, X: Copy>, 'a: 'b + 'c;",
      "struct S where for<'a> &'a T: Copy, [T; 2]: Sized, { a: fn(a: u8, _: u16, ...) -> !, }",
      "struct S { a: unsafe extern \"C\" fn(u8), b: for<'a> fn(&'a u8), c: extern fn(), d: *const "
      "*mut u8 }",
      "struct S { a: <T as ::a::B<C>>::D, b: <T>::C, c: dyn A + B + 'static, d: impl A + Send, e: "
      "_ }",
      "struct S { a: Box<dyn Fn(u8) -> u8 + Send>, b: Box<Trait + Send>, c: &(dyn A + B), d: m!(x) "
      "}",
      "struct S { a: (u8,), b: (u8), c: (), d: [u8; 2 + N], e: [[u8; 3]], f: &'a mut [u8] }",
      "struct S { a: ::std::vec::Vec<u8>, b: Self::A, c: crate::A, d: super::A<'a, T>, e: self::B "
      "}",
      "struct S { a: Vec::<u8>, b: A<'a, 'b, T, U, 3, { N }>, c: Fn(u8), d: r#type::r#struct }",
      "pub(crate) struct S(pub(crate) u8, pub(in a::b) u8, pub (u8, u16), pub(self) u8, pub(super) "
      "u8);",
      "pub(in crate::a) union U { pub a: u8, b: ManuallyDrop<T> }",
      "#[a] #[a::b(c, d = 1)] #[a = \"x\"] #[a[b]] #[a{b}] #[::a::b] #[r#type] #[crate::a] struct "
      "S;",
      "enum E<T> where T: Copy { #[a] pub A(#[b] u8, T), B { #[c] x: u8, y: T } = 1, C = 2, }",
      "struct S { a: &&&&u8, b: &'a &'b mut &T, c: [&'a str; 3], d: Option<&'a [T]> }",
      "struct S { a: Vec<Vec<u8>>, b: A<B<C<D>>>, c: A<B<C<D>> >, d: Vec<u8,>, e: A<>, f: A<'a> }",
      "struct S<'a,>; struct T<>{} union",
      "struct S { a: u8 = 1, b: u8 }",
      "struct S { a: [u8; N] = [0; N] }",
      "enum E { A = 1 + , B }",
      "struct S<const N: usize = a + b>;",
      "struct S { a: <T as X>::, b: u8 }",
      "struct S { a: T<A = > }",
      "struct S { a: T<'a: > }",
      "struct S<T: for<> Copy>; struct S<T: for<'a Copy>;",
      "struct S { a: use<'a> }",
      "struct S { a: fn(a::B, b: u8, #[x] c: u8), b: A<B == 3>, c: A<B: ::C> }",
      "enum E { A = self < b, B = r#as < c, C = as < d, D = true < e, E = a -> < b }",
  };
  Tally tally;
  for (const char* text : items) {
    const Wire whole = testing::wire_of(text);
    // Stops the test: a text that does not lex would otherwise be compared as nothing and seem to
    // agree.
    ASSERT_FALSE(whole.empty()) << text;
    std::vector<Wire> inputs;
    variants_of(whole, inputs);
    for (const Wire& input : inputs)
      compare(input, text, tally);
  }
}

// Random edits of every golden item: a token from a pool put in, or put in
// place of one, at a random place; a fixed seed, so a failure repeats.
TEST(PlainDifferentialTest, AgreesOnRandomEditsOfTheGoldenItems) {
  const Wire pool_wire = testing::wire_of(
      "< > , ; : :: = + ? a 'b # ! & * - _ [] () {} [u8] (T,) <> pub crate in where for dyn "
      "impl fn const unsafe extern \"C\" 1 -1 true Self self super struct enum union use as mut "
      "a::b Vec<T> ->");
  Flat pool(pool_wire);
  ASSERT_FALSE(pool.tokens.empty());
  // The pool's trees: a group with what it holds.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> trees;
  // Records each top-level tree as a half-open pair. A leaf at 5 gives (5, 6); `[u8]` starting at
  // 5 closes at 7 and gives (5, 8). Since a pair holds both delimiters or neither, inserting one
  // keeps the groups balanced.
  for (std::uint32_t i = 0; i < pool.tokens.size();) {
    const std::uint32_t next =
        pool.tokens[i].kind == Kind::kOpen ? pool.tokens[i].match + 1 : i + 1;
    trees.emplace_back(i, next);
    i = next;
  }
  // One generator serves all the files in turn, so the edits a file gets depend on the draws
  // before it: a golden file added or changed can alter the edits of those visited later.
  testing::Random random{0x2545F4914F6CDD1Dull};
  Tally tally;
  std::vector<Token> copy;
  for (const auto& path : files_in("tests/golden", ".rs")) {
    Flat flat(testing::wire_of(read_file(path)));
    const Array<Token>& t = flat.tokens;
    for (int round = 0; round < 1000; ++round) {
      // Every round starts again from the unedited file, so edits do not pile up from one round to
      // the next.
      copy.assign(t.begin(), t.end());
      // The bound is drawn anew before each edit. The first edit is made whatever is drawn, the
      // second needs a 1 or 2, the third a 2, and a fourth cannot happen, so a round makes one to
      // three edits.
      for (int edit = 0; edit <= static_cast<int>(random(3)); ++edit) {
        // Somewhere between two leaves, so that groups stay balanced.
        const std::uint32_t at = random(copy.size() + 1);
        const auto [from, to] = trees[random(trees.size())];
        // `at` may equal the size, meaning the end, so the bound is tested before the token is
        // looked at. Delimiters are not replaced, as that would unbalance the groups. The coin is
        // drawn only for a leaf; reordering these tests would change every later draw.
        const bool replace = at < copy.size() && copy[at].kind != Kind::kOpen &&
                             copy[at].kind != Kind::kClose && random(2) == 0;
        if (replace)
          copy.erase(copy.begin() + at);
        // After an erase this fills the same place, otherwise it pushes the rest back. The `match`
        // indexes in `copy` are stale from here on; this loop looks only at `kind`, and both
        // parsers decode afresh from the bytes.
        copy.insert(copy.begin() + at, pool.tokens.begin() + from, pool.tokens.begin() + to);
      }
      compare(testing::wire_of(copy.data(), copy.size()), path.string(), tally);
    }
  }
}

// The wire regressions are the bridge's bytes: a row, the argument's
// length, the argument, the item.
TEST(PlainDifferentialTest, AgreesOnTheWireRegressions) {
  Tally tally;
  for (const auto& path : files_in("tools/fuzz/regressions/fuzz_wire", "")) {
    const std::string data = read_file(path);
    // The two leading bytes must be there, since the second is read just below and both are
    // subtracted from the size.
    ASSERT_GE(data.size(), 2u);
    // The length is cut to what is left, so a file whose length byte is too large still splits.
    // With 5 bytes, a length of 1 gives an argument of 1 byte and an item of 2; a length of 200
    // gives 3 and 0. The cast keeps bytes from 0x80 up from turning negative.
    const std::size_t attr_len =
        std::min<std::size_t>(static_cast<unsigned char>(data[1]), data.size() - 2);
    const Wire attr(data.begin() + 2, data.begin() + 2 + static_cast<std::ptrdiff_t>(attr_len));
    const Wire item(data.begin() + 2 + static_cast<std::ptrdiff_t>(attr_len), data.end());
    EXPECT_EQ(today_ident(attr), plain_ident(attr)) << path;
    std::vector<Wire> inputs;
    variants_of(item, inputs);
    for (const Wire& input : inputs)
      compare(input, path.string(), tally);
  }
}

// The bridge's sample input stream (tests/fixtures/wire/input.hex: hex
// digits, `#` starting a comment), which holds a token at the call site.
TEST(PlainDifferentialTest, AgreesOnTheSampleInputStream) {
  const std::string text =
      read_file(std::filesystem::path(KV_SOURCE_DIR) / "tests/fixtures/wire/input.hex");
  std::string digits;
  bool comment = false;
  for (const char c : text) {
    // Set at `#` and kept until the newline, which clears it; without this, letters such as `a` or
    // `e` in a comment would count as digits.
    comment = c == '#' || (comment && c != '\n');
    if (!comment && std::isxdigit(static_cast<unsigned char>(c)))
      digits += c;
  }
  Wire sample;
  // Spaces and newlines are gone by now, so "01 a2" gives the bytes 0x01 and 0xa2. A single digit
  // left at the end is ignored.
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    sample.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
  ASSERT_FALSE(sample.empty());
  Tally tally;
  std::vector<Wire> inputs;
  variants_of(sample, inputs);
  for (const Wire& input : inputs)
    compare(input, "input.hex", tally);
  EXPECT_EQ(today_ident(sample), plain_ident(sample));
}

TEST(PlainDifferentialTest, AgreesOnNestingAtAndPastTheBound) {
  Tally tally;
  // Neighbouring depths are tried so that a limit off by one shows: if one parser accepts a depth
  // the other refuses, their reports differ.
  for (const int depth : {255, 256, 257, 300}) {
    const std::string d = std::to_string(depth);
    std::string refs(static_cast<std::size_t>(depth), '&');
    std::string vecs, closes, parens, parens_close, brackets, brackets_close;
    // At depth 2 the pieces make `Vec<Vec<u8>>`, `((u8,),)` and `[[u8]]`. The comma before each
    // closing parenthesis makes every level a tuple of one element instead of a type in
    // parentheses.
    for (int i = 0; i < depth; ++i) {
      vecs += "Vec<";
      closes += ">";
      parens += "(";
      parens_close += ",)";
      brackets += "[";
      brackets_close += "]";
    }
    for (const std::string& text :
         {"struct S { a: " + refs + "u8 }", "struct S { a: " + vecs + "u8" + closes + " }",
          "struct S(" + parens + "u8" + parens_close + ");",
          "struct S { a: " + brackets + "u8" + brackets_close + " }",
          "struct S<T: " + std::string(static_cast<std::size_t>(depth), '(') + "Copy" +
              std::string(static_cast<std::size_t>(depth), ')') + ">(T);"}) {
      // Compared as it stands, without variants; the depth is the label shown with a difference.
      compare(testing::wire_of(text), d, tally);
    }
  }
}

// Malformed wire bytes fail with the same message at the same span.
TEST(PlainDifferentialTest, AgreesOnMalformedWire) {
  // Written as bytes because the lexer is bypassed here: these inputs test the two decoders, whose
  // message and span today and plain write after the word "decode".
  const Wire cases[] = {
      {0x01, 0, 0, 0},                           // truncated span
      {0x01, 7, 0, 0, 0, 0, 0, 0, 0},            // empty identifier
      {0x01, 7, 0, 0, 0, 2, 0, 0, 0, 'r', '#'},  // empty raw identifier
      {0x01, 7, 0, 0, 0, 1, 0, 0, 0, 0xff},      // not UTF-8
      {0x03, 7, 0, 0, 0, 0, 0, 0, 0},            // empty literal
      {0x03, 7, 0, 0, 0, 1, 0, 0, 0, 0xc3},      // not UTF-8
      {0x03, 7, 0, 0, 0, 9, 0, 0, 0, 'a'},       // truncated text
      {0x02, 7, 0, 0, 0, 'a', 0},                // not punctuation
      {0x02, 7, 0, 0, 0, '+', 2},                // bad spacing
      {0x04, 7, 0, 0, 0, 4},                     // bad delimiter
      {0x04, 7, 0, 0, 0, 0},                     // unclosed
      {0x05},                                    // unbalanced
      {0x02, 7, 0, 0, 0, '+', 0, 0x09},          // unknown tag
      {0x02, 7, 0, 0, 0, '+', 0, 0x00},          // unknown tag
  };
  Tally tally;
  for (const Wire& bytes : cases)
    compare(bytes, "wire", tally);
  Wire deep;
  // Opens 257 groups and closes none, so both decoders must also agree on which failure they
  // report. The number in each group is cut to one byte, so the last, 256, wraps to 0 and repeats
  // the first.
  for (int i = 0; i < 257; ++i)
    deep.insert(deep.end(), {0x04, static_cast<std::uint8_t>(i), 0, 0, 0, 0});
  compare(deep, "deep wire", tally);
}

}  // namespace
}  // namespace plain
}  // namespace kestvec
