// Bytes across the C ABI, as the bridge would hand them over, for every row
// of the table and for rows past its end. Two header bytes (see `wire_row`)
// choose the row and the length of the attribute argument, which takes that
// many of the following bytes; the item takes the rest.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz_check.hpp"
#include "source/entry/entry.hpp"
#include "source/entry/wire.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kestvec;
  if (size < 2)
    return 0;
  const std::uint32_t row = fuzz::wire_row(data[0], macros().size());
  const std::size_t attr_len = std::min<std::size_t>(data[1], size - 2);
  const std::span<const std::uint8_t> attr(data + 2, attr_len);
  const std::span<const std::uint8_t> item(data + 2 + attr_len, size - 2 - attr_len);

  // A stream that decodes encodes back to the very same bytes.
  for (std::span<const std::uint8_t> bytes : {attr, item}) {
    if (auto decoded = decode_tokens(bytes)) {
      const std::vector<std::uint8_t> again = encode_tokens(*decoded);
      fuzz::check(std::equal(again.begin(), again.end(), bytes.begin(), bytes.end()),
                  "decode/encode round trip");
    }
  }
  fuzz::check_expansion(row, attr, item);
  return 0;
}
