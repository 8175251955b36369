// The form of each `#[make_varule]` field, classified by today's code
// (make_varule/unsized_fields.hpp) and by the plain core's
// (plain/fields.hpp), over every field the tests hold and over random type
// shapes: the kind, what it holds, its `VarULE` type, and the message with
// its span, written out in one format and compared.
#include "utils/fields.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "entry/c_api.h"
#include "make_varule/unsized_fields.hpp"
#include "utils/model.hpp"
#include "syntax/reader.hpp"
#include "syntax/writer.hpp"
#include "plain_support.hpp"
#include "syntax/tokens/printer.hpp"
#include "syntax/tree/parse.hpp"

namespace kestvec {
namespace {

using Wire = std::vector<std::uint8_t>;
using plain::kCallSite;

std::string span_id(std::uint32_t span) {
  return span == kCallSite ? "c" : std::to_string(span);
}

std::string span_id(Span span) {
  if (span.kind() == Span::Kind::kHost)
    return std::to_string(span.host_index());
  return span.is_call_site() ? "c" : "t";
}

// Made tokens print with spaces today and as written by the plain core;
// the text compared is without them.
std::string unspaced(std::string text) {
  std::erase(text, ' ');
  return text;
}

std::string first_id(const TokenStream& tokens) {
  return tokens.empty() ? "-" : span_id(tokens.front().span());
}

std::string setter_of(const FieldInfo& info) {
  std::string out;
  plain::testing::describe(info.setter(), out);
  return out;
}

// Today's: one line per field. `customs` holds the `#[kestvec::varule]`
// identifier of each field, as the plain side read it.
std::string today(const DeriveInput& d, const std::vector<std::string>& customs) {
  std::string out;
  for (std::size_t i = 0; i < d.fields.fields.size(); ++i) {
    const Field& field = d.fields.fields[i];
    const FieldInfo info = FieldInfo::new_for_field(field, i);
    out += "phrases " +
           (field.ident ? "field `" + field.ident->text + "`" : "field " + std::to_string(i)) +
           " / " + info.getter_doc_name() + " / setter " + setter_of(info) + "\n";
    std::optional<Ident> custom;
    if (!customs[i].empty())
      custom = make_ident(customs[i]);
    auto classified = make_varule::UnsizedField::new_for_field(field, i, custom);
    if (auto* u = std::get_if<make_varule::UnsizedField>(&classified)) {
      const make_varule::UnsizedFieldKind& k = u->kind;
      using UK = make_varule::UnsizedFieldKind::Kind;
      const bool by_type =
          k.kind == UK::kKestVec || k.kind == UK::kVarKestVec || k.kind == UK::kCustom;
      const bool str = !by_type && k.own.kind == make_varule::OwnULETy::Kind::kStr;
      std::string elem = "-";
      if (by_type)
        elem = to_string(k.ty->tokens) + "@" + first_id(k.ty->tokens);
      else if (!str)
        elem = to_string(k.own.elem->tokens) + "@" + first_id(k.own.elem->tokens);
      out += "unsized " + std::to_string(static_cast<int>(k.kind)) + " str=" + std::to_string(str) +
             " elem=" + elem + " varule=" + unspaced(to_string(k.varule_ty())) +
             " borrows=" + std::to_string(k.has_kf()) + "\n";
    } else if (auto rejected = make_varule::UnsizedField::rejected(field)) {
      out += "rejected " + span_id(field.first_span()) + "-" + span_id(field.last_span()) + " " +
             *rejected + "\n";
    } else {
      out += "sized " + std::get<std::string>(classified) + "\n";
    }
  }
  return out;
}

std::string text_of(const plain::Bytes& b) {
  return std::string(b.view().data, b.view().size);
}

// The plain core's, in the same format.
std::string plain_side(plain::Reader& r, const plain::Item& item,
                       const std::vector<std::uint32_t>& customs,
                       const plain::Array<plain::Token>& tokens, const Wire& bytes) {
  std::string out;
  for (std::uint32_t i = item.fields.begin; i < item.fields.end; ++i) {
    const plain::Field& field = r.fields[i];
    plain::Bytes phrases;
    plain::field_phrase(r, field, i - item.fields.begin, plain::Phrase::kField, phrases);
    phrases.text(" / ");
    plain::field_phrase(r, field, i - item.fields.begin, plain::Phrase::kUnsized, phrases);
    plain::Writer w(tokens);
    plain::write_setter(field, w);
    plain::Bytes setter;
    w.finish(setter);
    out += "phrases " + text_of(phrases) + " / setter " +
           plain::testing::decoded(setter.data(), setter.size(), Wire(), bytes) + "\n";
    plain::Bytes scratch;
    plain::Failure why;
    const plain::FieldForm form =
        plain::classify_field(r, field, customs[i - item.fields.begin], scratch, why);
    switch (form.verdict) {
      case plain::FieldForm::Verdict::kUnsized: {
        std::string elem = "-";
        if (!form.holds_str) {
          plain::Bytes printed;
          plain::print_tokens(r, form.elem, printed);
          elem = text_of(printed) + "@" +
                 (plain::trimmed(r, form.elem).empty() ? "-"
                                                       : span_id(plain::first_span(r, form.elem)));
        }
        plain::Bytes varule;
        plain::write_varule_ty(r, form, varule);
        out += "unsized " + std::to_string(static_cast<int>(form.kind)) +
               " str=" + std::to_string(form.holds_str) + " elem=" + elem +
               " varule=" + unspaced(text_of(varule)) +
               " borrows=" + std::to_string(plain::borrows(form)) + "\n";
        break;
      }
      case plain::FieldForm::Verdict::kRejected:
        out += "rejected " + span_id(why.span) + "-" + span_id(why.end_span()) + " " +
               plain::testing::message_of(why) + "\n";
        break;
      case plain::FieldForm::Verdict::kSized:
        out += "sized " + plain::testing::message_of(why) + "\n";
        break;
    }
  }
  return out;
}

// Today's entry (the C ABI function the bridge calls) on `#[make_varule]`:
// its output as trees.
std::string today_entry(const Wire& attr, const Wire& item) {
  std::uint8_t* out = nullptr;
  std::size_t len = 0;
  const int rc = kestvec_derive_expand("make_varule", 11, attr.data(), attr.size(), item.data(),
                                       item.size(), &out, &len);
  std::string text = rc == 0 ? plain::testing::decoded(out, len, attr, item)
                             : "internal: " + std::string(reinterpret_cast<char*>(out), len);
  kestvec_derive_free(out, len);
  return text;
}

// Whether today's checks before the fields' pass an item the model reads:
// a struct with fields, at most one lifetime parameter and none other, no
// lifetime bounds.
bool passes_item_checks(const plain::Reader& r, const plain::Item& item) {
  if (item.kind != plain::Item::Kind::kStruct || item.fields.empty())
    return false;
  std::uint32_t lifetimes = 0;
  for (std::uint32_t i = item.params.begin; i < item.params.end; ++i) {
    const plain::Param& p = r.params[i];
    if (p.kind != plain::Param::Kind::kLifetime || ++lifetimes > 1)
      return false;
    for (std::uint32_t k = p.tokens.begin; k < p.tokens.end; ++k) {
      if (r.token(k).is_punct(':'))
        return false;
    }
  }
  return true;
}

// The texts of the checks of the fields as a whole.
bool has_field_message(const std::string& out) {
  for (const char* text : {"automatically detect corresponding VarULE", "a reference field needs",
                           "a sequence of `", "has no byte form", "recognises `VarKestCow",
                           "requires its unsized fields", "does not support #[cfg]"}) {
    if (out.find(text) != std::string::npos)
      return true;
  }
  return false;
}

// The checks of the fields as a whole (`read_field_forms`) beside today's
// entry, for an item that passes every check before them: a failure of
// the model's is today's whole output, tree for tree; otherwise today's
// output fails none of them. Empty when the item is not such an item.
std::string compare_entry(const Wire& item_wire, std::string& expected) {
  plain::testing::Flat attr_flat(plain::testing::wire_of("FooULE"));
  plain::testing::Flat item_flat(item_wire);
  if (item_flat.tokens.empty())
    return "";
  auto [attr, item_bytes] =
      plain::testing::numbered(attr_flat.tokens.data(), attr_flat.tokens.size(),
                               item_flat.tokens.data(), item_flat.tokens.size());
  plain::testing::Flat flat(item_bytes);
  plain::Reader r(flat.tokens);
  plain::Item item;
  if (!r.read_item(item) || !passes_item_checks(r, item))
    return "";
  plain::Model model;
  plain::Bytes scratch;
  plain::Failure failure;
  if (!plain::read_model(r, item, 0, "FooULE", plain::Macro::kMakeVarule, model, scratch,
                         failure)) {
    return "";
  }
  expected = today_entry(attr, item_bytes);
  if (plain::read_field_forms(r, model, scratch, failure)) {
    if (has_field_message(expected))
      return "passes the checks of the fields";
    return expected;
  }
  plain::Writer w(flat.tokens);
  plain::write_failure(failure, w);
  plain::Bytes out;
  w.finish(out);
  return plain::testing::decoded(out.data(), out.size(), attr, item_bytes);
}

struct Tally {
  int compared = 0;
  int shown = 0;
  // Fields by today's verdict: the inputs reach every one.
  int unsized = 0;
  int rejected = 0;
  // Items held to today's entry, and those among them that fail a check of
  // the fields.
  int entries = 0;
  int entry_failures = 0;
};

// Compares the fields of the struct in `bytes`, when both read it and
// every field's option attributes are well formed.
void compare(const Wire& input, const std::string& where, Tally& tally) {
  // Span ids from 0 in pre-order, as the bridge gives them, so that output
  // naming the input's tokens decodes.
  plain::testing::Flat numbering(input);
  if (numbering.tokens.empty())
    return;
  const Wire bytes =
      plain::testing::numbered(nullptr, 0, numbering.tokens.data(), numbering.tokens.size()).second;
  auto tokens = decode_tokens(bytes);
  if (!tokens)
    return;
  auto parsed = parse_derive_input(*tokens);
  if (!parsed || parsed->kind != DeriveInput::Kind::kStruct)
    return;
  plain::testing::Flat flat(bytes);
  plain::Reader r(flat.tokens);
  plain::Item item;
  if (!r.read_item(item) || item.fields.size() != parsed->fields.fields.size())
    return;
  std::vector<std::uint32_t> customs;
  std::vector<std::string> texts;
  for (std::uint32_t i = item.fields.begin; i < item.fields.end; ++i) {
    std::uint32_t varule = plain::kNoToken;
    plain::Failure failure;
    if (!plain::read_field_options(r, r.fields[i].attrs, varule, failure))
      return;
    customs.push_back(varule);
    texts.push_back(varule == plain::kNoToken
                        ? std::string()
                        : std::string(r.token(varule).str().data, r.token(varule).str().size));
  }
  std::string entry_expected;
  const std::string entry_got = compare_entry(bytes, entry_expected);
  if (!entry_got.empty()) {
    ++tally.entries;
    tally.entry_failures += has_field_message(entry_expected) ? 1 : 0;
    if (entry_got != entry_expected && tally.shown++ < 10)
      ADD_FAILURE() << where << "\ntoday's entry:\n" << entry_expected << "\nplain:\n" << entry_got;
  }
  const std::string expected = today(*parsed, texts);
  const std::string got = plain_side(r, item, customs, flat.tokens, bytes);
  tally.compared += static_cast<int>(customs.size());
  for (std::size_t at = 0; (at = expected.find('\n', at)) != std::string::npos; ++at) {
    const std::size_t line = expected.rfind('\n', at - 1);
    const std::string_view word(expected.data() + (line == std::string::npos ? 0 : line + 1), 3);
    tally.unsized += word == "uns" ? 1 : 0;
    tally.rejected += word == "rej" ? 1 : 0;
  }
  if (expected != got && tally.shown++ < 10)
    ADD_FAILURE() << where << "\ntoday:\n" << expected << "plain:\n" << got;
}

void compare_text(const std::string& text, const std::string& where, Tally& tally, bool variants) {
  const Wire whole = plain::testing::wire_of(text);
  if (whole.empty())
    return;
  plain::testing::Flat flat(whole);
  std::vector<Wire> items;
  plain::testing::items_of(flat.tokens, 0, static_cast<std::uint32_t>(flat.tokens.size()), items);
  for (const Wire& item : items) {
    if (!variants) {
      compare(item, where, tally);
      continue;
    }
    std::vector<Wire> inputs;
    plain::testing::variants_of(item, inputs);
    for (const Wire& input : inputs)
      compare(input, where, tally);
  }
}

TEST(PlainFieldFormTest, AgreesWithTodayOnEveryFieldTheTestsHold) {
  Tally tally;
  for (const char* dir : {"tests/golden", "tests/ui/tests/fail", "tests/ui/tests/pass",
                          "tools/fuzz/seeds", "tools/fuzz/regressions/fuzz_make_varule"}) {
    for (const auto& path : plain::testing::files_in(dir, "")) {
      const std::string ext = path.extension().string();
      if (ext == ".stderr" || ext == ".stdout" || ext == ".md")
        continue;
      compare_text(plain::testing::read_file(path), path.string(), tally, true);
    }
  }
  EXPECT_GT(tally.compared, 1000);
  EXPECT_GT(tally.unsized, 500);
  EXPECT_GT(tally.rejected, 20);
  EXPECT_GT(tally.entry_failures, 100) << tally.entries;
}

// The recognition table of today's unit test, each type with its custom
// identifier as that table gives it, as a field of a struct.
TEST(PlainFieldFormTest, AgreesWithTodayOnTheRecognitionTable) {
  const std::string source = plain::testing::read_file(
      std::string(KV_SOURCE_DIR) + "/tests/make_varule/unsized_fields_test.cpp");
  // Rows `{"type", nullptr, ...}` and `{"type", "Custom", ...}`.
  Tally tally;
  for (std::size_t at = 0; (at = source.find("{\"", at)) != std::string::npos;) {
    const std::size_t ty_end = source.find('"', at + 2);
    if (ty_end == std::string::npos)
      break;
    const std::string ty = source.substr(at + 2, ty_end - at - 2);
    const std::string rest = source.substr(ty_end + 1, 40);
    at = ty_end;
    std::string custom;
    if (rest.starts_with(", \"")) {
      const std::size_t end = rest.find('"', 3);
      custom = rest.substr(3, end == std::string::npos ? 0 : end - 3);
      if (custom.empty() || !std::all_of(custom.begin(), custom.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
          })) {
        continue;
      }
    } else if (!rest.starts_with(", nullptr")) {
      continue;
    }
    const std::string attr = custom.empty() ? "" : "#[kestvec::varule(" + custom + ")] ";
    compare_text("struct S<'a> { " + attr + "f: " + ty + " }", ty, tally, true);
    compare_text("struct S<'a>(" + attr + ty + ");", ty, tally, false);
  }
  EXPECT_GT(tally.compared, 50);
  EXPECT_GT(tally.unsized, 20);
}

// Random type shapes: paths of the containers' names and standard
// prefixes, with arguments of every kind, references, slices, arrays,
// tuples, qualified paths; a fixed seed, so a failure repeats.
std::string random_type(plain::testing::Random& rnd, int depth) {
  static const char* const kNames[] = {
      "Cow",   "VarKestCow", "KestVec", "VarKestVec", "Box",       "String", "Vec",
      "str",   "r#str",      "u8",      "u16",        "u32",       "usize",  "isize",
      "char",  "bool",       "T",       "Foo",        "primitive", "core",   "std",
      "alloc", "kestvec",    "borrow",  "vec",        "boxed",     "string", "r#Vec"};
  const std::uint32_t pick = depth > 3 ? rnd(2) : rnd(12);
  switch (pick) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4: {
      std::string out = rnd(6) == 0 ? "::" : "";
      const std::uint32_t segments = 1 + rnd(3);
      for (std::uint32_t i = 0; i < segments; ++i) {
        if (i != 0)
          out += "::";
        out += kNames[rnd(std::size(kNames))];
      }
      if (rnd(2) == 0)
        return out;
      if (rnd(10) == 0)
        return out + "(" + random_type(rnd, depth + 1) + ")";
      std::string args;
      const std::uint32_t n = rnd(4);
      for (std::uint32_t i = 0; i < n; ++i) {
        if (i != 0)
          args += ", ";
        const std::uint32_t kind = rnd(8);
        args += kind < 2    ? std::string("'a")
                : kind == 2 ? std::string("3")
                : kind == 3 ? std::string("Item = u8")
                            : random_type(rnd, depth + 1);
      }
      return out + "<" + args + ">";
    }
    case 5:
    case 6:
      return std::string(rnd(2) == 0 ? "&'a " : "&") + (rnd(4) == 0 ? "mut " : "") +
             random_type(rnd, depth + 1);
    case 7:
    case 8:
      return "[" + random_type(rnd, depth + 1) + "]";
    case 9:
      return "[" + random_type(rnd, depth + 1) + "; 4]";
    case 10:
      return rnd(2) == 0 ? "(" + random_type(rnd, depth + 1) + ")"
                         : "(" + random_type(rnd, depth + 1) + ", u8)";
    default:
      return "<" + random_type(rnd, depth + 1) + (rnd(2) == 0 ? " as Foo>::" : ">::") +
             random_type(rnd, 4);
  }
}

TEST(PlainFieldFormTest, AgreesWithTodayOnRandomTypeShapes) {
  plain::testing::Random rnd{0x5eed5eedu};
  Tally tally;
  for (int i = 0; i < 2500; ++i) {
    const std::string a = random_type(rnd, 0);
    const std::string b = random_type(rnd, 0);
    const std::string text = "struct S<'a> { f: " + a + ", #[kestvec::varule(V)] g: " + b + " }";
    compare_text(text, text, tally, i % 20 == 0);
  }
  EXPECT_GT(tally.compared, 2500);
  EXPECT_GT(tally.unsized, 2500);
  EXPECT_GT(tally.rejected, 100);
  EXPECT_GT(tally.entry_failures, 600) << tally.entries;
}

}  // namespace
}  // namespace kestvec
