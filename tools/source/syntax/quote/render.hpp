// Errors rendered as output, beside `Error` so that every layer above can
// render its own errors or read back a rendered one.
#pragma once

#include <cstddef>
#include <optional>

#include "source/syntax/tokens/error.hpp"
#include "source/syntax/tokens/token.hpp"

namespace kestvec {

// `::core::compile_error! { "message" }`: the path and `!` carry the span
// where the error starts, the brace group and the message the span where it
// ends, so the compiler underlines the whole range.
TokenStream render_error(const Error& error);

// Recognises the tokens `render_error` makes at `tokens[at]` and gives the
// error back (its message unescaped); nullopt when they are something else.
std::optional<Error> read_rendered_error(const TokenStream& tokens, std::size_t at = 0);

}  // namespace kestvec
