#![allow(dead_code)]
/** block doc */
#[repr(C)]
union Bits { f: f32, u: u32, b: [u8; 4] }
