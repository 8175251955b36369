#include "entry/entry.hpp"

namespace kestvec {

TokenStream ule_derive(const TokenStream&) { return {}; }

TokenStream run_macro(std::uint32_t, const TokenStream&, const TokenStream& item) {
  return ule_derive(item);
}

}  // namespace kestvec
