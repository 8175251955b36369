// Bytes across the C ABI, as the bridge would hand them over. The first
// byte chooses the macro (its top bit: 0 is `derive(ULE)`, 1 a name the
// core does not know) and the length of the attribute argument (its low 7
// bits); the attribute takes that many of the following bytes, the item the
// rest.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "entry/c_api.h"
#include "entry/entry.hpp"
#include "entry/wire.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestvec;
  if (size == 0)
    return 0;
  const std::string_view name = (data[0] >> 7) == 0 ? "ULE" : "NotAMacro";
  const std::size_t attr_len = std::min<std::size_t>(data[0] & 0x7F, size - 1);
  const std::uint8_t* attr = data + 1;
  const std::uint8_t* item = attr + attr_len;
  const std::size_t item_len = size - 1 - attr_len;

  // A stream that decodes encodes back to the very same bytes.
  const std::span<const std::uint8_t> item_bytes(item, item_len);
  if (auto decoded = decode_tokens(item_bytes)) {
    const std::vector<std::uint8_t> again = encode_tokens(*decoded);
    fuzz::check(std::equal(again.begin(), again.end(), item_bytes.begin(), item_bytes.end()),
                "decode/encode round trip");
  }

  std::uint8_t* out = nullptr;
  std::size_t out_len = 0;
  const std::int32_t status =
      kestvec_derive_expand(name.data(), name.size(), attr_len == 0 ? nullptr : attr, attr_len,
                            item_len == 0 ? nullptr : item, item_len, &out, &out_len);
  fuzz::check(status == 0 || status == 1, "status", std::to_string(status));
  if (status == 0) {
    // The output carries exactly the stream the macro made, its user
    // tokens as handles of the input. Output may nest deeper than input is
    // allowed to (the generator wraps an item that is already at the limit
    // in groups of its own); the bridge takes any depth, our lexer does not.
    auto attr_tokens = decode_tokens({attr, attr_len});
    auto item_tokens = decode_tokens(item_bytes);
    const bool decoded_input = attr_tokens && item_tokens;
    const HostTokens handles =
        decoded_input ? HostTokens({&*attr_tokens, &*item_tokens}) : HostTokens();
    auto result = decode_output({out, out_len}, handles);
    fuzz::check(result.ok() || result.error().message.find("nesting too deep") != std::string::npos,
                "output does not decode", result ? "" : result.error().message);
    if (result && decoded_input) {
      fuzz::check(*result == run_macro(name, *attr_tokens, *item_tokens),
                  "output differs from the macro's stream");
    }
  } else {
    fuzz::fail("internal failure", std::string(reinterpret_cast<const char*>(out), out_len));
  }
  kestvec_derive_free(out, out_len);
  return 0;
}
