// Reads one struct `iterations` times, from its wire bytes, with today's
// decoder and parser (`today`) or the plain decoder and reader (`plain`),
// for counting instructions under callgrind: the count at N iterations
// less the count at 0, divided by N, is the cost of one read.
//   read_bench today|plain FIELDS ITERATIONS
// Built by measure.sh beside it.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "entry/wire.hpp"
#include "syntax/reader.hpp"
#include "syntax/tokens.hpp"
#include "struct_source.hpp"
#include "syntax/tokens/lexer.hpp"
#include "syntax/tree/parse.hpp"

int main(int argc, char** argv) {
  using namespace kestvec;
  if (argc != 4)
    return 2;
  const bool plain = std::strcmp(argv[1], "plain") == 0;
  const int fields = std::atoi(argv[2]);
  const int iterations = std::atoi(argv[3]);
  auto tokens = lex(bench::struct_source(fields));
  if (!tokens)
    return 1;
  assign_host_spans(*tokens);
  const std::vector<std::uint8_t> wire = encode_tokens(*tokens);
  std::size_t seen = 0;
  for (int i = 0; i < iterations; ++i) {
    if (plain) {
      plain::Array<plain::Token> flat;
      plain::Failure failure;
      if (!plain::decode(wire.data(), wire.size(), flat, failure))
        return 1;
      plain::Reader reader(flat);
      plain::Item item;
      if (!reader.read_item(item))
        return 1;
      seen += reader.fields.size();
    } else {
      auto stream = decode_tokens(wire);
      if (!stream)
        return 1;
      auto item = parse_derive_input(std::move(*stream));
      if (!item)
        return 1;
      seen += item->fields.fields.size();
    }
  }
  std::printf("%zu\n", seen);
  return 0;
}
