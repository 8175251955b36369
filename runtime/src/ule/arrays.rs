//! Arrays: `[T; N]` of a ULE type is a ULE type, and the form of an array is
//! the array of its elements' forms.

use super::{check_length, AsULE, UleError, ULE};

// SAFETY: an array has the alignment of its element (1, as `T` is ULE) and
// no padding between or around elements, which have none themselves. A run
// of whole arrays is a run of valid `T` values whose count is a multiple of
// `N`: the length check makes it a whole number of arrays, and `T`'s own
// validator, which by its contract accepts exactly the runs of valid `T`
// values, checks the elements. For a zero-sized array only the empty slice
// passes the length check.
#[diagnostic::do_not_recommend]
unsafe impl<T: ULE, const N: usize> ULE for [T; N] {
    #[inline]
    fn validate_bytes(bytes: &[u8]) -> Result<(), UleError> {
        check_length::<Self>(bytes.len())?;
        if bytes.is_empty() {
            // No values: nothing to check, even when `T` is zero-sized.
            return Ok(());
        }
        T::validate_bytes(bytes)
    }
}

#[diagnostic::do_not_recommend]
impl<T: AsULE, const N: usize> AsULE for [T; N] {
    type ULE = [T::ULE; N];

    #[inline]
    fn to_unaligned(self) -> Self::ULE {
        self.map(T::to_unaligned)
    }

    #[inline]
    fn from_unaligned(unaligned: Self::ULE) -> Self {
        unaligned.map(T::from_unaligned)
    }
}

#[cfg(test)]
mod tests {
    use crate::ule::{AsULE, CharULE, RawBytesULE, UleError, ULE};

    #[test]
    fn byte_arrays_are_their_own_form_and_accept_whole_arrays() {
        let value: [u8; 3] = *b"kvs";
        let stored: <[u8; 3] as AsULE>::ULE = value.to_unaligned();
        assert_eq!(stored, value);
        assert_eq!(
            <[u8; 3]>::parse_bytes(b"abcdef"),
            Ok(&[*b"abc", *b"def"][..])
        );
        for len in [1, 2, 4, 5, 7] {
            assert_eq!(
                <[u8; 3]>::parse_bytes(&b"abcdefg"[..len]),
                Err(UleError::length::<[u8; 3]>(len))
            );
        }
    }

    #[test]
    fn arrays_validate_every_element() {
        // A bad element anywhere, including in the last array, is rejected
        // with the element's own error.
        assert_eq!(
            <[bool; 2]>::parse_bytes(&[0, 1, 1, 0]).map(<[_]>::len),
            Ok(2)
        );
        for bad in 0..4 {
            let mut bytes = [0_u8, 1, 1, 0];
            bytes[bad] = 2;
            assert_eq!(
                <[bool; 2]>::parse_bytes(&bytes),
                Err(UleError::parse::<bool>())
            );
        }
        let surrogate = [b'a', 0, 0, 0x00, 0xdc, 0x00];
        assert_eq!(
            <[CharULE; 2]>::parse_bytes(&surrogate),
            Err(UleError::parse::<CharULE>())
        );
        // Three bytes are a whole number of `CharULE`s but not of pairs.
        assert_eq!(
            <[CharULE; 2]>::parse_bytes(&surrogate[..3]),
            Err(UleError::length::<[CharULE; 2]>(3))
        );
    }

    #[test]
    fn array_forms_are_the_element_forms_in_order() {
        let value = [0x0102_u16, 0x0304, 0xfffe];
        let stored: [RawBytesULE<2>; 3] = value.to_unaligned();
        assert_eq!(
            <[RawBytesULE<2>; 3]>::slice_as_bytes(&[stored]),
            [0x02, 0x01, 0x04, 0x03, 0xfe, 0xff]
        );
        assert_eq!(<[u16; 3]>::from_unaligned(stored), value);
        let nested = [['a', 'b'], ['ü', '😀']];
        assert_eq!(
            <[[char; 2]; 2]>::from_unaligned(nested.to_unaligned()),
            nested
        );
    }

    #[test]
    fn empty_arrays_accept_only_the_empty_slice() {
        assert_eq!(<[u8; 0]>::parse_bytes(&[]).map(<[_]>::len), Ok(0));
        assert_eq!(
            <[u8; 0]>::parse_bytes(&[0]),
            Err(UleError::length::<[u8; 0]>(1))
        );
        let empty: [[u16; 0]; 4] = [[]; 4];
        assert_eq!(<[[u16; 0]; 4]>::from_unaligned(empty.to_unaligned()), empty);
        assert_eq!(
            <[RawBytesULE<0>; 2]>::parse_bytes(&[]).map(<[_]>::len),
            Ok(0)
        );
        assert!(<[RawBytesULE<0>; 2]>::parse_bytes(&[1, 2]).is_err());
    }
}
