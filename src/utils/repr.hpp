// Which representation hints an item's `repr` attributes hold.
#pragma once

#include <vector>

#include "syntax/tree/ast.hpp"

namespace kestvec {

struct ReprInfo {
  bool c = false;
  bool transparent = false;
  bool u8 = false;
  bool packed = false;

  // Reads every attribute whose path is exactly `repr` and whose argument is
  // a plain identifier list (`packed(1)`, the layout of `packed`, counts as
  // `packed`); any other `repr` attribute (`#[repr]`,
  // `#[repr(C, packed(2))]`) counts for nothing, silently. Flags accumulate
  // over several attributes.
  static ReprInfo compute(const std::vector<Attribute>& attrs);

  // Whether the item is laid out as plain bytes: C and packed, or
  // transparent.
  bool cpacked_or_transparent() const { return (c && packed) || transparent; }
};

}  // namespace kestvec
