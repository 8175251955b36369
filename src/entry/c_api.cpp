// The C entry points. The core has no exceptions: a failed allocation
// aborts, as Rust's does, and what the core writes is always an output
// wire. A call the bridge could not have made (a null output pointer, a
// null buffer with a length) is the one internal failure, a message naming
// the macro.
#include "entry/c_api.h"

#include "entry/macros.hpp"
#include "syntax/support.hpp"

namespace kestvec::plain {
namespace {

// Buffers handed to the bridge are the output's own block, from
// `allocate_or_abort`, released by `kestvec_derive_free`; an empty output
// gets one too, so that a success never hands over a null pointer.
void hand_over(Bytes& bytes, std::uint8_t** out, std::size_t* out_len) {
  if (bytes.empty())
    bytes.reserve(1);
  *out_len = bytes.size();
  *out = bytes.release();
}

std::int32_t fail(Str name, Str detail, std::uint8_t** out, std::size_t* out_len) {
  Bytes text;
  display_name(name, text);
  text.text(": internal error: ");
  text.text(detail);
  hand_over(text, out, out_len);
  return 1;
}

}  // namespace
}  // namespace kestvec::plain

extern "C" int32_t kestvec_derive_expand(const char* name, size_t name_len, const uint8_t* attr,
                                         size_t attr_len, const uint8_t* item, size_t item_len,
                                         uint8_t** out, size_t* out_len) {
  using kestvec::plain::Str;
  if (out == nullptr || out_len == nullptr)
    return 1;
  if (name == nullptr && name_len != 0)
    return kestvec::plain::fail(Str(), "null macro name", out, out_len);
  const Str macro = name == nullptr ? Str() : Str(name, name_len);
  if ((attr == nullptr && attr_len != 0) || (item == nullptr && item_len != 0))
    return kestvec::plain::fail(macro, "null input buffer", out, out_len);
  kestvec::plain::Bytes wire;
  kestvec::plain::run_macro(macro, attr, attr_len, item, item_len, wire);
  kestvec::plain::hand_over(wire, out, out_len);
  return 0;
}

extern "C" void kestvec_derive_free(uint8_t* ptr, size_t len) {
  (void)len;
  ::operator delete(ptr);
}
