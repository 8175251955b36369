// A tuple struct with every optional implementation added and every
// default one skipped.
#[make_varule(PairULE)]
#[kestvec::derive(Serialize, Deserialize, Debug, Hash)]
#[kestvec::skip_derive(Ord, KestMapKV, ToOwned)]
#[derive(Clone, Debug, PartialEq, Eq)]
pub struct Pair<'a>(pub u8, pub &'a str, pub KestVec<'a, u32>);
