/*
 * Writes the source text of a Rust struct with a chosen number of fields, cycling through four
 * field types.
 */
#include "struct_source.hpp"

#include <array>
#include <string_view>

namespace kestvec::bench {

std::string struct_source(int fields) {
  static constexpr std::array<std::string_view, 4> kTypes = {
      "u8",
      "kestvec::ule::RawBytesULE<4>",
      "bool",
      "[kestvec::ule::RawBytesULE<2>; 3]",
  };
  std::string text = "/// A struct with many fields.\n#[repr(C, packed)]\npub struct Wide {\n";
  for (int i = 0; i < fields; ++i) {
    text += "    pub field_";
    text += std::to_string(i);
    text += ": ";
    // The types repeat every four fields: field_5 takes index 5 % 4 = 1, the generic path.
    text += kTypes[static_cast<std::size_t>(i) % kTypes.size()];
    text += ",\n";
  }
  text += "}\n";
  return text;
}

}  // namespace kestvec::bench
