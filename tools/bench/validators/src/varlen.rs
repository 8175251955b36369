//! Variable-length layouts: text of three kinds, a `VarKestVec<str>` of
//! short names, and a `#[make_varule]` companion with three variable-length
//! fields in a `VarKestVec` (and the same bytes with only the companions'
//! `MultiFieldsULE` indexes checked). Each with its peers: the layout walked
//! by hand with the fields checked by bytecheck, by `core::str::from_utf8`
//! or by simdutf8.

use std::borrow::Cow;
use std::ptr;

use bytecheck::CheckBytes;
use kestvec::ule::{RawBytesULE, VarULE};
use kestvec::VarKestVec;
use kestvec_derive::make_varule;

use crate::layouts::Random;

// ---- text ---------------------------------------------------------------------

/// ASCII words.
pub fn ascii_element(r: &mut Random, out: &mut Vec<u8>) {
    const WORDS: [&str; 8] = [
        "the ",
        "value ",
        "bytes ",
        "read ",
        "in place ",
        "once ",
        "valid ",
        "zero-copy ",
    ];
    out.extend_from_slice(WORDS[r.byte() as usize % WORDS.len()].as_bytes());
}

/// Words of two to nine letters of the Latin-1 supplement (U+00C0 to
/// U+00FF but for × and ÷): two bytes a letter.
pub fn latin1_element(r: &mut Random, out: &mut Vec<u8>) {
    let mut word = String::new();
    for _ in 0..2 + r.byte() % 8 {
        let letter = loop {
            let code = 0xC0 + u32::from(r.byte() % 0x40);
            if code != 0xD7 && code != 0xF7 {
                break char::from_u32(code).expect("a Latin-1 letter");
            }
        };
        word.push(letter);
    }
    word.push(' ');
    out.extend_from_slice(word.as_bytes());
}

/// CJK ideographs (three bytes each) in runs of two to nine, each run ended
/// by an ideographic comma or full stop.
pub fn cjk_element(r: &mut Random, out: &mut Vec<u8>) {
    let mut run = String::new();
    for _ in 0..2 + r.byte() % 8 {
        let code = 0x4E00 + (r.next() >> 20) as u32 % (0x9FA5 - 0x4E00);
        run.push(char::from_u32(code).expect("a CJK ideograph"));
    }
    run.push(if r.byte().is_multiple_of(4) { '。' } else { '、' });
    out.extend_from_slice(run.as_bytes());
}

/// simdutf8's check of `bytes` as a `str`.
pub fn simdutf8_str(bytes: &[u8]) -> bool {
    simdutf8::basic::from_utf8(bytes).is_ok()
}

/// bytecheck's check of `bytes` as a `str`.
pub fn bytecheck_str(bytes: &[u8]) -> bool {
    let text = ptr::slice_from_raw_parts(bytes.as_ptr(), bytes.len()) as *const str;
    // SAFETY: `text` covers exactly the bytes of `bytes`, which stay borrowed
    // during the check.
    unsafe { <str as CheckBytes<()>>::check_bytes(text, &mut ()) }.is_ok()
}

/// bytecheck's check of one byte as a `bool`.
pub fn bytecheck_bool(byte: &u8) -> bool {
    // SAFETY: the pointer covers one readable byte, and `bool` has
    // alignment 1.
    unsafe { <bool as CheckBytes<()>>::check_bytes(ptr::from_ref(byte).cast(), &mut ()) }.is_ok()
}

pub fn core_str(bytes: &[u8]) -> bool {
    core::str::from_utf8(bytes).is_ok()
}

// ---- the make_varule companion -------------------------------------------------

/// A place: two names and a few scores, all variable-length, so that the
/// companion is exactly a `MultiFieldsULE<3, Index16>`.
#[make_varule(PlaceULE)]
#[kestvec::skip_derive(Ord)]
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Place<'a> {
    pub name: Cow<'a, str>,
    pub country: Cow<'a, str>,
    pub scores: Cow<'a, [RawBytesULE<4>]>,
}

/// Place names: mostly ASCII, some Latin-1, some CJK, 3 to 23 bytes.
const NAMES: [&str; 16] = [
    "Oslo",
    "Bergen",
    "Trondheim",
    "São Paulo",
    "Zürich",
    "Ærøskøbing",
    "Reykjavík",
    "東京",
    "北京",
    "Springfield",
    "Lisboa",
    "Kraków",
    "Saint-Étienne",
    "New York",
    "大阪市",
    "Llanfair",
];

fn name(r: &mut Random) -> &'static str {
    NAMES[r.byte() as usize % NAMES.len()]
}

/// Places whose `VarKestVec` takes about `len` bytes.
pub fn places(len: usize, seed: u64) -> Vec<u8> {
    let mut r = Random::new(seed);
    let mut places = Vec::new();
    // Each place costs its bytes, its 4-byte index entry in the vector and
    // the 4 bytes of its own index.
    let mut total = 4;
    while total < len {
        let scores: Vec<RawBytesULE<4>> = (0..r.byte() % 5)
            .map(|_| RawBytesULE((r.next() as u32).to_le_bytes()))
            .collect();
        let place = Place {
            name: Cow::Borrowed(name(&mut r)),
            country: Cow::Borrowed(name(&mut r)),
            scores: Cow::Owned(scores),
        };
        total += 8 + place.name.len() + place.country.len() + 4 * place.scores.len();
        places.push(place);
    }
    VarKestVec::<PlaceULE>::from_elements(&places)
        .as_bytes()
        .to_vec()
}

/// Short names in a `VarKestVec<str>`, about `len` bytes.
pub fn names(len: usize, seed: u64) -> Vec<u8> {
    let mut r = Random::new(seed);
    let mut names = Vec::new();
    let mut total = 4;
    while total < len {
        let name = name(&mut r);
        total += 4 + name.len();
        names.push(name);
    }
    VarKestVec::<str>::from_elements(&names).as_bytes().to_vec()
}

/// Our validator of `T`, as a plain function.
pub fn ours_var<T: VarULE + ?Sized>(bytes: &[u8]) -> bool {
    T::validate_bytes(bytes).is_ok()
}

// ---- the layouts by hand -------------------------------------------------------

/// Walks `n` values behind an index of `width`-byte little-endian starts
/// (value 0 starts at 0, the last one ends at the end), giving each value's
/// position and bytes to `check`; false on a malformed index or a rejected
/// value.
#[inline(always)]
fn for_each_value(
    bytes: &[u8],
    n: usize,
    width: usize,
    mut check: impl FnMut(usize, &[u8]) -> bool,
) -> bool {
    let Some(index_len) = n.checked_sub(1).and_then(|k| k.checked_mul(width)) else {
        return false;
    };
    let Some((index, data)) = bytes.split_at_checked(index_len) else {
        return false;
    };
    let mut start = 0;
    for i in 0..n {
        let end = if i + 1 == n {
            data.len()
        } else {
            index[i * width..(i + 1) * width]
                .iter()
                .rev()
                .fold(0, |acc, &b| (acc << 8) | usize::from(b))
        };
        if end < start || end > data.len() || !check(i, &data[start..end]) {
            return false;
        }
        start = end;
    }
    true
}

/// A `VarKestVec` (a 4-byte count, then 4-byte starts) of values `check`
/// accepts.
#[inline(always)]
fn vec_of(bytes: &[u8], check: impl Fn(&[u8]) -> bool) -> bool {
    if bytes.is_empty() {
        return true;
    }
    let Some(count) = bytes.first_chunk::<4>().map(|c| u32::from_le_bytes(*c)) else {
        return false;
    };
    count != 0 && for_each_value(&bytes[4..], count as usize, 4, |_, value| check(value))
}

/// A place whose text fields `text` accepts: the index of two 2-byte starts,
/// two texts and whole 4-byte scores.
#[inline(always)]
fn place_with(bytes: &[u8], text: fn(&[u8]) -> bool) -> bool {
    for_each_value(bytes, 3, 2, |i, field| {
        if i < 2 {
            text(field)
        } else {
            field.len().is_multiple_of(4)
        }
    })
}

pub fn places_by_hand(bytes: &[u8]) -> bool {
    vec_of(bytes, |place| place_with(place, core_str))
}

pub fn places_bytecheck(bytes: &[u8]) -> bool {
    vec_of(bytes, |place| place_with(place, bytecheck_str))
}

pub fn places_simdutf8(bytes: &[u8]) -> bool {
    vec_of(bytes, |place| place_with(place, simdutf8_str))
}

/// Only the vector's index and each place's index.
pub fn place_indexes_by_hand(bytes: &[u8]) -> bool {
    vec_of(bytes, |place| for_each_value(place, 3, 2, |_, _| true))
}

pub fn names_by_hand(bytes: &[u8]) -> bool {
    vec_of(bytes, core_str)
}

pub fn names_bytecheck(bytes: &[u8]) -> bool {
    vec_of(bytes, bytecheck_str)
}

pub fn names_simdutf8(bytes: &[u8]) -> bool {
    vec_of(bytes, simdutf8_str)
}
