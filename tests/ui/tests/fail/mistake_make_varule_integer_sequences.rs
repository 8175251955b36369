// A sequence of values that are not bytes of their own (integers wider than
// a byte, floats) is written `KestVec<'a, T>`: one error at each field,
// naming that form.
use kestvec_derive::make_varule;


#[make_varule(AULE)]
#[kestvec::skip_derive(Ord)]
pub struct A {
    pub id: u8,
    pub values: Vec<u32>,
}

#[make_varule(BULE)]
#[kestvec::skip_derive(Ord)]
pub struct B<'a> {
    pub id: u8,
    pub values: &'a [u32],
}

#[make_varule(CULE)]
#[kestvec::skip_derive(Ord)]
pub struct C<'a> {
    pub id: u8,
    pub values: std::borrow::Cow<'a, [u16]>,
}

#[make_varule(DULE)]
#[kestvec::skip_derive(Ord)]
pub struct D {
    pub id: u8,
    pub values: Vec<f32>,
}

fn main() {}
