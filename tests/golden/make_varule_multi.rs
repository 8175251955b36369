// Variable-length fields spread among sized ones, one of them a nested
// companion, behind an `Index8` tail with getters; `skip_derive(From)`
// keeps `KestFrom` alone.
#[make_varule(RecordULE)]
#[kestvec::format(kestvec::vecs::Index8)]
#[kestvec::skip_derive(From)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord)]
pub struct Record<'data> {
    pub title: &'data str,
    pub tag: u16,
    data: &'data [u8],
    pub(crate) notes: VarKestVec<'data, str>,
    #[kestvec::varule(PersonULE)]
    pub who: Person<'data>,
}
