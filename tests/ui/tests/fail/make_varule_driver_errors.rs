// The driver's checks replace the whole output: the item is not emitted,
// so nothing else is reported about it.
use kestvec_derive::make_varule;

#[make_varule(WrapperULE)]
pub struct Wrapper<T>(Vec<T>);

#[make_varule(BitsULE)]
pub struct Bits<const N: usize>(String);

#[make_varule(TwoULE)]
pub struct Two<'a, 'b>(&'a str, &'b str);

#[make_varule(BoundedULE)]
pub struct Bounded<'a: 'static>(&'a str);

#[make_varule(ColonULE)]
pub struct Colon<'a:>(&'a str);

#[make_varule(KindULE)]
pub enum Kind {
    A(String),
}

#[make_varule(EitherULE)]
pub union Either {
    a: u8,
}

#[make_varule(UnitULE)]
pub struct Unit;

#[make_varule(BracesULE)]
pub struct Braces {}

#[make_varule(ParensULE)]
pub struct Parens();

#[make_varule(OrderULE)]
pub struct Order<'a>(u8, &'a str, u32);

fn main() {}
