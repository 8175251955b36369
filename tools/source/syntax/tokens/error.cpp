/*
 * Builds errors over one position or a range, and keeps the `new` and the matching `delete` of a
 * boxed error side by side.
 */
#include "source/syntax/tokens/error.hpp"

namespace kestvec {

void ErrorDeleter::operator()(Error* error) const noexcept {
  delete error;
}

BoxedError box_error(Error&& error) {
  return BoxedError(new Error(std::move(error)));
}

Error::Error(Span at, std::string_view msg) : start(at), end(at), message(msg) {}

Error::Error(Span from, Span to, std::string_view msg) : start(from), end(to), message(msg) {}

Error error_spanning(std::span<const TokenTree> tokens, std::string_view message) {
  // Tested first, since `front()` and `back()` are undefined on an empty span.
  if (tokens.empty())
    return Error(Span::call_site(), message);
  return Error(tokens.front().span(), tokens.back().span(), message);
}

}  // namespace kestvec
