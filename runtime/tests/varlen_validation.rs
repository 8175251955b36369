//! The validators of the variable-length containers accept exactly the
//! bytes their encoders write.
//!
//! For every input (all short byte strings over an alphabet of interesting
//! bytes, and random corruptions of real encodings), `parse_bytes` must
//! either reject it or accept it such that every value can be read and
//! encoding those values again gives back the very same bytes. An index
//! the validator wrongly accepted (a start out of order, past the end, a
//! count that does not match) would fail that comparison or panic when the
//! values are read.

use kestvec::ule::{encode_varule_to_box, MultiFieldsULE, VarULE};
use kestvec::vecs::{Index16, Index8, IndexFormat};
use kestvec::VarKestSlice;

/// A small deterministic generator (xorshift64), so failures reproduce.
struct Rng(u64);

impl Rng {
    fn next(&mut self) -> u64 {
        self.0 ^= self.0 << 13;
        self.0 ^= self.0 >> 7;
        self.0 ^= self.0 << 17;
        self.0
    }

    fn below(&mut self, n: usize) -> usize {
        (self.next() % n as u64) as usize
    }
}

/// Checks one input against both containers, for one format.
fn check<F: IndexFormat>(bytes: &[u8]) {
    if let Ok(multi) = MultiFieldsULE::<3, F>::parse_bytes(bytes) {
        let fields: Vec<&[u8]> = (0..3)
            .map(|i| {
                // SAFETY: indexes below 3.
                unsafe { multi.validate_field::<[u8]>(i) }.unwrap();
                // SAFETY: index below 3; every byte string is a valid `[u8]`.
                unsafe { multi.get_field::<[u8]>(i) }
            })
            .collect();
        let lengths = [fields[0].len(), fields[1].len(), fields[2].len()];
        let mut again = vec![0; MultiFieldsULE::<3, F>::compute_encoded_len_for(lengths)];
        let out =
            MultiFieldsULE::<3, F>::new_from_lengths_partially_initialized(lengths, &mut again);
        for (i, field) in fields.iter().enumerate() {
            // SAFETY: each field is written as the `[u8]` it is read as.
            unsafe { out.set_field_at::<[u8], [u8]>(i, field) };
        }
        assert_eq!(
            again,
            bytes,
            "MultiFieldsULE<3, {}> accepted {bytes:?}",
            F::NAME
        );
    }

    if let Ok(slice) = VarKestSlice::<[u8], F>::parse_bytes(bytes) {
        let values: Vec<&[u8]> = slice.iter().collect();
        assert_eq!(values.len(), slice.len());
        let again: Box<VarKestSlice<[u8], F>> = encode_varule_to_box(&values[..]);
        assert_eq!(
            again.as_bytes(),
            bytes,
            "VarKestSlice<[u8], {}> accepted {bytes:?}",
            F::NAME
        );
    }

    if let Ok(slice) = VarKestSlice::<str, F>::parse_bytes(bytes) {
        let values: Vec<&str> = slice.iter().collect();
        let again: Box<VarKestSlice<str, F>> = encode_varule_to_box(&values[..]);
        assert_eq!(
            again.as_bytes(),
            bytes,
            "VarKestSlice<str, {}> accepted {bytes:?}",
            F::NAME
        );
    }
}

#[test]
fn every_short_input_is_rejected_or_reencodes_to_itself() {
    const ALPHABET: [u8; 6] = [0, 1, 2, 3, 0x80, 0xff];
    let mut input = Vec::new();
    for len in 0..=6_u32 {
        for mut code in 0..ALPHABET.len().pow(len) {
            input.clear();
            for _ in 0..len {
                input.push(ALPHABET[code % ALPHABET.len()]);
                code /= ALPHABET.len();
            }
            check::<Index8>(&input);
            check::<Index16>(&input);
        }
    }
}

#[test]
fn corrupted_encodings_are_rejected_or_reencode_to_themselves() {
    let mut rng = Rng(0x5eed_cafe_f00d_1234);
    for _ in 0..3000 {
        // A real encoding of a few values of random lengths.
        let count = rng.below(5);
        let values: Vec<Vec<u8>> = (0..count)
            .map(|_| (0..rng.below(6)).map(|_| rng.below(4) as u8).collect())
            .collect();
        let refs: Vec<&[u8]> = values.iter().map(Vec::as_slice).collect();
        let encoded: Box<VarKestSlice<[u8], Index8>> = encode_varule_to_box(&refs[..]);
        let mut bytes = encoded.as_bytes().to_vec();
        check::<Index8>(&bytes);

        // Change, drop or add a byte or two.
        for _ in 0..1 + rng.below(2) {
            match rng.below(3) {
                0 if !bytes.is_empty() => {
                    let at = rng.below(bytes.len());
                    bytes[at] = rng.below(8) as u8;
                }
                1 if !bytes.is_empty() => {
                    bytes.remove(rng.below(bytes.len()));
                }
                _ => bytes.insert(rng.below(bytes.len() + 1), rng.below(8) as u8),
            }
        }
        check::<Index8>(&bytes);
        check::<Index16>(&bytes);
    }
}
