#include "varule/derive.hpp"

#include <gtest/gtest.h>

#include "entry/entry.hpp"
#include "expand.hpp"
#include "test_support.hpp"

namespace kestvec {
namespace {

using testing::error_message;
using testing::item_of;
using testing::normalized;
using testing::position;

std::string expand(std::string_view item) {
  return to_string(varule::derive_impl(item_of(item)));
}

// Whether `out` holds `code`, both in the printer's normalised form.
bool holds(const std::string& out, std::string_view code) {
  return out.find(normalized(code)) != std::string::npos;
}

std::size_t find(const std::string& out, std::string_view code) {
  return out.find(normalized(code));
}

TEST(VarUleDeriveTest, SizeConstantSumsTheSizedFields) {
  struct Case {
    const char* item;
    const char* constant;
  };
  const Case cases[] = {
      {"#[repr(C, packed)] struct Foo(u32, [u8]);",
       "const __IMPL_VarULE_FOR_Foo_ULE_SIZE: ::core::primitive::usize = 0 + "
       "::core::mem::size_of::<u32>();"},
      {"#[repr(C, packed)] struct Bar { a: RawBytesULE<2>, b: [bool; 3], tail: str }",
       "const __IMPL_VarULE_FOR_Bar_ULE_SIZE: ::core::primitive::usize = 0 + "
       "::core::mem::size_of::<RawBytesULE<2>>() "
       "+ ::core::mem::size_of::<[bool; 3]>();"},
      {"#[repr(transparent)] struct Wrap([u8]);",
       "const __IMPL_VarULE_FOR_Wrap_ULE_SIZE: ::core::primitive::usize = 0;"},
      // A raw identifier names the constant without its `r#`.
      {"#[repr(transparent)] struct r#type(str);",
       "const __IMPL_VarULE_FOR_type_ULE_SIZE: ::core::primitive::usize = 0;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const std::string out = expand(c.item);
    // The constant comes first, hidden from the docs; it is not upper case.
    EXPECT_EQ(
        out.substr(0, out.find("# [ automatically_derived ]")),
        normalized("#[allow(non_upper_case_globals)] #[doc(hidden)] " + std::string(c.constant)) +
            " ");
    // The impl is for the struct as written, raw prefix included.
    EXPECT_TRUE(
        holds(out, "unsafe impl kestvec::ule::VarULE for " + item_of(c.item).ident.spelling()));
  }
}

TEST(VarUleDeriveTest, ValidatorCutsTheTailThenChecksFieldsInOrder) {
  const std::string out = expand("#[repr(C, packed)] struct Foo(u32, bool, [u8]);");
  // The tail starts at the end of the offset chain; a slice shorter than
  // the sized fields is a parse error for the struct.
  const auto cut = find(out,
                        "let ::core::option::Option::Some(__kestvec_last_field_bytes) = "
                        "__kestvec_bytes_one.get(__kestvec_end_1..) else { return "
                        "::core::result::Result::Err(kestvec::ule::UleError::parse::<Self>()); };");
  const auto first = find(out, "<u32 as kestvec::ule::ULE>::validate_bytes");
  const auto second = find(out, "<bool as kestvec::ule::ULE>::validate_bytes");
  // The tail lies one level deeper than the struct, which lies at the
  // depth it is validated at; on its own, at the top.
  const auto deeper = find(
      out, "let __kestvec_parts_depth = kestvec::ule::Depth::enter::<Self>(__kestvec_depth)?;");
  const auto tail = find(out,
                         "<[u8] as kestvec::ule::VarULE>::validate_bytes_at("
                         "__kestvec_last_field_bytes, __kestvec_parts_depth)?;");
  const auto ok = find(out, "::core::result::Result::Ok(())");
  ASSERT_NE(cut, std::string::npos) << out;
  ASSERT_NE(tail, std::string::npos) << out;
  // The cut, the sized fields and the proof are in a closure of their own,
  // left before the tail is validated: the frame that a recursive type
  // recurses through does not grow with the fields.
  const auto closure = find(out,
                            "#[allow(clippy::redundant_closure_call)] let "
                            "__kestvec_last_field_bytes =");
  EXPECT_TRUE(
      holds(out, "|| -> ::core::result::Result<&[::core::primitive::u8], kestvec::ule::UleError>"));
  const auto closure_end = find(out, "::core::result::Result::Ok(__kestvec_last_field_bytes)");
  EXPECT_LT(closure, cut);
  EXPECT_LT(second, closure_end);
  EXPECT_LT(find(out, "kestvec::ule::__prove_starts"), closure_end);
  EXPECT_LT(closure_end, deeper);
  EXPECT_LT(cut, first);
  EXPECT_LT(first, second);
  EXPECT_LT(second, deeper);
  EXPECT_LT(deeper, tail);
  EXPECT_LT(tail, ok);
  EXPECT_TRUE(holds(
      out,
      "fn validate_bytes(__kestvec_bytes: &[::core::primitive::u8]) -> ::core::result::Result<(), "
      "kestvec::ule::UleError> { <Self as kestvec::ule::VarULE>::validate_bytes_at("
      "__kestvec_bytes, kestvec::ule::Depth::TOP) }"));
  // The size constant and the chain are proven equal at compile time, and
  // the bytes after the constant are the tail in `from_bytes_unchecked`.
  EXPECT_TRUE(holds(out,
                    "kestvec::ule::__prove(__IMPL_VarULE_FOR_Foo_ULE_SIZE == "
                    "__KESTVEC_ENDS[1], \"derive(VarULE): `__IMPL_VarULE_FOR_Foo_ULE_SIZE` is not "
                    "where the sized fields of `Foo` end\");"))
      << out;
  EXPECT_TRUE(holds(out, "__kestvec_bytes.get_unchecked(__IMPL_VarULE_FOR_Foo_ULE_SIZE..)"));
  // The tail proof names the last field by position, and requires of its
  // type a trait implemented for exactly the type it is validated as.
  EXPECT_TRUE(holds(out, "let __kestvec_tail = &raw const (*__kestvec_whole).2;"));
  EXPECT_TRUE(holds(out, "impl __KestvecTailWasValidatedAs for [u8] {}"));
  // The pattern names every field, with no `..`, and each sized field gets
  // the type it is read as.
  EXPECT_TRUE(holds(out,
                    "let _: fn(&Foo) = |__kestvec_value| { let Foo(__kestvec_field_0, "
                    "__kestvec_field_1, _) = *__kestvec_value; let _: u32 = __kestvec_field_0; "
                    "let _: bool = __kestvec_field_1; };"))
      << out;
}

TEST(VarUleDeriveTest, OneFieldStructHasAnEmptyChain) {
  const std::string out = expand("#[repr(transparent)] struct Name { text: str }");
  EXPECT_TRUE(holds(out, "let [] = __KESTVEC_ENDS;"));
  EXPECT_TRUE(holds(out, "__kestvec_bytes_one.get(0usize..) else"));
  // The sized part is checked in a closure of its own, which hands the
  // tail's bytes back; the tail is then checked one level deeper.
  EXPECT_TRUE(holds(out, "::core::result::Result::Ok(__kestvec_last_field_bytes)"));
  EXPECT_TRUE(holds(out,
                    "let __kestvec_parts_depth = "
                    "kestvec::ule::Depth::enter::<Self>(__kestvec_depth)?; "
                    "<str as kestvec::ule::VarULE>::validate_bytes_at(__kestvec_last_field_bytes, "
                    "__kestvec_parts_depth)?;"))
      << out;
  // The proof measures the tail alone, at the start.
  EXPECT_TRUE(holds(out,
                    "&[__kestvec_tail as *const ::core::primitive::u8], &__KESTVEC_ENDS, "
                    "&[\"the last field `text`\"]"))
      << out;
  EXPECT_TRUE(holds(out, "let __kestvec_tail = &raw const (*__kestvec_whole).text;"));
}

TEST(VarUleDeriveTest, CustomTailValidatorReplacesTheDefaultCheck) {
  const std::string item = "#[repr(C, packed)] struct Foo { a: u8, rest: [u8] }";
  // The check is the tail's, built from the names the derive hands it.
  PlainBytesStruct model = PlainBytesStruct::of_item(item_of(item), /*with_tail=*/true);
  model.tail->check = [](const TailBindings& tail) {
    TokenStream check = testing::tokens_of("check()?;");
    check[1].group()->stream = {TokenTree(tail.bytes), make_punct(','), TokenTree(tail.depth)};
    return check;
  };
  const std::string out = to_string(varule::derive_impl(model));
  EXPECT_FALSE(holds(out, "validate_bytes_at(__kestvec_last_field_bytes, __kestvec_parts_depth)"));
  const auto sized = find(out, "<u8 as kestvec::ule::ULE>::validate_bytes");
  const auto custom = find(out, "check(__kestvec_last_field_bytes, __kestvec_parts_depth)?;");
  const auto ok = find(out, "::core::result::Result::Ok(())");
  ASSERT_NE(custom, std::string::npos) << out;
  EXPECT_LT(sized, custom);
  EXPECT_LT(custom, ok);
  // The tail's own `from_bytes_unchecked` still makes the view.
  EXPECT_TRUE(holds(out, "<[u8] as kestvec::ule::VarULE>::from_bytes_unchecked"));
}

TEST(VarUleDeriveTest, TemplateTokensAtCallSiteUserTokensKeepTheirSpans) {
  const TokenStream out = varule::derive_impl(item_of("#[repr(transparent)]\nstruct Name(str);"));
  ASSERT_FALSE(out.empty());
  EXPECT_TRUE(out[0].span().is_call_site());
  // Only top-level tokens are scanned, which is enough because the impl header lies outside any
  // group.
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i].is_ident("for") && out[i + 1].is_ident("Name")) {
      EXPECT_EQ(position(out[i + 1].span()), "2:8");
      return;
    }
  }
  ADD_FAILURE() << "no `for Name` in " << to_string(out);
}

TEST(VarUleDeriveTest, RegisteredAsADerive) {
  const MacroEntry* entry = find_macro("VarULE");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->kind, MacroKind::kDerive);
  const std::string item = "#[repr(transparent)] struct Name(str);";
  EXPECT_EQ(to_string(run_macro("VarULE", {}, testing::tokens_of(item))), expand(item));
  // An item that does not parse gives the parser's error alone.
  EXPECT_NE(error_message(run_macro("VarULE", {}, testing::tokens_of("fn f() {}"))), "");

  const auto expanded =
      expand::expand_source("use kestvec_derive::VarULE;\n#[derive(Debug, VarULE)]\n" + item);
  ASSERT_TRUE(expanded.expansion.has_value());
  EXPECT_EQ(to_string(expanded.expansion->output), expand(item));
}

}  // namespace
}  // namespace kestvec
