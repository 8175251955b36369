// A parenthesised attribute argument that is a list of identifiers:
// `#[repr(C, packed)]`, `#[kestvec::derive(Debug, Hash)]`.
#pragma once

#include <vector>

#include "syntax/tokens/error.hpp"
#include "syntax/tree/ast.hpp"

namespace kestvec {

struct IdentListAttribute {
  std::vector<Ident> idents;

  // Parses the arguments of `attr`: it must be followed by a parenthesised
  // group holding a comma-separated list of identifiers (possibly empty,
  // trailing comma allowed; keywords rejected).
  static Expected<IdentListAttribute> parse(const Attribute& attr);
};

}  // namespace kestvec
