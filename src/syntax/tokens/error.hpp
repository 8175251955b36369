// Errors as values.
//
// An `Error` is a message over a span range. Nothing in the library throws
// for a user error: functions that can fail return `Expected<T>`, which holds
// either the value or the error. Rendered as output, an error becomes the
// compiler's `compile_error!` (see syntax/quote/render.hpp).
#pragma once

#include <span>
#include <string>
#include <utility>
#include <variant>

#include "syntax/tokens/token.hpp"

namespace kestvec {

struct Error {
  Span start;
  Span end;
  std::string message;

  Error(Span at, std::string msg) : start(at), end(at), message(std::move(msg)) {}
  Error(Span from, Span to, std::string msg) : start(from), end(to), message(std::move(msg)) {}
  friend bool operator==(const Error&, const Error&) = default;
};

// An error spanning the whole of `tokens` (first token to last token), or
// the call site when `tokens` is empty.
Error error_spanning(std::span<const TokenTree> tokens, std::string message);

template <typename T>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Expected(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  const Error& error() const& { return std::get<1>(v_); }
  Error&& error() && { return std::get<1>(std::move(v_)); }

 private:
  std::variant<T, Error> v_;
};

// Unit value for `Expected<Unit>` results that carry no data.
struct Unit {};

}  // namespace kestvec

// Evaluates `expr` (an Expected); on error returns the error from the
// enclosing function, else binds the value to `var`.
#define KV_TRY_ASSIGN(var, expr)               \
  auto var##_expected_ = (expr);               \
  if (!var##_expected_)                        \
    return std::move(var##_expected_).error(); \
  auto var = std::move(var##_expected_).value()

#define KV_TRY(expr)                              \
  do {                                            \
    auto kv_try_expected_ = (expr);               \
    if (!kv_try_expected_)                        \
      return std::move(kv_try_expected_).error(); \
  } while (0)
