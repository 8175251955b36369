// Source text of the structs the benchmarks expand.
#pragma once

#include <string>

namespace kestvec::bench {

// A `#[repr(C, packed)]` struct named `Wide` with `fields` fields, as the
// derive receives it: a doc comment, the repr attribute and a mix of the
// field types plain-bytes structs usually hold (primitives, unaligned
// integers, arrays, paths with generic arguments).
std::string struct_source(int fields);

}  // namespace kestvec::bench
