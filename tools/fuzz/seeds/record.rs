/// Every kind of field, with the ones that can be invalid spread out.
#[derive(ULE, Copy, Clone)]
#[repr(C, packed)]
pub struct Record {
    pub flag: bool,
    pub id: RawBytesULE<4>,
    pub letter: CharULE,
    pub tag: [u8; 3],
    pub votes: [bool; 2],
    pub pairs: [RawBytesULE<2>; 2],
}
