// One tuple field: a transparent companion; no ordering and no map glue.
#[make_ule(MetersULE)]
#[kestvec::skip_derive(Ord, KestMapKV)]
#[derive(Copy, Clone)]
pub struct Meters(pub u32);
