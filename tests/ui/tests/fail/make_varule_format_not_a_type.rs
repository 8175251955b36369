// The index format must be one type: anything else is an error at the
// format's tokens (or at the attribute, when there are none), never a failure
// inside the generated companion.
use kestvec_derive::make_varule;

#[make_varule(AULE)]
#[kestvec::format(kestvec::vecs::Index8 as Index16)]
pub struct A<'a>(&'a str, &'a str);

#[make_varule(BULE)]
#[kestvec::format()]
pub struct B<'a>(&'a str, &'a str);

#[make_varule(CULE)]
#[kestvec::format(kestvec::vecs::Index8, kestvec::vecs::Index16)]
pub struct C<'a> {
    a: &'a str,
    b: &'a [u8],
}

fn main() {}
