/*
 * Checks how a field type is classified as variable-length and what code the classified fields
 * then yield. `UnsizedField::new_for_field` returns either a field, whose kind decides the
 * companion type and the encoding, or the message for the user. The later tests split whole
 * structs with `SplitStruct` and look at `UnsizedFields`, which has two modes: a single field is
 * itself the tail of the companion, while two fields share one `MultiFieldsULE` and are reached by
 * index. Generated code is mostly compared as `flat` text.
 */
#include "make_varule/unsized_fields.hpp"

#include <gtest/gtest.h>

#include <string>

#include "make_varule/fixtures.hpp"
#include "syntax/tokens/internal_error.hpp"
#include "test_support.hpp"

namespace kestvec {
namespace {

using make_varule::UnsizedField;
using make_varule::UnsizedFields;
using testing::flat;
using testing::item_of;
using testing::SplitStruct;
using testing::tokens_of;

// The messages, word for word.
const std::string kM1 =
    "Can only automatically detect corresponding VarULE types for path and reference types";
const std::string kM2 =
    "Can only automatically detect corresponding VarULE types for path types with a single path "
    "segment";
const std::string kM3 =
    "Can only automatically detect corresponding VarULE types for path types with none or angle "
    "bracketed generics";
// The line break and the run of spaces behind `VarKestVecFormat` belong to the message; joining
// the text into one line would fail the `kM4` rows.
const std::string kM4 =
    "Can only automatically detect corresponding VarULE types for path types with at most one "
    "lifetime and at most one generic parameter. VarKestVecFormat\n            types are not "
    "currently supported";
const std::string kM5 =
    "Can only automatically detect corresponding VarULE types for path types that are Cow, "
    "KestVec, VarKestVec, Box, String, or Vec";
// The `VarULE` type of a string field, spelled out as the templates write
// every primitive type.
const char* const kStr = "::core::primitive::str";
// Left open at the end: each row appends the container, as in `kM6 + "Box"`, and a plain reference
// appears as "reference". `kM7` is used the same way.
const std::string kM6 =
    "Cannot automatically detect corresponding VarULE type for non-str path type inside a ";
const std::string kM7 =
    "Cannot automatically detect corresponding VarULE type for non-slice/path type inside a ";
const std::string kNoLifetime =
    "a reference field needs the struct's lifetime: write `&'a str`, with `'a` declared on the "
    "struct (`struct Name<'a>`)";
// The element type is filled into both the complaint and the suggested `KestVec`: for `u32` the
// text begins "a sequence of `u32` is written `KestVec<'a, u32>`". `usize` does not fit this
// pattern and has its own message in the table.
std::string kWide(const std::string& element) {
  return "a sequence of `" + element + "` is written `KestVec<'a, " + element +
         ">` (`'a` the struct's lifetime), which stores each value as its byte form; `Vec`, "
         "slices, and `Cow` or `Box` of a slice hold byte types only, such as `u8`, `bool` or a "
         "#[make_ule] companion";
}

// The multi-mode tail check over bindings of the test's own names, so that
// the check is seen to read the names it is handed.
TokenStream tail_check(const UnsizedFields& u) {
  // Only for a split with several unsized fields: with one field `check` is empty, as the single
  // mode test expects, and there is nothing to call.
  return u.companion_tail(0).check({make_ident("tail_bytes"), make_ident("tail_depth")});
}

// The messages show the order of the decisions. Shape is judged before name: `Foo<'a, 'b>` fails
// on its two lifetimes although `Foo` is unknown, while `Option<String>`, whose shape is fine,
// fails on its name. The content of a known container comes last, so `Box<u8>` gets as far as the
// message about what is inside a `Box`.
TEST(UnsizedFieldTest, RecognitionTableAndMessages) {
  struct Case {
    // Becomes the type of a field called `f`, which is why the expected values read `self.f`.
    // Names such as `'b` or `T` need not be declared, since the item is only parsed.
    const char* ty;
    // The identifier of `#[kestvec::varule(...)]`, if any.
    const char* custom;
    // The kind, or for an unrecognised type its message.
    std::string kind_or_message;
    // For a recognised type: what the other generators need.
    const char* varule_ty = nullptr;
    // The type on which the encoding trait is called. It equals `varule_ty` except for a custom
    // field, where `Bar` itself is encoded as `BarULE`.
    const char* encodeable_ty = nullptr;
    // `&*self.f` dereferences the container down to the unsized value. A custom field is passed
    // whole, as `&self.f`, because its own type does the encoding.
    const char* encodeable_value = nullptr;
    // Whether the field can be converted back from the companion; false for `String`, `Vec` and
    // `Box`, which own their data.
    bool has_kf = false;
  };
  // A row without `varule_ty` is a rejection, and its third entry is the message. Leaving
  // `varule_ty` out of a recognised row therefore makes the test expect an error.
  const Case cases[] = {
      {"&'a str", nullptr, "Ref(Str)", kStr, kStr, "&*self.f", true},
      {"&'a mut str", nullptr, "Ref(Str)", kStr, kStr, "&*self.f", true},
      {"&'a [bool]", nullptr, "Ref(Slice(bool))", "[bool]", "[bool]", "&*self.f", true},
      {"Cow<'a, str>", nullptr, "Cow(Str)", kStr, kStr, "&*self.f", true},
      {"Cow<'a, [u8]>", nullptr, "Cow(Slice(u8))", "[u8]", "[u8]", "&*self.f", true},
      {"VarKestCow<'a, str>", nullptr, "VarKestCow(Str)", kStr, kStr, "&*self.f", true},
      {"VarKestCow<'a, [u8]>", nullptr, "VarKestCow(Slice(u8))", "[u8]", "[u8]", "&*self.f", true},
      {"KestVec<'a, u32>", nullptr, "KestVec(u32)", "kestvec::KestSlice<u32>",
       "kestvec::KestSlice<u32>", "&*self.f", true},
      {"VarKestVec<'a, str>", nullptr, "VarKestVec(str)", "kestvec::VarKestSlice<str>",
       "kestvec::VarKestSlice<str>", "&*self.f", true},
      {"a::b::Bar<'a, 'b, u8>", "BarULE", "Custom(a :: b :: Bar < 'a , 'b , u8 >, BarULE)",
       "BarULE", "a::b::Bar<'a, 'b, u8>", "&self.f", true},
      {"String", nullptr, "Growable(Str)", kStr, kStr, "&*self.f", false},
      // A leading `::` is not examined.
      {"::String", nullptr, "Growable(Str)", kStr, kStr, "&*self.f", false},
      {"Vec<u8>", nullptr, "Growable(Slice(u8))", "[u8]", "[u8]", "&*self.f", false},
      {"Box<str>", nullptr, "Boxed(Str)", kStr, kStr, "&*self.f", false},
      {"Box<[u8]>", nullptr, "Boxed(Slice(u8))", "[u8]", "[u8]", "&*self.f", false},
      // The argument order is not examined either.
      {"Cow<str, 'a>", nullptr, "Cow(Str)", kStr, kStr, "&*self.f", true},
      // `str` spelled out through `primitive`, as a user whose module
      // defines an item named `str` must write it.
      {"&'a ::core::primitive::str", nullptr, "Ref(Str)", kStr, kStr, "&*self.f", true},
      {"Cow<'a, std::primitive::str>", nullptr, "Cow(Str)", kStr, kStr, "&*self.f", true},
      {"Box<::std::primitive::str>", nullptr, "Boxed(Str)", kStr, kStr, "&*self.f", false},
      // A custom identifier decides only for a path type.
      {"&'a str", "BarULE", "Ref(Str)", kStr, kStr, "&*self.f", true},
      {"[u8; 4]", "BarULE", kM1},

      {"[u8; 4]", nullptr, kM1},
      {"(u8, u16)", nullptr, kM1},
      {"[u8]", nullptr, kM1},
      {"*const str", nullptr, kM1},
      {"fn(u8) -> u8", nullptr, kM1},
      {"dyn Fn()", nullptr, kM1},
      {"(String)", nullptr, kM1},
      // The standard paths of the containers are theirs; other paths are not.
      {"std::borrow::Cow<'a, str>", nullptr, "Cow(Str)", kStr, kStr, "&*self.f", true},
      {"::alloc::vec::Vec<u8>", nullptr, "Growable(Slice(u8))", "[u8]", "[u8]", "&*self.f", false},
      {"kestvec::KestVec<'a, u16>", nullptr, "KestVec(u16)", "kestvec::KestSlice<u16>",
       "kestvec::KestSlice<u16>", "&*self.f", true},
      {"std::boxed::Box<str>", nullptr, "Boxed(Str)", kStr, kStr, "&*self.f", false},
      {"std::string::String", nullptr, "Growable(Str)", kStr, kStr, "&*self.f", false},
      {"std::borrow::Vec<u8>", nullptr, kM2},
      {"borrow::Cow<'a, str>", nullptr, kM2},
      {"std::borrow<'a>::Cow<'a, str>", nullptr, kM2},
      {"<T as std::borrow>::Cow<'a, str>", nullptr, kM2},
      // A reference without a lifetime, and sequences of values that are not
      // bytes, say what to write.
      {"&str", nullptr, kNoLifetime},
      {"Vec<u32>", nullptr, kWide("u32")},
      {"&'a [f32]", nullptr, kWide("f32")},
      {"Cow<'a, [u16]>", nullptr, kWide("u16")},
      {"Box<[char]>", nullptr, kWide("char")},
      {"Vec<usize>", nullptr,
       "`usize` has no byte form, its size depends on the target: store `u64` values, written "
       "`KestVec<'a, u64>` (`'a` the struct's lifetime)"},
      {"Fn(u8) -> u8", nullptr, kM3},
      {"Foo<'a, 'b>", nullptr, kM4},
      {"Result<u8, u16>", nullptr, kM4},
      {"Vec<u8, A>", nullptr, kM4},
      {"Foo<3>", nullptr, kM4},
      {"Foo<Item = u8>", nullptr, kM4},
      {"Vec<>", nullptr, kM4},
      {"KestVec<'a>", nullptr, kM4},
      // Which names are accepted depends on whether a lifetime is given.
      {"Cow<str>", nullptr, kM5},
      {"Vec<'a, u8>", nullptr, kM5},
      {"KestVec<u32>", nullptr, kM5},
      {"Box<'a, str>", nullptr, kM5},
      {"Option<String>", nullptr, kM5},
      {"u32", nullptr, kM5},
      {"Box<u8>", nullptr, kM6 + "Box"},
      {"Cow<'a, String>", nullptr, kM6 + "Cow"},
      {"VarKestCow<'a, Foo>", nullptr, kM6 + "VarKestCow"},
      {"&'a u8", nullptr, kM6 + "reference"},
      // Other paths to `str` are not recognised.
      {"&'a core::str", nullptr, kM6 + "reference"},
      {"&'a alloc::primitive::str", nullptr, kM6 + "reference"},
      {"&'a ::core::primitive::str<T>", nullptr, kM6 + "reference"},
      {"Cow<'a, ::core::primitive::u8>", nullptr, kM6 + "Cow"},
      {"Box<(u8, u8)>", nullptr, kM7 + "Box"},
      {"Box<[u8; 4]>", nullptr, kM7 + "Box"},
      {"Cow<'a, &'a str>", nullptr, kM7 + "Cow"},
      {"&'a [u8; 4]", nullptr, kM7 + "reference"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ty);
    const DeriveInput item = item_of("struct S<'a> { f: " + std::string(c.ty) + " }");
    std::optional<Ident> custom;
    if (c.custom != nullptr)
      custom = make_ident(c.custom);
    auto classified = UnsizedField::new_for_field(item.fields.fields[0], 0, custom);
    if (c.varule_ty == nullptr) {
      const std::string* message = std::get_if<std::string>(&classified);
      // The streamed `std::get` is evaluated only when the assertion fails. The result then holds
      // the other alternative, so the output shows as what the type was recognised; the assertion
      // further down does the reverse.
      ASSERT_NE(message, nullptr) << std::get<UnsizedField>(classified).debug_string();
      EXPECT_EQ(*message, c.kind_or_message);
      continue;
    }
    const UnsizedField* field = std::get_if<UnsizedField>(&classified);
    ASSERT_NE(field, nullptr) << std::get<std::string>(classified);
    EXPECT_EQ(field->kind.debug_string(), c.kind_or_message);
    EXPECT_EQ(flat(field->kind.varule_ty()), flat(c.varule_ty));
    auto [encodeable_ty, encodeable_value] = field->encodeable_tokens();
    EXPECT_EQ(flat(encodeable_ty), flat(c.encodeable_ty));
    EXPECT_EQ(flat(encodeable_value), flat(c.encodeable_value));
    EXPECT_EQ(field->kind.has_kf(), c.has_kf);
  }
}

// A type that reaches the macro through a `macro_rules!` fragment arrives in
// an invisible group and is judged as the type inside.
TEST(UnsizedFieldTest, LooksThroughInvisibleGroups) {
  // Source text cannot spell a group without delimiters, so the item is put together from tokens
  // instead of going through `item_of`.
  auto in_group = [](std::string_view text) {
    return TokenStream{make_group(Delimiter::kNone, tokens_of(text))};
  };
  TokenStream item = tokens_of("struct S");
  // Here only the argument of `Box` is wrapped, while for `a` the entire type is, so groups are
  // tested on both levels.
  TokenStream boxed = tokens_of("Box<");
  extend(boxed, in_group("str"));
  extend(boxed, tokens_of(">"));
  TokenStream body = tokens_of("a:");
  extend(body, in_group("String"));
  extend(body, tokens_of(", b:"));
  extend(body, boxed);
  item.push_back(make_group(Delimiter::kBrace, body));
  auto parsed = parse_derive_input(item);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;

  const char* kinds[] = {"Growable(Str)", "Boxed(Str)"};
  for (std::size_t i = 0; i < 2; ++i) {
    auto classified = UnsizedField::new_for_field(parsed->fields.fields[i], i, std::nullopt);
    ASSERT_TRUE(std::holds_alternative<UnsizedField>(classified));
    EXPECT_EQ(std::get<UnsizedField>(classified).kind.debug_string(), kinds[i]);
  }
}

// The call has the form `<encodeable as EncodeAsVarULE<varule>>::method(value, extra)`. The method
// name and the extra argument come from the caller, so one function serves both measuring and
// writing.
TEST(UnsizedFieldTest, EncodeFuncCallsTheEncodeableThroughTheTrait) {
  const DeriveInput named = item_of("struct Foo<'a> { name: Cow<'a, str> }");
  auto name =
      std::get<UnsizedField>(UnsizedField::new_for_field(named.fields.fields[0], 0, std::nullopt));
  // The comma after the value stays when there is no extra argument.
  EXPECT_EQ(flat(name.encode_func(tokens_of("encode_var_ule_len"), {})),
            flat("<::core::primitive::str as "
                 "kestvec::ule::EncodeAsVarULE<::core::primitive::str>>::encode_var_ule_len("
                 "&*self.name, )"));

  const DeriveInput tuple = item_of("struct Foo<'a>(u8, u16, Bar<'a>);");
  // Given a position of its own, so that it can be told from an identifier created without one.
  const Ident custom = make_ident("BarULE", Span::text(7, 9));
  auto bar = std::get<UnsizedField>(UnsizedField::new_for_field(tuple.fields.fields[2], 2, custom));
  // The attribute's identifier keeps its span.
  EXPECT_EQ(bar.kind.varule_ty(), TokenStream{custom});
  EXPECT_EQ(flat(bar.encode_func(tokens_of("encode_var_ule_write"), tokens_of("out"))),
            flat("<Bar<'a> as kestvec::ule::EncodeAsVarULE<BarULE>>::encode_var_ule_write("
                 "&self.2, out)"));
}

// Everything the companion's layout decides, in single mode: the field is
// the tail, under its own name or position and visibility.
TEST(UnsizedFieldsTest, SingleModeIsTheFieldItself) {
  const SplitStruct named("struct Foo<'a> { a: u32, pub name: Cow<'a, str> }");
  const UnsizedFields& u = *named.unsized;
  const TokenStream tail = u.companion_tail(1).field.declaration();
  EXPECT_EQ(flat(tail), flat("pub name: ::core::primitive::str"));
  EXPECT_EQ(flat(u.varule_accessor()), "name");
  EXPECT_FALSE(u.companion_tail(1).check);
  // No getter is needed, as the tail is an ordinary field of the companion that is read under its
  // own name.
  EXPECT_FALSE(u.maybe_multi_getters().has_value());
  EXPECT_TRUE(u.has_kf());
  EXPECT_EQ(flat(u.encode_len()),
            flat("<::core::primitive::str as "
                 "kestvec::ule::EncodeAsVarULE<::core::primitive::str>>::encode_var_ule_len("
                 "&*self.name, )"));
  EXPECT_EQ(flat(u.encode_write(tokens_of("__kestvec_out"))),
            flat("<::core::primitive::str as "
                 "kestvec::ule::EncodeAsVarULE<::core::primitive::str>>::encode_var_ule_write("
                 "&*self.name, __kestvec_out)"));
  // Starts with one entry to show that `push_kf_setters` appends: the existing initialiser stays
  // first and the new one becomes `setters[1]`, so sized fields can be put in before the call.
  std::vector<TokenStream> setters{tokens_of("a: sized")};
  u.push_kf_setters(tokens_of("'a"), make_ident("other"), setters);
  ASSERT_EQ(setters.size(), 2u);
  EXPECT_EQ(flat(setters[1]),
            flat("name: <Cow<'a, str> as kestvec::__kestvec_internal_reexport::KestFrom<'a, "
                 "::core::primitive::str>>::kest_from(&other.name)"));

  // In a tuple struct the tail keeps its visibility but has no name, and its accessor is its
  // position, 1, behind the one sized field.
  const SplitStruct tuple("struct Foo<'a>(u8, pub KestVec<'a, u32>);");
  const TokenStream tuple_tail = tuple.unsized->companion_tail(1).field.declaration();
  EXPECT_EQ(flat(tuple_tail), flat("pub kestvec::KestSlice<u32>"));
  EXPECT_EQ(flat(tuple.unsized->varule_accessor()), "1");
}

// Two owned unsized fields (a string and a vector) with a sized field
// between them: positions count unsized fields only, and sized fields
// appear nowhere.
TEST(UnsizedFieldsTest, MultiModeNamedTail) {
  const SplitStruct split("struct Foo { pub a: String, x: u8, b: Vec<i8> }");
  const UnsizedFields& u = *split.unsized;
  ASSERT_TRUE(u.is_multi());
  // `2usize` counts the unsized fields `a` and `b` without `x`, and `Index16` is the format used
  // when none is given.
  const char* multi = "kestvec::ule::MultiFieldsULE::<2usize, kestvec::vecs::Index16>";
  // The shared tail carries no visibility although `a` is `pub`. Access goes through the getters
  // expected below, which are `pub` for both fields, even for the private `b`.
  const TokenStream tail = u.companion_tail(1).field.declaration();
  EXPECT_EQ(flat(tail), flat("__kestvec_unsized_fields: " + std::string(multi)));
  EXPECT_EQ(flat(u.varule_accessor()), "__kestvec_unsized_fields");
  // The bytes are parsed as a whole first, because `validate_field_at` is called on the parsed
  // value. Each field is then checked as its own type at its own index, and `?` passes on the
  // first failure.
  EXPECT_EQ(flat(tail_check(u)),
            flat("let __kestvec_multi = <" + std::string(multi) +
                 " as kestvec::ule::VarULE>::parse_bytes(tail_bytes)?; "
                 "unsafe { __kestvec_multi.validate_field_at::<::core::primitive::str>(0usize, "
                 "tail_depth)?; __kestvec_multi.validate_field_at::<[i8]>(1usize, "
                 "tail_depth)?; }"));
  EXPECT_EQ(flat(*u.maybe_multi_getters()), flat(R"(
              #[doc = "Access the VarULE type behind the unsized `a` field"]
              pub fn a<'a>(&'a self) -> &'a ::core::primitive::str {
                unsafe { kestvec::ule::MultiFieldsULE::<2usize, kestvec::vecs::Index16>::get_field::<::core::primitive::str>(
                    &self.__kestvec_unsized_fields, 0usize) }
              }
              #[doc = "Access the VarULE type behind the unsized `b` field"]
              pub fn b<'a>(&'a self) -> &'a [i8] {
                unsafe { kestvec::ule::MultiFieldsULE::<2usize, kestvec::vecs::Index16>::get_field::<[i8]>(
                    &self.__kestvec_unsized_fields, 1usize) }
              })"));
  EXPECT_FALSE(u.has_kf());
  // Both length calls are expected twice: `encode_len` passes them to `compute_encoded_len_for`,
  // and `encode_write` repeats them to lay out its buffer.
  const std::string len_a =
      "<::core::primitive::str as "
      "kestvec::ule::EncodeAsVarULE<::core::primitive::str>>::encode_var_ule_len(&*self.a, )";
  const std::string len_b =
      "<[i8] as kestvec::ule::EncodeAsVarULE<[i8]>>::encode_var_ule_len(&*self.b, )";
  EXPECT_EQ(flat(u.encode_len()),
            flat(std::string(multi) + "::compute_encoded_len_for([" + len_a + ", " + len_b + "])"));
  // Writing takes two steps in a fixed order: the lengths lay out the value in the output, then
  // each field is written into its place. Until the last `set_field_at` has run the value is only
  // partly initialised, so no field may be left out.
  EXPECT_EQ(flat(u.encode_write(tokens_of("__kestvec_out"))),
            flat("let __kestvec_lengths = [" + len_a + ", " + len_b + "]; " +
                 "let __kestvec_multi = " + multi +
                 "::new_from_lengths_partially_initialized(__kestvec_lengths, "
                 "__kestvec_out); unsafe { "
                 "__kestvec_multi.set_field_at::<::core::primitive::str, "
                 "::core::primitive::str>(0usize, &*self.a); "
                 "__kestvec_multi.set_field_at::<[i8], [i8]>(1usize, &*self.b); }"));
}

// Several numberings meet here. Getters and their docs use the position in the struct, so the `&'a
// str` is `field_1`, while `get_field` counts unsized fields from 0 and takes `0usize` for it. The
// `1` in `self.1` is the place of the shared tail, behind the sized `u8`.
TEST(UnsizedFieldsTest, MultiModeTupleTail) {
  const SplitStruct split("struct Foo<'a>(u8, &'a str, &'a [u8]);");
  const UnsizedFields& u = *split.unsized;
  const TokenStream tail = u.companion_tail(1).field.declaration();
  EXPECT_EQ(flat(tail), flat("kestvec::ule::MultiFieldsULE::<2usize, kestvec::vecs::Index16>"));
  EXPECT_EQ(flat(u.varule_accessor()), "1");
  EXPECT_EQ(flat(*u.maybe_multi_getters()), flat(R"(
              #[doc = "Access the VarULE type behind tuple struct field #1"]
              pub fn field_1<'a>(&'a self) -> &'a ::core::primitive::str {
                unsafe { kestvec::ule::MultiFieldsULE::<2usize, kestvec::vecs::Index16>::get_field::<::core::primitive::str>(
                    &self.1, 0usize) }
              }
              #[doc = "Access the VarULE type behind tuple struct field #2"]
              pub fn field_2<'a>(&'a self) -> &'a [u8] {
                unsafe { kestvec::ule::MultiFieldsULE::<2usize, kestvec::vecs::Index16>::get_field::<[u8]>(
                    &self.1, 1usize) }
              })"));
  EXPECT_TRUE(u.has_kf());
  std::vector<TokenStream> setters;
  u.push_kf_setters(tokens_of("'a"), make_ident("other"), setters);
  ASSERT_EQ(setters.size(), 2u);
  // Tuple initialisers carry no name, so their order alone assigns them to fields. They borrow
  // through the getters, as the companion has no separate field for each.
  EXPECT_EQ(
      flat(setters[0]),
      flat("<&'a str as kestvec::__kestvec_internal_reexport::KestFrom<'a, ::core::primitive::str>>"
           "::kest_from(&other.field_1())"));
  EXPECT_EQ(flat(setters[1]),
            flat("<&'a [u8] as kestvec::__kestvec_internal_reexport::KestFrom<'a, [u8]>>"
                 "::kest_from(&other.field_2())"));
}

// The format option replaces the default index format in every multi type,
// token for token.
TEST(UnsizedFieldsTest, FormatOptionNamesTheIndexFormat) {
  const SplitStruct split("struct Foo { a: String, b: Vec<u8> }", "my::Index32");
  const UnsizedFields& u = *split.unsized;
  const std::string multi = flat("MultiFieldsULE::<2usize, my::Index32>");
  // Covers the type, the validation and both encoding functions, which have to agree on the index
  // format: one left on the default would expect another layout than the rest.
  const std::string outputs[] = {flat(u.varule_ty()), flat(tail_check(u)), flat(u.encode_len()),
                                 flat(u.encode_write(tokens_of("__kestvec_out")))};
  for (const std::string& out : outputs) {
    SCOPED_TRACE(out);
    EXPECT_NE(out.find(multi), std::string::npos);
    EXPECT_EQ(out.find("Index16"), std::string::npos);
  }
}

// The macro does not get this far for a struct without variable-length fields, since it reports
// the last field's own message, as the `make_varule` tests show. `SplitStruct` has no such check,
// so its constructor throws this error when the text has sized fields only.
TEST(UnsizedFieldsTest, NoUnsizedFieldIsAnInternalError) {
  try {
    UnsizedFields fields({}, std::nullopt);
    // Reached only if the constructor returns; without this line the test would pass when nothing
    // is thrown.
    ADD_FAILURE() << "an empty list was accepted";
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(), "internal error: Must have at least one unsized field");
  }
}

}  // namespace
}  // namespace kestvec
