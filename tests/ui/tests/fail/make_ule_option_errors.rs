// Option attributes a make_ule user can get wrong: each fails at the word
// or attribute at fault, except Serialize, which points at the whole item.
use kestvec_derive::make_ule;

#[make_ule(AULE)]
#[kestvec::derive(Debug, Serialize)]
#[derive(Copy, Clone, Debug)]
pub struct A(u8);

#[make_ule(BULE)]
#[kestvec::derive(Clone)]
pub struct B(u8);

#[make_ule(CULE)]
#[kestvec::skip_derive(From)]
pub struct C(u8);

#[make_ule(DULE)]
#[kestvec::skip_derive(Ord, ToOwned)]
pub struct D(u8);

#[make_ule(EULE)]
#[kestvec::format(Index16)]
pub struct E(u8);

#[make_ule(FULE)]
#[kestvec::format(Index8)]
#[kestvec::format(Index16)]
pub struct F(u8);

#[make_ule(GULE)]
#[kestvec::derive = "Debug"]
pub struct G(u8);

#[make_ule(HULE)]
#[kestvec::derive(Debug, 3)]
pub struct H(u8);

#[make_ule(IULE)]
#[kestvec::serde]
pub struct I(u8);

#[make_ule(JULE)]
#[kestvec::varule(JVarULE)]
pub struct J(u8);

fn main() {}
