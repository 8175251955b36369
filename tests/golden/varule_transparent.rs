// A one-field wrapper: no sized prefix, the whole slice is the tail.
#[derive(VarULE)]
#[repr(transparent)]
pub struct Flags(pub [bool]);
