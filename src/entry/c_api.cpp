// The C entry points. Everything the core does for one macro use happens
// inside `kestvec_derive_expand`, under a catch-all: a broken internal
// invariant (`InternalError`), `std::bad_alloc` or anything else becomes an
// error message for the bridge to show, never an exception across the ABI.
#include "entry/c_api.h"

#include <cstring>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "entry/entry.hpp"
#include "entry/wire.hpp"
#include "syntax/quote/render.hpp"
#include "syntax/tokens/internal_error.hpp"

namespace kestvec {
namespace {

// Buffers handed to the bridge are `new[]` arrays, released by
// `kestvec_derive_free`.
void hand_over(std::span<const std::uint8_t> bytes, std::uint8_t** out, std::size_t* out_len) {
  auto* buffer = new std::uint8_t[bytes.size()];
  if (!bytes.empty())
    std::memcpy(buffer, bytes.data(), bytes.size());
  *out = buffer;
  *out_len = bytes.size();
}

std::string macro_name(std::string_view name) {
  if (const MacroEntry* entry = find_macro(name))
    return display_name(*entry);
  if (name.empty())
    return "kestvec-derive";
  return "kestvec-derive macro `" + std::string(name) + "`";
}

std::span<const std::uint8_t> input(const std::uint8_t* data, std::size_t len) {
  if (data == nullptr)
    return {};
  return {data, len};
}

// The encoded output of one use: the expansion, or the error that the input
// does not decode.
std::vector<std::uint8_t> expand(std::string_view name, std::span<const std::uint8_t> attr_bytes,
                                 std::span<const std::uint8_t> item_bytes) {
  auto item = decode_tokens(item_bytes);
  if (!item)
    return encode_output(render_error(item.error()), HostTokens());
  auto attr = decode_tokens(attr_bytes);
  if (!attr)
    return encode_output(render_error(attr.error()), HostTokens());
  const HostTokens input({&*attr, &*item});
  return encode_output(run_macro(name, *attr, *item), input);
}

// Stores `"<macro>: <prefix><detail>"` as the failure message; if even that
// cannot be allocated, the output is left empty. Built here, under its own
// catch-all, so that nothing in a handler below can throw.
std::int32_t fail(std::string_view name, std::string_view prefix, std::string_view detail,
                  std::uint8_t** out, std::size_t* out_len) noexcept {
  *out = nullptr;
  *out_len = 0;
  try {
    std::string text = macro_name(name);
    text += ": ";
    text += prefix;
    text += detail;
    hand_over({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, out, out_len);
  } catch (...) {
    *out = nullptr;
    *out_len = 0;
  }
  return 1;
}

}  // namespace
}  // namespace kestvec

extern "C" int32_t kestvec_derive_expand(const char* name, size_t name_len, const uint8_t* attr,
                                         size_t attr_len, const uint8_t* item, size_t item_len,
                                         uint8_t** out, size_t* out_len) {
  using namespace kestvec;
  if (out == nullptr || out_len == nullptr)
    return 1;
  if (name == nullptr && name_len != 0)
    return fail({}, "internal error: ", "null macro name", out, out_len);
  const std::string_view macro =
      name == nullptr ? std::string_view() : std::string_view(name, name_len);
  if ((attr == nullptr && attr_len != 0) || (item == nullptr && item_len != 0)) {
    return fail(macro, "internal error: ", "null input buffer", out, out_len);
  }
  try {
    hand_over(expand(macro, input(attr, attr_len), input(item, item_len)), out, out_len);
    return 0;
  } catch (const InternalError& e) {
    // Its message already reads "internal error: ...".
    return fail(macro, "", e.what(), out, out_len);
  } catch (const std::bad_alloc&) {
    return fail(macro, "internal error: ", "out of memory", out, out_len);
  } catch (const std::exception& e) {
    return fail(macro, "internal error: ", e.what(), out, out_len);
  } catch (...) {
    return fail(macro, "internal error: ", "unknown exception", out, out_len);
  }
}

extern "C" void kestvec_derive_free(uint8_t* ptr, size_t len) {
  (void)len;
  delete[] ptr;
}
