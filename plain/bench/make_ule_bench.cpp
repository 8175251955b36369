// Runs `#[make_ule]` on a `#[repr(u8)]` enum of VARIANTS variants
// `iterations` times, from its wire bytes to the output wire, through
// today's entry (`today`: the C ABI function the bridge calls) or the
// plain core (`plain`), for counting instructions under callgrind: the
// count at N iterations less the count at 0, divided by N, is the cost of
// one use.
//   make_ule_bench today|plain VARIANTS ITERATIONS
// Built by measure.sh beside it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "entry/c_api.h"
#include "entry/wire.hpp"
#include "make_ule/make_ule.hpp"
#include "syntax/tokens/lexer.hpp"

int main(int argc, char** argv) {
  using namespace kestvec;
  if (argc != 4)
    return 2;
  const bool plain = std::strcmp(argv[1], "plain") == 0;
  const int variants = std::atoi(argv[2]);
  const int iterations = std::atoi(argv[3]);
  std::string source = "#[repr(u8)] #[derive(Clone, Copy, Debug)] pub enum Shape {";
  for (int v = 0; v < variants; ++v)
    source += " V" + std::to_string(v) + " = " + std::to_string(v) + ",";
  source += " }";
  auto attr = lex("ShapeULE");
  auto item = lex(source);
  if (!attr || !item)
    return 1;
  const std::uint32_t next = assign_host_spans(*attr);
  assign_host_spans(*item, next);
  const std::vector<std::uint8_t> attr_wire = encode_tokens(*attr);
  const std::vector<std::uint8_t> item_wire = encode_tokens(*item);
  std::size_t seen = 0;
  for (int i = 0; i < iterations; ++i) {
    if (plain) {
      plain::Bytes out;
      plain::make_ule(attr_wire.data(), attr_wire.size(), item_wire.data(), item_wire.size(), out);
      seen += out.size();
    } else {
      std::uint8_t* out = nullptr;
      std::size_t len = 0;
      if (kestvec_derive_expand("make_ule", 8, attr_wire.data(), attr_wire.size(), item_wire.data(),
                                item_wire.size(), &out, &len) != 0) {
        return 1;
      }
      seen += len;
      kestvec_derive_free(out, len);
    }
  }
  std::printf("%zu\n", seen);
  return 0;
}
