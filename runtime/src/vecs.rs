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
pub(crate) fn split_checked<F: IndexFormat>(
    bytes: &[u8],
    n: usize,
    error: impl Fn() -> UleError,
) -> Result<(&[u8], &[u8]), UleError> {
    let len = index_len::<F>(n).ok_or_else(&error)?;
    if bytes.len() < len {
        return Err(error());
    }
    let (index, data) = bytes.split_at(len);
    if n == 0 {
        // No values: no bytes may be left over for one.
        return if data.is_empty() {
            Ok((index, data))
        } else {
            Err(error())
        };
    }
    let mut previous = 0;
    for i in 0..n - 1 {
        let start = read_number::<F>(index, i).ok_or_else(&error)?;
        if start < previous || start > data.len() {
            return Err(error());
        }
        previous = start;
    }
    Ok((index, data))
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

/// The total length of a run holding values of the given lengths (index
/// included), checking that every start fits the format.
///
/// Panics, naming `what`, when a start does not fit or the total overflows.
pub(crate) fn encoded_len<F: IndexFormat>(
    lengths: impl Iterator<Item = usize>,
    what: &str,
) -> usize {
    let mut n = 0_usize;
    let mut data = 0_usize;
    for len in lengths {
        if n > 0 {
            // `data` is where this value starts.
            assert!(
                data <= F::MAX,
                "{what}: value {n} starts at byte {data}, which does not fit the index format {} (at most {})",
                F::NAME,
                F::MAX
            );
        }
        data = data
            .checked_add(len)
            .unwrap_or_else(|| panic!("{what}: the total length overflows usize"));
        n += 1;
    }
    index_len::<F>(n)
        .and_then(|index| index.checked_add(data))
        .unwrap_or_else(|| panic!("{what}: the total length overflows usize"))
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
