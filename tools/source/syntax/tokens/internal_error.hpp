// Internal invariants.
//
// User errors are values. A broken internal precondition, which no user
// input can produce, stops the invocation like a panic in a Rust macro: it
// throws `InternalError`, which the C entry point catches and turns into a
// compile error naming the macro. Nothing else in the library throws.
#pragma once

#include <stdexcept>
#include <string>

namespace kestvec {

class InternalError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

[[noreturn]] inline void internal_error(const std::string& message) {
  throw InternalError("internal error: " + message);
}

}  // namespace kestvec
