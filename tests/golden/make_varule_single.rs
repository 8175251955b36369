// One variable-length field among sized ones, with a lifetime: the
// companion keeps the tail in place, and every conversion is generated.
#[make_varule(PersonULE)]
#[kestvec::derive(Debug, Hash, Serialize, Deserialize)]
#[derive(Clone, Debug, PartialEq, Eq, PartialOrd, Ord, Hash)]
pub struct Person<'a> {
    pub id: u32,
    pub name: Cow<'a, str>,
}
