// The encoder of a `#[make_varule]` struct: `EncodeAsVarULE<Companion>` for
// the user's struct and for references to it, writing a value as the bytes
// of its companion (the sized fields' `ULE` forms back to back, then the
// unsized part).
#pragma once

#include "make_varule/make_varule.hpp"
#include "syntax/tokens/token.hpp"

namespace kestvec::make_varule {

// The sized fields are written at the offsets of the chain over their byte
// forms. Beside each write stands a compile-time proof that the companion
// holds that field, with that byte form, at that offset, so the encoder
// cannot write a layout other than the companion's.
TokenStream make_encode_impl(const VarExpansion& var);

}  // namespace kestvec::make_varule
