/*
 * Runs the whole `make_varule` expansion on items given as source text and checks the tokens that
 * come out. Each test goes through `expand`, then either reads a rendered error out of the stream
 * with its message and positions, or reduces the output to `flat` text and searches that for
 * fragments. Expected fragments pass through `flat` too, or are written by hand with the same
 * spacing. The tables of pieces and companions are spelled for a struct `Foo` with the companion
 * `FooULE`, the default name of `expand`.
 */
#include "make_varule/make_varule.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fixtures.hpp"
#include "test_support.hpp"

namespace kestvec {
namespace {

using testing::flat;
using testing::item_of;
using testing::position;

// The expansions of representative items are golden files under
// tests/golden (make_varule_*); these tests check the checks with their
// spans, the order of the pieces and the texts that the goldens only show
// for one item each.

TokenStream expand(const char* item, const char* name = "FooULE") {
  return make_varule::make_varule_impl(make_ident(name), item_of(item));
}

// The index of the first top-level rendered error in `out`, or its size.
std::size_t error_at(const TokenStream& out) {
  // Tries one index after another, since an error may follow any number of other tokens. A result
  // equal to `out.size()` means that there is none, so callers must rule it out before they read
  // at the index.
  std::size_t at = 0;
  while (at < out.size() && !read_rendered_error(out, at))
    ++at;
  return at;
}

// Pins the order of the checks as well as their texts: an item that breaks two rules shows which
// check runs first. The option `bogus` together with a const parameter gives the generics message,
// but together with the bound `'a: 'static` it is reported itself. So generics come first, then
// options, then bounds.
TEST(MakeVaruleTest, EveryCheckFailureIsTheWholeOutput) {
  struct Case {
    const char* item;
    const char* message;  // nullptr: the option reader's own message
    // Line and column, counted from 1, of the first token the error covers. In `struct
    // S<T>(Box<[T]>);` the `<` is the ninth character, hence "1:9".
    const char* start;
    // Where the last covered token begins, not where it stops. For `enum E { A(String) }` that is
    // "1:8", the opening brace, because the braces and their content form one token.
    const char* end;
  };
  const char* generics =
      "#[make_varule] must be applied to a struct without any type or const parameters and at "
      "most one lifetime";
  const char* bounds = "#[make_varule] must be applied to a struct without lifetime bounds";
  const char* not_struct = "#[make_varule] must be applied to a struct";
  const char* no_field = "#[make_varule] must be applied to a struct with at least one field";
  // Reported at the variable-length field that stands too early, not at the sized field behind it:
  // column 14 of `struct S(u8, String, u32);` is `String`.
  const char* tuple_order =
      "#[make_varule] requires its unsized fields to be at the end for tuple structs";
  const char* not_path =
      "Can only automatically detect corresponding VarULE types for path and reference types";
  const char* tuple_cfg =
      "#[make_varule] does not support #[cfg] on the fields of a tuple struct, since the positions "
      "of the fields after it would change; give the struct named fields";
  const char* unsized_cfg =
      "#[make_varule] does not support #[cfg] on a variable-length field, since the layout of the "
      "companion's variable-length part would change; put #[cfg] on the whole struct, with one "
      "struct for each configuration";
  const Case cases[] = {
      // Generics: type, const, two lifetimes; before the options.
      {"struct S<T>(Box<[T]>);", generics, "1:9", "1:11"},
      {"#[kestvec::bogus] struct S<const N: usize>(String);", generics, "1:27", "1:42"},
      {"struct S<'a, 'b>(&'a str, &'b str);", generics, "1:9", "1:16"},
      // A where clause alone is fine; bounds come after the options.
      {"#[kestvec::bogus] struct S<'a: 'static>(&'a str);", nullptr, "1:1", "1:2"},
      {"struct S<'a: 'static>(&'a str);", bounds, "1:9", "1:21"},
      {"struct S<'a:>(&'a str);", bounds, "1:9", "1:13"},
      {"enum E { A(String) }", not_struct, "1:1", "1:8"},
      {"union U { a: u8 }", not_struct, "1:1", "1:9"},
      {"struct S;", no_field, "1:1", "1:9"},
      {"struct S {}", no_field, "1:1", "1:10"},
      {"struct S();", no_field, "1:1", "1:11"},
      // Every field's attributes are read before any is classified.
      {"struct S { a: u32, #[kestvec::varule] b: u8 }", nullptr, "1:20", "1:21"},
      // No variable-length field: the last field's own message.
      {"struct S { a: u32, b: char }", nullptr, "1:20", "1:23"},
      {"struct S { a: u8, b: [u8; 4] }", not_path, "1:19", "1:22"},
      {"struct S(u8, String, u32);", tuple_order, "1:14", "1:14"},
      // A `#[cfg]` the generated code cannot follow, at the attribute.
      {"struct S(#[cfg(x)] u8, String);", tuple_cfg, "1:10", "1:11"},
      {"struct S { a: u8, #[cfg(x)] b: String, c: String }", unsized_cfg, "1:19", "1:20"},
      {"struct S { #[cfg_attr(x, cfg(y))] a: u8, b: String }",
       "#[make_varule] does not support #[cfg] inside #[cfg_attr] on a field or variant; write "
       "the condition as one #[cfg(...)]",
       "1:12", "1:13"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const TokenStream out = expand(c.item);
    auto error = read_rendered_error(out);
    ASSERT_TRUE(error) << to_string(out);
    // A rendered error is eight top-level tokens long, so this size leaves no room for the item or
    // any generated code beside it.
    EXPECT_EQ(out.size(), 8u) << to_string(out);
    // Rows with a null message check the location alone, so the option reader can reword its
    // errors without touching this table.
    if (c.message) {
      EXPECT_EQ(error->message, c.message);
    }
    EXPECT_EQ(position(error->start), c.start);
    EXPECT_EQ(position(error->end), c.end);
  }
}

// The pieces that stand for the output's items, in output order.
struct Piece {
  const char* name;
  std::string text;
};

// The order of the rows is itself an expectation, because each piece is searched for behind the
// one found before it. This also keeps `struct Foo` apart from `struct FooULE`, of which it is a
// prefix: the first search starts at the top of the output and meets the item, the second
// continues after it.
std::vector<Piece> pieces() {
  return {
      {"item", flat("struct Foo")},
      {"companion", flat("struct FooULE")},
      {"getters", flat("impl FooULE")},
      {"encoder", flat("EncodeAsVarULE<FooULE> for Foo")},
      {"KestFrom", flat("KestFrom<'a, FooULE> for Foo<'a>")},
      {"From", flat("::core::convert::From<&'a FooULE> for Foo<'a>")},
      {"VarULE", flat("unsafe impl kestvec::ule::VarULE for FooULE")},
      {"PartialOrd", flat("impl ::core::cmp::PartialOrd for FooULE")},
      {"Ord", flat("impl ::core::cmp::Ord for FooULE")},
      {"PartialEq", flat("impl ::core::cmp::PartialEq for FooULE")},
      {"Eq", flat("impl ::core::cmp::Eq for FooULE")},
      {"KestMapKV", flat("kestvec::maps::KestMapKV<'a> for FooULE")},
      {"Serialize", flat("serde::Serialize for FooULE")},
      {"Deserialize box", flat("for kestvec::__kestvec_internal_reexport::boxed::Box<FooULE>")},
      {"Deserialize ref", flat("for &'a FooULE")},
      {"Debug", flat("impl ::core::fmt::Debug for FooULE")},
      {"ToOwned", flat("borrow::ToOwned for FooULE")},
      {"Hash", flat("impl ::core::hash::Hash for FooULE")},
  };
}

// The rows also show what decides about a piece without any option: getters appear where two
// fields are variable-length, and both conversions vanish for `String` and `Vec<u8>`, which own
// their data.
TEST(MakeVaruleTest, OptionsSelectThePiecesInOrder) {
  struct Case {
    const char* item;
    // Used as a set, so the order of the names has no effect. A piece that is not named here must
    // be absent from the output.
    std::vector<std::string> present;
  };
  const Case cases[] = {
      {"struct Foo<'a> { a: u32, s: &'a str }",
       {"item", "companion", "encoder", "KestFrom", "From", "VarULE", "PartialOrd", "Ord",
        "PartialEq", "Eq", "KestMapKV", "ToOwned"}},
      {"#[kestvec::derive(Serialize, Deserialize, Debug, Hash)]\n"
       "#[kestvec::skip_derive(Ord, KestMapKV, ToOwned)]\n"
       "struct Foo<'a> { a: u32, s: &'a str, t: &'a [u8] }",
       {"item", "companion", "getters", "encoder", "KestFrom", "From", "VarULE", "PartialEq", "Eq",
        "Serialize", "Deserialize box", "Deserialize ref", "Debug", "Hash"}},
      // skip_derive(From) drops `From` alone; owned fields drop both
      // conversions, without an error.
      {"#[kestvec::skip_derive(From)] struct Foo<'a> { s: &'a str }",
       {"item", "companion", "encoder", "KestFrom", "VarULE", "PartialOrd", "Ord", "PartialEq",
        "Eq", "KestMapKV", "ToOwned"}},
      {"struct Foo { s: String, v: Vec<u8> }",
       {"item", "companion", "getters", "encoder", "VarULE", "PartialOrd", "Ord", "PartialEq", "Eq",
        "KestMapKV", "ToOwned"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const std::string out = flat(expand(c.item));
    EXPECT_EQ(out.find("compile_error"), std::string::npos);
    std::size_t last = 0;
    for (const Piece& piece : pieces()) {
      SCOPED_TRACE(piece.name);
      const bool wanted =
          std::find(c.present.begin(), c.present.end(), piece.name) != c.present.end();
      // Starting at `last`, the end of the previous match, makes this a test of order too: a
      // wanted piece generated too early is not found.
      const std::size_t at = out.find(piece.text, last);
      // An unwanted piece is searched for from the start of the output, since one placed before
      // `last` would otherwise go unnoticed.
      if (!wanted) {
        EXPECT_EQ(out.find(piece.text), std::string::npos) << out;
        continue;
      }
      ASSERT_NE(at, std::string::npos) << out;
      last = at + piece.text.size();
    }
  }
}

// The two items have no lifetime parameter and differ in one field. The second holds only data
// that could be borrowed back, so there the missing lifetime is what prevents the conversions, and
// this is reported. The error is not fatal: it takes the place of the conversions, and the other
// pieces are still generated around it.
TEST(MakeVaruleTest, MissingLifetimeErrorStandsInPlaceOfTheConversions) {
  const TokenStream out =
      expand("#[derive(Debug)]\nstruct Foo { a: u32, s: Box<str>, t: &'static str }");
  // Box<str> cannot borrow back: no conversions and no error.
  EXPECT_EQ(error_at(out), out.size());

  const TokenStream failing = expand("#[derive(Debug)]\nstruct Foo { a: u32, t: &'static str }");
  const std::size_t at = error_at(failing);
  // Has to stop the test on failure: the lines below read the error at `at` and form iterators
  // eight tokens past it, which would run off the end.
  ASSERT_LT(at, failing.size()) << to_string(failing);
  const auto error = read_rendered_error(failing, at);
  EXPECT_EQ(error->message, "Can only generate KestFrom impls for types with lifetimes");
  EXPECT_EQ(position(error->start), "1:1");
  EXPECT_EQ(position(error->end), "2:12");
  const std::string before = flat(TokenStream(failing.begin(), failing.begin() + at));
  // The 8 skips the rendered error itself, so `before` and `after` hold exactly what surrounds it.
  const std::string after = flat(TokenStream(failing.begin() + at + 8, failing.end()));
  EXPECT_EQ(before.find(flat("#[derive(Debug)] struct Foo")), 0u) << before;
  EXPECT_NE(before.find(flat("EncodeAsVarULE<FooULE> for Foo")), std::string::npos);
  EXPECT_EQ(after.find("fn kest_from"), std::string::npos);
  EXPECT_NE(after.find(flat("kestvec::ule::VarULE for FooULE")), std::string::npos);
  EXPECT_NE(after.find(flat("borrow::ToOwned for FooULE")), std::string::npos);
  // No second error follows: for an error-free stream `error_at` returns its length, here
  // everything behind the eight tokens.
  EXPECT_EQ(error_at(TokenStream(failing.begin() + at + 8, failing.end())),
            failing.size() - at - 8);
}

const char* const kDoc =
    "#[doc = \"[`VarULE`](kestvec::ule::VarULE) type for [`Foo`]. See [`Foo`] for "
    "documentation.\"] #[allow(missing_docs)]";

// The companion's declarations: compiled, then documented when it has
// sized fields.
std::string companion_of(const std::string& out) {
  // The companion starts with `repr` when it has no sized fields and with `cfg(not(doc))` when it
  // has some. A marker that is missing gives `npos`, the largest value, so the minimum picks the
  // one that is there; where both occur, the `cfg` comes first.
  const std::size_t start = std::min(out.find("# [ repr ("), out.find("# [ cfg ( not ( doc"));
  const std::size_t end =
      std::min(out.find(flat("impl FooULE")),
               out.find(flat("#[allow(deprecated, single_use_lifetimes)] unsafe impl")));
  return out.substr(start, end - start);
}

// Compares the companion as a whole, attributes and visibility included, so an extra field or a
// changed order fails too. Sized fields are declared through `FieldForm` in the compiled form and
// through the shorter `AsULE` in the documented one.
TEST(MakeVaruleTest, CompanionHoldsSizedFieldsThenTheTail) {
  struct Case {
    // Name a second variable-length field `t`: the getters check at the end of the loop takes `t:`
    // in this text as the sign that there are two.
    const char* item;
    std::string companion;
  };
  const std::string doc = kDoc;
  // `cfg(not(doc))` and `cfg(doc)` exclude each other, so only one of the two declarations of
  // `FooULE` exists in a given build.
  const std::string compiled = "#[cfg(not(doc))] #[repr(C, packed)] " + doc;
  const std::string documented = " #[cfg(doc)] #[repr(C, packed)] " + doc;
  const Case cases[] = {
      {"struct Foo<'a> { a: u32, s: Cow<'a, str> }",
       compiled +
           " struct FooULE { a: <u32 as kestvec::__kestvec_internal_reexport::FieldForm<{ "
           "kestvec::__kestvec_internal_reexport::has_byte_form::<u32>() }>>::ULE, s: "
           "::core::primitive::str }" +
           documented +
           " struct FooULE { a: <u32 as kestvec::ule::AsULE>::ULE, s: ::core::primitive::str }"},
      {"struct Foo<'a>(u32, Cow<'a, str>);",
       compiled +
           " struct FooULE(<u32 as kestvec::__kestvec_internal_reexport::FieldForm<{ "
           "kestvec::__kestvec_internal_reexport::has_byte_form::<u32>() }>>::ULE, "
           "::core::primitive::str);" +
           documented +
           " struct FooULE(<u32 as kestvec::ule::AsULE>::ULE, ::core::primitive::str);"},
      // A sized field naming the struct's lifetime: `'static` where no
      // lifetime is in scope, any lifetime in the check.
      {"struct Foo<'a> { id: Id<'a>, pair: [Id<'a>; 2], other: Id<'static>, s: &'a str }",
       compiled +
           " struct FooULE { id: <Id<'static> as kestvec::__kestvec_internal_reexport::FieldForm<{ "
           "kestvec::__kestvec_internal_reexport::has_byte_form::<Id<'_>>() }>>::ULE, "
           "pair: <[Id<'static>; 2] as kestvec::__kestvec_internal_reexport::FieldForm<{ "
           "kestvec::__kestvec_internal_reexport::has_byte_form::<[Id<'_>; 2]>() }>>::ULE, "
           "other: <Id<'static> as kestvec::__kestvec_internal_reexport::FieldForm<{ "
           "kestvec::__kestvec_internal_reexport::has_byte_form::<Id<'static>>() }>>::ULE, "
           "s: ::core::primitive::str }" +
           documented +
           " struct FooULE { id: <Id<'static> as kestvec::ule::AsULE>::ULE, pair: <[Id<'static>; "
           "2] as kestvec::ule::AsULE>::ULE, other: <Id<'static> as kestvec::ule::AsULE>::ULE, "
           "s: ::core::primitive::str }"},
      {"pub struct Foo<'a> { pub s: &'a [u8] }",
       "#[repr(transparent)] " + doc + " pub struct FooULE { pub s: [u8] }"},
      // Named fields: the unsized ones anywhere, gathered at the end; two
      // fields are packed even when the companion has one.
      {"pub struct Foo { pub s: String, pub(crate) b: bool, t: Vec<u8> }",
       compiled +
           " pub struct FooULE { pub(crate) b: <bool as "
           "kestvec::__kestvec_internal_reexport::FieldForm<{ "
           "kestvec::__kestvec_internal_reexport::has_byte_form::<bool>() }>>::ULE, "
           "__kestvec_unsized_fields: kestvec::ule::MultiFieldsULE::<2usize, "
           "kestvec::vecs::Index16> }" +
           documented +
           " pub struct FooULE { pub(crate) b: <bool as kestvec::ule::AsULE>::ULE, "
           "__kestvec_unsized_fields: kestvec::ule::MultiFieldsULE::<2usize, "
           "kestvec::vecs::Index16> }"},
      {"#[kestvec::format(kestvec::vecs::Index8)] struct Foo { s: String, t: Vec<u8> }",
       "#[repr(C, packed)] " + doc +
           " struct FooULE { __kestvec_unsized_fields: kestvec::ule::MultiFieldsULE::<2usize, "
           "kestvec::vecs::Index8> }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const std::string out = flat(expand(c.item));
    // The added space is the separator before the next piece, which `companion_of` leaves at the
    // end of its result.
    EXPECT_EQ(companion_of(out), flat(c.companion) + " ") << out;
    // No getters block for one unsized field.
    EXPECT_EQ(out.find(flat("impl FooULE")) == std::string::npos,
              std::string(c.item).find("t:") == std::string::npos);
  }
}

// The macro's own attributes are consumed, while foreign ones such as `derive(Clone)` and
// `serde(borrow)` stay in their places. Doc comments count as foreign and come out as `#[doc =
// ...]`, their token form.
TEST(MakeVaruleTest, OptionAttributesLeaveTheItemAndItsFields) {
  const std::string out =
      flat(expand("/// Docs.\n#[kestvec::derive(Debug)]\n#[derive(Clone)]\n"
                  "#[kestvec::skip_derive(Ord)]\nstruct Foo<'a> { /// A.\n a: u8, "
                  "#[kestvec::varule(BarULE)] #[serde(borrow)] b: Bar<'a> }"));
  // The item ends where the field check or the companion starts.
  EXPECT_EQ(out.substr(0, std::min(out.find("const _ :"), out.find("# [ cfg ("))),
            flat("#[doc = \" Docs.\"] #[derive(Clone)] struct Foo<'a> { #[doc = \" A.\"] a: u8, "
                 "#[serde(borrow)] b: Bar<'a> }") +
                " ")
      << out;
  EXPECT_EQ(out.find(flat("kestvec::varule")), std::string::npos);
  // The custom field's type is its `VarULE` type in the companion.
  EXPECT_NE(
      out.find(flat(
          "struct FooULE { a: <u8 as kestvec::__kestvec_internal_reexport::FieldForm<{ "
          "kestvec::__kestvec_internal_reexport::has_byte_form::<u8>() }>>::ULE, b: BarULE }")),
      std::string::npos)
      << out;
}

TEST(MakeVaruleTest, ConversionsUseTheItemsLifetimeAndFieldOrder) {
  // The name `'data` shows that the lifetime is taken from the item. The fields are declared as
  // `s`, `n` but initialised as `n`, `s`, sized before variable-length, which Rust permits for
  // named initialisers.
  const std::string named = flat(expand("struct Foo<'data> { s: &'data str, n: u16 }"));
  EXPECT_NE(named.find(flat(
                "impl<'data> kestvec::__kestvec_internal_reexport::KestFrom<'data, FooULE> for "
                "Foo<'data> { "
                "fn kest_from(__kestvec_other: &'data FooULE) -> Self { Self { n: "
                "<u16 as kestvec::__kestvec_internal_reexport::FieldForm<{ "
                "kestvec::__kestvec_internal_reexport::has_byte_form::<u16>() }>>::from_unaligned("
                "__kestvec_other.n), s: <&'data str "
                "as kestvec::__kestvec_internal_reexport::KestFrom<'data, "
                "::core::primitive::str>>::kest_from(&"
                "__kestvec_other.s) } } }")),
            std::string::npos)
      << named;
  EXPECT_NE(named.find(flat("impl<'data> ::core::convert::From<&'data FooULE> for Foo<'data>")),
            std::string::npos);

  const std::string tuple = flat(expand("struct Foo<'a>(u32, &'a str, &'a [u8]);"));
  // `Self ( ` stays outside `flat` because that function tokenizes its text, and an opening
  // parenthesis without its partner is not a token stream.
  EXPECT_NE(tuple.find("Self ( " + flat("<u32 as kestvec::__kestvec_internal_reexport::FieldForm<{ "
                                        "kestvec::__kestvec_internal_reexport::has_byte_form::<u32>"
                                        "() }>>::from_unaligned(__kestvec_other.0), <&'a str as")),
            std::string::npos)
      << tuple;

  // A field type naming the lifetime is converted as written, its check
  // naming any lifetime; no item carries a bound of the sized fields.
  const std::string lt = flat(expand("struct Foo<'a> { id: Id<'a>, s: &'a str }"));
  EXPECT_NE(lt.find(flat("id: <Id<'a> as kestvec::__kestvec_internal_reexport::FieldForm<{ "
                         "kestvec::__kestvec_internal_reexport::has_byte_form::<Id<'_>>() "
                         "}>>::from_unaligned(__kestvec_other.id)")),
            std::string::npos)
      << lt;
  EXPECT_NE(lt.find(flat("&[<Id<'a> as "
                         "kestvec::__kestvec_internal_reexport::FieldForm<{ "
                         "kestvec::__kestvec_internal_reexport::has_byte_form::<Id<'_>>() "
                         "}>>::to_unaligned(self.id)]")),
            std::string::npos)
      << lt;
  EXPECT_EQ(lt.find(flat("for<'__kestvec>")), std::string::npos) << lt;
  // With two variable-length fields the companion has no separate field to borrow from, so the
  // conversion calls the getter, named after the position in the struct.
  EXPECT_NE(tuple.find(flat("kest_from(&__kestvec_other.field_1())")), std::string::npos) << tuple;

  // Without sized fields, the unsized initialisers alone.
  const std::string bare = flat(expand("struct Foo<'a> { s: &'a str }"));
  EXPECT_NE(bare.find("Self { " + flat("s: <&'a str as")), std::string::npos) << bare;
}

// A sized field under `#[cfg]` is declared, encoded, validated and
// converted back under it, and counts 0 bytes in both size sums where it is
// absent.
TEST(MakeVaruleTest, CfgOnASizedFieldFollowsIt) {
  const std::string out = flat(expand("struct Foo<'a> { #[cfg(x)] n: u16, s: &'a str }"));
  // One of the two constants exists under either setting, so the block has a value in both cases:
  // the size of the byte form of `u16` with `x` set, and 0 without it. The sums around it need no
  // condition of their own.
  const std::string size = flat(
      "({ #[cfg(x)] const __KESTVEC_FIELD_SIZE: ::core::primitive::usize = "
      "::core::mem::size_of::<<u16 as "
      "kestvec::__kestvec_internal_reexport::FieldForm<{ "
      "kestvec::__kestvec_internal_reexport::has_byte_form::<u16>() }>>::ULE>(); "
      "#[cfg(not(x))] const __KESTVEC_FIELD_SIZE: ::core::primitive::usize = 0; "
      "__KESTVEC_FIELD_SIZE })");
  // In order: the declaration, the encoded length, the constant that sums the sizes, the
  // conversion back, and the array handed to `__ends`.
  for (const std::string& piece : {
           flat("struct FooULE { #[cfg(x)] n: <u16 as "
                "kestvec::__kestvec_internal_reexport::FieldForm<{ "
                "kestvec::__kestvec_internal_reexport::has_byte_form::<u16>() }>>::ULE, s: "
                "::core::primitive::str }"),
           flat("fn encode_var_ule_len(&self) -> ::core::primitive::usize") + " { " + size + " +",
           flat("const __IMPL_VarULE_FOR_FooULE_ULE_SIZE: ::core::primitive::usize = 0 +") + " " +
               size + " ;",
           flat("#[cfg(x)] n: <u16 as kestvec::__kestvec_internal_reexport::FieldForm<{ "
                "kestvec::__kestvec_internal_reexport::has_byte_form::<u16>() "
                "}>>::from_unaligned(__kestvec_other.n)"),
           flat("kestvec::ule::__ends") + " ( [ " + size + " ]",
       }) {
    EXPECT_NE(out.find(piece), std::string::npos) << piece << "\n" << out;
  }
}

// The companion is called `ShortULE` here, so a message with a fixed name or one derived from
// `Foo` would fail.
TEST(MakeVaruleTest, ReferenceDeserializeNamesTheCompanion) {
  const std::string out =
      flat(expand("#[kestvec::derive(Deserialize)] struct Foo<'a>(&'a str);", "ShortULE"));
  // A string literal is a single token and is printed unchanged, so it is searched for without
  // `flat`.
  EXPECT_NE(out.find("\"&ShortULE can only deserialize in zero-copy ways\""), std::string::npos)
      << out;
}

}  // namespace
}  // namespace kestvec
