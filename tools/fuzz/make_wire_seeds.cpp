// Writes the seed corpus of `fuzz_wire`: each Rust source file given on the
// command line, lexed, numbered with host spans as the bridge numbers them,
// and encoded behind the target's header byte (derive row, no argument).
//
//   make_wire_seeds OUT_DIR FILE.rs...
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "entry/wire.hpp"
#include "syntax/lexer.hpp"

int main(int argc, char** argv) {
  using namespace kestvec;
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_wire_seeds OUT_DIR FILE.rs...\n");
    return 2;
  }
  const std::string out_dir = argv[1];
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto tokens = lex(text.str());
    if (!tokens) {
      std::fprintf(stderr, "%s: %s\n", argv[i], tokens.error().message.c_str());
      return 1;
    }
    assign_host_spans(*tokens);
    std::vector<std::uint8_t> bytes = {0};
    const std::vector<std::uint8_t> item = encode_tokens(*tokens);
    bytes.insert(bytes.end(), item.begin(), item.end());
    const std::string name = out_dir + "/seed" + std::to_string(i - 1);
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  return 0;
}
