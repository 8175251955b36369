/*
 * Expands small structs through make_encode_impl and compares the generated Rust text with what it
 * should be. Each test parses a struct into a SplitStruct, and encode builds the expansion and the
 * companion from it and returns the flattened output. One test pins the whole text for the
 * simplest mix of fields; the others look for the pieces that change with the number and kind of
 * fields. Since encode moves the item out of the split, a split serves for one call.
 */
#include "make_varule/encode.hpp"

#include <gtest/gtest.h>

#include <string>

#include "make_varule/fixtures.hpp"
#include "test_support.hpp"

namespace kestvec {
namespace {

using testing::flat;
using testing::SplitStruct;
using testing::tokens_of;

// Takes the split's item into the expansion.
std::string encode(SplitStruct& split, std::string_view ule_name) {
  // The encoder reads the item's name from the expansion, its sized fields
  // from the companion, the unsized ones from the split.
  const Span first = split.item.first_span();
  // Both spans must be read before the next statement, which moves the item and leaves split.item
  // in a moved-from state.
  const Span last = split.item.last_span();
  const Expansion expansion{make_ident(ule_name), std::move(split.item), first, last, {}};
  // The fields come from expansion.item, since split.item has already been moved from.
  PlainBytesStruct companion =
      PlainBytesStruct::companion(make_ident(ule_name), expansion.item.fields, split.sized);
  // The companion is built from the sized fields alone, so its tail is set here, given the number
  // of sized fields before it: 1 for `{ x: u32, name: Cow<'a, str> }`, 0 for a struct without any.
  // The unsized part is dereferenced unchecked, so every struct passed to encode needs at least
  // one unsized field.
  companion.tail = split.unsized->companion_tail(split.sized.size());
  // The lifetime is also read from the moved item, so this has to come after the expansion is
  // built.
  const make_varule::VarExpansion var{expansion,   make_varule::lifetime_of(expansion.item),
                                      split.sized, *split.unsized,
                                      companion,   {}};
  return flat(make_varule::make_encode_impl(var));
}

// The searched code goes through flat just as the output did, so a piece may be laid out over
// several lines or spaced differently and still match.
bool holds(const std::string& out, std::string_view code) {
  return out.find(flat(code)) != std::string::npos;
}

// Unlike holds, this searches for the text exactly as given, without flattening it.
std::size_t count(const std::string& out, std::string_view text) {
  std::size_t n = 0;
  // The search resumes one character after each match, so overlapping matches count too: "aa" is
  // found twice in "aaa".
  for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1))
    ++n;
  return n;
}

// The whole output for one sized and one unsized field: the sized field is
// written at its offset beside the proof that the companion holds it there,
// the unsized part after it, and the reference impl forwards.
TEST(EncodeImplTest, OneSizedFieldThenTheTail) {
  SplitStruct split("struct Foo<'a> { x: u32, name: Cow<'a, str> }");
  // The tail's fallible length is taken before the sum, so its error leaves through `?`. The
  // closure in the const block checks types and the pointers check positions; `name: _` binds
  // nothing, because an unsized field cannot be moved out. The reference impl names `Foo<'a>` in
  // every call, which keeps it from resolving to itself.
  EXPECT_EQ(encode(split, "FooULE"), flat(R"(
    #[allow(deprecated, single_use_lifetimes)]
    unsafe impl<'a> kestvec::ule::EncodeAsVarULE<FooULE> for Foo<'a> {
      fn encode_var_ule_as_slices<__KestvecR>(
          &self, __kestvec_cb: impl ::core::ops::FnOnce(&[&[::core::primitive::u8]]) -> __KestvecR,
      ) -> __KestvecR {
        ::core::unreachable!("other two methods implemented")
      }
      fn encode_var_ule_len(&self) -> ::core::primitive::usize {
        ::core::mem::size_of::<<u32 as kestvec::__kestvec_internal_reexport::FieldForm<{ kestvec::__kestvec_internal_reexport::has_byte_form::<u32>() }>>::ULE>()
            + <::core::primitive::str as kestvec::ule::EncodeAsVarULE<::core::primitive::str>>::encode_var_ule_len(&*self.name, )
      }
      fn try_encode_var_ule_len(&self, ) -> ::core::result::Result<::core::primitive::usize, kestvec::ule::EncodeError> {
        let __kestvec_tail_len: ::core::primitive::usize =
            <::core::primitive::str as kestvec::ule::EncodeAsVarULE<::core::primitive::str>>::try_encode_var_ule_len(&*self.name, )?;
        ::core::result::Result::Ok(
            ::core::mem::size_of::<<u32 as kestvec::__kestvec_internal_reexport::FieldForm<{ kestvec::__kestvec_internal_reexport::has_byte_form::<u32>() }>>::ULE>() + __kestvec_tail_len)
      }
      fn encode_var_ule_write(&self, __kestvec_dst: &mut [::core::primitive::u8]) {
        ::core::debug_assert_eq!(
            <Self as kestvec::ule::EncodeAsVarULE<FooULE>>::encode_var_ule_len(self),
            <[::core::primitive::u8]>::len(__kestvec_dst));
        const __KESTVEC_ENDS: [::core::primitive::usize; 1] = {
            let __kestvec_ends = kestvec::ule::__ends([
                ::core::mem::size_of::<<u32 as kestvec::__kestvec_internal_reexport::FieldForm<{ kestvec::__kestvec_internal_reexport::has_byte_form::<u32>() }>>::ULE>()]);
            __kestvec_ends
        };
        let [__kestvec_end_0] = __KESTVEC_ENDS;
        {
          #[expect(clippy::indexing_slicing)]
          let __kestvec_out = &mut __kestvec_dst[0usize..__kestvec_end_0];
          <[::core::primitive::u8]>::copy_from_slice(
              __kestvec_out,
              <<u32 as kestvec::__kestvec_internal_reexport::FieldForm<{ kestvec::__kestvec_internal_reexport::has_byte_form::<u32>() }>>::ULE as kestvec::ule::ULE>::slice_as_bytes(
                  &[<u32 as kestvec::__kestvec_internal_reexport::FieldForm<{ kestvec::__kestvec_internal_reexport::has_byte_form::<u32>() }>>::to_unaligned(self.x)]));
        }
        const _: () = {
          let _: fn(&FooULE) = |__kestvec_value| {
            let FooULE { x: __kestvec_field_0, name: _ } = *__kestvec_value;
            let _: <u32 as kestvec::__kestvec_internal_reexport::FieldForm<{ kestvec::__kestvec_internal_reexport::has_byte_form::<u32>() }>>::ULE = __kestvec_field_0;
          };
          unsafe {
            let __kestvec_buffer = [0u8; __KESTVEC_ENDS[0] + 4096];
            let __kestvec_whole = ::core::ptr::slice_from_raw_parts(
              <[::core::primitive::u8]>::as_ptr(&__kestvec_buffer), 0) as *const FooULE;
            let __kestvec_tail = &raw const (*__kestvec_whole).name;
            kestvec::ule::__prove_starts::<256>(
              __kestvec_whole as *const ::core::primitive::u8,
              &[(&raw const (*__kestvec_whole).x as *const ::core::primitive::u8),
                __kestvec_tail as *const ::core::primitive::u8],
              &__KESTVEC_ENDS,
              &["field `x`", "the last field `name`"],
              ["#[make_varule]: ",
               " of `FooULE` is not where the encoder of `Foo` writes it",
               " of `FooULE` is not where the encoder of `Foo` writes it"],
            );
          }
        };
        #[expect(clippy::indexing_slicing)]
        let __kestvec_out = &mut __kestvec_dst[__kestvec_end_0..];
        <::core::primitive::str as kestvec::ule::EncodeAsVarULE<::core::primitive::str>>::encode_var_ule_write(&*self.name, __kestvec_out)
      }
    }

    #[allow(deprecated)]
    unsafe impl<'a> kestvec::ule::EncodeAsVarULE<FooULE> for &'_ Foo<'a> {
      fn encode_var_ule_as_slices<__KestvecR>(
          &self, __kestvec_cb: impl ::core::ops::FnOnce(&[&[::core::primitive::u8]]) -> __KestvecR,
      ) -> __KestvecR {
        ::core::unreachable!("other two methods implemented")
      }
      fn encode_var_ule_len(&self) -> ::core::primitive::usize {
        <Foo<'a> as kestvec::ule::EncodeAsVarULE<FooULE>>::encode_var_ule_len(*self)
      }
      fn try_encode_var_ule_len(&self, ) -> ::core::result::Result<::core::primitive::usize, kestvec::ule::EncodeError> {
        <Foo<'a> as kestvec::ule::EncodeAsVarULE<FooULE>>::try_encode_var_ule_len(*self)
      }
      fn encode_var_ule_write(&self, __kestvec_dst: &mut [::core::primitive::u8]) {
        <Foo<'a> as kestvec::ule::EncodeAsVarULE<FooULE>>::encode_var_ule_write(
            *self, __kestvec_dst)
      }
    }
  )"));
}

// Each sized field starts where the one before it ends, and the unsized part
// where the last one ends; one proof holds the companion's fields against
// the offsets the writes use, naming the struct once whatever the number of
// fields. Tuple fields are reached by position.
TEST(EncodeImplTest, SizedFieldsFollowTheOffsetChain) {
  // If the byte forms take 4 and 3 bytes, the ends are 4 and 7: field 0 is written to 0..4, field
  // 1 to 4..7, and the string from 7 on.
  SplitStruct split("struct Foo<'a>(u32, [u8; 3], &'a str);");
  const std::string out = encode(split, "FooULE");
  // The first field has no earlier end to start from, so its range opens with a literal zero.
  EXPECT_TRUE(holds(out, "&mut __kestvec_dst[0usize..__kestvec_end_0]"));
  EXPECT_TRUE(holds(out, "to_unaligned(self.0)"));
  // The array passed to `__ends` holds the size of each field, not its offset; the running sums
  // come back as the ends.
  EXPECT_TRUE(
      holds(out,
            "kestvec::ule::__ends([::core::mem::size_of::<<u32 as "
            "kestvec::__kestvec_internal_reexport::FieldForm<{ "
            "kestvec::__kestvec_internal_reexport::has_byte_form::<u32>() }>>::ULE>(), "
            "::core::mem::size_of::<<[u8; 3] as kestvec::__kestvec_internal_reexport::FieldForm<{ "
            "kestvec::__kestvec_internal_reexport::has_byte_form::<[u8; 3]>() }>>::ULE>()])"));
  EXPECT_TRUE(holds(out, "let [__kestvec_end_0, __kestvec_end_1] = __KESTVEC_ENDS;"));
  EXPECT_TRUE(holds(out, "&mut __kestvec_dst[__kestvec_end_0..__kestvec_end_1]"));
  EXPECT_TRUE(holds(out, "to_unaligned(self.1)"));
  // A companion field whose type differs from the form the encoder writes would fail to compile
  // here, even if it stood at the right offset.
  EXPECT_TRUE(holds(out,
                    "let FooULE(__kestvec_field_0, __kestvec_field_1, _) = *__kestvec_value; "
                    "let _: <u32 as kestvec::__kestvec_internal_reexport::FieldForm<{ "
                    "kestvec::__kestvec_internal_reexport::has_byte_form::<u32>() }>>::ULE = "
                    "__kestvec_field_0; "
                    "let _: <[u8; 3] as kestvec::__kestvec_internal_reexport::FieldForm<{ "
                    "kestvec::__kestvec_internal_reexport::has_byte_form::<[u8; 3]>() }>>::ULE = "
                    "__kestvec_field_1;"));
  // Three pointers stand against two ends, because the first field starts at zero and needs no
  // entry of its own. Tuple fields are labelled by number and without backticks, unlike the named
  // field in the test above.
  EXPECT_TRUE(holds(out,
                    "&[(&raw const (*__kestvec_whole).0 as *const ::core::primitive::u8), "
                    "(&raw const (*__kestvec_whole).1 as *const ::core::primitive::u8), "
                    "__kestvec_tail as *const ::core::primitive::u8], &__KESTVEC_ENDS, "
                    "&[\"field 0\", \"field 1\", \"the last field\"]"));
  // The two matches are the two message strings that close the proof's arguments. A message for
  // each of the three positions would raise the count. The backticks keep the impl headers and
  // casts, which use the bare name, out of it.
  EXPECT_EQ(count(out, "`FooULE`"), 2u);
  // The range is open at its end, so the string's own writer receives all that is left of the
  // buffer.
  EXPECT_TRUE(holds(out,
                    "let __kestvec_out = &mut __kestvec_dst[__kestvec_end_1..]; "
                    "<::core::primitive::str as "
                    "kestvec::ule::EncodeAsVarULE<::core::primitive::str>>::encode_var_ule_write("
                    "&*self.2, __kestvec_out)"));
  EXPECT_TRUE(
      holds(out,
            "::core::mem::size_of::<<u32 as kestvec::__kestvec_internal_reexport::FieldForm<{ "
            "kestvec::__kestvec_internal_reexport::has_byte_form::<u32>() }>>::ULE>() + "
            "::core::mem::size_of::<<[u8; 3] as kestvec::__kestvec_internal_reexport::FieldForm<{ "
            "kestvec::__kestvec_internal_reexport::has_byte_form::<[u8; 3]>() }>>::ULE>() + "
            "<::core::primitive::str as "
            "kestvec::ule::EncodeAsVarULE<::core::primitive::str>>::encode_var_ule_len("
            "&*self.2, )"));
}

// Without sized fields the unsized part starts at zero and is the whole
// length; without a lifetime neither impl header has generics.
TEST(EncodeImplTest, NoSizedFieldsAndNoLifetime) {
  // Two unsized fields share one tail, so this also covers the `MultiFieldsULE` path, which the
  // single-tail structs above do not reach.
  SplitStruct split("struct Own { s: String, v: Vec<u8> }");
  const std::string out = encode(split, "OwnULE");
  EXPECT_TRUE(holds(out, "unsafe impl kestvec::ule::EncodeAsVarULE<OwnULE> for Own"));
  EXPECT_TRUE(holds(out, "unsafe impl kestvec::ule::EncodeAsVarULE<OwnULE> for &'_ Own"));
  // Checked over the whole output, so it covers both headers; the `impl` in the callback's
  // argument type is followed by a path and does not match.
  EXPECT_FALSE(holds(out, "impl<"));
  EXPECT_TRUE(
      holds(out, "<Own as kestvec::ule::EncodeAsVarULE<OwnULE>>::encode_var_ule_len(*self)"));
  // The body is matched from its opening brace to its closing one, so a stray size term for sized
  // fields would break the match. The lengths stand in declaration order, and `String` and
  // `Vec<u8>` are measured as `str` and `[u8]`.
  EXPECT_TRUE(holds(out, R"(
    fn encode_var_ule_len(&self) -> ::core::primitive::usize {
      kestvec::ule::MultiFieldsULE::<2usize, kestvec::vecs::Index16>::compute_encoded_len_for([
        <::core::primitive::str as kestvec::ule::EncodeAsVarULE<::core::primitive::str>>::encode_var_ule_len(&*self.s, ),
        <[u8] as kestvec::ule::EncodeAsVarULE<[u8]>>::encode_var_ule_len(&*self.v, )
      ])
    })"));
  // An empty pattern is valid Rust for an array of length zero, so the destructuring line stays
  // even when there are no ends to bind.
  EXPECT_TRUE(holds(out, "let [] = __KESTVEC_ENDS;"));
  EXPECT_TRUE(holds(out,
                    "#[expect(clippy::indexing_slicing)] "
                    "let __kestvec_out = &mut __kestvec_dst[0usize..];"));
  // With two unsized fields there is no single `str` or slice writer to forward to, so the lengths
  // are passed on together with the output buffer.
  EXPECT_TRUE(holds(out,
                    "new_from_lengths_partially_initialized(__kestvec_lengths, "
                    "__kestvec_out)"));
  EXPECT_FALSE(holds(out, "to_unaligned"));
  // The trailing underscore matters: `__kestvec_ends` may still appear, while a numbered end such
  // as `__kestvec_end_0` would have no sized field behind it.
  EXPECT_FALSE(holds(out, "__kestvec_end_"));
}

}  // namespace
}  // namespace kestvec
