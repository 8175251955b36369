// Discriminants in several bases, declared out of order: the validator
// lists them ascending, and each variant's stored byte is proven.
#[make_ule(ShapeULE)]
#[derive(Copy, Clone, PartialEq, Eq, PartialOrd, Ord, Debug)]
#[repr(u8)]
pub enum Shape {
    Square = 0x10,
    Circle = 3,
    Line = 0b1,
    Dot = 200u8,
}
