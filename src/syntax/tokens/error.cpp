#include "syntax/tokens/error.hpp"

namespace kestvec {

Error error_spanning(std::span<const TokenTree> tokens, std::string message) {
  if (tokens.empty())
    return Error(Span::call_site(), std::move(message));
  return Error(tokens.front().span(), tokens.back().span(), std::move(message));
}

}  // namespace kestvec
