// Errors rendered as output.
#pragma once

#include "syntax/error.hpp"
#include "syntax/token.hpp"

namespace kestvec {

// `::core::compile_error! { "message" }`: the path and `!` carry the span
// where the error starts, the brace group and the message the span where it
// ends, so the compiler underlines the whole range.
TokenStream render_error(const Error& error);

}  // namespace kestvec
