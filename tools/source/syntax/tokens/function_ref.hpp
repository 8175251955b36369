// A reference to a callable, for a function that takes a callback without
// being a template: one copy of the function serves every caller, and each
// caller's lambda costs one small thunk. It does not own the callable, which
// must outlive the call it is passed to (a lambda written in the call does).
// A plain function is held by its address.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace kestvec {

template <typename Signature>
class FunctionRef;

template <typename R, typename... Args>
class FunctionRef<R(Args...)> {
 public:
  template <typename F>
  requires(!std::is_same_v<std::remove_cvref_t<F>, FunctionRef> &&
           !std::is_function_v<std::remove_reference_t<F>> && std::is_invocable_r_v<R, F&, Args...>)
      FunctionRef(F&& f)
  noexcept
      : object_(const_cast<void*>(static_cast<const void*>(std::addressof(f)))),
        call_([](const FunctionRef& self, Args... args) -> R {
          return (*static_cast<std::remove_reference_t<F>*>(self.object_))(
              std::forward<Args>(args)...);
        }) {}
  FunctionRef(R (*function)(Args...)) noexcept
      : function_(function), call_([](const FunctionRef& self, Args... args) -> R {
          return self.function_(std::forward<Args>(args)...);
        }) {}

  R operator()(Args... args) const { return call_(*this, std::forward<Args>(args)...); }

 private:
  union {
    void* object_;
    R (*function_)(Args...);
  };
  R (*call_)(const FunctionRef& self, Args... args);
};

}  // namespace kestvec
