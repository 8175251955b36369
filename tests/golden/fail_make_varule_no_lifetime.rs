// Borrowing fields but no lifetime: the conversions are replaced by their
// error, and the rest of the output stays.
#[make_varule(TagULE)]
#[kestvec::skip_derive(Ord, KestMapKV, ToOwned)]
struct Tag(u32, VarKestCow<'static, str>);
