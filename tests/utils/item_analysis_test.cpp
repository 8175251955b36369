#include <gtest/gtest.h>

#include "test_support.hpp"
#include "utils/fields.hpp"
#include "syntax/internal_error.hpp"
#include "utils/offsets.hpp"
#include "utils/repr.hpp"

namespace kestvec {
namespace {

using testing::item_of;
using testing::normalized;

TEST(ReprInfoTest, ReadsPlainIdentifierListsOnly) {
  struct Case {
    const char* attrs;
    bool c, transparent, u8, packed, plain_bytes;
  };
  const Case cases[] = {
      {"#[repr(C, packed)]", true, false, false, true, true},
      {"#[repr(packed, C)]", true, false, false, true, true},
      {"#[repr(C)] #[repr(packed)]", true, false, false, true, true},
      {"#[repr(C)]", true, false, false, false, false},
      {"#[repr(packed)]", false, false, false, true, false},
      {"#[repr(C, packed(1))]", false, false, false, false, false},
      {"#[repr(transparent)] #[repr(align(4))]", false, true, false, false, true},
      {"#[repr(c)]", true, false, false, false, false},
      {"#[repr(u8)]", false, false, true, false, false},
      {"#[repr(u16)] #[repr(i8)]", false, false, false, false, false},
      {"#[repr] #[repr()]", false, false, false, false, false},
      {"#[core::repr(C, packed)] #[derive(Copy)] #[doc = \"x\"]", false, false, false, false,
       false},
      {"#[repr(C, packed,)]", true, false, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    const DeriveInput item = item_of(std::string(c.attrs) + " struct S(u8);");
    const ReprInfo info = ReprInfo::compute(item.attrs);
    EXPECT_EQ(info.c, c.c);
    EXPECT_EQ(info.transparent, c.transparent);
    EXPECT_EQ(info.u8, c.u8);
    EXPECT_EQ(info.packed, c.packed);
    EXPECT_EQ(info.cpacked_or_transparent(), c.plain_bytes);
  }
}

TEST(FieldInfoTest, NamedAndTupleFields) {
  const DeriveInput named = item_of("struct S { a: u32, pub b: u8 }");
  const auto nf = FieldInfo::make_list(named.fields.fields);
  ASSERT_EQ(nf.size(), 2u);
  EXPECT_EQ(to_string(nf[0].accessor), "a");
  EXPECT_EQ(to_string(nf[1].accessor), "b");
  EXPECT_EQ(nf[1].index, 1u);
  EXPECT_EQ(to_string(nf[0].getter()), "a");
  EXPECT_EQ(to_string(nf[1].setter()), "b :");
  EXPECT_EQ(nf[0].getter_doc_name(), "the unsized `a` field");

  const DeriveInput tuple = item_of("struct T(u8, [u16; 2]);");
  const auto tf = FieldInfo::make_list(tuple.fields.fields);
  ASSERT_EQ(tf.size(), 2u);
  EXPECT_EQ(to_string(tf[0].accessor), "0");
  EXPECT_EQ(to_string(tf[1].accessor), "1");
  EXPECT_EQ(to_string(tf[1].getter()), "field_1");
  EXPECT_TRUE(tf[0].setter().empty());
  EXPECT_EQ(tf[1].getter_doc_name(), "tuple struct field #1");
  // Identifiers made from a field carry the field's span.
  EXPECT_EQ(tf[1].getter()[0].span(), tuple.fields.fields[1].first_span());
}

TEST(FieldInfoTest, ReprSemiAndWrapping) {
  const DeriveInput one = item_of("struct S { a: u8 }");
  const DeriveInput two = item_of("struct S(u8, u8);");
  const DeriveInput one_tuple = item_of("struct S(u8);");
  EXPECT_EQ(to_string(repr_for(one.fields)), "transparent");
  EXPECT_EQ(to_string(repr_for(one_tuple.fields)), "transparent");
  EXPECT_EQ(to_string(repr_for(two.fields)), "C , packed");
  EXPECT_EQ(to_string(semi_for(two.fields)), ";");
  EXPECT_EQ(to_string(semi_for(one.fields)), "");

  const std::vector<TokenStream> items = {testing::tokens_of("x : 1"), testing::tokens_of("y : 2")};
  EXPECT_EQ(to_string(wrap_field_inits(items, one.fields)), normalized("{ x : 1 , y : 2 }"));
  EXPECT_EQ(to_string(wrap_field_inits(items, two.fields)), normalized("( x : 1 , y : 2 )"));
  EXPECT_EQ(to_string(wrap_field_inits({items[0]}, two.fields)), normalized("( x : 1 )"));
}

TEST(FieldInfoTest, WrappingAUnitStructIsAnInternalError) {
  const DeriveInput unit = item_of("struct S;");
  EXPECT_THROW(wrap_field_inits({}, unit.fields), InternalError);
  try {
    wrap_field_inits({}, unit.fields);
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(),
                 "internal error: entered unreachable code: #[make_(var)ule] should have already "
                 "checked that there are fields");
  }
}

TokenStream marker(const FieldInfo& f, const Ident& prev, const Ident& size) {
  return {make_ident("P" + std::to_string(f.index)), prev, size};
}

TEST(OffsetChainTest, ChainsSizesAndOffsets) {
  const DeriveInput empty = item_of("struct S {}");
  int calls = 0;
  const auto none = generate_per_field_offsets(FieldInfo::make_list(empty.fields.fields), false,
                                               [&](const FieldInfo&, const Ident&, const Ident&) {
                                                 ++calls;
                                                 return TokenStream{};
                                               });
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(to_string(none.chain), normalized("const __KESTVEC_ZERO: usize = 0;"));
  EXPECT_EQ(none.last_offset.text, "__KESTVEC_ZERO");

  const DeriveInput two = item_of("struct S { a: A, b: B }");
  const auto chain =
      generate_per_field_offsets(FieldInfo::make_list(two.fields.fields), false, marker);
  EXPECT_EQ(to_string(chain.chain),
            normalized("const __KESTVEC_ZERO: usize = 0; ; const __KESTVEC_SIZE_0: usize = "
                       "::core::mem::size_of::<A>(); const __KESTVEC_OFFSET_0: usize = "
                       "__KESTVEC_ZERO + __KESTVEC_SIZE_0; "
                       "P0 __KESTVEC_ZERO __KESTVEC_SIZE_0 ; ; const __KESTVEC_SIZE_1: usize = "
                       "::core::mem::size_of::<B>(); "
                       "const __KESTVEC_OFFSET_1: usize = __KESTVEC_OFFSET_0 + __KESTVEC_SIZE_1; "
                       "P1 __KESTVEC_OFFSET_0 __KESTVEC_SIZE_1 ;"));
  EXPECT_EQ(chain.last_offset.text, "__KESTVEC_OFFSET_1");
  EXPECT_EQ(chain.last_offset.span, two.fields.fields[1].first_span());

  const DeriveInput one = item_of("struct S(u32);");
  const auto asule =
      generate_per_field_offsets(FieldInfo::make_list(one.fields.fields), true, marker);
  EXPECT_NE(to_string(asule.chain)
                .find(normalized("::core::mem::size_of::< <u32 as kestvec::ule::AsULE>::ULE>()")),
            std::string::npos);
  EXPECT_EQ(asule.last_offset.text, "__KESTVEC_OFFSET_0");
}

}  // namespace
}  // namespace kestvec
