// Raw identifiers for the struct and a field stay raw wherever they are
// named, and the messages of the layout proof name them without `r#`.
#[derive(Copy, Clone, ULE)]
#[repr(C, packed)]
pub struct r#Type {
    pub r#type: u8,
    pub r#match: CharULE,
}
