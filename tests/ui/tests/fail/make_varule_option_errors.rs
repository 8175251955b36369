// Option attributes a make_varule user can get wrong, on the item and on
// its fields: each fails at the word or attribute at fault.
use kestvec_derive::make_varule;

#[make_varule(AULE)]
#[kestvec::derive(Debug, Clone)]
pub struct A<'a>(&'a str);

#[make_varule(BULE)]
#[kestvec::skip_derive(Copy)]
pub struct B<'a>(&'a str);

#[make_varule(CULE)]
#[kestvec::format(kestvec::vecs::Index8)]
#[kestvec::format(kestvec::vecs::Index16)]
pub struct C<'a>(&'a str, &'a str);

#[make_varule(DULE)]
#[kestvec::derive = "Debug"]
pub struct D<'a>(&'a str);

#[make_varule(EULE)]
#[kestvec::serde]
pub struct E<'a>(&'a str);

#[make_varule(FULE)]
pub struct F<'a> {
    #[kestvec::varule(AULE, BULE)]
    a: A<'a>,
}

#[make_varule(GULE)]
pub struct G<'a> {
    #[kestvec::varule(AULE)]
    #[kestvec::other]
    a: A<'a>,
}

#[make_varule(HULE)]
pub struct H<'a> {
    #[kestvec::other]
    a: &'a str,
}

fn main() {}
