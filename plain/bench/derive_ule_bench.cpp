// Runs `#[derive(ULE)]` on a `#[repr(C, packed)]` struct of FIELDS fields
// `iterations` times, from its wire bytes to the output wire, through
// today's entry (`today`: the C ABI function the bridge calls) or the
// plain core (`plain`), for counting instructions under callgrind: the
// count at N iterations less the count at 0, divided by N, is the cost of
// one use.
//   derive_ule_bench today|plain FIELDS ITERATIONS
// Built by measure.sh beside it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "entry/c_api.h"
#include "entry/wire.hpp"
#include "ule/ule.hpp"
#include "syntax/tokens/lexer.hpp"

int main(int argc, char** argv) {
  using namespace kestvec;
  if (argc != 4)
    return 2;
  const bool plain = std::strcmp(argv[1], "plain") == 0;
  const int fields = std::atoi(argv[2]);
  const int iterations = std::atoi(argv[3]);
  std::string source = "#[repr(C, packed)] #[derive(Clone, Copy)] pub struct Row {";
  const char* const types[] = {"u8", "[u8; 4]", "kestvec::ule::RawBytesULE<2>", "bool"};
  for (int f = 0; f < fields; ++f)
    source += " pub f" + std::to_string(f) + ": " + types[f % 4] + ",";
  source += " }";
  auto item = lex(source);
  if (!item)
    return 1;
  assign_host_spans(*item);
  const std::vector<std::uint8_t> item_wire = encode_tokens(*item);
  std::size_t seen = 0;
  for (int i = 0; i < iterations; ++i) {
    if (plain) {
      plain::Bytes out;
      plain::derive_ule(item_wire.data(), item_wire.size(), out);
      seen += out.size();
    } else {
      std::uint8_t* out = nullptr;
      std::size_t len = 0;
      if (kestvec_derive_expand("ULE", 3, nullptr, 0, item_wire.data(), item_wire.size(), &out,
                                &len) != 0) {
        return 1;
      }
      seen += len;
      kestvec_derive_free(out, len);
    }
  }
  std::printf("%zu\n", seen);
  return 0;
}
