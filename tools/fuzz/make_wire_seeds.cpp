// Writes the seed corpus of `fuzz_wire`: each Rust source file given on the
// command line, lexed, numbered with host spans as the bridge numbers them,
// and encoded behind the target's header byte (`derive(ULE)`, no argument).
// Each file gives a second seed with every identifier and lifetime in an
// invisible group of its own, as `macro_rules!` fragments arrive.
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

namespace {

kestvec::TokenStream in_invisible_groups(const kestvec::TokenStream& tokens) {
  using namespace kestvec;
  TokenStream out;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const TokenTree& t = tokens[i];
    if (const Group* g = t.group()) {
      Group copy = *g;
      copy.stream = in_invisible_groups(g->stream);
      out.push_back(std::move(copy));
    } else if (t.ident() != nullptr) {
      out.push_back(make_group(Delimiter::kNone, {t}));
    } else if (t.is_punct('\'') && i + 1 < tokens.size() && tokens[i + 1].ident() != nullptr) {
      out.push_back(make_group(Delimiter::kNone, {t, tokens[i + 1]}));
      ++i;
    } else {
      out.push_back(t);
    }
  }
  return out;
}

void write_seed(const std::string& name, kestvec::TokenStream tokens) {
  kestvec::assign_host_spans(tokens);
  std::vector<std::uint8_t> bytes = {0};
  const std::vector<std::uint8_t> item = kestvec::encode_tokens(tokens);
  bytes.insert(bytes.end(), item.begin(), item.end());
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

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
    const std::string name = out_dir + "/seed" + std::to_string(i - 1);
    write_seed(name + "-fragments", in_invisible_groups(*tokens));
    write_seed(name, std::move(*tokens));
  }
  return 0;
}
