// Errors as values.
//
// An `Error` is a message over a span range. Nothing in the library throws
// for a user error: functions that can fail return `Expected<T>`, which holds
// either the value or the error. Rendered as output, an error becomes the
// compiler's `compile_error!` (see syntax/quote/render.hpp).
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "source/syntax/tokens/token.hpp"

namespace kestvec {

struct Error {
  Span start;
  Span end;
  std::string message;

  // Out of line, taking a view: most messages are literals, and each
  // place that fails would otherwise build a string inline.
  Error(Span at, std::string_view msg);
  Error(Span from, Span to, std::string_view msg);
  friend bool operator==(const Error&, const Error&) = default;
};

// An error spanning the whole of `tokens` (first token to last token), or
// the call site when `tokens` is empty.
Error error_spanning(std::span<const TokenTree> tokens, std::string_view message);

// An error on the heap, behind one pointer: errors are rare, so a result
// that may fail stays the size of its value plus a word, and passing an
// error up to the caller (`KV_TRY`) moves the pointer, not the message.
// Made and freed by the two functions below, so that no function that
// passes an error along carries the code that builds or frees one.
struct ErrorDeleter {
  void operator()(Error* error) const noexcept;
};
using BoxedError = std::unique_ptr<Error, ErrorDeleter>;
BoxedError box_error(Error&& error);

template <typename T>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : value_(std::move(value)) {}
  Expected(Error error) : error_(box_error(std::move(error))) {}
  Expected(BoxedError error) : error_(std::move(error)) {}

  bool ok() const { return error_ == nullptr; }
  explicit operator bool() const { return ok(); }

  T& value() & { return value_.value(); }
  const T& value() const& { return value_.value(); }
  T&& value() && { return std::move(value_).value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const& { return *error_; }
  Error&& error() && { return std::move(*error_); }
  // The error, for a caller that fails with it in turn.
  BoxedError take_error() && { return std::move(error_); }
  // The value, for `KV_TRY_ASSIGN`, which has just seen that there is one.
  T&& checked_value() && { return *std::move(value_); }

 private:
  // Exactly one of them is set (a moved-from result holds neither).
  std::optional<T> value_;
  BoxedError error_;
};

// Unit value for `Expected<Unit>` results that carry no data.
struct Unit {};

}  // namespace kestvec

// Evaluates `expr` (an Expected); on error returns the error from the
// enclosing function, else binds the value to `var`.
#define KV_TRY_ASSIGN(var, expr)                    \
  auto var##_expected_ = (expr);                    \
  if (!var##_expected_)                             \
    return std::move(var##_expected_).take_error(); \
  auto var = std::move(var##_expected_).checked_value()

#define KV_TRY(expr)                                   \
  do {                                                 \
    auto kv_try_expected_ = (expr);                    \
    if (!kv_try_expected_)                             \
      return std::move(kv_try_expected_).take_error(); \
  } while (0)
