// Writes the seed corpora of the macro targets from every use of our macros
// in the Rust files given on the command line: each item under
// `#[derive(ULE)]`, `#[derive(VarULE)]`, `#[make_ule(…)]` or
// `#[make_varule(…)]`, found at any depth (modules, function bodies,
// `macro_rules!` bodies).
//
//   make_seeds OUT_DIR FILE.rs...
//
// For each use it writes
//   OUT_DIR/fuzz_<macro>/<hash>   the use as source text, which that
//                                 macro's `fuzz_macro` target reads;
//   OUT_DIR/fuzz_wire/<hash>      the streams the bridge would pass for it,
//                                 behind `fuzz_wire`'s header, once as
//                                 lexed and once with every identifier and
//                                 lifetime in an invisible group of its own,
//                                 as `macro_rules!` fragments arrive;
// and `fuzz_wire` gets one seed per unknown row. Seeds are named by a hash
// of their bytes, so the same use found twice is one seed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.hpp"
#include "source/entry/entry.hpp"
#include "source/entry/wire.hpp"
#include "source/syntax/tokens/lexer.hpp"
#include "source/syntax/tokens/printer.hpp"

namespace {

using namespace kestvec;

std::uint32_t row_of(std::string_view name) {
  for (std::uint32_t row = 0; row < macros().size(); ++row) {
    if (macros()[row].name == name)
      return row;
  }
  std::fprintf(stderr, "make_seeds: no macro %s in the table\n", std::string(name).c_str());
  std::exit(2);
}

struct MacroUse {
  std::uint32_t row;
  TokenStream attr;  // the attribute's argument; empty for a derive
  TokenStream item;  // the item without the macro's own attribute
};

// The last segment of a path such as `kestvec_derive::make_ule`.
std::string last_segment(const TokenStream& path) {
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    if (const Ident* ident = it->ident())
      return ident->text;
  }
  return {};
}

// The row of the macro that the bracket group of `#[...]` names, if any,
// and the argument tokens of an attribute macro.
std::optional<MacroUse> classify(const Group& attribute) {
  const TokenStream& body = attribute.stream;
  if (body.empty() || !body.back().group() ||
      body.back().group()->delimiter != Delimiter::kParenthesis)
    return std::nullopt;
  const TokenStream path(body.begin(), body.end() - 1);
  const std::string name = last_segment(path);
  const TokenStream& args = body.back().group()->stream;
  if (name == "make_ule")
    return MacroUse{row_of("make_ule"), args, {}};
  if (name == "make_varule")
    return MacroUse{row_of("make_varule"), args, {}};
  if (name == "derive") {
    for (const TokenTree& token : args) {
      if (token.is_ident("ULE"))
        return MacroUse{row_of("ULE"), {}, {}};
      if (token.is_ident("VarULE"))
        return MacroUse{row_of("VarULE"), {}, {}};
    }
  }
  return std::nullopt;
}

bool is_attribute_at(const TokenStream& tokens, std::size_t i) {
  return i + 1 < tokens.size() && tokens[i].is_punct('#') && tokens[i + 1].group() &&
         tokens[i + 1].group()->delimiter == Delimiter::kBracket;
}

// The end (one past) of the struct, enum or union whose attributes start at
// `from`: its brace body or its `;`. None when no such item follows.
std::optional<std::size_t> item_end(const TokenStream& tokens, std::size_t from) {
  bool keyword = false;
  for (std::size_t i = from; i < tokens.size(); ++i) {
    if (is_attribute_at(tokens, i)) {
      ++i;
      continue;
    }
    const TokenTree& token = tokens[i];
    if (token.is_ident("struct") || token.is_ident("enum") || token.is_ident("union"))
      keyword = true;
    else if (token.is_ident("fn") || token.is_ident("impl") || token.is_ident("mod"))
      return std::nullopt;
    const Group* group = token.group();
    if ((group && group->delimiter == Delimiter::kBrace) || token.is_punct(';'))
      return keyword ? std::optional(i + 1) : std::nullopt;
  }
  return std::nullopt;
}

void harvest(const TokenStream& tokens, std::vector<MacroUse>& uses) {
  std::size_t item_start = 0;  // first attribute of the current run
  bool in_attributes = false;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (const Group* group = tokens[i].group())
      harvest(group->stream, uses);
    if (!is_attribute_at(tokens, i)) {
      in_attributes = false;
      continue;
    }
    if (!in_attributes)
      item_start = i;
    in_attributes = true;
    auto use = classify(*tokens[i + 1].group());
    if (!use)
      continue;
    auto end = item_end(tokens, i + 2);
    if (!end)
      continue;
    use->item.assign(tokens.begin() + static_cast<std::ptrdiff_t>(item_start),
                     tokens.begin() + static_cast<std::ptrdiff_t>(i));
    use->item.insert(use->item.end(), tokens.begin() + static_cast<std::ptrdiff_t>(i + 2),
                     tokens.begin() + static_cast<std::ptrdiff_t>(*end));
    uses.push_back(std::move(*use));
  }
}

TokenStream in_invisible_groups(const TokenStream& tokens) {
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

void write_file(const std::filesystem::path& dir, const std::vector<std::uint8_t>& bytes) {
  std::uint64_t hash = 0xcbf29ce484222325;  // FNV-1a
  for (std::uint8_t byte : bytes)
    hash = (hash ^ byte) * 0x100000001b3;
  char name[17];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
  std::filesystem::create_directories(dir);
  std::ofstream out(dir / name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The source text that `fuzz_macro` splits back into this use.
std::string use_text(const MacroUse& use) {
  if (macros()[use.row].kind == MacroKind::kDerive)
    return to_string(use.item);
  return "#[" + std::string(macros()[use.row].name) + "(" + to_string(use.attr) + ")] " +
         to_string(use.item);
}

void write_wire_seed(const std::filesystem::path& dir, std::uint8_t header, TokenStream attr,
                     TokenStream item) {
  // Spans as the bridge numbers them: the attribute's tokens first.
  assign_host_spans(item, assign_host_spans(attr));
  const std::vector<std::uint8_t> attr_bytes = encode_tokens(attr);
  const std::vector<std::uint8_t> item_bytes = encode_tokens(item);
  if (attr_bytes.size() > fuzz::kMaxWireAttrLen)
    return;
  std::vector<std::uint8_t> bytes = {header, static_cast<std::uint8_t>(attr_bytes.size())};
  bytes.insert(bytes.end(), attr_bytes.begin(), attr_bytes.end());
  bytes.insert(bytes.end(), item_bytes.begin(), item_bytes.end());
  write_file(dir, bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_seeds OUT_DIR FILE.rs...\n");
    return 2;
  }
  const std::filesystem::path out_dir = argv[1];
  std::vector<MacroUse> uses;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto tokens = lex(text.str());
    if (!tokens) {
      // Fixtures of lexer errors are no macro uses.
      std::fprintf(stderr, "make_seeds: skipping %s: %s\n", argv[i],
                   tokens.error().message.c_str());
      continue;
    }
    harvest(*tokens, uses);
  }

  std::vector<std::size_t> per_row(macros().size());
  for (const MacroUse& use : uses) {
    const MacroEntry& row = macros()[use.row];
    const std::string text = use_text(use);
    write_file(out_dir / fuzz::target_name(row.name),
               std::vector<std::uint8_t>(text.begin(), text.end()));
    const auto header = static_cast<std::uint8_t>(use.row);
    write_wire_seed(out_dir / "fuzz_wire", header, use.attr, use.item);
    write_wire_seed(out_dir / "fuzz_wire", header, in_invisible_groups(use.attr),
                    in_invisible_groups(use.item));
    ++per_row[use.row];
  }
  // The unknown rows, with the first use as their streams.
  if (!uses.empty()) {
    for (std::uint8_t header : fuzz::kUnknownRowHeaders)
      write_wire_seed(out_dir / "fuzz_wire", header, uses[0].attr, uses[0].item);
  }
  for (std::size_t row = 0; row < macros().size(); ++row)
    std::printf("%s: %zu seeds\n", fuzz::target_name(macros()[row].name).c_str(), per_row[row]);
  return uses.empty() ? 1 : 0;
}
