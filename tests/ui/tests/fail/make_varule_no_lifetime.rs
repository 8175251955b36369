// Fields that could borrow from the companion but no lifetime to borrow
// with: the conversions are replaced by this error, and the rest of the
// output (companion, encoder, VarULE) still compiles.
use kestvec_derive::make_varule;

#[make_varule(TagULE)]
#[kestvec::skip_derive(Ord)]
pub struct Tag {
    pub id: u32,
    pub name: &'static str,
}

fn main() {
    let _: Box<TagULE> = kestvec::ule::encode_varule_to_box(&Tag { id: 1, name: "x" });
}
