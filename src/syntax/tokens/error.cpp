/*
 * Creates and frees heap-held errors with a matching `new` and `delete`, and builds an error whose
 * range runs across a token slice.
 */
#include "syntax/tokens/error.hpp"

namespace kestvec {

void ErrorDeleter::operator()(Error* error) const noexcept {
  delete error;
}

BoxedError box_error(Error&& error) {
  return BoxedError(new Error(std::move(error)));
}

Error error_spanning(std::span<const TokenTree> tokens, std::string message) {
  if (tokens.empty())
    return Error(Span::call_site(), std::move(message));
  return Error(tokens.front().span(), tokens.back().span(), std::move(message));
}

}  // namespace kestvec
