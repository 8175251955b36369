#[repr(u8)]
enum Kind {
    A = 1,
    B = 0x2_u8,
    #[doc = "c"]
    C { x: i32 } = -3,
}
