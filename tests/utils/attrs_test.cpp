#include "utils/attrs.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace kestvec {
namespace {

using testing::item_of;
using testing::position;

// Joins the attributes in the printer's spaced form with one space between them; an empty list
// gives "", which is how a row says that nothing stays.
std::string printed(const std::vector<Attribute>& attrs) {
  std::string out;
  for (const Attribute& attr : attrs)
    out += (out.empty() ? "" : " ") + to_string(attr.tokens);
  return out;
}

// Flags in table order, as one string: which of skip_kv, skip_ord,
// skip_toowned, skip_from, serialize, deserialize, debug, hash are set.
std::string flags(const KestVecAttrs& a) {
  std::string out;
  // The order of this list fixes which digit belongs to which option: `Serialize, Deserialize,
  // Debug` sets the fifth to seventh and gives "00001110".
  for (bool flag : {a.skip_kv, a.skip_ord, a.skip_toowned, a.skip_from, a.serialize, a.deserialize,
                    a.debug, a.hash})
    out += flag ? '1' : '0';
  return out;
}

// Options add up over several attributes: `Debug` in one and `Hash` in another give "00000011",
// and the `doc` between them stays on the item. Trailing commas, empty lists and a repeated `Ord`
// are accepted.
TEST(OptionAttributesTest, ItemOptionsAreReadAndRemoved) {
  struct Case {
    const char* attrs;
    // Selects the macro the options are read for, `make_varule` when true and `make_ule` when
    // false.
    bool is_var;
    const char* flags;
    // Null when the row expects no format at all; otherwise the path in the printer's form, with
    // spaces around `::`.
    const char* format;
    const char* left;  // the attributes that stay on the item
  };
  const Case cases[] = {
      {"#[kestvec::derive(Serialize, Deserialize, Debug)]", true, "00001110", nullptr, ""},
      {"#[kestvec::derive(Debug)] #[doc = \"d\"] #[kestvec::derive(Hash,)]", false, "00000011",
       nullptr, "# [ doc = \"d\" ]"},
      {"#[kestvec::skip_derive(KestMapKV, Ord, ToOwned, From)]", true, "11110000", nullptr, ""},
      {"#[kestvec::skip_derive(Ord, Ord)] #[kestvec::derive()]", false, "01000000", nullptr, ""},
      {"#[::kestvec::format(kestvec::vecs::Index32)]", true, "00000000",
       "kestvec :: vecs :: Index32", ""},
      // A runtime format by its name alone is named by its path, and checked
      // against the name as written; other names are taken as written.
      {"#[kestvec::format(Index8)]", true, "00000000", "kestvec :: vecs :: Index8", ""},
      {"#[kestvec::format(MyIndex)]", true, "00000000", "MyIndex", ""},
      {"#[r#kestvec::derive(Debug)]", false, "00000010", nullptr, ""},
      // Not option attributes: one segment, three segments, another crate.
      {"#[kestvec] #[kestvec::a::b] #[serde(rename = \"x\")] #[other::derive(Clone)]", true,
       "00000000", nullptr,
       "# [ kestvec ] # [ kestvec :: a :: b ] # [ serde ( rename = \"x\" ) ] "
       "# [ other :: derive ( Clone ) ]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    // Attributes and struct share one line here, as no position is checked in this test.
    DeriveInput item = item_of(std::string(c.attrs) + " struct S { a: u8 }");
    // The two spans give the extent of the whole item, for errors that belong to no single
    // attribute. After the call `item.attrs` holds only the attributes that were not consumed.
    auto result = extract_attributes_common(
        item.attrs, item.first_span(), item.last_span(),
        c.is_var ? AttributeMacro::kMakeVarule : AttributeMacro::kMakeUle);
    ASSERT_TRUE(result.ok()) << result.error().message;
    EXPECT_EQ(flags(*result), c.flags);
    // Presence has to agree before the format is dereferenced below.
    ASSERT_EQ(result->format.has_value(), c.format != nullptr);
    if (c.format) {
      EXPECT_EQ(to_string(*result->format), c.format);
    }
    // The check is a constant whose declared type uses the name as written and whose value uses
    // the full path. It compiles only if both name the same type, so a user's own `Index8` in
    // scope would be a type error.
    const std::string check = to_string(format_check(*result));
    // Matches only the bare `Index8` row: `format(MyIndex)` and the full path do not have `Index`
    // right after the parenthesis. The expected text names `Index8` outright, so a row with
    // another bare runtime name would need its own.
    if (std::string_view(c.attrs).find("format(Index") != std::string_view::npos) {
      EXPECT_EQ(check, to_string(testing::tokens_of(
                           "const _: ::core::marker::PhantomData<Index8> = "
                           "::core::marker::PhantomData::<kestvec::vecs::Index8>;")));
    } else {
      EXPECT_EQ(check, "");
    }
    EXPECT_EQ(printed(item.attrs), c.left);
  }
}

// Shared by the rows whose format is not exactly one type, whether it is empty, a number, a list,
// or a type with tokens after it.
constexpr const char* kFormatNotAType =
    "#[kestvec::format(..)] takes one type, the index format: kestvec::vecs::Index8, "
    "kestvec::vecs::Index16 or kestvec::vecs::Index32";

// The rows also pin which error wins when an item has several, so changing the order of the checks
// in the extraction breaks them.
TEST(OptionAttributesTest, ItemOptionErrorsAtTheirSpans) {
  struct Case {
    const char* attrs;
    bool is_var;
    const char* message;
    const char* start;
    // Where the last token begins, not where it ends: for `kestvec::vecs::Index8 as Index16` the
    // span runs from 1:19 to 1:44, the column of the `I` in `Index16`.
    const char* end;
  };
  // Every fixture is "<attrs>\nstruct S { a: u8 }". An error over an attribute
  // or the item ends at its last token, the bracket or brace group, whose text
  // span is its opening delimiter.
  const Case cases[] = {
      {"#[kestvec::derive(Serialize)]", false,
       "#[make_ule] does not support #[kestvec::derive(Serialize, Deserialize)]", "1:1", "2:10"},
      {"#[kestvec::skip_derive(From)]", false,
       "Found unknown derive attribute for #[make_ule]: #[kestvec::skip_derive(From)]", "1:24",
       "1:24"},
      {"#[kestvec::skip_derive(Ord, ToOwned)]", false,
       "Found unknown derive attribute for #[make_ule]: #[kestvec::skip_derive(ToOwned)]", "1:29",
       "1:29"},
      {"#[kestvec::derive(Debug, Clone)]", true,
       "Found unknown derive attribute for #[make_varule]: #[kestvec::derive(Clone)]", "1:26",
       "1:26"},
      {"#[kestvec::format(Index16)]", false,
       "Found unknown derive attribute for #[make_ule]: #[kestvec::format(Index16)]", "1:19",
       "1:19"},
      {"#[kestvec::format(a::B)] #[kestvec::format(C)]", true,
       "Can only specify a single VarKestVecFormat via #[kestvec::format(..)]", "1:26", "1:27"},
      {"#[kestvec::format]", true,
       "#[kestvec::format(..)] takes the index format as a type in parentheses: write "
       "#[kestvec::format(kestvec::vecs::Index8)], #[kestvec::format(kestvec::vecs::Index16)] or "
       "#[kestvec::format(kestvec::vecs::Index32)]",
       "1:1", "1:2"},
      {"#[kestvec::format = \"Index8\"]", true,
       "#[kestvec::format(..)] takes the index format as a type in parentheses: write "
       "#[kestvec::format(kestvec::vecs::Index8)]",
       "1:1", "1:2"},
      // The format stands as a type argument in the companion: anything but
      // one type is an error at its tokens, an empty one at the attribute.
      {"#[kestvec::format(kestvec::vecs::Index8 as Index16)]", true, kFormatNotAType, "1:19",
       "1:44"},
      {"#[kestvec::format(Index8, Index16)]", true, kFormatNotAType, "1:19", "1:27"},
      {"#[kestvec::format(a::b<c)]", true, kFormatNotAType, "1:19", "1:24"},
      {"#[kestvec::format(2)]", true, kFormatNotAType, "1:19", "1:19"},
      {"#[kestvec::format()]", true, kFormatNotAType, "1:1", "1:2"},
      {"#[kestvec::format()]", false,
       "Found unknown derive attribute for #[make_ule]: #[kestvec::format()]", "1:1", "1:2"},
      {"#[kestvec::derive = \"Debug\"]", true,
       "#[kestvec::derive(..)] takes in a comma separated list of identifiers", "1:1", "1:2"},
      // The last malformed list is the one reported.
      {"#[kestvec::skip_derive(1)] #[kestvec::skip_derive(Ord Hash)]", true,
       "#[kestvec::skip_derive(..)] takes in a comma separated list of identifiers", "1:28",
       "1:29"},
      // A malformed derive list is reported before an unknown option.
      {"#[kestvec::serde] #[kestvec::derive[Debug]]", true,
       "#[kestvec::derive(..)] takes in a comma separated list of identifiers", "1:19", "1:20"},
      {"#[doc = \"x\"] #[kestvec::serde] #[kestvec::other(Debug)]", true,
       "Found unknown or duplicate attribute for #[make_varule]", "1:14", "1:15"},
      // The leftover check comes before the words are looked at.
      {"#[kestvec::derive(Clone)] #[kestvec::serde]", false,
       "Found unknown or duplicate attribute for #[make_ule]", "1:27", "1:28"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    DeriveInput item = item_of(std::string(c.attrs) + "\nstruct S { a: u8 }");
    auto result = extract_attributes_common(
        item.attrs, item.first_span(), item.last_span(),
        c.is_var ? AttributeMacro::kMakeVarule : AttributeMacro::kMakeUle);
    // Fatal, because the checks below read an error that a successful result does not have.
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message, c.message);
    EXPECT_EQ(position(result.error().start), c.start);
    EXPECT_EQ(position(result.error().end), c.end);
  }
}

// A field takes at most one identifier, counted over all its `varule` lists: an empty list
// followed by `varule(BULE,)` is fine, while a second name is an error at that name, in the same
// list (2:25) or in a later one (2:44).
TEST(OptionAttributesTest, FieldOption) {
  struct Case {
    const char* attrs;
    // An empty string here means success with no option found, which differs from the null of an
    // error row.
    const char* ident;    // the result, when it is not an error
    const char* message;  // the error, when it is one
    const char* start;
    const char* end;
    // Compared on success only; error rows leave it empty and say nothing about the list after a
    // failure.
    const char* left;
  };
  // The last row fixes the order of the checks: the malformed `varule` list at 2:19 is reported
  // although the unusable attribute stands before it.
  const Case cases[] = {
      {"", "", nullptr, "", "", ""},
      {"#[kestvec::varule(AULE)] #[serde(borrow)]", "AULE", nullptr, "", "",
       "# [ serde ( borrow ) ]"},
      {"#[kestvec::varule()] #[kestvec::varule(BULE,)]", "BULE", nullptr, "", "", ""},
      {"#[kestvec::varule(AULE, BULE)]", nullptr,
       "Found multiple #[kestvec::varule()] on one field", "2:25", "2:25", ""},
      {"#[kestvec::varule(AULE)] #[kestvec::varule(CULE)]", nullptr,
       "Found multiple #[kestvec::varule()] on one field", "2:44", "2:44", ""},
      {"#[kestvec::varule(AULE)] #[kestvec::other]", nullptr,
       "Found unusable #[kestvec::] attrs on field, only #[kestvec::varule()] supported", "2:26",
       "2:27", ""},
      {"#[kestvec::other]", nullptr,
       "Found unusable #[kestvec::] attrs on field, only #[kestvec::varule()] supported", "2:1",
       "2:2", ""},
      {"#[kestvec::other] #[kestvec::varule(A = B)]", nullptr,
       "#[kestvec::varule(..)] takes in a comma separated list of identifiers", "2:19", "2:20", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    DeriveInput item = item_of("struct S {\n" + std::string(c.attrs) + " a: u8 }");
    // A reference into the item, so that the removals made by the extraction are visible when the
    // list is printed below.
    auto& attrs = item.fields.fields[0].attrs;
    auto result = extract_field_attributes(attrs);
    if (c.message) {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error().message, c.message);
      EXPECT_EQ(position(result.error().start), c.start);
      EXPECT_EQ(position(result.error().end), c.end);
      // An error row ends here, as there is no result to read.
      continue;
    }
    ASSERT_TRUE(result.ok()) << result.error().message;
    // Two layers are read here: the result, known to be good by now, and the optional inside it,
    // whose absence is compared as "".
    EXPECT_EQ(result->has_value() ? result->value().text : "", c.ident);
    EXPECT_EQ(printed(attrs), c.left);
  }
}

}  // namespace
}  // namespace kestvec
