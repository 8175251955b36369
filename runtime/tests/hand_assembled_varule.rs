//! What `#[make_varule]` will expand to, assembled by hand for four structs
//! and compiled against the runtime: the companion struct, its getters,
//! the encoder, the `KestFrom`/`From` conversions, the `VarULE`
//! implementation with the multi-field validator, and the trait
//! implementations. Each module imports nothing from `kestvec`, as the
//! generated code does not, so every path, bound and signature the
//! templates rely on is checked here; the tests then round-trip values
//! through the pieces.
//!
//! The expansions follow the generator's templates with its reserved names
//! (`__kestvec_…` bindings, `__KESTVEC_…` constants, `::core::` paths).
//!
//! - `Person<'a>`: one variable-length field (single mode), every optional
//!   trait implementation, serde with the `serde` feature.
//! - `Record<'a>`: named fields, four variable-length ones spread among the
//!   sized (multi mode, format `Index8`), one of them a nested companion.
//! - `Pair<'a>`: a tuple struct (multi mode, default `Index16`) with
//!   `KestVec` and `VarKestCow` fields.
//! - `Label`: owned fields only and no lifetime (no `KestFrom`), format
//!   `Index32`.

// The generated unsafe blocks group several calls under one invariant, and
// carry no SAFETY comments; these restriction lints are this crate's own
// choice, not something a user's crate enables.
#![allow(
    clippy::multiple_unsafe_ops_per_block,
    clippy::undocumented_unsafe_blocks
)]
// Written out by hand, the templates trip these style lints: the `0 +` of
// the size constant, the getters' explicit `'a`, the `&*` of a `&str` field
// and the `&` of a getter's result in `KestFrom`. Clippy leaves macro
// output alone for most of them; the end-to-end tests of the real macro
// are where the generated code has to pass them. `incompatible_msrv`:
// derive(VarULE)'s layout proof calls `align_of_val` in a constant, which
// is const-stable since 1.85 while the crates declare 1.81.
#![allow(
    clippy::identity_op,
    clippy::needless_lifetimes,
    clippy::borrow_deref_ref,
    clippy::needless_borrow,
    clippy::incompatible_msrv
)]

mod person {
    use std::borrow::Cow;

    #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Hash)]
    #[cfg_attr(feature = "serde", derive(serde::Serialize, serde::Deserialize))]
    pub struct Person<'a> {
        pub id: u32,
        pub name: Cow<'a, str>,
    }

    #[repr(C, packed)]
    #[doc = "[`VarULE`](kestvec::ule::VarULE) type for [`Person`]. See [`Person`] for documentation."]
    #[allow(missing_docs)]
    pub struct PersonULE {
        pub id: <u32 as kestvec::ule::AsULE>::ULE,
        pub name: str,
    }

    #[allow(deprecated)]
    unsafe impl<'a> kestvec::ule::EncodeAsVarULE<PersonULE> for Person<'a> {
        fn encode_var_ule_as_slices<__KestvecR>(
            &self,
            __kestvec_cb: impl ::core::ops::FnOnce(&[&[u8]]) -> __KestvecR,
        ) -> __KestvecR {
            ::core::unreachable!("other two methods implemented")
        }
        fn encode_var_ule_len(&self) -> usize {
            ::core::mem::size_of::<<u32 as kestvec::ule::AsULE>::ULE>()
                + <str as kestvec::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.name)
        }
        fn encode_var_ule_write(&self, __kestvec_dst: &mut [u8]) {
            ::core::debug_assert_eq!(
                <Self as kestvec::ule::EncodeAsVarULE<PersonULE>>::encode_var_ule_len(self),
                __kestvec_dst.len()
            );
            const __KESTVEC_ZERO: usize = 0;
            const __KESTVEC_SIZE_0: usize =
                ::core::mem::size_of::<<u32 as kestvec::ule::AsULE>::ULE>();
            const __KESTVEC_OFFSET_0: usize = __KESTVEC_ZERO + __KESTVEC_SIZE_0;
            #[expect(clippy::indexing_slicing)]
            let __kestvec_out =
                &mut __kestvec_dst[__KESTVEC_ZERO..__KESTVEC_ZERO + __KESTVEC_SIZE_0];
            let __kestvec_unaligned = kestvec::ule::AsULE::to_unaligned(self.id);
            let __kestvec_unaligned_slice = &[__kestvec_unaligned];
            let __kestvec_src =
                <<u32 as kestvec::ule::AsULE>::ULE as kestvec::ule::ULE>::slice_as_bytes(
                    __kestvec_unaligned_slice,
                );
            __kestvec_out.copy_from_slice(__kestvec_src);
            #[expect(clippy::indexing_slicing)]
            let __kestvec_out = &mut __kestvec_dst[__KESTVEC_OFFSET_0..];
            <str as kestvec::ule::EncodeAsVarULE<str>>::encode_var_ule_write(
                &*self.name,
                __kestvec_out,
            )
        }
    }

    #[allow(deprecated)]
    unsafe impl<'a> kestvec::ule::EncodeAsVarULE<PersonULE> for &'_ Person<'a> {
        fn encode_var_ule_as_slices<__KestvecR>(
            &self,
            __kestvec_cb: impl ::core::ops::FnOnce(&[&[u8]]) -> __KestvecR,
        ) -> __KestvecR {
            ::core::unreachable!("other two methods implemented")
        }
        fn encode_var_ule_len(&self) -> usize {
            <Person<'a> as kestvec::ule::EncodeAsVarULE<PersonULE>>::encode_var_ule_len(*self)
        }
        fn encode_var_ule_write(&self, __kestvec_dst: &mut [u8]) {
            <Person<'a> as kestvec::ule::EncodeAsVarULE<PersonULE>>::encode_var_ule_write(
                *self,
                __kestvec_dst,
            )
        }
    }

    impl<'a> kestvec::__kestvec_internal_reexport::KestFrom<'a, PersonULE> for Person<'a> {
        fn kest_from(__kestvec_other: &'a PersonULE) -> Self {
            Self {
                id: <u32 as kestvec::ule::AsULE>::from_unaligned(__kestvec_other.id),
                name: <Cow<'a, str> as kestvec::__kestvec_internal_reexport::KestFrom<'a, str>>::kest_from(
                    &__kestvec_other.name,
                ),
            }
        }
    }

    impl<'a> From<&'a PersonULE> for Person<'a> {
        fn from(__kestvec_other: &'a PersonULE) -> Self {
            <Self as kestvec::__kestvec_internal_reexport::KestFrom<'a, PersonULE>>::kest_from(
                __kestvec_other,
            )
        }
    }

    #[allow(non_upper_case_globals)]
    const __IMPL_VarULE_FOR_PersonULE_ULE_SIZE: usize =
        0 + ::core::mem::size_of::<<u32 as kestvec::ule::AsULE>::ULE>();

    unsafe impl kestvec::ule::VarULE for PersonULE {
        #[inline]
        fn validate_bytes(
            __kestvec_bytes_one: &[u8],
        ) -> ::core::result::Result<(), kestvec::ule::UleError> {
            const __KESTVEC_ZERO: usize = 0;
            const __KESTVEC_SIZE_0: usize =
                ::core::mem::size_of::<<u32 as kestvec::ule::AsULE>::ULE>();
            const __KESTVEC_OFFSET_0: usize = __KESTVEC_ZERO + __KESTVEC_SIZE_0;
            let ::core::option::Option::Some(__kestvec_last_field_bytes) =
                __kestvec_bytes_one.get(__KESTVEC_OFFSET_0..)
            else {
                return ::core::result::Result::Err(kestvec::ule::UleError::parse::<Self>());
            };
            if let ::core::option::Option::Some(__kestvec_field_bytes) =
                __kestvec_bytes_one.get(__KESTVEC_ZERO..__KESTVEC_ZERO + __KESTVEC_SIZE_0)
            {
                <<u32 as kestvec::ule::AsULE>::ULE as kestvec::ule::ULE>::validate_bytes(
                    __kestvec_field_bytes,
                )?;
            } else {
                return ::core::result::Result::Err(kestvec::ule::UleError::parse::<Self>());
            }
            <str as kestvec::ule::VarULE>::validate_bytes(__kestvec_last_field_bytes)?;
            ::core::result::Result::Ok(())
        }

        #[inline]
        unsafe fn from_bytes_unchecked(__kestvec_bytes: &[u8]) -> &Self {
            let __kestvec_unsized_bytes =
                unsafe { __kestvec_bytes.get_unchecked(__IMPL_VarULE_FOR_PersonULE_ULE_SIZE..) };
            let __kestvec_unsized_ref = unsafe {
                <str as kestvec::ule::VarULE>::from_bytes_unchecked(__kestvec_unsized_bytes)
            };
            let __kestvec_metadata = (__kestvec_unsized_ref as *const str as *const [u8]).len();
            let __kestvec_entire_struct_as_slice: *const [u8] =
                ::core::ptr::slice_from_raw_parts(__kestvec_bytes.as_ptr(), __kestvec_metadata);
            unsafe { &*(__kestvec_entire_struct_as_slice as *const Self) }
        }
    }

    impl core::cmp::PartialOrd for PersonULE {
        fn partial_cmp(&self, other: &Self) -> ::core::option::Option<core::cmp::Ordering> {
            ::core::option::Option::Some(core::cmp::Ord::cmp(self, other))
        }
    }

    impl core::cmp::Ord for PersonULE {
        fn cmp(&self, other: &Self) -> core::cmp::Ordering {
            let this =
                <Person as kestvec::__kestvec_internal_reexport::KestFrom<PersonULE>>::kest_from(
                    self,
                );
            let other =
                <Person as kestvec::__kestvec_internal_reexport::KestFrom<PersonULE>>::kest_from(
                    other,
                );
            <Person as core::cmp::Ord>::cmp(&this, &other)
        }
    }

    impl core::cmp::PartialEq for PersonULE {
        fn eq(&self, other: &Self) -> bool {
            <Self as kestvec::ule::VarULE>::as_bytes(self)
                == <Self as kestvec::ule::VarULE>::as_bytes(other)
        }
    }

    impl core::cmp::Eq for PersonULE {}

    impl<'a> kestvec::maps::KestMapKV<'a> for PersonULE {
        type Container = kestvec::VarKestVec<'a, PersonULE>;
        type Slice = kestvec::VarKestSlice<PersonULE>;
        type GetType = PersonULE;
        type OwnedType = kestvec::__kestvec_internal_reexport::boxed::Box<PersonULE>;
    }

    #[cfg(feature = "serde")]
    impl kestvec::__kestvec_internal_reexport::serde::Serialize for PersonULE {
        fn serialize<S>(&self, serializer: S) -> Result<S::Ok, S::Error>
        where
            S: kestvec::__kestvec_internal_reexport::serde::Serializer,
        {
            if serializer.is_human_readable() {
                let this = <Person as kestvec::__kestvec_internal_reexport::KestFrom<PersonULE>>::kest_from(self);
                <Person as kestvec::__kestvec_internal_reexport::serde::Serialize>::serialize(
                    &this, serializer,
                )
            } else {
                serializer.serialize_bytes(kestvec::ule::VarULE::as_bytes(self))
            }
        }
    }

    #[cfg(feature = "serde")]
    impl<'de> kestvec::__kestvec_internal_reexport::serde::Deserialize<'de>
        for kestvec::__kestvec_internal_reexport::boxed::Box<PersonULE>
    {
        fn deserialize<D>(deserializer: D) -> Result<Self, D::Error>
        where
            D: kestvec::__kestvec_internal_reexport::serde::Deserializer<'de>,
        {
            if deserializer.is_human_readable() {
                let this = <Person as kestvec::__kestvec_internal_reexport::serde::Deserialize>::deserialize(deserializer)?;
                Ok(kestvec::ule::encode_varule_to_box(&this))
            } else {
                let deserialized =
                    <&PersonULE as kestvec::__kestvec_internal_reexport::serde::Deserialize>::deserialize(deserializer)?;
                Ok(kestvec::ule::VarULE::to_boxed(deserialized))
            }
        }
    }

    #[cfg(feature = "serde")]
    impl<'a, 'de: 'a> kestvec::__kestvec_internal_reexport::serde::Deserialize<'de> for &'a PersonULE {
        fn deserialize<D>(deserializer: D) -> Result<Self, D::Error>
        where
            D: kestvec::__kestvec_internal_reexport::serde::Deserializer<'de>,
        {
            if !deserializer.is_human_readable() {
                let bytes = <&[u8] as kestvec::__kestvec_internal_reexport::serde::Deserialize>::deserialize(deserializer)?;
                <PersonULE as kestvec::ule::VarULE>::parse_bytes(bytes)
                    .map_err(kestvec::__kestvec_internal_reexport::serde::de::Error::custom)
            } else {
                Err(
                    kestvec::__kestvec_internal_reexport::serde::de::Error::custom(
                        "&PersonULE can only deserialize in zero-copy ways",
                    ),
                )
            }
        }
    }

    impl core::fmt::Debug for PersonULE {
        fn fmt(&self, f: &mut core::fmt::Formatter) -> core::fmt::Result {
            let this =
                <Person as kestvec::__kestvec_internal_reexport::KestFrom<PersonULE>>::kest_from(
                    self,
                );
            <Person as core::fmt::Debug>::fmt(&this, f)
        }
    }

    impl kestvec::__kestvec_internal_reexport::borrow::ToOwned for PersonULE {
        type Owned = kestvec::__kestvec_internal_reexport::boxed::Box<Self>;
        fn to_owned(&self) -> Self::Owned {
            kestvec::ule::encode_varule_to_box(self)
        }
    }

    impl core::hash::Hash for PersonULE {
        fn hash<H>(&self, state: &mut H)
        where
            H: core::hash::Hasher,
        {
            state.write(<PersonULE as kestvec::ule::VarULE>::as_bytes(self));
        }
    }
}

mod record {
    use super::person::{Person, PersonULE};
    use kestvec::VarKestVec;

    // `who` carries `#[kestvec::varule(PersonULE)]` in the user's code; the
    // macro removes it.
    #[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
    pub struct Record<'a> {
        pub title: &'a str,
        pub tag: u16,
        pub data: &'a [u8],
        pub notes: VarKestVec<'a, str>,
        pub who: Person<'a>,
    }

    #[repr(C, packed)]
    #[doc = "[`VarULE`](kestvec::ule::VarULE) type for [`Record`]. See [`Record`] for documentation."]
    #[allow(missing_docs)]
    pub struct RecordULE {
        pub tag: <u16 as kestvec::ule::AsULE>::ULE,
        unsized_fields: kestvec::ule::MultiFieldsULE<4usize, kestvec::vecs::Index8>,
    }

    impl RecordULE {
        #[doc = "Access the VarULE type behind the unsized `title` field"]
        pub fn title<'a>(&'a self) -> &'a str {
            unsafe { self.unsized_fields.get_field::<str>(0usize) }
        }
        #[doc = "Access the VarULE type behind the unsized `data` field"]
        pub fn data<'a>(&'a self) -> &'a [u8] {
            unsafe { self.unsized_fields.get_field::<[u8]>(1usize) }
        }
        #[doc = "Access the VarULE type behind the unsized `notes` field"]
        pub fn notes<'a>(&'a self) -> &'a kestvec::VarKestSlice<str> {
            unsafe {
                self.unsized_fields
                    .get_field::<kestvec::VarKestSlice<str>>(2usize)
            }
        }
        #[doc = "Access the VarULE type behind the unsized `who` field"]
        pub fn who<'a>(&'a self) -> &'a PersonULE {
            unsafe { self.unsized_fields.get_field::<PersonULE>(3usize) }
        }
    }

    #[allow(deprecated)]
    unsafe impl<'a> kestvec::ule::EncodeAsVarULE<RecordULE> for Record<'a> {
        fn encode_var_ule_as_slices<__KestvecR>(
            &self,
            __kestvec_cb: impl ::core::ops::FnOnce(&[&[u8]]) -> __KestvecR,
        ) -> __KestvecR {
            ::core::unreachable!("other two methods implemented")
        }
        fn encode_var_ule_len(&self) -> usize {
            ::core::mem::size_of::<<u16 as kestvec::ule::AsULE>::ULE>()
                + kestvec::ule::MultiFieldsULE::<4usize, kestvec::vecs::Index8>::compute_encoded_len_for([
                    <str as kestvec::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.title),
                    <[u8] as kestvec::ule::EncodeAsVarULE<[u8]>>::encode_var_ule_len(&*self.data),
                    <kestvec::VarKestSlice<str> as kestvec::ule::EncodeAsVarULE<kestvec::VarKestSlice<str>>>::encode_var_ule_len(&*self.notes),
                    <Person<'a> as kestvec::ule::EncodeAsVarULE<PersonULE>>::encode_var_ule_len(&self.who),
                ])
        }
        fn encode_var_ule_write(&self, __kestvec_dst: &mut [u8]) {
            ::core::debug_assert_eq!(
                <Self as kestvec::ule::EncodeAsVarULE<RecordULE>>::encode_var_ule_len(self),
                __kestvec_dst.len()
            );
            const __KESTVEC_ZERO: usize = 0;
            const __KESTVEC_SIZE_0: usize =
                ::core::mem::size_of::<<u16 as kestvec::ule::AsULE>::ULE>();
            const __KESTVEC_OFFSET_0: usize = __KESTVEC_ZERO + __KESTVEC_SIZE_0;
            #[expect(clippy::indexing_slicing)]
            let __kestvec_out =
                &mut __kestvec_dst[__KESTVEC_ZERO..__KESTVEC_ZERO + __KESTVEC_SIZE_0];
            let __kestvec_unaligned = kestvec::ule::AsULE::to_unaligned(self.tag);
            let __kestvec_unaligned_slice = &[__kestvec_unaligned];
            let __kestvec_src =
                <<u16 as kestvec::ule::AsULE>::ULE as kestvec::ule::ULE>::slice_as_bytes(
                    __kestvec_unaligned_slice,
                );
            __kestvec_out.copy_from_slice(__kestvec_src);
            #[expect(clippy::indexing_slicing)]
            let __kestvec_out = &mut __kestvec_dst[__KESTVEC_OFFSET_0..];
            let __kestvec_lengths = [
                <str as kestvec::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.title),
                <[u8] as kestvec::ule::EncodeAsVarULE<[u8]>>::encode_var_ule_len(&*self.data),
                <kestvec::VarKestSlice<str> as kestvec::ule::EncodeAsVarULE<
                    kestvec::VarKestSlice<str>,
                >>::encode_var_ule_len(&*self.notes),
                <Person<'a> as kestvec::ule::EncodeAsVarULE<PersonULE>>::encode_var_ule_len(
                    &self.who,
                ),
            ];
            let __kestvec_multi =
                kestvec::ule::MultiFieldsULE::<4usize, kestvec::vecs::Index8>::new_from_lengths_partially_initialized(
                    __kestvec_lengths,
                    __kestvec_out,
                );
            unsafe {
                __kestvec_multi.set_field_at::<str, str>(0usize, &*self.title);
                __kestvec_multi.set_field_at::<[u8], [u8]>(1usize, &*self.data);
                __kestvec_multi
                    .set_field_at::<kestvec::VarKestSlice<str>, kestvec::VarKestSlice<str>>(
                        2usize,
                        &*self.notes,
                    );
                __kestvec_multi.set_field_at::<PersonULE, Person<'a>>(3usize, &self.who);
            }
        }
    }

    #[allow(deprecated)]
    unsafe impl<'a> kestvec::ule::EncodeAsVarULE<RecordULE> for &'_ Record<'a> {
        fn encode_var_ule_as_slices<__KestvecR>(
            &self,
            __kestvec_cb: impl ::core::ops::FnOnce(&[&[u8]]) -> __KestvecR,
        ) -> __KestvecR {
            ::core::unreachable!("other two methods implemented")
        }
        fn encode_var_ule_len(&self) -> usize {
            <Record<'a> as kestvec::ule::EncodeAsVarULE<RecordULE>>::encode_var_ule_len(*self)
        }
        fn encode_var_ule_write(&self, __kestvec_dst: &mut [u8]) {
            <Record<'a> as kestvec::ule::EncodeAsVarULE<RecordULE>>::encode_var_ule_write(
                *self,
                __kestvec_dst,
            )
        }
    }

    impl<'a> kestvec::__kestvec_internal_reexport::KestFrom<'a, RecordULE> for Record<'a> {
        fn kest_from(__kestvec_other: &'a RecordULE) -> Self {
            Self {
                tag: <u16 as kestvec::ule::AsULE>::from_unaligned(__kestvec_other.tag),
                title: <&'a str as kestvec::__kestvec_internal_reexport::KestFrom<'a, str>>::kest_from(
                    &__kestvec_other.title(),
                ),
                data: <&'a [u8] as kestvec::__kestvec_internal_reexport::KestFrom<'a, [u8]>>::kest_from(
                    &__kestvec_other.data(),
                ),
                notes: <VarKestVec<'a, str> as kestvec::__kestvec_internal_reexport::KestFrom<
                    'a,
                    kestvec::VarKestSlice<str>,
                >>::kest_from(&__kestvec_other.notes()),
                who: <Person<'a> as kestvec::__kestvec_internal_reexport::KestFrom<'a, PersonULE>>::kest_from(
                    &__kestvec_other.who(),
                ),
            }
        }
    }

    impl<'a> From<&'a RecordULE> for Record<'a> {
        fn from(__kestvec_other: &'a RecordULE) -> Self {
            <Self as kestvec::__kestvec_internal_reexport::KestFrom<'a, RecordULE>>::kest_from(
                __kestvec_other,
            )
        }
    }

    #[allow(non_upper_case_globals)]
    const __IMPL_VarULE_FOR_RecordULE_ULE_SIZE: usize =
        0 + ::core::mem::size_of::<<u16 as kestvec::ule::AsULE>::ULE>();

    unsafe impl kestvec::ule::VarULE for RecordULE {
        #[inline]
        fn validate_bytes(
            __kestvec_bytes_one: &[u8],
        ) -> ::core::result::Result<(), kestvec::ule::UleError> {
            const __KESTVEC_ZERO: usize = 0;
            const __KESTVEC_SIZE_0: usize =
                ::core::mem::size_of::<<u16 as kestvec::ule::AsULE>::ULE>();
            const __KESTVEC_OFFSET_0: usize = __KESTVEC_ZERO + __KESTVEC_SIZE_0;
            let ::core::option::Option::Some(__kestvec_last_field_bytes) =
                __kestvec_bytes_one.get(__KESTVEC_OFFSET_0..)
            else {
                return ::core::result::Result::Err(kestvec::ule::UleError::parse::<Self>());
            };
            if let ::core::option::Option::Some(__kestvec_field_bytes) =
                __kestvec_bytes_one.get(__KESTVEC_ZERO..__KESTVEC_ZERO + __KESTVEC_SIZE_0)
            {
                <<u16 as kestvec::ule::AsULE>::ULE as kestvec::ule::ULE>::validate_bytes(
                    __kestvec_field_bytes,
                )?;
            } else {
                return ::core::result::Result::Err(kestvec::ule::UleError::parse::<Self>());
            }
            // The multi-field validator, in place of the default tail check.
            let __kestvec_multi =
                <kestvec::ule::MultiFieldsULE<4usize, kestvec::vecs::Index8> as kestvec::ule::VarULE>::parse_bytes(
                    __kestvec_last_field_bytes,
                )?;
            unsafe {
                __kestvec_multi.validate_field::<str>(0usize)?;
                __kestvec_multi.validate_field::<[u8]>(1usize)?;
                __kestvec_multi.validate_field::<kestvec::VarKestSlice<str>>(2usize)?;
                __kestvec_multi.validate_field::<PersonULE>(3usize)?;
            }
            // derive(VarULE)'s compile-time proof of the tail's place and
            // the alignment, here over a `MultiFieldsULE` tail.
            const _: () = {
                let __kestvec_buffer = [0u8; __KESTVEC_OFFSET_0 + 4096];
                let __kestvec_whole =
                    ::core::ptr::slice_from_raw_parts(__kestvec_buffer.as_ptr(), 0)
                        as *const RecordULE;
                let __kestvec_tail =
                    unsafe { ::core::ptr::addr_of!((*__kestvec_whole).unsized_fields) };
                ::core::assert!(
                    unsafe {
                        __kestvec_tail
                            .cast::<u8>()
                            .offset_from(__kestvec_buffer.as_ptr())
                    } == __KESTVEC_OFFSET_0 as isize,
                    "the tail does not start where the sized fields end"
                );
                ::core::assert!(
                    ::core::mem::align_of_val(unsafe { &*__kestvec_whole }) == 1,
                    "the companion does not have alignment 1"
                );
            };
            ::core::result::Result::Ok(())
        }

        #[inline]
        unsafe fn from_bytes_unchecked(__kestvec_bytes: &[u8]) -> &Self {
            let __kestvec_unsized_bytes =
                unsafe { __kestvec_bytes.get_unchecked(__IMPL_VarULE_FOR_RecordULE_ULE_SIZE..) };
            let __kestvec_unsized_ref = unsafe {
                <kestvec::ule::MultiFieldsULE<4usize, kestvec::vecs::Index8> as kestvec::ule::VarULE>::from_bytes_unchecked(
                    __kestvec_unsized_bytes,
                )
            };
            let __kestvec_metadata = (__kestvec_unsized_ref
                as *const kestvec::ule::MultiFieldsULE<4usize, kestvec::vecs::Index8>
                as *const [u8])
                .len();
            let __kestvec_entire_struct_as_slice: *const [u8] =
                ::core::ptr::slice_from_raw_parts(__kestvec_bytes.as_ptr(), __kestvec_metadata);
            unsafe { &*(__kestvec_entire_struct_as_slice as *const Self) }
        }
    }

    impl core::cmp::PartialOrd for RecordULE {
        fn partial_cmp(&self, other: &Self) -> ::core::option::Option<core::cmp::Ordering> {
            ::core::option::Option::Some(core::cmp::Ord::cmp(self, other))
        }
    }

    impl core::cmp::Ord for RecordULE {
        fn cmp(&self, other: &Self) -> core::cmp::Ordering {
            let this =
                <Record as kestvec::__kestvec_internal_reexport::KestFrom<RecordULE>>::kest_from(
                    self,
                );
            let other =
                <Record as kestvec::__kestvec_internal_reexport::KestFrom<RecordULE>>::kest_from(
                    other,
                );
            <Record as core::cmp::Ord>::cmp(&this, &other)
        }
    }

    impl core::cmp::PartialEq for RecordULE {
        fn eq(&self, other: &Self) -> bool {
            <Self as kestvec::ule::VarULE>::as_bytes(self)
                == <Self as kestvec::ule::VarULE>::as_bytes(other)
        }
    }

    impl core::cmp::Eq for RecordULE {}

    impl<'a> kestvec::maps::KestMapKV<'a> for RecordULE {
        type Container = kestvec::VarKestVec<'a, RecordULE>;
        type Slice = kestvec::VarKestSlice<RecordULE>;
        type GetType = RecordULE;
        type OwnedType = kestvec::__kestvec_internal_reexport::boxed::Box<RecordULE>;
    }

    impl core::fmt::Debug for RecordULE {
        fn fmt(&self, f: &mut core::fmt::Formatter) -> core::fmt::Result {
            let this =
                <Record as kestvec::__kestvec_internal_reexport::KestFrom<RecordULE>>::kest_from(
                    self,
                );
            <Record as core::fmt::Debug>::fmt(&this, f)
        }
    }

    impl kestvec::__kestvec_internal_reexport::borrow::ToOwned for RecordULE {
        type Owned = kestvec::__kestvec_internal_reexport::boxed::Box<Self>;
        fn to_owned(&self) -> Self::Owned {
            kestvec::ule::encode_varule_to_box(self)
        }
    }
}

mod pair {
    use kestvec::{KestVec, VarKestCow};

    // `KestVec` has no `Ord`, so the user writes `skip_derive(Ord)`; the
    // companion gets `Debug` and `Hash` on request.
    #[derive(Clone, Debug, PartialEq, Eq)]
    pub struct Pair<'a>(
        pub u8,
        pub &'a str,
        pub KestVec<'a, u32>,
        pub VarKestCow<'a, [u8]>,
    );

    #[repr(C, packed)]
    #[doc = "[`VarULE`](kestvec::ule::VarULE) type for [`Pair`]. See [`Pair`] for documentation."]
    #[allow(missing_docs)]
    pub struct PairULE(
        pub <u8 as kestvec::ule::AsULE>::ULE,
        kestvec::ule::MultiFieldsULE<3usize, kestvec::vecs::Index16>,
    );

    impl PairULE {
        #[doc = "Access the VarULE type behind tuple struct field #1"]
        pub fn field_1<'a>(&'a self) -> &'a str {
            unsafe { self.1.get_field::<str>(0usize) }
        }
        #[doc = "Access the VarULE type behind tuple struct field #2"]
        pub fn field_2<'a>(&'a self) -> &'a kestvec::KestSlice<u32> {
            unsafe { self.1.get_field::<kestvec::KestSlice<u32>>(1usize) }
        }
        #[doc = "Access the VarULE type behind tuple struct field #3"]
        pub fn field_3<'a>(&'a self) -> &'a [u8] {
            unsafe { self.1.get_field::<[u8]>(2usize) }
        }
    }

    #[allow(deprecated)]
    unsafe impl<'a> kestvec::ule::EncodeAsVarULE<PairULE> for Pair<'a> {
        fn encode_var_ule_as_slices<__KestvecR>(
            &self,
            __kestvec_cb: impl ::core::ops::FnOnce(&[&[u8]]) -> __KestvecR,
        ) -> __KestvecR {
            ::core::unreachable!("other two methods implemented")
        }
        fn encode_var_ule_len(&self) -> usize {
            ::core::mem::size_of::<<u8 as kestvec::ule::AsULE>::ULE>()
                + kestvec::ule::MultiFieldsULE::<3usize, kestvec::vecs::Index16>::compute_encoded_len_for([
                    <str as kestvec::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.1),
                    <kestvec::KestSlice<u32> as kestvec::ule::EncodeAsVarULE<kestvec::KestSlice<u32>>>::encode_var_ule_len(&*self.2),
                    <[u8] as kestvec::ule::EncodeAsVarULE<[u8]>>::encode_var_ule_len(&*self.3),
                ])
        }
        fn encode_var_ule_write(&self, __kestvec_dst: &mut [u8]) {
            ::core::debug_assert_eq!(
                <Self as kestvec::ule::EncodeAsVarULE<PairULE>>::encode_var_ule_len(self),
                __kestvec_dst.len()
            );
            const __KESTVEC_ZERO: usize = 0;
            const __KESTVEC_SIZE_0: usize =
                ::core::mem::size_of::<<u8 as kestvec::ule::AsULE>::ULE>();
            const __KESTVEC_OFFSET_0: usize = __KESTVEC_ZERO + __KESTVEC_SIZE_0;
            #[expect(clippy::indexing_slicing)]
            let __kestvec_out =
                &mut __kestvec_dst[__KESTVEC_ZERO..__KESTVEC_ZERO + __KESTVEC_SIZE_0];
            let __kestvec_unaligned = kestvec::ule::AsULE::to_unaligned(self.0);
            let __kestvec_unaligned_slice = &[__kestvec_unaligned];
            let __kestvec_src =
                <<u8 as kestvec::ule::AsULE>::ULE as kestvec::ule::ULE>::slice_as_bytes(
                    __kestvec_unaligned_slice,
                );
            __kestvec_out.copy_from_slice(__kestvec_src);
            #[expect(clippy::indexing_slicing)]
            let __kestvec_out = &mut __kestvec_dst[__KESTVEC_OFFSET_0..];
            let __kestvec_lengths = [
                <str as kestvec::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.1),
                <kestvec::KestSlice<u32> as kestvec::ule::EncodeAsVarULE<
                    kestvec::KestSlice<u32>,
                >>::encode_var_ule_len(&*self.2),
                <[u8] as kestvec::ule::EncodeAsVarULE<[u8]>>::encode_var_ule_len(&*self.3),
            ];
            let __kestvec_multi =
                kestvec::ule::MultiFieldsULE::<3usize, kestvec::vecs::Index16>::new_from_lengths_partially_initialized(
                    __kestvec_lengths,
                    __kestvec_out,
                );
            unsafe {
                __kestvec_multi.set_field_at::<str, str>(0usize, &*self.1);
                __kestvec_multi.set_field_at::<kestvec::KestSlice<u32>, kestvec::KestSlice<u32>>(
                    1usize, &*self.2,
                );
                __kestvec_multi.set_field_at::<[u8], [u8]>(2usize, &*self.3);
            }
        }
    }

    #[allow(deprecated)]
    unsafe impl<'a> kestvec::ule::EncodeAsVarULE<PairULE> for &'_ Pair<'a> {
        fn encode_var_ule_as_slices<__KestvecR>(
            &self,
            __kestvec_cb: impl ::core::ops::FnOnce(&[&[u8]]) -> __KestvecR,
        ) -> __KestvecR {
            ::core::unreachable!("other two methods implemented")
        }
        fn encode_var_ule_len(&self) -> usize {
            <Pair<'a> as kestvec::ule::EncodeAsVarULE<PairULE>>::encode_var_ule_len(*self)
        }
        fn encode_var_ule_write(&self, __kestvec_dst: &mut [u8]) {
            <Pair<'a> as kestvec::ule::EncodeAsVarULE<PairULE>>::encode_var_ule_write(
                *self,
                __kestvec_dst,
            )
        }
    }

    impl<'a> kestvec::__kestvec_internal_reexport::KestFrom<'a, PairULE> for Pair<'a> {
        fn kest_from(__kestvec_other: &'a PairULE) -> Self {
            Self(
                <u8 as kestvec::ule::AsULE>::from_unaligned(__kestvec_other.0),
                <&'a str as kestvec::__kestvec_internal_reexport::KestFrom<'a, str>>::kest_from(
                    &__kestvec_other.field_1(),
                ),
                <KestVec<'a, u32> as kestvec::__kestvec_internal_reexport::KestFrom<
                    'a,
                    kestvec::KestSlice<u32>,
                >>::kest_from(&__kestvec_other.field_2()),
                <VarKestCow<'a, [u8]> as kestvec::__kestvec_internal_reexport::KestFrom<
                    'a,
                    [u8],
                >>::kest_from(&__kestvec_other.field_3()),
            )
        }
    }

    impl<'a> From<&'a PairULE> for Pair<'a> {
        fn from(__kestvec_other: &'a PairULE) -> Self {
            <Self as kestvec::__kestvec_internal_reexport::KestFrom<'a, PairULE>>::kest_from(
                __kestvec_other,
            )
        }
    }

    #[allow(non_upper_case_globals)]
    const __IMPL_VarULE_FOR_PairULE_ULE_SIZE: usize =
        0 + ::core::mem::size_of::<<u8 as kestvec::ule::AsULE>::ULE>();

    unsafe impl kestvec::ule::VarULE for PairULE {
        #[inline]
        fn validate_bytes(
            __kestvec_bytes_one: &[u8],
        ) -> ::core::result::Result<(), kestvec::ule::UleError> {
            const __KESTVEC_ZERO: usize = 0;
            const __KESTVEC_SIZE_0: usize =
                ::core::mem::size_of::<<u8 as kestvec::ule::AsULE>::ULE>();
            const __KESTVEC_OFFSET_0: usize = __KESTVEC_ZERO + __KESTVEC_SIZE_0;
            let ::core::option::Option::Some(__kestvec_last_field_bytes) =
                __kestvec_bytes_one.get(__KESTVEC_OFFSET_0..)
            else {
                return ::core::result::Result::Err(kestvec::ule::UleError::parse::<Self>());
            };
            if let ::core::option::Option::Some(__kestvec_field_bytes) =
                __kestvec_bytes_one.get(__KESTVEC_ZERO..__KESTVEC_ZERO + __KESTVEC_SIZE_0)
            {
                <<u8 as kestvec::ule::AsULE>::ULE as kestvec::ule::ULE>::validate_bytes(
                    __kestvec_field_bytes,
                )?;
            } else {
                return ::core::result::Result::Err(kestvec::ule::UleError::parse::<Self>());
            }
            let __kestvec_multi =
                <kestvec::ule::MultiFieldsULE<3usize, kestvec::vecs::Index16> as kestvec::ule::VarULE>::parse_bytes(
                    __kestvec_last_field_bytes,
                )?;
            unsafe {
                __kestvec_multi.validate_field::<str>(0usize)?;
                __kestvec_multi.validate_field::<kestvec::KestSlice<u32>>(1usize)?;
                __kestvec_multi.validate_field::<[u8]>(2usize)?;
            }
            ::core::result::Result::Ok(())
        }

        #[inline]
        unsafe fn from_bytes_unchecked(__kestvec_bytes: &[u8]) -> &Self {
            let __kestvec_unsized_bytes =
                unsafe { __kestvec_bytes.get_unchecked(__IMPL_VarULE_FOR_PairULE_ULE_SIZE..) };
            let __kestvec_unsized_ref = unsafe {
                <kestvec::ule::MultiFieldsULE<3usize, kestvec::vecs::Index16> as kestvec::ule::VarULE>::from_bytes_unchecked(
                    __kestvec_unsized_bytes,
                )
            };
            let __kestvec_metadata = (__kestvec_unsized_ref
                as *const kestvec::ule::MultiFieldsULE<3usize, kestvec::vecs::Index16>
                as *const [u8])
                .len();
            let __kestvec_entire_struct_as_slice: *const [u8] =
                ::core::ptr::slice_from_raw_parts(__kestvec_bytes.as_ptr(), __kestvec_metadata);
            unsafe { &*(__kestvec_entire_struct_as_slice as *const Self) }
        }
    }

    impl core::cmp::PartialEq for PairULE {
        fn eq(&self, other: &Self) -> bool {
            <Self as kestvec::ule::VarULE>::as_bytes(self)
                == <Self as kestvec::ule::VarULE>::as_bytes(other)
        }
    }

    impl core::cmp::Eq for PairULE {}

    impl<'a> kestvec::maps::KestMapKV<'a> for PairULE {
        type Container = kestvec::VarKestVec<'a, PairULE>;
        type Slice = kestvec::VarKestSlice<PairULE>;
        type GetType = PairULE;
        type OwnedType = kestvec::__kestvec_internal_reexport::boxed::Box<PairULE>;
    }

    impl core::fmt::Debug for PairULE {
        fn fmt(&self, f: &mut core::fmt::Formatter) -> core::fmt::Result {
            let this =
                <Pair as kestvec::__kestvec_internal_reexport::KestFrom<PairULE>>::kest_from(self);
            <Pair as core::fmt::Debug>::fmt(&this, f)
        }
    }

    impl kestvec::__kestvec_internal_reexport::borrow::ToOwned for PairULE {
        type Owned = kestvec::__kestvec_internal_reexport::boxed::Box<Self>;
        fn to_owned(&self) -> Self::Owned {
            kestvec::ule::encode_varule_to_box(self)
        }
    }

    impl core::hash::Hash for PairULE {
        fn hash<H>(&self, state: &mut H)
        where
            H: core::hash::Hasher,
        {
            state.write(<PairULE as kestvec::ule::VarULE>::as_bytes(self));
        }
    }
}

mod label {
    // Owned fields and no lifetime: no `KestFrom`, so no ordering or
    // `Debug` on the companion (they convert through it).
    #[derive(Clone, Debug, PartialEq, Eq)]
    pub struct Label {
        pub text: String,
        pub code: char,
        pub parts: Box<[u8]>,
        pub flags: Vec<bool>,
        pub short: Box<str>,
    }

    #[repr(C, packed)]
    #[doc = "[`VarULE`](kestvec::ule::VarULE) type for [`Label`]. See [`Label`] for documentation."]
    #[allow(missing_docs)]
    pub struct LabelULE {
        pub code: <char as kestvec::ule::AsULE>::ULE,
        unsized_fields: kestvec::ule::MultiFieldsULE<4usize, kestvec::vecs::Index32>,
    }

    impl LabelULE {
        #[doc = "Access the VarULE type behind the unsized `text` field"]
        pub fn text<'a>(&'a self) -> &'a str {
            unsafe { self.unsized_fields.get_field::<str>(0usize) }
        }
        #[doc = "Access the VarULE type behind the unsized `parts` field"]
        pub fn parts<'a>(&'a self) -> &'a [u8] {
            unsafe { self.unsized_fields.get_field::<[u8]>(1usize) }
        }
        #[doc = "Access the VarULE type behind the unsized `flags` field"]
        pub fn flags<'a>(&'a self) -> &'a [bool] {
            unsafe { self.unsized_fields.get_field::<[bool]>(2usize) }
        }
        #[doc = "Access the VarULE type behind the unsized `short` field"]
        pub fn short<'a>(&'a self) -> &'a str {
            unsafe { self.unsized_fields.get_field::<str>(3usize) }
        }
    }

    #[allow(deprecated)]
    unsafe impl kestvec::ule::EncodeAsVarULE<LabelULE> for Label {
        fn encode_var_ule_as_slices<__KestvecR>(
            &self,
            __kestvec_cb: impl ::core::ops::FnOnce(&[&[u8]]) -> __KestvecR,
        ) -> __KestvecR {
            ::core::unreachable!("other two methods implemented")
        }
        fn encode_var_ule_len(&self) -> usize {
            ::core::mem::size_of::<<char as kestvec::ule::AsULE>::ULE>()
                + kestvec::ule::MultiFieldsULE::<4usize, kestvec::vecs::Index32>::compute_encoded_len_for([
                    <str as kestvec::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.text),
                    <[u8] as kestvec::ule::EncodeAsVarULE<[u8]>>::encode_var_ule_len(&*self.parts),
                    <[bool] as kestvec::ule::EncodeAsVarULE<[bool]>>::encode_var_ule_len(&*self.flags),
                    <str as kestvec::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.short),
                ])
        }
        fn encode_var_ule_write(&self, __kestvec_dst: &mut [u8]) {
            ::core::debug_assert_eq!(
                <Self as kestvec::ule::EncodeAsVarULE<LabelULE>>::encode_var_ule_len(self),
                __kestvec_dst.len()
            );
            const __KESTVEC_ZERO: usize = 0;
            const __KESTVEC_SIZE_0: usize =
                ::core::mem::size_of::<<char as kestvec::ule::AsULE>::ULE>();
            const __KESTVEC_OFFSET_0: usize = __KESTVEC_ZERO + __KESTVEC_SIZE_0;
            #[expect(clippy::indexing_slicing)]
            let __kestvec_out =
                &mut __kestvec_dst[__KESTVEC_ZERO..__KESTVEC_ZERO + __KESTVEC_SIZE_0];
            let __kestvec_unaligned = kestvec::ule::AsULE::to_unaligned(self.code);
            let __kestvec_unaligned_slice = &[__kestvec_unaligned];
            let __kestvec_src =
                <<char as kestvec::ule::AsULE>::ULE as kestvec::ule::ULE>::slice_as_bytes(
                    __kestvec_unaligned_slice,
                );
            __kestvec_out.copy_from_slice(__kestvec_src);
            #[expect(clippy::indexing_slicing)]
            let __kestvec_out = &mut __kestvec_dst[__KESTVEC_OFFSET_0..];
            let __kestvec_lengths = [
                <str as kestvec::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.text),
                <[u8] as kestvec::ule::EncodeAsVarULE<[u8]>>::encode_var_ule_len(&*self.parts),
                <[bool] as kestvec::ule::EncodeAsVarULE<[bool]>>::encode_var_ule_len(&*self.flags),
                <str as kestvec::ule::EncodeAsVarULE<str>>::encode_var_ule_len(&*self.short),
            ];
            let __kestvec_multi =
                kestvec::ule::MultiFieldsULE::<4usize, kestvec::vecs::Index32>::new_from_lengths_partially_initialized(
                    __kestvec_lengths,
                    __kestvec_out,
                );
            unsafe {
                __kestvec_multi.set_field_at::<str, str>(0usize, &*self.text);
                __kestvec_multi.set_field_at::<[u8], [u8]>(1usize, &*self.parts);
                __kestvec_multi.set_field_at::<[bool], [bool]>(2usize, &*self.flags);
                __kestvec_multi.set_field_at::<str, str>(3usize, &*self.short);
            }
        }
    }

    #[allow(deprecated)]
    unsafe impl kestvec::ule::EncodeAsVarULE<LabelULE> for &'_ Label {
        fn encode_var_ule_as_slices<__KestvecR>(
            &self,
            __kestvec_cb: impl ::core::ops::FnOnce(&[&[u8]]) -> __KestvecR,
        ) -> __KestvecR {
            ::core::unreachable!("other two methods implemented")
        }
        fn encode_var_ule_len(&self) -> usize {
            <Label as kestvec::ule::EncodeAsVarULE<LabelULE>>::encode_var_ule_len(*self)
        }
        fn encode_var_ule_write(&self, __kestvec_dst: &mut [u8]) {
            <Label as kestvec::ule::EncodeAsVarULE<LabelULE>>::encode_var_ule_write(
                *self,
                __kestvec_dst,
            )
        }
    }

    #[allow(non_upper_case_globals)]
    const __IMPL_VarULE_FOR_LabelULE_ULE_SIZE: usize =
        0 + ::core::mem::size_of::<<char as kestvec::ule::AsULE>::ULE>();

    unsafe impl kestvec::ule::VarULE for LabelULE {
        #[inline]
        fn validate_bytes(
            __kestvec_bytes_one: &[u8],
        ) -> ::core::result::Result<(), kestvec::ule::UleError> {
            const __KESTVEC_ZERO: usize = 0;
            const __KESTVEC_SIZE_0: usize =
                ::core::mem::size_of::<<char as kestvec::ule::AsULE>::ULE>();
            const __KESTVEC_OFFSET_0: usize = __KESTVEC_ZERO + __KESTVEC_SIZE_0;
            let ::core::option::Option::Some(__kestvec_last_field_bytes) =
                __kestvec_bytes_one.get(__KESTVEC_OFFSET_0..)
            else {
                return ::core::result::Result::Err(kestvec::ule::UleError::parse::<Self>());
            };
            if let ::core::option::Option::Some(__kestvec_field_bytes) =
                __kestvec_bytes_one.get(__KESTVEC_ZERO..__KESTVEC_ZERO + __KESTVEC_SIZE_0)
            {
                <<char as kestvec::ule::AsULE>::ULE as kestvec::ule::ULE>::validate_bytes(
                    __kestvec_field_bytes,
                )?;
            } else {
                return ::core::result::Result::Err(kestvec::ule::UleError::parse::<Self>());
            }
            let __kestvec_multi =
                <kestvec::ule::MultiFieldsULE<4usize, kestvec::vecs::Index32> as kestvec::ule::VarULE>::parse_bytes(
                    __kestvec_last_field_bytes,
                )?;
            unsafe {
                __kestvec_multi.validate_field::<str>(0usize)?;
                __kestvec_multi.validate_field::<[u8]>(1usize)?;
                __kestvec_multi.validate_field::<[bool]>(2usize)?;
                __kestvec_multi.validate_field::<str>(3usize)?;
            }
            ::core::result::Result::Ok(())
        }

        #[inline]
        unsafe fn from_bytes_unchecked(__kestvec_bytes: &[u8]) -> &Self {
            let __kestvec_unsized_bytes =
                unsafe { __kestvec_bytes.get_unchecked(__IMPL_VarULE_FOR_LabelULE_ULE_SIZE..) };
            let __kestvec_unsized_ref = unsafe {
                <kestvec::ule::MultiFieldsULE<4usize, kestvec::vecs::Index32> as kestvec::ule::VarULE>::from_bytes_unchecked(
                    __kestvec_unsized_bytes,
                )
            };
            let __kestvec_metadata = (__kestvec_unsized_ref
                as *const kestvec::ule::MultiFieldsULE<4usize, kestvec::vecs::Index32>
                as *const [u8])
                .len();
            let __kestvec_entire_struct_as_slice: *const [u8] =
                ::core::ptr::slice_from_raw_parts(__kestvec_bytes.as_ptr(), __kestvec_metadata);
            unsafe { &*(__kestvec_entire_struct_as_slice as *const Self) }
        }
    }

    impl core::cmp::PartialEq for LabelULE {
        fn eq(&self, other: &Self) -> bool {
            <Self as kestvec::ule::VarULE>::as_bytes(self)
                == <Self as kestvec::ule::VarULE>::as_bytes(other)
        }
    }

    impl core::cmp::Eq for LabelULE {}

    impl<'a> kestvec::maps::KestMapKV<'a> for LabelULE {
        type Container = kestvec::VarKestVec<'a, LabelULE>;
        type Slice = kestvec::VarKestSlice<LabelULE>;
        type GetType = LabelULE;
        type OwnedType = kestvec::__kestvec_internal_reexport::boxed::Box<LabelULE>;
    }

    impl kestvec::__kestvec_internal_reexport::borrow::ToOwned for LabelULE {
        type Owned = kestvec::__kestvec_internal_reexport::boxed::Box<Self>;
        fn to_owned(&self) -> Self::Owned {
            kestvec::ule::encode_varule_to_box(self)
        }
    }

    impl core::hash::Hash for LabelULE {
        fn hash<H>(&self, state: &mut H)
        where
            H: core::hash::Hasher,
        {
            state.write(<LabelULE as kestvec::ule::VarULE>::as_bytes(self));
        }
    }
}

use kestvec::maps::KestMapKV;
use kestvec::ule::{encode_varule_to_box, EncodeAsVarULE, UleError, VarULE};
use kestvec::{KestFrom, KestVec, VarKestCow, VarKestVec};
use label::{Label, LabelULE};
use pair::{Pair, PairULE};
use person::{Person, PersonULE};
use record::{Record, RecordULE};
use std::borrow::{Cow, ToOwned};
use std::collections::hash_map::DefaultHasher;
use std::collections::BTreeSet;
use std::hash::{Hash, Hasher};

fn hash_of<T: Hash + ?Sized>(value: &T) -> u64 {
    let mut hasher = DefaultHasher::new();
    value.hash(&mut hasher);
    hasher.finish()
}

fn person(id: u32, name: &str) -> Person<'_> {
    Person {
        id,
        name: Cow::Borrowed(name),
    }
}

/// Encodes `value`, checks that the owning and the reference encoders agree
/// with `encode_varule_to_box`, and parses the bytes back.
fn encode<S, V>(value: &S) -> Vec<u8>
where
    S: EncodeAsVarULE<V>,
    for<'r> &'r S: EncodeAsVarULE<V>,
    V: VarULE + ?Sized,
{
    let mut bytes = vec![0xaa; value.encode_var_ule_len()];
    value.encode_var_ule_write(&mut bytes);
    let mut by_ref = vec![0x55; (&value).encode_var_ule_len()];
    (&value).encode_var_ule_write(&mut by_ref);
    assert_eq!(bytes, by_ref);
    let boxed: Box<V> = encode_varule_to_box(value);
    assert_eq!(boxed.as_bytes(), bytes);
    assert!(V::parse_bytes(&bytes).is_ok());
    bytes
}

#[test]
fn single_field_struct_round_trips_and_borrows() {
    let ada = person(0x0102_0304, "Ada Lovelace");
    let bytes = encode::<_, PersonULE>(&ada);
    assert_eq!(bytes[..4], [4, 3, 2, 1]);
    assert_eq!(&bytes[4..], b"Ada Lovelace");

    let view = PersonULE::parse_bytes(&bytes).unwrap();
    assert_eq!(core::mem::size_of_val(view), bytes.len());
    assert_eq!(&view.name, "Ada Lovelace");
    let back = Person::from(view);
    assert_eq!(back, ada);
    assert!(matches!(back.name, Cow::Borrowed(name) if name.as_ptr() == bytes[4..].as_ptr()));

    let owned: Box<PersonULE> = view.to_owned();
    assert_eq!(&*owned, view);
    assert_eq!(hash_of(&*owned), hash_of(view));
    assert_eq!(format!("{view:?}"), format!("{ada:?}"));
    // The empty tail is a valid value too.
    let nobody = person(7, "");
    assert_eq!(
        Person::from(&*encode_varule_to_box::<_, PersonULE>(&nobody)),
        nobody
    );
}

#[test]
fn multi_field_struct_round_trips_every_field_kind() {
    let notes = VarKestVec::<str>::from_elements(&["first", "", "third"]);
    let record = Record {
        title: "Notes",
        tag: 0xbeef,
        data: &[9, 8, 7],
        notes,
        who: person(42, "Grace"),
    };
    let bytes = encode::<_, RecordULE>(&record);
    let view = RecordULE::parse_bytes(&bytes).unwrap();
    assert_eq!(({ view.tag }).as_unsigned_int(), 0xbeef);
    assert_eq!(view.title(), "Notes");
    assert_eq!(view.data(), [9, 8, 7]);
    assert_eq!(
        view.notes().iter().collect::<Vec<_>>(),
        ["first", "", "third"]
    );
    assert_eq!(Person::from(view.who()), record.who);

    let back = Record::from(view);
    assert_eq!(back, record);
    // Everything variable-length borrows from `bytes`.
    let within = |p: *const u8| bytes.as_ptr_range().contains(&p);
    assert!(within(back.title.as_ptr()) && within(back.data.as_ptr()));
    assert!(back.notes.is_borrowed() && within(back.notes.as_bytes().as_ptr()));
    assert!(matches!(back.who.name, Cow::Borrowed(name) if within(name.as_ptr())));
    assert_eq!(format!("{view:?}"), format!("{record:?}"));
    assert_eq!(&*view.to_owned(), view);
}

#[test]
fn tuple_struct_round_trips_kest_vec_and_cow_fields() {
    let numbers = KestVec::from_values(&[1_u32, 0xdead_beef]);
    let value = Pair(
        3,
        "tuple",
        numbers,
        VarKestCow::from_encodeable(&vec![5_u8, 6]),
    );
    let bytes = encode::<_, PairULE>(&value);
    // One sized byte, then two 16-bit starts.
    assert_eq!(bytes[..5], [3, 5, 0, 13, 0]);
    let view = PairULE::parse_bytes(&bytes).unwrap();
    assert_eq!(view.field_1(), "tuple");
    assert_eq!(view.field_2().iter().collect::<Vec<_>>(), [1, 0xdead_beef]);
    assert_eq!(view.field_3(), [5, 6]);
    let back = Pair::from(view);
    assert_eq!(back, value);
    assert!(back.2.is_borrowed() && back.3.is_borrowed());
    assert_eq!(hash_of(view), hash_of(&*view.to_owned()));
}

#[test]
fn owned_struct_without_lifetime_round_trips() {
    let label = Label {
        text: "naïve".to_owned(),
        code: '€',
        parts: Box::from(&[1_u8, 2, 3][..]),
        flags: vec![true, false],
        short: Box::from(""),
    };
    let bytes = encode::<_, LabelULE>(&label);
    let view = LabelULE::parse_bytes(&bytes).unwrap();
    assert_eq!(
        <char as kestvec::ule::AsULE>::from_unaligned(view.code),
        '€'
    );
    assert_eq!(
        (view.text(), view.parts(), view.flags(), view.short()),
        ("naïve", &[1_u8, 2, 3][..], &[true, false][..], "")
    );
    let boxed: Box<LabelULE> = encode_varule_to_box(&label);
    assert!(*boxed == *view && *view.to_owned() == *view);
    assert_eq!(hash_of(&*boxed), hash_of(view));
}

/// Corruptions of otherwise valid bytes: each must be rejected by the
/// companion's validator, with no panic.
#[test]
fn validators_reject_corrupt_companions() {
    let record = Record {
        title: "ab",
        tag: 1,
        data: &[1],
        notes: VarKestVec::from_elements(&["x"]),
        who: person(2, "c"),
    };
    let good = encode::<_, RecordULE>(&record);
    // tag (2) | starts (3) | "ab" | [1] | notes: count 1, "x" | who: id 2, "c"
    assert_eq!(
        good,
        [1, 0, 2, 3, 8, b'a', b'b', 1, 1, 0, 0, 0, b'x', 2, 0, 0, 0, b'c']
    );
    let corrupt = |at: usize, byte: u8| {
        let mut bytes = good.clone();
        bytes[at] = byte;
        bytes
    };
    let cases: Vec<(Vec<u8>, UleError)> = vec![
        (good[..1].to_vec(), UleError::parse::<RecordULE>()), // shorter than the sized fields
        (
            good[..3].to_vec(),
            UleError::parse::<kestvec::ule::MultiFieldsULE<4, kestvec::vecs::Index8>>(),
        ),
        (
            corrupt(3, 1),
            UleError::parse::<kestvec::ule::MultiFieldsULE<4, kestvec::vecs::Index8>>(),
        ), // out of order
        (
            corrupt(4, 200),
            UleError::parse::<kestvec::ule::MultiFieldsULE<4, kestvec::vecs::Index8>>(),
        ), // past the end
        (corrupt(5, 0xff), UleError::parse::<str>()), // title not UTF-8
        (
            corrupt(8, 0),
            UleError::parse::<kestvec::VarKestSlice<str>>(),
        ), // notes: count 0
        (corrupt(12, 0xc3), UleError::parse::<str>()), // a note not UTF-8
        (corrupt(17, 0x80), UleError::parse::<str>()), // nested name not UTF-8
        (
            good[..good.len() - 5].to_vec(),
            UleError::parse::<PersonULE>(),
        ), // nested sized field cut
    ];
    for (bytes, expected) in cases {
        assert_eq!(
            RecordULE::parse_bytes(&bytes).err(),
            Some(expected),
            "{bytes:?}"
        );
    }

    let label = Label {
        text: String::new(),
        code: 'a',
        parts: Box::from(&[][..]),
        flags: vec![true],
        short: Box::from("s"),
    };
    let mut bytes = encode::<_, LabelULE>(&label);
    bytes[0..3].copy_from_slice(&[0x00, 0xd8, 0x00]); // a surrogate
    assert_eq!(
        LabelULE::parse_bytes(&bytes).err(),
        Some(UleError::parse::<kestvec::ule::CharULE>())
    );
    let mut bytes = encode::<_, LabelULE>(&label);
    let flag = bytes.len() - 2;
    bytes[flag] = 2; // not a bool
    assert_eq!(
        LabelULE::parse_bytes(&bytes).err(),
        Some(UleError::parse::<bool>())
    );
}

/// The companion orders through the user's `Ord` but compares equal by its
/// bytes; its map types hold companions.
#[test]
fn ordering_equality_and_map_types() {
    let people = [person(2, "b"), person(1, "z"), person(2, "a")];
    let boxed: BTreeSet<Box<PersonULE>> = people.iter().map(encode_varule_to_box).collect();
    let sorted: Vec<Person> = boxed.iter().map(|p| Person::from(&**p)).collect();
    assert_eq!(sorted, [person(1, "z"), person(2, "a"), person(2, "b")]);

    type Container<'a> = <PersonULE as KestMapKV<'a>>::Container;
    let stored: Container<'_> = VarKestVec::from_elements(&people);
    let bytes = stored.as_bytes().to_vec();
    let parsed: Container<'_> = VarKestVec::parse_bytes(&bytes).unwrap();
    assert_eq!(parsed.len(), 3);
    let back: Vec<Person> = parsed.iter().map(Person::kest_from).collect();
    assert_eq!(back, people);
    assert!(parsed.get(0).unwrap() > parsed.get(1).unwrap());
    assert_ne!(parsed.get(0), parsed.get(2));
}

#[cfg(feature = "serde")]
#[test]
fn human_readable_serde_goes_through_the_user_struct() {
    let ada = person(36, "Ada");
    let boxed: Box<PersonULE> = encode_varule_to_box(&ada);
    let json = serde_json::to_string(&*boxed).unwrap();
    assert_eq!(json, serde_json::to_string(&ada).unwrap());
    let back: Box<PersonULE> = serde_json::from_str(&json).unwrap();
    assert_eq!(back, boxed);
    let err = serde_json::from_str::<&PersonULE>(&json).unwrap_err();
    assert!(err
        .to_string()
        .contains("&PersonULE can only deserialize in zero-copy ways"));
}

/// A deserializer of one borrowed byte string that is not human-readable,
/// as a binary format is.
#[cfg(feature = "serde")]
struct BinaryBytes<'de>(&'de [u8]);

#[cfg(feature = "serde")]
impl<'de> serde::Deserializer<'de> for BinaryBytes<'de> {
    type Error = serde::de::value::Error;

    fn deserialize_any<V: serde::de::Visitor<'de>>(
        self,
        visitor: V,
    ) -> Result<V::Value, Self::Error> {
        visitor.visit_borrowed_bytes(self.0)
    }

    fn is_human_readable(&self) -> bool {
        false
    }

    serde::forward_to_deserialize_any! {
        bool i8 i16 i32 i64 i128 u8 u16 u32 u64 u128 f32 f64 char str string
        bytes byte_buf option unit unit_struct newtype_struct seq tuple
        tuple_struct map struct enum identifier ignored_any
    }
}

#[cfg(feature = "serde")]
#[test]
fn binary_serde_borrows_and_validates_the_bytes() {
    use serde::Deserialize;
    let bytes = encode::<_, PersonULE>(&person(5, "Bo"));
    let borrowed = <&PersonULE>::deserialize(BinaryBytes(&bytes)).unwrap();
    assert!(core::ptr::addr_eq(borrowed, bytes.as_ptr()));
    let boxed = <Box<PersonULE>>::deserialize(BinaryBytes(&bytes)).unwrap();
    assert_eq!(&*boxed, borrowed);
    // Bytes the companion's validator rejects become the format's error,
    // with the validator's message.
    let err = <&PersonULE>::deserialize(BinaryBytes(&[1, 0, 0, 0, 0xff])).unwrap_err();
    assert_eq!(err.to_string(), UleError::parse::<str>().to_string());
    assert!(<Box<PersonULE>>::deserialize(BinaryBytes(&[1, 0])).is_err());
}
