//! A seeded generator and the byte mutations, shared by the runtime's
//! parser properties and by the random shapes of tests/random, which both
//! include this file as a module: it depends on nothing but `std`.

/// A small deterministic generator (SplitMix64), so that a seed reproduces
/// every value and every mutation.
#[derive(Clone, Debug)]
pub struct Rng(u64);

impl Rng {
    /// A generator started at `seed`.
    pub fn new(seed: u64) -> Self {
        Rng(seed)
    }

    /// The next 64 random bits.
    pub fn next_u64(&mut self) -> u64 {
        self.0 = self.0.wrapping_add(0x9e37_79b9_7f4a_7c15);
        let mut z = self.0;
        z = (z ^ (z >> 30)).wrapping_mul(0xbf58_476d_1ce4_e5b9);
        z = (z ^ (z >> 27)).wrapping_mul(0x94d0_49bb_1331_11eb);
        z ^ (z >> 31)
    }

    /// A number below `n` (at least 1).
    pub fn below(&mut self, n: usize) -> usize {
        (self.next_u64() % n as u64) as usize
    }

    /// A short length: most often 0 to 3, sometimes up to `max`.
    pub fn len(&mut self, max: usize) -> usize {
        if self.below(4) == 0 {
            self.below(max + 1)
        } else {
            self.below(4.min(max + 1))
        }
    }
}

/// A random change of `bytes`: a bit flip, a truncation, an extension, a
/// splice of another run of bytes, a deletion or a swap of two bytes.
pub fn mutate(rng: &mut Rng, bytes: &[u8]) -> Vec<u8> {
    let mut out = bytes.to_vec();
    let at = |rng: &mut Rng, len: usize| rng.below(len + 1);
    for _ in 0..1 + rng.len(3) {
        let len = out.len();
        match rng.below(6) {
            0 if len > 0 => {
                let i = rng.below(len);
                out[i] ^= 1 << rng.below(8);
            }
            1 => out.truncate(at(rng, len)),
            2 => out.extend((0..1 + rng.below(4)).map(|_| rng.next_u64() as u8)),
            3 => {
                // Another run of the same bytes, or random ones, in place of
                // a run.
                let start = at(rng, len);
                let end = start + at(rng, len - start);
                let from = at(rng, len);
                let piece: Vec<u8> = if rng.next_u64() & 1 == 1 {
                    out[from..from + at(rng, len - from).min(8)].to_vec()
                } else {
                    (0..rng.below(5)).map(|_| rng.next_u64() as u8).collect()
                };
                out.splice(start..end, piece);
            }
            4 if len > 0 => {
                let start = rng.below(len);
                let end = start + 1 + rng.below((len - start).min(4));
                out.drain(start..end);
            }
            5 if len > 1 => {
                let (i, j) = (rng.below(len), rng.below(len));
                out.swap(i, j);
            }
            _ => out.push(rng.next_u64() as u8),
        }
    }
    out
}
