// `#[repr(C)]` alone leaves padding possible: the error covers the item.
#[derive(Copy, Clone, ULE)]
#[repr(C)]
pub struct Padded {
    pub a: u8,
    pub b: RawBytesULE<4>,
}
