// Named fields with their own visibilities; the options add Hash and Debug,
// a field's doc comment and the item's own derive stay on the item only.
#[make_ule(ReadingULE)]
#[kestvec::derive(Debug, Hash)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
pub struct Reading {
    /// Which sensor.
    pub id: u32,
    pub(crate) letter: char,
    level: i16,
}
