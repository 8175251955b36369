//! The layouts measured, each in three forms: ours (the runtime's validator or
//! one that `#[derive(ULE)]` generates), bytecheck's `CheckBytes` on a type
//! with the same bytes, and the check one would write by hand. Also the
//! generators of valid data for each layout.

use core::mem::{align_of, size_of};
use core::ptr;

use bytecheck::CheckBytes;
use kestvec::ule::{CharULE, RawBytesULE, ULE};
use kestvec_derive::ULE;

// ---- ours -------------------------------------------------------------------

/// All fields take every byte pattern: the validator only checks the length.
#[derive(ULE, Copy, Clone)]
#[repr(C, packed)]
pub struct RawULE {
    pub a: RawBytesULE<4>,
    pub b: RawBytesULE<2>,
    pub c: [u8; 2],
}

/// Two `u16` coordinates and a flag: 5 bytes.
#[derive(ULE, Copy, Clone)]
#[repr(C, packed)]
pub struct PointULE {
    pub x: RawBytesULE<2>,
    pub y: RawBytesULE<2>,
    pub visible: bool,
}

/// A `u16` code and a `char`: 5 bytes.
#[derive(ULE, Copy, Clone)]
#[repr(C, packed)]
pub struct GlyphULE {
    pub code: RawBytesULE<2>,
    pub ch: CharULE,
}

/// Two nested derived structs and a `u16`: 12 bytes.
#[derive(ULE, Copy, Clone)]
#[repr(C, packed)]
pub struct SegmentULE {
    pub start: PointULE,
    pub end: PointULE,
    pub id: RawBytesULE<2>,
}

/// Our validator of `T`, as a plain function.
pub fn ours<T: ULE>(bytes: &[u8]) -> bool {
    T::validate_bytes(bytes).is_ok()
}

// ---- bytecheck --------------------------------------------------------------

#[derive(CheckBytes)]
#[repr(C)]
pub struct RawBC {
    pub a: [u8; 4],
    pub b: [u8; 2],
    pub c: [u8; 2],
}

#[derive(CheckBytes)]
#[repr(C)]
pub struct PointBC {
    pub x: [u8; 2],
    pub y: [u8; 2],
    pub visible: bool,
}

/// A `char` in three little-endian bytes, as `CharULE` stores it. bytecheck
/// has no such type, so it gets the check a bytecheck user would write.
#[repr(transparent)]
pub struct Char3(pub [u8; 3]);

/// The error of [`Char3`]'s check.
#[derive(Debug)]
pub struct NotAScalar;

impl core::fmt::Display for NotAScalar {
    fn fmt(&self, f: &mut core::fmt::Formatter<'_>) -> core::fmt::Result {
        f.write_str("not a Unicode scalar value")
    }
}

impl std::error::Error for NotAScalar {}

// The check reads the three bytes the pointer covers and accepts them
// exactly when they are a Unicode scalar value, the only valid `Char3`s.
impl<C: ?Sized> CheckBytes<C> for Char3 {
    type Error = NotAScalar;

    #[inline]
    unsafe fn check_bytes<'a>(
        value: *const Self,
        _context: &mut C,
    ) -> Result<&'a Self, NotAScalar> {
        // SAFETY: the caller passes a pointer to three readable bytes, and
        // `Char3` has alignment 1.
        let bytes = unsafe { (*value).0 };
        if char::from_u32(u32::from_le_bytes([bytes[0], bytes[1], bytes[2], 0])).is_some() {
            // SAFETY: the bytes were just found valid.
            Ok(unsafe { &*value })
        } else {
            Err(NotAScalar)
        }
    }
}

#[derive(CheckBytes)]
#[repr(C)]
pub struct GlyphBC {
    pub code: [u8; 2],
    pub ch: Char3,
}

#[derive(CheckBytes)]
#[repr(C)]
pub struct SegmentBC {
    pub start: PointBC,
    pub end: PointBC,
    pub id: [u8; 2],
}

/// bytecheck's check of `bytes` as a `[T]`.
pub fn bytecheck<T: CheckBytes<()>>(bytes: &[u8]) -> bool {
    const { assert!(align_of::<T>() == 1) };
    let size = size_of::<T>();
    if !bytes.len().is_multiple_of(size) {
        return false;
    }
    let values = ptr::slice_from_raw_parts(bytes.as_ptr().cast::<T>(), bytes.len() / size);
    // SAFETY: `values` covers exactly the bytes of `bytes`, which stay
    // borrowed during the check, and `T` has alignment 1.
    unsafe { <[T] as CheckBytes<()>>::check_bytes(values, &mut ()) }.is_ok()
}

// ---- by hand ----------------------------------------------------------------

/// ORs each 256-byte block: at most 1 when every byte is 0 or 1.
pub fn hand_bool(bytes: &[u8]) -> bool {
    bytes
        .chunks(256)
        .all(|block| block.iter().fold(0, |acc, &b| acc | b) <= 1)
}

fn is_char(bytes: &[u8]) -> bool {
    char::from_u32(u32::from_le_bytes([bytes[0], bytes[1], bytes[2], 0])).is_some()
}

pub fn hand_char(bytes: &[u8]) -> bool {
    bytes.len().is_multiple_of(3) && bytes.chunks_exact(3).all(is_char)
}

pub fn hand_raw(bytes: &[u8]) -> bool {
    bytes.len().is_multiple_of(8)
}

pub fn hand_point(bytes: &[u8]) -> bool {
    bytes.len().is_multiple_of(5) && bytes.chunks_exact(5).all(|c| c[4] <= 1)
}

pub fn hand_glyph(bytes: &[u8]) -> bool {
    bytes.len().is_multiple_of(5) && bytes.chunks_exact(5).all(|c| is_char(&c[2..]))
}

pub fn hand_segment(bytes: &[u8]) -> bool {
    bytes.len().is_multiple_of(12) && bytes.chunks_exact(12).all(|c| c[4] <= 1 && c[9] <= 1)
}

// ---- valid data ---------------------------------------------------------------

/// A xorshift generator: the data is the same on every run.
pub struct Random(u64);

impl Random {
    pub fn new(seed: u64) -> Self {
        Self(seed | 1)
    }

    pub fn next(&mut self) -> u64 {
        self.0 ^= self.0 << 13;
        self.0 ^= self.0 >> 7;
        self.0 ^= self.0 << 17;
        self.0
    }

    pub fn byte(&mut self) -> u8 {
        (self.next() >> 32) as u8
    }

    pub fn flag(&mut self) -> u8 {
        (self.next() >> 40) as u8 & 1
    }

    /// A scalar value drawn evenly from all of them, in three bytes.
    pub fn scalar(&mut self) -> [u8; 3] {
        loop {
            let value = (self.next() >> 20) as u32 % 0x11_0000;
            if char::from_u32(value).is_some() {
                let [b0, b1, b2, _] = value.to_le_bytes();
                return [b0, b1, b2];
            }
        }
    }
}

/// Pushes one valid element.
pub type Element = fn(&mut Random, &mut Vec<u8>);

/// Fills `len` bytes (rounded down to whole elements) with valid values,
/// `element` pushing one. Text, whose elements are not all as long, is cut
/// back to its last whole character and padded with spaces.
pub fn fill(len: usize, size: usize, seed: u64, element: Element) -> Vec<u8> {
    let len = len - len % size;
    let mut random = Random::new(seed);
    let mut bytes = Vec::with_capacity(len + 64);
    while bytes.len() < len {
        element(&mut random, &mut bytes);
    }
    if bytes.len() > len {
        bytes.truncate(len);
        while core::str::from_utf8(&bytes[bytes.len().saturating_sub(3)..]).is_err() {
            bytes.pop();
        }
        bytes.resize(len, b' ');
    }
    bytes
}

pub fn bool_element(r: &mut Random, out: &mut Vec<u8>) {
    out.push(r.flag());
}

pub fn char_element(r: &mut Random, out: &mut Vec<u8>) {
    out.extend_from_slice(&r.scalar());
}

pub fn raw_element(r: &mut Random, out: &mut Vec<u8>) {
    out.extend((0..8).map(|_| r.byte()));
}

pub fn point_element(r: &mut Random, out: &mut Vec<u8>) {
    out.extend((0..4).map(|_| r.byte()));
    out.push(r.flag());
}

pub fn glyph_element(r: &mut Random, out: &mut Vec<u8>) {
    out.extend((0..2).map(|_| r.byte()));
    out.extend_from_slice(&r.scalar());
}

pub fn segment_element(r: &mut Random, out: &mut Vec<u8>) {
    point_element(r, out);
    point_element(r, out);
    out.extend((0..2).map(|_| r.byte()));
}

// ---- make_ule and derive(VarULE) ----------------------------------------------

use crate::byte_enum::{Kind, KindBC, VALUES};
use crate::varlen;
use kestvec_derive::{make_ule, VarULE};

/// Integers, a `char`, a `bool` and the byte enum: an 11-byte companion.
#[make_ule(ReadingULE)]
#[derive(Copy, Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Reading {
    pub flag: bool,
    pub id: u32,
    pub letter: char,
    pub kind: Kind,
    pub level: i16,
}

#[derive(CheckBytes)]
#[repr(C)]
pub struct ReadingBC {
    pub flag: bool,
    pub id: [u8; 4],
    pub letter: Char3,
    pub kind: KindBC,
    pub level: [u8; 2],
}

/// Two sized fields and a `str` tail.
#[derive(VarULE)]
#[repr(C, packed)]
pub struct MessageULE {
    pub id: RawBytesULE<2>,
    pub urgent: bool,
    pub text: str,
}

/// Which bytes are a `Kind`.
static KIND_VALID: [bool; 256] = {
    let mut table = [false; 256];
    let mut i = 0;
    while i < VALUES.len() {
        table[VALUES[i] as usize] = true;
        i += 1;
    }
    table
};

pub fn hand_kind(bytes: &[u8]) -> bool {
    bytes.iter().all(|&b| KIND_VALID[b as usize])
}

pub fn hand_reading(bytes: &[u8]) -> bool {
    bytes.len().is_multiple_of(11)
        && bytes
            .chunks_exact(11)
            .all(|c| c[0] <= 1 && is_char(&c[5..8]) && KIND_VALID[c[8] as usize])
}

pub fn hand_message(bytes: &[u8]) -> bool {
    bytes.len() >= 3 && bytes[2] <= 1 && core::str::from_utf8(&bytes[3..]).is_ok()
}

/// The message's flag and text checked by bytecheck's `bool` and `str`.
pub fn bytecheck_message(bytes: &[u8]) -> bool {
    bytes.len() >= 3 && varlen::bytecheck_bool(&bytes[2]) && varlen::bytecheck_str(&bytes[3..])
}

pub fn simdutf8_message(bytes: &[u8]) -> bool {
    bytes.len() >= 3 && bytes[2] <= 1 && varlen::simdutf8_str(&bytes[3..])
}

pub fn kind_element(r: &mut Random, out: &mut Vec<u8>) {
    out.push(VALUES[r.byte() as usize % VALUES.len()]);
}

pub fn reading_element(r: &mut Random, out: &mut Vec<u8>) {
    out.push(r.flag());
    out.extend((0..4).map(|_| r.byte()));
    out.extend_from_slice(&r.scalar());
    kind_element(r, out);
    out.extend((0..2).map(|_| r.byte()));
}

/// Text: mostly ASCII words, with accented letters, CJK and emoji among
/// them (about a fifth of the characters take more than one byte).
pub fn text_element(r: &mut Random, out: &mut Vec<u8>) {
    const WORDS: [&str; 8] = [
        "the ",
        "value ",
        "bytes ",
        "read ",
        "in place ",
        "héllo ",
        "日本語 ",
        "ok 😀 ",
    ];
    out.extend_from_slice(WORDS[r.byte() as usize % WORDS.len()].as_bytes());
}

/// A message: a 3-byte header, then text.
pub fn message_element(r: &mut Random, out: &mut Vec<u8>) {
    if out.is_empty() {
        out.extend_from_slice(&[7, 0, 1]);
    }
    text_element(r, out);
}
