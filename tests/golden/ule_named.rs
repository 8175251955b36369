// Named fields, each checked at the offset where the previous one ends.
#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
pub struct Point {
    pub x: RawBytesULE<2>,
    pub y: [u8; 3],
    pub visible: bool,
}
