// The conversions of a `#[make_varule]` companion back to the user's struct,
// and the companion's trait implementations after its `VarULE` one.
//
// Every implementation that names the user's struct allows `deprecated`,
// since the struct may itself be deprecated; every one carries the
// expansion's where clause (plain/unsized.hpp).
#pragma once

#include "make_varule/unsized.hpp"
#include "syntax/writer.hpp"

namespace kestvec::plain {

// `KestFrom<'lt, Companion>` for the struct, then `From<&'lt Companion>`
// unless `skip_derive(From)`: the sized fields copied out of the packed
// companion and converted back by their byte forms' conversions, the
// unsized ones borrowed through their own `KestFrom`. Nothing when some
// unsized field cannot be borrowed back; in place of both, the
// missing-lifetime error spanning the item when the struct has no
// lifetime.
void write_kest_from(const VarItem& v, Writer& w);

// In output order, as the options switch them: `PartialOrd` and `Ord` (by
// the values converted back), `PartialEq` and `Eq` (by the bytes),
// `KestMapKV`, `Serialize`, `Deserialize` for a box and a reference,
// `Debug`, `ToOwned`, `Hash`. They name the struct with its lifetime (if
// any) written `'_`; those that convert through `KestFrom` name it at the
// first field that cannot borrow from the companion, if any, so that its
// missing `KestFrom` is reported at that field.
void write_trait_impls(const VarItem& v, Writer& w);

}  // namespace kestvec::plain
