//! Index formats: how wide the offsets are that locate variable-length
//! values inside one run of bytes.
//!
//! [`MultiFieldsULE`](crate::ule::MultiFieldsULE) and
//! [`VarKestSlice`](crate::VarKestSlice) both store several variable-length
//! values back to back, behind an index of offsets. The format type chooses
//! the width of each stored number:
//!
//! | format | bytes per number | largest number |
//! |---|---|---|
//! | [`Index8`] | 1 | 255 |
//! | [`Index16`] | 2 | 65 535 |
//! | [`Index32`] | 4 | 4 294 967 295 (or `usize::MAX`, if smaller) |
//!
//! # The index layout
//!
//! A run of `n` values (`n` known from the type, or read from a count) is
//! stored as:
//!
//! ```text
//! [start_1] [start_2] … [start_(n-1)] [value_0 bytes][value_1 bytes]…[value_(n-1) bytes]
//! |<--- (n - 1) numbers, little-endian --->|<------------------ data ------------------->|
//! ```
//!
//! `start_i` is the offset of value `i` from the first byte of the data (the
//! byte right after the index). Value 0 starts at offset 0 and value `n - 1`
//! ends at the end of the bytes, so neither is stored: the index holds
//! `n - 1` numbers, each `WIDTH` bytes, least significant byte first. Value
//! `i` is the data from `start_i` up to `start_(i+1)`.
//!
//! A run is valid exactly when the bytes hold the whole index and the starts
//! never decrease and never pass the end of the data. Every other run is
//! rejected: a short index, a start before the previous one, a start past the
//! end. Reading a value therefore never leaves the bytes.
//!
//! Each value's bytes are then checked by the value's own validator; that is
//! the job of the container (`VarKestSlice` checks every element, the
//! generated companion checks each field of its `MultiFieldsULE`).
//!
//! The encoding of a given sequence of values is unique, so two runs hold
//! equal values exactly when their bytes are equal.
//!
//! A format limits the starts, not the last value: with [`Index8`], the
//! values before the last must fit in 255 bytes together, and the last may be
//! of any length. Encoding values whose starts do not fit panics with a
//! message naming the format; it never writes a truncated offset.

use crate::ule::UleError;

mod sealed {
    pub trait Sealed {}
}

/// The width of the numbers stored in an index: [`Index8`], [`Index16`] or
/// [`Index32`].
///
/// This trait is sealed: the index code relies on `WIDTH` and `MAX` being
/// exactly those of the three formats.
pub trait IndexFormat: sealed::Sealed + 'static {
    /// Bytes per stored number.
    const WIDTH: usize;
    /// The largest number one entry can hold.
    const MAX: usize;
    /// The format's name, for panic messages.
    const NAME: &'static str;
}

/// An index of one-byte numbers.
#[derive(Copy, Clone, Debug, Default, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct Index8;

/// An index of two-byte numbers: the default format of `MultiFieldsULE`.
#[derive(Copy, Clone, Debug, Default, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct Index16;

/// An index of four-byte numbers: the default format of `VarKestSlice`.
#[derive(Copy, Clone, Debug, Default, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct Index32;

impl sealed::Sealed for Index8 {}
impl sealed::Sealed for Index16 {}
impl sealed::Sealed for Index32 {}

impl IndexFormat for Index8 {
    const WIDTH: usize = 1;
    const MAX: usize = u8::MAX as usize;
    const NAME: &'static str = "Index8";
}

impl IndexFormat for Index16 {
    const WIDTH: usize = 2;
    const MAX: usize = u16::MAX as usize;
    const NAME: &'static str = "Index16";
}

impl IndexFormat for Index32 {
    const WIDTH: usize = 4;
    const MAX: usize = if (u32::MAX as u64) < (usize::MAX as u64) {
        u32::MAX as usize
    } else {
        usize::MAX
    };
    const NAME: &'static str = "Index32";
}

/// Reads the `i`-th number of a run of `F::WIDTH`-byte numbers, or `None`
/// when it lies past the end of `bytes` or does not fit a `usize`.
#[inline]
pub(crate) fn read_number<F: IndexFormat>(bytes: &[u8], i: usize) -> Option<usize> {
    let start = i.checked_mul(F::WIDTH)?;
    let chunk = bytes.get(start..start.checked_add(F::WIDTH)?)?;
    let value = chunk
        .iter()
        .rev()
        .fold(0_u64, |acc, &byte| (acc << 8) | u64::from(byte));
    usize::try_from(value).ok().filter(|&v| v <= F::MAX)
}

/// Writes `value` as the `i`-th number of a run of `F::WIDTH`-byte numbers.
///
/// Panics if `value` does not fit the format, naming `what` in the message,
/// or if the number lies past the end of `bytes`.
#[inline]
pub(crate) fn write_number<F: IndexFormat>(bytes: &mut [u8], i: usize, value: usize, what: &str) {
    assert!(
        value <= F::MAX,
        "{what} {value} does not fit the index format {} (at most {})",
        F::NAME,
        F::MAX
    );
    let start = i * F::WIDTH;
    let mut rest = value as u64;
    for byte in &mut bytes[start..start + F::WIDTH] {
        *byte = rest as u8;
        rest >>= 8;
    }
}

/// The size in bytes of the index of `n` values: `n - 1` numbers (none for
/// zero or one value), or `None` if that overflows.
#[inline]
pub(crate) fn index_len<F: IndexFormat>(n: usize) -> Option<usize> {
    n.saturating_sub(1).checked_mul(F::WIDTH)
}

/// Checks that `bytes` hold the index of `n` values followed by their data,
/// as laid out in the module documentation, and returns the index and the
/// data; `error` makes the error for a rejected run.
#[inline]
pub(crate) fn split_checked<F: IndexFormat>(
    bytes: &[u8],
    n: usize,
    error: impl Fn() -> UleError,
) -> Result<(&[u8], &[u8]), UleError> {
    split_index::<F>(bytes, n).ok_or_else(error)
}

/// [`split_checked`] without the error: `None` for a rejected run. The
/// loop over the index carries no error, which the caller builds once,
/// outside it.
#[inline]
pub(crate) fn split_index<F: IndexFormat>(bytes: &[u8], n: usize) -> Option<(&[u8], &[u8])> {
    let len = index_len::<F>(n)?;
    if bytes.len() < len {
        return None;
    }
    let (index, data) = bytes.split_at(len);
    if n == 0 {
        // No values: no bytes may be left over for one.
        return data.is_empty().then_some((index, data));
    }
    let mut previous = 0;
    for i in 0..n - 1 {
        let start = read_number::<F>(index, i)?;
        if start < previous || start > data.len() {
            return None;
        }
        previous = start;
    }
    Some((index, data))
}

/// The byte range of value `i` inside the data of a run of `n` values whose
/// index `split_checked` accepted.
///
/// Panics if `i >= n`. With an accepted index the range lies inside the data
/// and is ordered; it is computed with checked reads regardless, so a broken
/// index makes this panic instead of reading out of bounds.
#[inline]
pub(crate) fn value_range<F: IndexFormat>(
    index: &[u8],
    data_len: usize,
    n: usize,
    i: usize,
) -> core::ops::Range<usize> {
    assert!(i < n, "index {i} out of range for {n} values");
    let read = |k: usize| read_number::<F>(index, k).expect("index was validated");
    let start = if i == 0 { 0 } else { read(i - 1) };
    let end = if i + 1 == n { data_len } else { read(i) };
    assert!(start <= end && end <= data_len, "index was validated");
    start..end
}

/// Why values cannot be encoded in an index format: a value starts, or the
/// count of values is, beyond what the format stores, or the total length
/// overflows `usize`.
///
/// The `try_` encoders ([`try_encode_varule_to_box`],
/// [`VarKestVec::try_from_elements`]) return it; the other encoders panic
/// with the same message. The message names the format and the one that
/// would fit:
///
/// ```
/// use kestvec::ule::MultiFieldsULE;
/// use kestvec::vecs::Index8;
///
/// let err = MultiFieldsULE::<2, Index8>::try_compute_encoded_len_for([Ok(300), Ok(1)]).unwrap_err();
/// assert_eq!(err.format(), "Index8");
/// assert_eq!(err.fitting_format(), Some("Index16"));
/// assert!(err.to_string().starts_with(
///     "value 1 starts at byte 300, which does not fit the index format Index8 (at most 255)"
/// ));
/// ```
///
/// [`try_encode_varule_to_box`]: crate::ule::try_encode_varule_to_box
/// [`VarKestVec::try_from_elements`]: crate::VarKestVec::try_from_elements
#[derive(Debug, Clone, Copy, PartialEq, Eq)]
pub struct EncodeError {
    what: &'static str,
    format: &'static str,
    max: usize,
    kind: EncodeErrorKind,
}

#[derive(Debug, Clone, Copy, PartialEq, Eq)]
enum EncodeErrorKind {
    Start { value: usize, start: usize },
    Count { count: usize },
    Overflow,
}

/// The formats from the narrowest: the first whose `MAX` holds a number is
/// the one that fits it.
const FORMATS: [(&str, usize); 3] = [
    (Index8::NAME, Index8::MAX),
    (Index16::NAME, Index16::MAX),
    (Index32::NAME, Index32::MAX),
];

impl EncodeError {
    fn new<F: IndexFormat>(what: &'static str, kind: EncodeErrorKind) -> Self {
        Self {
            what,
            format: F::NAME,
            max: F::MAX,
            kind,
        }
    }

    /// The name of the index format that the values do not fit: `"Index8"`,
    /// `"Index16"` or `"Index32"`.
    pub fn format(&self) -> &'static str {
        self.format
    }

    /// The narrowest index format that would fit, if one does (none does
    /// when the total length overflows).
    pub fn fitting_format(&self) -> Option<&'static str> {
        let needed = match self.kind {
            EncodeErrorKind::Start { start, .. } => start,
            EncodeErrorKind::Count { count } => count,
            EncodeErrorKind::Overflow => return None,
        };
        FORMATS
            .iter()
            .find(|(_, max)| needed <= *max)
            .map(|(name, _)| *name)
    }
}

impl core::fmt::Display for EncodeError {
    fn fmt(&self, f: &mut core::fmt::Formatter<'_>) -> core::fmt::Result {
        let (format, max) = (self.format, self.max);
        match self.kind {
            EncodeErrorKind::Start { value, start } => write!(
                f,
                "value {value} starts at byte {start}, which does not fit the index format \
                 {format} (at most {max})"
            )?,
            EncodeErrorKind::Count { count } => write!(
                f,
                "the count {count} does not fit the index format {format} (at most {max})"
            )?,
            EncodeErrorKind::Overflow => return f.write_str("the total length overflows usize"),
        }
        // What to write instead, where the format is chosen.
        match (self.fitting_format(), self.what) {
            (Some(fits), "MultiFieldsULE") => write!(
                f,
                "; write #[kestvec::format(kestvec::vecs::{fits})] on the #[make_varule] struct \
                 to fit it"
            ),
            (Some(fits), "VarKestSlice") => {
                write!(f, "; a VarKestVec<'_, T, kestvec::vecs::{fits}> fits it")
            }
            (Some(fits), _) => write!(f, "; {fits} fits it"),
            (None, _) => f.write_str("; no index format fits it"),
        }
    }
}

impl core::error::Error for EncodeError {}

/// Panics with the message of `err`, naming `what` first.
#[cold]
#[track_caller]
pub(crate) fn encode_failed(err: EncodeError) -> ! {
    panic!("{}: {err}", err.what)
}

/// The total length of a run holding values of the given lengths (index
/// included), or the error when a start does not fit the format or the
/// total overflows; `what` names the layer in the error.
pub(crate) fn try_encoded_len<F: IndexFormat>(
    lengths: impl Iterator<Item = Result<usize, EncodeError>>,
    what: &'static str,
) -> Result<usize, EncodeError> {
    let overflow = || EncodeError::new::<F>(what, EncodeErrorKind::Overflow);
    let mut n = 0_usize;
    let mut data = 0_usize;
    for len in lengths {
        if n > 0 && data > F::MAX {
            // `data` is where this value starts.
            return Err(EncodeError::new::<F>(
                what,
                EncodeErrorKind::Start {
                    value: n,
                    start: data,
                },
            ));
        }
        data = data.checked_add(len?).ok_or_else(overflow)?;
        n += 1;
    }
    index_len::<F>(n)
        .and_then(|index| index.checked_add(data))
        .ok_or_else(overflow)
}

/// [`try_encoded_len`] for lengths that are known, panicking with the
/// error's message.
#[track_caller]
pub(crate) fn encoded_len<F: IndexFormat>(
    lengths: impl Iterator<Item = usize>,
    what: &'static str,
) -> usize {
    match try_encoded_len::<F>(lengths.map(Ok), what) {
        Ok(len) => len,
        Err(err) => encode_failed(err),
    }
}

/// Checks that `count` values fit the count field of format `F`.
pub(crate) fn check_count<F: IndexFormat>(
    count: usize,
    what: &'static str,
) -> Result<(), EncodeError> {
    if count <= F::MAX {
        Ok(())
    } else {
        Err(EncodeError::new::<F>(
            what,
            EncodeErrorKind::Count { count },
        ))
    }
}

/// Writes the index of values of the given lengths into `index`, which must
/// be exactly `index_len::<F>(lengths.len())` bytes, and returns the total
/// data length.
pub(crate) fn write_index<F: IndexFormat>(
    index: &mut [u8],
    lengths: &[usize],
    what: &str,
) -> usize {
    debug_assert_eq!(Some(index.len()), index_len::<F>(lengths.len()));
    let mut start = 0_usize;
    for (i, &len) in lengths.iter().enumerate() {
        if i > 0 {
            write_number::<F>(index, i - 1, start, what);
        }
        start = start
            .checked_add(len)
            .unwrap_or_else(|| panic!("{what}: the total length overflows usize"));
    }
    start
}

#[cfg(test)]
mod tests {
    use super::*;
    use std::vec;
    use std::vec::Vec;

    fn err() -> UleError {
        UleError::parse::<str>()
    }

    #[test]
    fn numbers_are_little_endian_and_bounded_by_the_format() {
        let bytes = [0x01, 0x02, 0x03, 0x04, 0xff];
        assert_eq!(read_number::<Index8>(&bytes, 4), Some(0xff));
        assert_eq!(read_number::<Index16>(&bytes, 1), Some(0x0403));
        assert_eq!(read_number::<Index32>(&bytes, 0), Some(0x0403_0201));
        // Past the end, partly or wholly.
        assert_eq!(read_number::<Index16>(&bytes, 2), None);
        assert_eq!(read_number::<Index32>(&bytes, 1), None);
        assert_eq!(read_number::<Index8>(&bytes, usize::MAX), None);

        let mut out = [0_u8; 4];
        write_number::<Index32>(&mut out, 0, 0x0a0b_0c0d, "start");
        assert_eq!(out, [0x0d, 0x0c, 0x0b, 0x0a]);
        write_number::<Index16>(&mut out, 1, 0xffff, "start");
        assert_eq!(out, [0x0d, 0x0c, 0xff, 0xff]);
    }

    #[test]
    #[should_panic(expected = "start 256 does not fit the index format Index8 (at most 255)")]
    fn writing_a_number_that_does_not_fit_panics() {
        write_number::<Index8>(&mut [0], 0, 256, "start");
    }

    /// Every malformed index is rejected, for several widths and counts.
    #[test]
    fn split_rejects_every_malformed_index() {
        // (bytes, n, accepted)
        let cases: &[(&[u8], usize, bool)] = &[
            (&[], 0, true),
            (&[0], 0, false),
            (&[], 1, true),
            (b"abc", 1, true),
            // Two values: one start.
            (&[0], 2, true),
            (&[1, b'x'], 2, true),
            (&[1, b'x', b'y'], 2, true),
            (&[2, b'x'], 2, false), // past the end
            (&[], 2, false),        // index missing
            // Three values: the starts must not decrease.
            (&[1, 1, b'x'], 3, true),
            (&[1, 2, b'x', b'y'], 3, true),
            (&[2, 1, b'x', b'y'], 3, false),
            (&[1, 3, b'x', b'y'], 3, false),
            (&[1], 3, false), // index cut short
            // A count whose index cannot exist.
            (&[0; 8], usize::MAX, false),
        ];
        for &(bytes, n, accepted) in cases {
            assert_eq!(
                split_checked::<Index8>(bytes, n, err).is_ok(),
                accepted,
                "{bytes:?} as {n} values"
            );
        }
        // Wider formats: the same rules, with numbers that use every byte.
        let mut wide = vec![0x00, 0x01];
        wide.extend_from_slice(&[b'a'; 0x100]);
        assert!(split_checked::<Index16>(&wide, 2, err).is_ok());
        assert!(split_checked::<Index16>(&wide[..wide.len() - 1], 2, err).is_err());
        assert!(split_checked::<Index16>(&[0x00], 2, err).is_err());
        assert!(split_checked::<Index32>(&[0, 0, 0], 2, err).is_err());
        assert!(split_checked::<Index32>(&[0xff, 0xff, 0xff, 0xff], 2, err).is_err());
    }

    /// What `write_index` writes, `split_checked` accepts and `value_range`
    /// reads back, for lengths that include empty values.
    #[test]
    fn written_indexes_read_back() {
        fn round_trip<F: IndexFormat>(lengths: &[usize]) {
            let total = encoded_len::<F>(lengths.iter().copied(), "test");
            let index_bytes = index_len::<F>(lengths.len()).unwrap();
            let mut bytes = vec![0xaa; total];
            let data_len = write_index::<F>(&mut bytes[..index_bytes], lengths, "test");
            assert_eq!(index_bytes + data_len, total);
            let (index, data) = split_checked::<F>(&bytes, lengths.len(), err).unwrap();
            let read: Vec<usize> = (0..lengths.len())
                .map(|i| value_range::<F>(index, data.len(), lengths.len(), i).len())
                .collect();
            assert_eq!(read, lengths);
        }
        for lengths in [
            &[][..],
            &[0],
            &[5],
            &[0, 0],
            &[3, 0, 7],
            &[0, 4, 0, 0],
            &[255, 1000],
        ] {
            round_trip::<Index8>(lengths);
            round_trip::<Index16>(lengths);
            round_trip::<Index32>(lengths);
        }
        round_trip::<Index16>(&[65_534, 1, 70_000]);
    }

    /// The error of each way values do not fit, as the `try_` encoders
    /// return it and the others panic with it.
    #[test]
    fn encode_errors_name_the_format_and_the_one_that_fits() {
        use std::string::ToString;
        let start = |what, lengths: &[usize]| {
            try_encoded_len::<Index16>(lengths.iter().copied().map(Ok), what).unwrap_err()
        };
        let cases: [(EncodeError, Option<&str>, &str); 5] = [
            (
                start("MultiFieldsULE", &[70_000, 1]),
                Some("Index32"),
                "value 1 starts at byte 70000, which does not fit the index format Index16 \
                 (at most 65535); write #[kestvec::format(kestvec::vecs::Index32)] on the \
                 #[make_varule] struct to fit it",
            ),
            (
                start("VarKestSlice", &[65_536, 1]),
                Some("Index32"),
                "value 1 starts at byte 65536, which does not fit the index format Index16 \
                 (at most 65535); a VarKestVec<'_, T, kestvec::vecs::Index32> fits it",
            ),
            (
                check_count::<Index8>(300, "VarKestSlice").unwrap_err(),
                Some("Index16"),
                "the count 300 does not fit the index format Index8 (at most 255); a \
                 VarKestVec<'_, T, kestvec::vecs::Index16> fits it",
            ),
            (
                try_encoded_len::<Index32>([Ok(1), Ok(usize::MAX)].into_iter(), "t").unwrap_err(),
                None,
                "the total length overflows usize",
            ),
            // A field's own error passes through unchanged.
            (
                try_encoded_len::<Index32>(
                    [
                        Ok(1),
                        Err(check_count::<Index8>(256, "VarKestSlice").unwrap_err()),
                    ]
                    .into_iter(),
                    "MultiFieldsULE",
                )
                .unwrap_err(),
                Some("Index16"),
                "the count 256 does not fit the index format Index8 (at most 255); a \
                 VarKestVec<'_, T, kestvec::vecs::Index16> fits it",
            ),
        ];
        for (err, fits, message) in cases {
            assert_eq!(err.fitting_format(), fits);
            assert_eq!(err.to_string(), message);
        }
        assert_eq!(
            try_encoded_len::<Index16>([Ok(65_535), Ok(9)].into_iter(), "t"),
            Ok(2 + 65_535 + 9)
        );
    }

    #[test]
    #[should_panic(
        expected = "MultiFieldsULE: value 1 starts at byte 300, which does not fit the index format \
                    Index8 (at most 255); write #[kestvec::format(kestvec::vecs::Index16)]"
    )]
    fn the_panic_says_which_format_fits() {
        encoded_len::<Index8>([300, 1].into_iter(), "MultiFieldsULE");
    }

    #[test]
    fn encoded_len_counts_the_index_and_bounds_the_starts() {
        assert_eq!(encoded_len::<Index8>([].into_iter(), "t"), 0);
        assert_eq!(encoded_len::<Index8>([7].into_iter(), "t"), 7);
        assert_eq!(encoded_len::<Index16>([1, 2, 3].into_iter(), "t"), 4 + 6);
        // The last value may pass the format's limit; only starts are stored.
        assert_eq!(
            encoded_len::<Index8>([255, 10_000].into_iter(), "t"),
            1 + 10_255
        );
    }

    #[test]
    #[should_panic(
        expected = "fields: value 2 starts at byte 256, which does not fit the index format Index8"
    )]
    fn encoded_len_panics_on_a_start_that_does_not_fit() {
        encoded_len::<Index8>([255, 1, 0].into_iter(), "fields");
    }

    #[test]
    #[should_panic(expected = "overflows")]
    fn encoded_len_panics_on_overflow() {
        encoded_len::<Index32>([1, usize::MAX].into_iter(), "fields");
    }
}
