//! Random shapes, end to end: `gen_shapes.py` writes random `#[make_ule]`
//! enums and structs and `#[make_varule]` structs (into `shapes`, built by
//! rustc through our macros), each with an implementation of [`UleShape`]
//! or [`VarShape`] that says how to reach its fields. One checking routine
//! per trait runs every shape: random values encode, parse back and match
//! field by field; the encoded length is `encode_var_ule_len`; the
//! conversions back re-encode to the same bytes; ordering, `Debug` and
//! `new_from_u8` agree with the user's type; and mutated bytes are either
//! rejected or re-encode to exactly themselves, with every field of what
//! was accepted valid by checks of its own ([`FieldBytes`], [`ViewCheck`]),
//! not the runtime's validators: a re-encoding alone passes a validator that
//! lets through a `bool` of 2 or text that is not UTF-8, whose bytes come
//! back unchanged.
//!
//! A failure names the shape, the seed of its values and the bytes.

use std::borrow::Cow;
use std::cmp::Ordering;
use std::fmt::Debug;
use std::sync::atomic::{AtomicUsize, Ordering::Relaxed};

use kestvec::ule::{
    encode_varule_to_box, AsULE, CharULE, EncodeAsVarULE, RawBytesULE, VarULE, ULE,
};
use kestvec::vecs::IndexFormat;
use kestvec::{KestSlice, KestVec, VarKestCow, VarKestSlice, VarKestVec};

#[path = "../../../runtime/tests/common/bytes.rs"]
mod bytes;
pub use bytes::{mutate, Rng};

// The checks compare every field kind the same way (`&*self.field`), an
// enum of one variant still picks it with a `match`, and a seed need not use
// every imported type.
#[allow(
    clippy::borrow_deref_ref,
    clippy::op_ref,
    clippy::match_single_binding,
    clippy::derive_partial_eq_without_eq,
    clippy::struct_field_names,
    non_camel_case_types,
    unused_imports,
    non_snake_case,
    missing_docs
)]
pub mod shapes {
    //! The generated shapes.
    use super::{FieldBytes, Random, RandomVar, Rng, UleShape, VarShape, ViewCheck};
    use kestvec::ule::CharULE;
    use kestvec::ule::RawBytesULE;
    use kestvec::{KestVec, VarKestCow, VarKestVec};
    use kestvec_derive::{make_ule, make_varule};
    use std::borrow::Cow;

    include!(concat!(env!("OUT_DIR"), "/shapes.rs"));
}

/// A random value of a field type.
pub trait Random: Sized {
    /// Any value of the type; references are leaked, so values are
    /// `'static`.
    fn random(rng: &mut Rng) -> Self;
}

macro_rules! random_ints {
    ($($ty:ty),*) => {$(
        impl Random for $ty {
            fn random(rng: &mut Rng) -> Self {
                // Edge values now and then, so that orderings see them.
                match rng.below(8) {
                    0 => <$ty>::MIN,
                    1 => <$ty>::MAX,
                    2 => 0,
                    _ => (u128::from(rng.next_u64()) << 64 | u128::from(rng.next_u64())) as $ty,
                }
            }
        }
    )*};
}
random_ints!(u8, i8, u16, i16, u32, i32, u64, i64, u128, i128);

macro_rules! random_floats {
    ($($ty:ty: $bits:ty),*) => {$(
        impl Random for $ty {
            // Any bit pattern but NaN, which equals nothing.
            fn random(rng: &mut Rng) -> Self {
                let value = <$ty>::from_bits(rng.next_u64() as $bits);
                if value.is_nan() { -0.0 } else { value }
            }
        }
    )*};
}
random_floats!(f32: u32, f64: u64);

impl Random for bool {
    fn random(rng: &mut Rng) -> Self {
        rng.next_u64() & 1 == 1
    }
}

impl Random for char {
    fn random(rng: &mut Rng) -> Self {
        let code = match rng.below(4) {
            0 | 1 => 0x20 + rng.below(0x5f) as u32,
            2 => rng.below(0x1_0000) as u32,
            _ => rng.below(0x11_0000) as u32,
        };
        char::from_u32(code).unwrap_or('\u{fffd}')
    }
}

impl<T: Random, const N: usize> Random for [T; N] {
    fn random(rng: &mut Rng) -> Self {
        core::array::from_fn(|_| T::random(rng))
    }
}

impl<const N: usize> Random for RawBytesULE<N> {
    fn random(rng: &mut Rng) -> Self {
        RawBytesULE(Random::random(rng))
    }
}

impl Random for CharULE {
    fn random(rng: &mut Rng) -> Self {
        CharULE::from_char(Random::random(rng))
    }
}

impl Random for String {
    fn random(rng: &mut Rng) -> Self {
        (0..rng.len(6)).map(|_| char::random(rng)).collect()
    }
}

impl<T: Random> Random for Vec<T> {
    fn random(rng: &mut Rng) -> Self {
        (0..rng.len(5)).map(|_| T::random(rng)).collect()
    }
}

impl Random for Box<str> {
    fn random(rng: &mut Rng) -> Self {
        String::random(rng).into_boxed_str()
    }
}

impl<T: Random> Random for Box<[T]> {
    fn random(rng: &mut Rng) -> Self {
        Vec::random(rng).into_boxed_slice()
    }
}

impl Random for &'static str {
    fn random(rng: &mut Rng) -> Self {
        Box::leak(Box::<str>::random(rng))
    }
}

impl<T: Random> Random for &'static [T] {
    fn random(rng: &mut Rng) -> Self {
        Box::leak(Box::<[T]>::random(rng))
    }
}

impl Random for Cow<'static, str> {
    fn random(rng: &mut Rng) -> Self {
        if bool::random(rng) {
            Cow::Borrowed(Random::random(rng))
        } else {
            Cow::Owned(Random::random(rng))
        }
    }
}

impl<T: Random + Clone> Random for Cow<'static, [T]> {
    fn random(rng: &mut Rng) -> Self {
        if bool::random(rng) {
            Cow::Borrowed(Random::random(rng))
        } else {
            Cow::Owned(Random::random(rng))
        }
    }
}

impl<T: AsULE + Random + 'static> Random for KestVec<'static, T> {
    fn random(rng: &mut Rng) -> Self {
        let owned = KestVec::from_elements(&Vec::<T>::random(rng));
        if bool::random(rng) {
            return owned;
        }
        let bytes: &'static [u8] = Box::leak(owned.as_bytes().into());
        KestVec::parse_bytes(bytes).expect("the bytes of a KestVec")
    }
}

/// A `VarULE` type whose values the generator can make: through `Enc`, a
/// random value that encodes as one.
pub trait RandomVar: VarULE {
    /// The owned form that encodes as `Self`.
    type Enc: EncodeAsVarULE<Self> + Random;
}

impl RandomVar for str {
    type Enc = String;
}

impl<T: ULE + Random> RandomVar for [T] {
    type Enc = Vec<T>;
}

impl<V: RandomVar + ?Sized> Random for VarKestVec<'static, V> {
    fn random(rng: &mut Rng) -> Self {
        let items: Vec<V::Enc> = (0..rng.len(3)).map(|_| Random::random(rng)).collect();
        let owned = VarKestVec::<V>::from_elements(&items);
        if bool::random(rng) {
            return owned;
        }
        let bytes: &'static [u8] = Box::leak(owned.as_bytes().into());
        VarKestVec::parse_bytes(bytes).expect("the bytes of a VarKestVec")
    }
}

impl<V: RandomVar + ?Sized> Random for VarKestCow<'static, V> {
    fn random(rng: &mut Rng) -> Self {
        let owned = VarKestCow::<V>::from_encodeable(&V::Enc::random(rng));
        if bool::random(rng) {
            owned
        } else {
            VarKestCow::from_borrowed(Box::leak(owned.into_owned()))
        }
    }
}

/// A byte form of fixed size whose values' bytes this crate checks on its
/// own, by the definition of each type rather than through the runtime: a
/// `bool` is 0 or 1, a `char` a scalar value in three little-endian bytes,
/// an enum's byte one of its discriminants, a struct each of its fields.
pub trait FieldBytes: ULE {
    /// What is wrong with `bytes`, the bytes of one value.
    fn check_bytes(bytes: &[u8]) -> Result<(), String>;
}

macro_rules! any_bytes {
    ($($ty:ty),*) => {$(
        impl FieldBytes for $ty {
            fn check_bytes(_bytes: &[u8]) -> Result<(), String> {
                Ok(())
            }
        }
    )*};
}
any_bytes!(u8, i8);

impl<const N: usize> FieldBytes for RawBytesULE<N> {
    fn check_bytes(_bytes: &[u8]) -> Result<(), String> {
        Ok(())
    }
}

impl FieldBytes for bool {
    fn check_bytes(bytes: &[u8]) -> Result<(), String> {
        match bytes {
            [0 | 1] => Ok(()),
            _ => Err(format!("bool {bytes:?}")),
        }
    }
}

impl FieldBytes for CharULE {
    fn check_bytes(bytes: &[u8]) -> Result<(), String> {
        let &[a, b, c] = bytes else {
            return Err(format!("char {bytes:?}"));
        };
        match char::from_u32(u32::from_le_bytes([a, b, c, 0])) {
            Some(_) => Ok(()),
            None => Err(format!("char {bytes:?}")),
        }
    }
}

impl<T: FieldBytes, const N: usize> FieldBytes for [T; N] {
    fn check_bytes(bytes: &[u8]) -> Result<(), String> {
        check_values::<T>(bytes)
    }
}

/// Checks each value of `bytes`, a whole number of `T`.
pub fn check_values<T: FieldBytes>(bytes: &[u8]) -> Result<(), String> {
    let size = size_of::<T>();
    if size == 0 || !bytes.len().is_multiple_of(size) {
        return Err(format!("{} bytes of {size}-byte values", bytes.len()));
    }
    bytes.chunks_exact(size).try_for_each(T::check_bytes)
}

/// Checks the field of type `U` at `offset` of a value's `bytes`; the error
/// names the field.
pub fn sized_field<U: FieldBytes>(bytes: &[u8], offset: usize, field: &str) -> Result<(), String> {
    let end = offset + size_of::<U>();
    let Some(field_bytes) = bytes.get(offset..end) else {
        return Err(format!("{field}: past the value's {} bytes", bytes.len()));
    };
    U::check_bytes(field_bytes).map_err(|e| format!("{field}: {e}"))
}

/// Checks the fixed-size field at `at` of a value this crate holds a view
/// of, read as bytes; the error names the field.
pub fn fixed_field<U: FieldBytes>(at: *const U, field: &str) -> Result<(), String> {
    // SAFETY: `at` points at a field of a value the caller holds a
    // reference to, `size_of::<U>()` initialised bytes, read as bytes
    // whatever they hold.
    let bytes = unsafe { std::slice::from_raw_parts(at.cast::<u8>(), size_of::<U>()) };
    U::check_bytes(bytes).map_err(|e| format!("{field}: {e}"))
}

/// A variable-length byte form whose views this crate checks on its own,
/// as [`FieldBytes`] does the fixed ones: text by `std::str::from_utf8`
/// (the runtime validates it otherwise, with `simdutf8` by default), slices
/// value by value, vectors element by element, a companion field by field.
pub trait ViewCheck {
    /// What is wrong with the value.
    fn check_view(&self) -> Result<(), String>;
}

impl ViewCheck for str {
    fn check_view(&self) -> Result<(), String> {
        match std::str::from_utf8(self.as_bytes()) {
            Ok(_) => Ok(()),
            Err(_) => Err(format!("text {:?}", self.as_bytes())),
        }
    }
}

impl<T: FieldBytes> ViewCheck for [T] {
    fn check_view(&self) -> Result<(), String> {
        check_values::<T>(T::slice_as_bytes(self))
    }
}

impl<T: AsULE + 'static> ViewCheck for KestSlice<T>
where
    T::ULE: FieldBytes,
{
    fn check_view(&self) -> Result<(), String> {
        self.as_ule_slice().check_view()
    }
}

impl<V: ViewCheck + VarULE + ?Sized, F: IndexFormat> ViewCheck for VarKestSlice<V, F> {
    fn check_view(&self) -> Result<(), String> {
        self.iter().try_for_each(ViewCheck::check_view)
    }
}

/// A `#[make_ule]` type of the generated crate.
pub trait UleShape: AsULE<ULE: FieldBytes> + Random + Debug + PartialEq {
    /// Compares every field of `self` with the same field of its byte form
    /// `ule`; the error names the first that differs.
    fn check_fields(&self, ule: &Self::ULE) -> Result<(), String>;
    /// The order of two values and of their byte forms, when the companion
    /// implements `Ord`.
    fn orders(a: &Self, b: &Self) -> Option<(Ordering, Ordering)>;
    /// The companion's `Debug` text, when it implements `Debug`.
    fn ule_debug(ule: &Self::ULE) -> Option<String>;
    /// For an enum, `new_from_u8` of `byte`; `None` for a struct.
    fn from_byte(_byte: u8) -> Option<Option<Self>> {
        None
    }
    /// For an enum, the value's discriminant.
    fn discriminant(&self) -> u8 {
        0
    }
}

/// A `#[make_varule]` struct of the generated crate, with `'static` data.
pub trait VarShape: Random + Debug + EncodeAsVarULE<Self::Ule>
where
    for<'x> &'x Self: EncodeAsVarULE<Self::Ule>,
{
    /// The companion.
    type Ule: VarULE + ViewCheck + ?Sized;
    /// Compares every field of `self` with the companion's view of it.
    fn check_fields(&self, ule: &Self::Ule) -> Result<(), String>;
    /// The bytes of the value read back from `ule` by every conversion the
    /// struct has (`KestFrom`, `From`; for owned fields, the getters), each
    /// encoded again.
    fn read_back(ule: &Self::Ule) -> Vec<Vec<u8>>;
    /// The order of two values and of their companions, when the companion
    /// implements `Ord`.
    fn orders(a: &Self, b: &Self) -> Option<(Ordering, Ordering)>;
    /// The companion's `Debug` text, when it implements `Debug`.
    fn ule_debug(ule: &Self::Ule) -> Option<String>;
}

/// What the checking routines have run so far: values, mutations, and the
/// mutations that were accepted (and so re-encoded).
pub static VALUES: AtomicUsize = AtomicUsize::new(0);
/// See [`VALUES`].
pub static MUTATIONS: AtomicUsize = AtomicUsize::new(0);
/// See [`VALUES`].
pub static ACCEPTED: AtomicUsize = AtomicUsize::new(0);

/// How many values and mutations a shape gets.
#[derive(Clone, Copy, Debug)]
pub struct Budget {
    /// Random values per shape.
    pub values: usize,
    /// Mutations of each value's bytes.
    pub mutations: usize,
}

fn fail(shape: &str, seed: u64, what: &str, bytes: &[u8]) -> ! {
    panic!("{shape} (value seed {seed:#x}): {what}\n  bytes: {bytes:?}");
}

/// A shape's name, the seed of its values, and the bytes being checked:
/// what a failure reports.
type Context<'a> = (&'a str, u64, &'a [u8]);

/// The companion's `Debug` text (if it has `Debug`) is the value's, and
/// companions order as their values (if they have `Ord`).
fn check_debug_and_order<V: Debug>(
    (shape, seed, bytes): Context<'_>,
    value: &V,
    debug: Option<String>,
    others: [&V; 2],
    orders: fn(&V, &V) -> Option<(Ordering, Ordering)>,
) {
    if let Some(text) = debug {
        if text != format!("{value:?}") {
            fail(shape, seed, &format!("Debug {text} of {value:?}"), bytes);
        }
    }
    for other in others {
        if let Some((by_value, by_ule)) = orders(value, other) {
            if by_value != by_ule {
                let what = format!("order of {value:?} and {other:?}");
                fail(shape, seed, &what, bytes);
            }
        }
    }
}

/// Mutates the context's bytes `budget.mutations` times; `check` parses
/// each mutation and says whether it was accepted, or what is wrong with
/// how an accepted one reads back.
fn check_mutations(
    (shape, seed, bytes): Context<'_>,
    rng: &mut Rng,
    budget: Budget,
    check: impl Fn(&[u8]) -> Result<bool, String>,
) {
    for _ in 0..budget.mutations {
        let mutated = mutate(rng, bytes);
        MUTATIONS.fetch_add(1, Relaxed);
        match check(&mutated) {
            Ok(accepted) => {
                ACCEPTED.fetch_add(usize::from(accepted), Relaxed);
            }
            Err(what) => fail(shape, seed, &what, &mutated),
        }
    }
}

/// Runs every check on the `#[make_ule]` type `T`.
pub fn check_ule_shape<T: UleShape>(shape: &str, seed: u64, budget: Budget) {
    let mut rng = Rng::new(seed);
    if T::from_byte(0).is_some() {
        // An enum: its byte form accepts exactly its discriminants.
        for byte in 0..=u8::MAX {
            let value = T::from_byte(byte).unwrap();
            let one = [byte];
            let parsed = T::ULE::parse_bytes(&one);
            let agrees = match (&value, parsed) {
                (Some(v), Ok(ule)) => v.discriminant() == byte && T::from_unaligned(ule[0]) == *v,
                (None, Err(_)) => true,
                _ => false,
            };
            if !agrees {
                fail(
                    shape,
                    seed,
                    &format!("new_from_u8 gives {value:?}"),
                    &[byte],
                );
            }
        }
    }
    let mut previous = T::random(&mut rng);
    for _ in 0..budget.values {
        let values: Vec<T> = (0..1 + rng.below(3)).map(|_| T::random(&mut rng)).collect();
        VALUES.fetch_add(values.len(), Relaxed);
        let ules: Vec<T::ULE> = values.iter().map(|v| v.to_unaligned()).collect();
        let bytes = T::ULE::slice_as_bytes(&ules).to_vec();
        let Ok(parsed) = T::ULE::parse_bytes(&bytes) else {
            fail(shape, seed, "its own bytes are rejected", &bytes);
        };
        if let Err(e) = check_values::<T::ULE>(&bytes) {
            fail(shape, seed, &format!("its own bytes hold {e}"), &bytes);
        }
        for (value, ule) in values.iter().zip(parsed) {
            if let Err(field) = value.check_fields(ule) {
                fail(shape, seed, &format!("field {field} of {value:?}"), &bytes);
            }
            if T::from_unaligned(*ule) != *value {
                fail(
                    shape,
                    seed,
                    &format!("{value:?} reads back otherwise"),
                    &bytes,
                );
            }
            check_debug_and_order(
                (shape, seed, &bytes),
                value,
                T::ule_debug(ule),
                [&previous, value],
                T::orders,
            );
        }
        check_mutations((shape, seed, &bytes), &mut rng, budget, |mutated| {
            let Ok(parsed) = T::ULE::parse_bytes(mutated) else {
                return Ok(false);
            };
            // Each field on its own first: a value that is not one may
            // read back as anything.
            check_values::<T::ULE>(mutated).map_err(|e| format!("accepted {e}"))?;
            let again: Vec<T::ULE> = parsed
                .iter()
                .map(|ule| T::from_unaligned(*ule).to_unaligned())
                .collect();
            if T::ULE::slice_as_bytes(&again) != mutated {
                return Err("accepted bytes re-encode otherwise".to_owned());
            }
            // Reading the accepted values must not panic.
            for ule in parsed {
                let _ = T::ule_debug(ule);
            }
            Ok(true)
        });
        previous = values.into_iter().next().unwrap();
    }
}

/// Runs every check on the `#[make_varule]` struct `S`.
pub fn check_var_shape<S: VarShape>(shape: &str, seed: u64, budget: Budget)
where
    for<'x> &'x S: EncodeAsVarULE<S::Ule>,
{
    let mut rng = Rng::new(seed);
    let mut previous = S::random(&mut rng);
    for _ in 0..budget.values {
        let value = S::random(&mut rng);
        VALUES.fetch_add(1, Relaxed);
        let boxed: Box<S::Ule> = encode_varule_to_box(&value);
        let bytes = boxed.as_bytes().to_vec();
        let len = EncodeAsVarULE::<S::Ule>::encode_var_ule_len(&value);
        if len != bytes.len() {
            fail(shape, seed, &format!("encode_var_ule_len is {len}"), &bytes);
        }
        let by_ref: Box<S::Ule> = encode_varule_to_box(&&value);
        if by_ref.as_bytes() != bytes {
            fail(shape, seed, "the encoder of &S writes other bytes", &bytes);
        }
        let Ok(parsed) = S::Ule::parse_bytes(&bytes) else {
            fail(shape, seed, "its own bytes are rejected", &bytes);
        };
        if let Err(e) = parsed.check_view() {
            fail(shape, seed, &format!("its own bytes hold {e}"), &bytes);
        }
        if let Err(field) = value.check_fields(parsed) {
            fail(shape, seed, &format!("field {field} of {value:?}"), &bytes);
        }
        for again in S::read_back(parsed) {
            if again != bytes {
                fail(
                    shape,
                    seed,
                    &format!("{value:?} reads back as {again:?}"),
                    &bytes,
                );
            }
        }
        check_debug_and_order(
            (shape, seed, &bytes),
            &value,
            S::ule_debug(parsed),
            [&previous, &value],
            S::orders,
        );
        check_mutations((shape, seed, &bytes), &mut rng, budget, |mutated| {
            let Ok(parsed) = S::Ule::parse_bytes(mutated) else {
                return Ok(false);
            };
            if parsed.as_bytes() != mutated {
                return Err("the view is not its bytes".to_owned());
            }
            parsed.check_view().map_err(|e| format!("accepted {e}"))?;
            if S::read_back(parsed).iter().any(|again| again != mutated) {
                return Err("accepted bytes re-encode otherwise".to_owned());
            }
            let _ = S::ule_debug(parsed);
            Ok(true)
        });
        previous = value;
    }
}

/// Encodes `value` as `V` and returns the bytes.
pub fn encoded<V: VarULE + ?Sized, E: EncodeAsVarULE<V> + ?Sized>(value: &E) -> Vec<u8> {
    encode_varule_to_box::<E, V>(value).as_bytes().to_vec()
}

/// Compares one field; the error is the field's name.
pub fn same(equal: bool, field: &str) -> Result<(), String> {
    if equal {
        Ok(())
    } else {
        Err(field.to_owned())
    }
}
