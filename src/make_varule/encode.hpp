// The encoder of a `#[make_varule]` struct: `EncodeAsVarULE<Companion>` for
// the user's struct and for references to it, writing a value as the bytes
// of its companion (the sized fields' byte forms back to back, then the
// unsized part, plain/unsized.hpp).
#pragma once

#include "make_varule/unsized.hpp"
#include "syntax/writer.hpp"

namespace kestvec::plain {

// The sized fields are written at the offsets of the chain over the
// companion's fields (`v.companion`). Beside the writes stands a
// compile-time proof that the companion holds each field, with that byte
// form, at that offset, so the encoder cannot write a layout other than
// the companion's. A wide struct's fields are read from one pattern and
// written in runs, each in a closure of its own.
void write_encode_impls(const VarItem& v, Writer& w);

}  // namespace kestvec::plain
