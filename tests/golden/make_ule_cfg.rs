// A field under `#[cfg]`: declared, converted and validated under it, with a
// size of 0 where it is absent, so the offsets after it hold either way.
#[make_ule(SampleULE)]
#[kestvec::skip_derive(KestMapKV)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord)]
pub struct Sample {
    pub id: u16,
    #[cfg(feature = "precise")]
    pub micros: u32,
    pub ok: bool,
}
