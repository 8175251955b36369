//! The parsers over random and mutated bytes: `KestVec`, `VarKestSlice` of
//! `str` and of slices in every index format, nested `VarKestSlice`,
//! `MultiFieldsULE` with 0 to 5 fields, and `VarKestCow`. None may panic;
//! every view of accepted bytes lies inside those bytes; accepted bytes
//! re-encode to exactly themselves; and every value they hold is valid by a
//! check of this file's own, not the validators': a `bool` byte is 0 or 1,
//! a `char` a scalar value, text UTF-8 by `std::str::from_utf8` (re-encoding
//! alone would pass a validator that lets a `bool` of 2 through, since its
//! byte comes back unchanged).
//!
//! `KV_PROP_CASES` sets the inputs per parser (the soak script raises it and
//! also runs this file under AddressSanitizer); `KV_PROP_SEED` the seed.

use kestvec::ule::{encode_varule_to_box, EncodeAsVarULE, MultiFieldsULE, RawBytesULE, VarULE};
use kestvec::vecs::{Index16, Index32, Index8, IndexFormat};
use kestvec::{KestVec, VarKestCow, VarKestSlice, VarKestVec};

#[path = "common/bytes.rs"]
#[allow(unreachable_pub)]
mod bytes;
use bytes::{mutate, Rng};

fn env_number(name: &str, default: u64) -> u64 {
    std::env::var(name).map_or(default, |v| v.parse().expect("a number"))
}

fn cases() -> u64 {
    env_number("KV_PROP_CASES", 3000)
}

/// Inputs for one parser: random bytes, and mutations of valid encodings
/// that `valid` makes.
fn inputs(name: &str, valid: impl Fn(&mut Rng) -> Vec<u8>, mut check: impl FnMut(&[u8])) {
    let seed = env_number("KV_PROP_SEED", 7)
        ^ name
            .bytes()
            .fold(0, |h: u64, b| h.wrapping_mul(31) ^ u64::from(b));
    let mut rng = Rng::new(seed);
    for case in 0..cases() {
        let input = if case % 4 == 0 {
            (0..rng.len(24)).map(|_| rng.next_u64() as u8).collect()
        } else {
            let bytes = valid(&mut rng);
            if case % 4 == 1 {
                bytes
            } else {
                mutate(&mut rng, &bytes)
            }
        };
        check(&input);
    }
}

/// `part` lies within `whole`.
fn assert_inside(part: &[u8], whole: &[u8], what: &str) {
    let (start, end) = (
        whole.as_ptr() as usize,
        whole.as_ptr() as usize + whole.len(),
    );
    let (p, q) = (part.as_ptr() as usize, part.as_ptr() as usize + part.len());
    assert!(
        part.is_empty() || (start <= p && q <= end),
        "{what}: a view outside its bytes {whole:?}"
    );
}

fn random_string(rng: &mut Rng) -> String {
    (0..rng.len(6))
        .map(|_| char::from_u32(rng.below(0x11_0000) as u32).unwrap_or('x'))
        .collect()
}

/// Text by the standard library's own check, whatever validates it in the
/// runtime.
fn is_text(bytes: &[u8]) -> bool {
    std::str::from_utf8(bytes).is_ok()
}

fn random_bytes(rng: &mut Rng) -> Vec<u8> {
    (0..rng.len(8)).map(|_| rng.next_u64() as u8).collect()
}

#[test]
fn kest_vec_accepts_whole_values_only_and_keeps_them() {
    /// `valid` says whether the bytes of one value are one.
    fn run<T: kestvec::ule::AsULE + 'static>(
        name: &str,
        make: fn(&mut Rng) -> T,
        valid: fn(&[u8]) -> bool,
    ) {
        inputs(
            name,
            |rng| {
                let values: Vec<T> = (0..rng.len(6)).map(|_| make(rng)).collect();
                KestVec::from_elements(&values).as_bytes().to_vec()
            },
            |input| {
                if let Ok(parsed) = KestVec::<T>::parse_bytes(input) {
                    assert_inside(parsed.as_bytes(), input, name);
                    assert_eq!(parsed.as_bytes(), input, "{name}");
                    let size = size_of::<T::ULE>();
                    for value in input.chunks(size) {
                        assert!(valid(value), "{name}: accepted {value:?} in {input:?}");
                    }
                    let again = KestVec::from_elements(&parsed.to_vec());
                    assert_eq!(again.as_bytes(), input, "{name}: re-encoded");
                }
            },
        );
    }
    let any = |_: &[u8]| true;
    run("u8", |rng| rng.next_u64() as u8, any);
    run("u32", |rng| rng.next_u64() as u32, any);
    run("i128", |rng| i128::from(rng.next_u64() as i64), any);
    run("bool", |rng| rng.next_u64() & 1 == 1, |b| b[0] <= 1);
    run(
        "char",
        |rng| char::from_u32(rng.below(0x11_0000) as u32).unwrap_or('x'),
        |b| char::from_u32(u32::from_le_bytes([b[0], b[1], b[2], 0])).is_some(),
    );
    run("[u16; 3]", |rng| [rng.next_u64() as u16; 3], any);
    run("f64", |rng| f64::from_bits(rng.next_u64()), any);
}

/// Checks one `VarKestSlice` over `input`: its elements lie inside, agree
/// between `get` and `iter`, are each `valid`, and `reencode` of them gives
/// `input` again.
fn check_var_slice<T: VarULE + ?Sized, F: IndexFormat>(
    name: &str,
    input: &[u8],
    valid: impl Fn(&T) -> bool,
    reencode: impl Fn(&VarKestSlice<T, F>) -> Vec<u8>,
) {
    let Ok(parsed) = VarKestSlice::<T, F>::parse_bytes(input) else {
        assert!(VarKestVec::<T, F>::parse_bytes(input).is_err(), "{name}");
        return;
    };
    assert_eq!(parsed.as_bytes(), input, "{name}");
    assert_eq!(parsed.iter().len(), parsed.len(), "{name}");
    for (i, element) in parsed.iter().enumerate() {
        assert_inside(element.as_bytes(), input, name);
        assert!(valid(element), "{name}: element {i} of {input:?}");
        let got = parsed.get(i).expect("every index below len");
        assert_eq!(got.as_bytes(), element.as_bytes(), "{name}: get({i})");
    }
    assert!(parsed.get(parsed.len()).is_none(), "{name}");
    assert_eq!(reencode(parsed), input, "{name}: re-encoded");
    let vec = VarKestVec::<T, F>::parse_bytes(input).expect("the slice parses");
    assert_eq!(vec.as_bytes(), input, "{name}: VarKestVec");
}

fn var_slices_in<F: IndexFormat>(format: &str) {
    let strs = format!("VarKestSlice<str, {format}>");
    inputs(
        &strs,
        |rng| {
            let items: Vec<String> = (0..rng.len(5)).map(|_| random_string(rng)).collect();
            encode_varule_to_box::<_, VarKestSlice<str, F>>(&items[..])
                .as_bytes()
                .to_vec()
        },
        |input| {
            check_var_slice::<str, F>(
                &strs,
                input,
                |s| is_text(s.as_bytes()),
                |parsed| {
                    let items: Vec<&str> = parsed.iter().collect();
                    encode_varule_to_box::<_, VarKestSlice<str, F>>(&items[..])
                        .as_bytes()
                        .to_vec()
                },
            );
        },
    );
    let slices = format!("VarKestSlice<[RawBytesULE<2>], {format}>");
    inputs(
        &slices,
        |rng| {
            let items: Vec<Vec<RawBytesULE<2>>> = (0..rng.len(5))
                .map(|_| {
                    let n = rng.len(4);
                    (0..n)
                        .map(|_| RawBytesULE((rng.next_u64() as u16).to_le_bytes()))
                        .collect()
                })
                .collect();
            encode_varule_to_box::<_, VarKestSlice<[RawBytesULE<2>], F>>(&items[..])
                .as_bytes()
                .to_vec()
        },
        |input| {
            check_var_slice::<[RawBytesULE<2>], F>(
                &slices,
                input,
                |_| true,
                |parsed| {
                    let items: Vec<&[RawBytesULE<2>]> = parsed.iter().collect();
                    encode_varule_to_box::<_, VarKestSlice<[RawBytesULE<2>], F>>(&items[..])
                        .as_bytes()
                        .to_vec()
                },
            );
        },
    );
    // Sequences of sequences: the outer index in this format, the inner in
    // the narrowest.
    let nested = format!("VarKestSlice<VarKestSlice<str, Index8>, {format}>");
    inputs(
        &nested,
        |rng| {
            let items: Vec<Vec<String>> = (0..rng.len(4))
                .map(|_| (0..rng.len(3)).map(|_| random_string(rng)).collect())
                .collect();
            encode_varule_to_box::<_, VarKestSlice<VarKestSlice<str, Index8>, F>>(&items[..])
                .as_bytes()
                .to_vec()
        },
        |input| {
            let texts =
                |inner: &VarKestSlice<str, Index8>| inner.iter().all(|s| is_text(s.as_bytes()));
            check_var_slice::<VarKestSlice<str, Index8>, F>(&nested, input, texts, |parsed| {
                let items: Vec<Vec<&str>> =
                    parsed.iter().map(|inner| inner.iter().collect()).collect();
                encode_varule_to_box::<_, VarKestSlice<VarKestSlice<str, Index8>, F>>(&items[..])
                    .as_bytes()
                    .to_vec()
            });
        },
    );
}

#[test]
fn var_kest_slices_in_every_format_keep_their_views_inside() {
    var_slices_in::<Index8>("Index8");
    var_slices_in::<Index16>("Index16");
    var_slices_in::<Index32>("Index32");
}

/// `MultiFieldsULE<N, F>` over random field contents: accepted bytes hold
/// fields inside them, which written back through the partially
/// initialised layout give the same bytes.
fn multi_fields<const N: usize, F: IndexFormat>(format: &str) {
    let name = format!("MultiFieldsULE<{N}, {format}>");
    inputs(
        &name,
        |rng| {
            let fields: [Vec<u8>; N] = core::array::from_fn(|i| {
                if i % 2 == 0 {
                    random_string(rng).into_bytes()
                } else {
                    random_bytes(rng)
                }
            });
            let lengths = fields.each_ref().map(Vec::len);
            let mut out = vec![0; MultiFieldsULE::<N, F>::compute_encoded_len_for(lengths)];
            let multi =
                MultiFieldsULE::<N, F>::new_from_lengths_partially_initialized(lengths, &mut out);
            for (i, field) in fields.iter().enumerate() {
                // SAFETY: `i < N`, and the field is written as the type it
                // was laid out for.
                unsafe { multi.set_field_at::<[u8], [u8]>(i, field) };
            }
            out
        },
        |input| {
            let Ok(multi) = MultiFieldsULE::<N, F>::parse_bytes(input) else {
                return;
            };
            assert_eq!(multi.as_bytes(), input, "{name}");
            let fields: [&[u8]; N] = core::array::from_fn(|i| multi.field_bytes(i));
            for (i, field) in fields.iter().enumerate() {
                assert_inside(field, input, &name);
                // SAFETY: `i < N`.
                unsafe { multi.validate_field::<[u8]>(i) }.expect("any bytes are a [u8]");
                // SAFETY: `i < N`, validated as `[u8]` just above.
                let as_bytes: &[u8] = unsafe { multi.get_field::<[u8]>(i) };
                assert_eq!(as_bytes, *field, "{name}");
                // SAFETY: `i < N`.
                if unsafe { multi.validate_field::<str>(i) }.is_ok() {
                    // SAFETY: `i < N`, validated as `str` just above.
                    let as_str: &str = unsafe { multi.get_field::<str>(i) };
                    assert_eq!(as_str.as_bytes(), *field, "{name}");
                    assert!(is_text(field), "{name}: field {i} of {input:?} as text");
                }
            }
            let lengths = fields.map(<[u8]>::len);
            let mut again = vec![0; MultiFieldsULE::<N, F>::compute_encoded_len_for(lengths)];
            let written =
                MultiFieldsULE::<N, F>::new_from_lengths_partially_initialized(lengths, &mut again);
            for (i, field) in fields.iter().enumerate() {
                // SAFETY: as above.
                unsafe { written.set_field_at::<[u8], [u8]>(i, *field) };
            }
            assert_eq!(again, input, "{name}: re-encoded");
        },
    );
}

fn multi_fields_in<F: IndexFormat>(format: &str) {
    multi_fields::<0, F>(format);
    multi_fields::<1, F>(format);
    multi_fields::<2, F>(format);
    multi_fields::<3, F>(format);
    multi_fields::<4, F>(format);
    multi_fields::<5, F>(format);
}

#[test]
fn multi_fields_with_0_to_5_fields_in_every_format() {
    multi_fields_in::<Index8>("Index8");
    multi_fields_in::<Index16>("Index16");
    multi_fields_in::<Index32>("Index32");
}

/// A `VarKestCow` borrowed from accepted bytes views exactly them, and its
/// owned and re-encoded forms hold the same bytes.
/// `holds` says whether the value is valid.
fn cow_over<V: VarULE + ?Sized>(
    name: &str,
    valid: impl Fn(&mut Rng) -> Vec<u8>,
    holds: impl Fn(&V) -> bool,
) {
    inputs(name, valid, |input| {
        let Ok(value) = V::parse_bytes(input) else {
            return;
        };
        assert!(holds(value), "{name}: accepted {input:?}");
        let cow = VarKestCow::from_borrowed(value);
        assert!(cow.is_borrowed());
        assert_inside(cow.as_bytes(), input, name);
        assert_eq!(cow.as_bytes(), input, "{name}");
        let encoded = VarKestCow::<V>::from_encodeable(&*cow);
        assert!(!encoded.is_borrowed());
        assert_eq!(encoded.as_bytes(), input, "{name}: re-encoded");
        assert_eq!(EncodeAsVarULE::<V>::encode_var_ule_len(&cow), input.len());
        assert_eq!(cow.clone().into_owned().as_bytes(), input, "{name}: owned");
    });
}

#[test]
fn var_kest_cow_views_and_owns_the_same_bytes() {
    cow_over::<str>(
        "VarKestCow<str>",
        |rng| random_string(rng).into_bytes(),
        |s| is_text(s.as_bytes()),
    );
    cow_over::<[u8]>("VarKestCow<[u8]>", random_bytes, |_| true);
    cow_over::<VarKestSlice<str, Index16>>(
        "VarKestCow<VarKestSlice<str, Index16>>",
        |rng| {
            let items: Vec<String> = (0..rng.len(4)).map(|_| random_string(rng)).collect();
            encode_varule_to_box::<_, VarKestSlice<str, Index16>>(&items[..])
                .as_bytes()
                .to_vec()
        },
        |slice| slice.iter().all(|s| is_text(s.as_bytes())),
    );
}
