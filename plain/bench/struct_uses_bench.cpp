// Runs `#[make_ule]` (`make_ule`) or `#[derive(VarULE)]` (`VarULE`) on a
// struct of FIELDS fields `iterations` times, from its wire bytes to the
// output wire, through today's entry (`today`: the C ABI function the
// bridge calls) or the plain core (`plain`), for counting instructions
// under callgrind or timing: the count at N iterations less the count at
// 0, divided by N, is the cost of one use. The `#[make_ule]` struct holds
// `u8`, `u32`, `bool` and `char` fields, the derived one the
// benchmarks' plain-bytes fields (tools/bench/struct_source.cpp) and a
// text tail.
//   struct_uses_bench today|plain make_ule|VarULE FIELDS ITERATIONS
// Built like make_ule_bench.cpp (plain/bench/measure.sh), with
// tools/bench/struct_source.cpp.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "entry/c_api.h"
#include "entry/wire.hpp"
#include "make_ule/make_ule.hpp"
#include "varule/varule.hpp"
#include "struct_source.hpp"
#include "syntax/tokens/lexer.hpp"

namespace {

std::string make_ule_source(int fields) {
  static const char* const kTypes[] = {"u8", "u32", "bool", "char"};
  std::string text = "#[derive(Clone, Copy, PartialEq, Eq, PartialOrd, Ord)] pub struct Wide {";
  for (int i = 0; i < fields; ++i)
    text += " pub field_" + std::to_string(i) + ": " + kTypes[i % 4] + ",";
  return text + " }";
}

std::string varule_source(int fields) {
  std::string text = kestvec::bench::struct_source(fields);
  // The last `}` closes the struct: the tail goes before it.
  text.insert(text.rfind('}'), "    pub text: str,\n");
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kestvec;
  if (argc != 5)
    return 2;
  const bool plain = std::strcmp(argv[1], "plain") == 0;
  const bool make_ule = std::strcmp(argv[2], "make_ule") == 0;
  const int fields = std::atoi(argv[3]);
  const int iterations = std::atoi(argv[4]);
  auto attr = lex(make_ule ? "WideULE" : "");
  auto item = lex(make_ule ? make_ule_source(fields) : varule_source(fields));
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
      if (make_ule)
        plain::make_ule(attr_wire.data(), attr_wire.size(), item_wire.data(), item_wire.size(),
                        out);
      else
        plain::derive_varule(item_wire.data(), item_wire.size(), out);
      seen += out.size();
    } else {
      std::uint8_t* out = nullptr;
      std::size_t len = 0;
      const char* name = make_ule ? "make_ule" : "VarULE";
      if (kestvec_derive_expand(name, std::strlen(name), attr_wire.data(), attr_wire.size(),
                                item_wire.data(), item_wire.size(), &out, &len) != 0) {
        return 1;
      }
      seen += len;
      kestvec_derive_free(out, len);
    }
  }
  std::printf("%zu\n", seen);
  return 0;
}
