// One tuple field behind #[repr(transparent)]: one offset, checked at 0.
#[derive(Copy, Clone, ULE)]
#[repr(transparent)]
pub struct Flag(pub bool);
