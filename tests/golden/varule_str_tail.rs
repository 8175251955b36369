// Sized fields validated one by one, then the bytes after them as the tail.
#[derive(VarULE)]
#[repr(C, packed)]
pub struct Message {
    pub id: RawBytesULE<2>,
    pub urgent: bool,
    pub text: str,
}
