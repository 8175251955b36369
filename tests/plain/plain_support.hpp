// Helpers shared by the plain core's tests: source text and token streams
// as the bridge's wire bytes, and flat tokens written back as wire bytes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "entry/c_api.h"
#include "entry/wire.hpp"
#include "syntax/tokens.hpp"
#include "syntax/tokens/lexer.hpp"
#include "syntax/tokens/printer.hpp"

namespace kestvec::plain::testing {

// `text` lexed, with the host spans the bridge would give (0, 1, ... in
// pre-order), as wire bytes; empty when it does not lex.
inline std::vector<std::uint8_t> wire_of(std::string_view text) {
  auto tokens = lex(text);
  if (!tokens)
    return {};
  assign_host_spans(*tokens);
  return encode_tokens(*tokens);
}

// Flat tokens as input wire bytes again.
inline std::vector<std::uint8_t> wire_of(const Token* tokens, std::size_t n) {
  std::vector<std::uint8_t> out;
  const auto u32 = [&](std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
      out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  };
  const auto text = [&](const Token& t, bool raw) {
    u32(t.len + (raw ? 2 : 0));
    if (raw)
      out.insert(out.end(), {'r', '#'});
    out.insert(out.end(), t.text, t.text + t.len);
  };
  for (std::size_t i = 0; i < n; ++i) {
    const Token& t = tokens[i];
    switch (t.kind) {
      case Kind::kIdent:
        out.push_back(0x01);
        u32(t.span);
        text(t, t.raw);
        break;
      case Kind::kPunct:
        out.push_back(0x02);
        u32(t.span);
        out.push_back(t.ch);
        out.push_back(t.joint ? 1 : 0);
        break;
      case Kind::kLiteral:
        out.push_back(0x03);
        u32(t.span);
        text(t, false);
        break;
      case Kind::kOpen:
        out.push_back(0x04);
        u32(t.span);
        out.push_back(t.ch);
        break;
      case Kind::kClose:
        out.push_back(0x05);
        break;
    }
  }
  return out;
}

inline std::string message_of(const Failure& failure) {
  Bytes text;
  write_message(failure, text);
  return std::string(text.view().data, text.view().size);
}

// Numbers below a bound, from a fixed seed (xorshift), so that a failure
// of a random input repeats.
struct Random {
  std::uint64_t state;
  std::uint32_t operator()(std::uint64_t bound) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<std::uint32_t>(state % bound);
  }
};

// ---------------------------------------------------------------------------
// The inputs the tests hold, and variants of them

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline std::vector<std::filesystem::path> files_in(const char* dir, const char* extension) {
  std::vector<std::filesystem::path> out;
  const std::filesystem::path root = std::filesystem::path(KV_SOURCE_DIR) / dir;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.is_regular_file() && (*extension == 0 || entry.path().extension() == extension))
      out.push_back(entry.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The flat tokens of wire bytes that decode, with the bytes they view.
struct Flat {
  std::vector<std::uint8_t> bytes;
  Array<Token> tokens;
  explicit Flat(std::vector<std::uint8_t> wire) : bytes(std::move(wire)) {
    Failure failure;
    if (!decode(bytes.data(), bytes.size(), tokens, failure))
      tokens.clear();
  }
};

// The items of a stream of flat tokens [begin, end): runs ending at a `;`
// or a brace group, at this level and inside every brace group.
inline void items_of(const Array<Token>& t, std::uint32_t begin, std::uint32_t end,
                     std::vector<std::vector<std::uint8_t>>& out) {
  std::uint32_t start = begin;
  for (std::uint32_t i = begin; i < end;) {
    const bool brace = t[i].is_open(Delim::kBrace);
    if (brace)
      items_of(t, i + 1, t[i].match, out);
    const std::uint32_t next = t[i].kind == Kind::kOpen ? t[i].match + 1 : i + 1;
    if (brace || t[i].is_punct(';')) {
      out.push_back(wire_of(t.data() + start, next - start));
      start = next;
    }
    i = next;
  }
  if (start < end)
    out.push_back(wire_of(t.data() + start, end - start));
}

// An item and its variants: each prefix of its top-level trees, each leaf
// left out, and each balanced run of one to three tokens wrapped in an
// invisible group (with span ids past the input's).
inline void variants_of(const std::vector<std::uint8_t>& item,
                        std::vector<std::vector<std::uint8_t>>& out) {
  out.push_back(item);
  Flat flat(item);
  const Array<Token>& t = flat.tokens;
  const std::uint32_t n = static_cast<std::uint32_t>(t.size());
  for (std::uint32_t i = 0; i < n; i = t[i].kind == Kind::kOpen ? t[i].match + 1 : i + 1)
    out.push_back(wire_of(t.data(), i));
  std::vector<Token> copy;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (t[i].kind == Kind::kOpen || t[i].kind == Kind::kClose)
      continue;
    copy.assign(t.begin(), t.end());
    copy.erase(copy.begin() + i);
    out.push_back(wire_of(copy.data(), copy.size()));
  }
  for (std::uint32_t i = 0; i < n; ++i) {
    for (std::uint32_t len = 1; len <= 3 && i + len <= n; ++len) {
      int depth = 0;
      bool balanced = true;
      for (std::uint32_t k = i; k < i + len; ++k) {
        depth += t[k].kind == Kind::kOpen ? 1 : t[k].kind == Kind::kClose ? -1 : 0;
        balanced = balanced && depth >= 0;
      }
      if (!balanced || depth != 0)
        continue;
      Token open{};
      open.kind = Kind::kOpen;
      open.ch = static_cast<std::uint8_t>(Delim::kNone);
      open.span = 1000000 + i;
      Token close = open;
      close.kind = Kind::kClose;
      copy.assign(t.begin(), t.begin() + i);
      copy.push_back(open);
      copy.insert(copy.end(), t.begin() + i, t.begin() + i + len);
      copy.push_back(close);
      copy.insert(copy.end(), t.begin() + i + len, t.end());
      out.push_back(wire_of(copy.data(), copy.size()));
    }
  }
}

// Whether the tokens of `wire` hold the keyword or identifier `word`.
inline bool holds_word(const std::vector<std::uint8_t>& wire, Str word) {
  Flat flat(wire);
  for (const Token& token : flat.tokens) {
    if (token.is_word(word))
      return true;
  }
  return false;
}

// One item of the sources the tests hold, and the file it is in.
struct HeldItem {
  std::string file;
  std::vector<std::uint8_t> wire;
};

// Every item of the golden expansions, the UI fixtures, the fuzz seeds and
// the end-to-end crates (see `items_of`), each once: an item met in an
// earlier file is left out.
inline std::vector<HeldItem> items_the_tests_hold() {
  std::vector<HeldItem> out;
  for (const char* dir : {"tests/golden", "tests/ui/tests/fail", "tests/ui/tests/pass",
                          "tools/fuzz/seeds", "tests/e2e"}) {
    for (const auto& path : files_in(dir, ".rs")) {
      Flat flat(wire_of(read_file(path)));
      std::vector<std::vector<std::uint8_t>> items;
      items_of(flat.tokens, 0, static_cast<std::uint32_t>(flat.tokens.size()), items);
      for (std::vector<std::uint8_t>& item : items)
        out.push_back(HeldItem{path.string(), std::move(item)});
    }
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const HeldItem& a, const HeldItem& b) { return a.wire < b.wire; });
  std::vector<HeldItem> once;
  for (HeldItem& item : out) {
    if (once.empty() || once.back().wire != item.wire)
      once.push_back(std::move(item));
  }
  return once;
}

// ---------------------------------------------------------------------------
// Output wires, as the bridge reads them

// Every tree as `text@span`, a punctuation character joint to the next
// with `+`, a group as its delimiter, its trees and `end`.
inline void describe(const TokenStream& tokens, std::string& out) {
  for (const TokenTree& t : tokens) {
    const Span span = t.span();
    const std::string at =
        span.kind() == Span::Kind::kHost ? std::to_string(span.host_index()) : std::string("c");
    if (const Group* g = t.group()) {
      out += "group" + std::to_string(static_cast<int>(g->delimiter)) + "@" + at + " ";
      describe(g->stream, out);
      out += "end ";
    } else if (const Punct* p = t.punct()) {
      out += std::string(1, p->ch) + (p->spacing == Spacing::kJoint ? "+" : "") + "@" + at + " ";
    } else {
      out += to_string(t) + "@" + at + " ";
    }
  }
}

inline std::string decoded(const std::uint8_t* bytes, std::size_t size,
                           const std::vector<std::uint8_t>& attr,
                           const std::vector<std::uint8_t>& item) {
  auto attr_tokens = decode_tokens(attr);
  auto item_tokens = decode_tokens(item);
  const TokenStream none;
  const HostTokens hosts(
      {attr_tokens ? &*attr_tokens : &none, item_tokens ? &*item_tokens : &none});
  auto out = decode_output(std::span<const std::uint8_t>(bytes, size), hosts);
  if (!out)
    return "does not decode: " + out.error().message;
  std::string text;
  describe(*out, text);
  return text;
}

// The argument and the item as the bridge sends them: span ids from 0 in
// pre-order, the argument's first.
inline std::pair<std::vector<std::uint8_t>, std::vector<std::uint8_t>> numbered(
    const Token* attr, std::size_t attr_n, const Token* item, std::size_t item_n) {
  std::uint32_t next = 0;
  const auto number = [&](const Token* from, std::size_t n) {
    std::vector<Token> copy(from, from + n);
    for (std::size_t i = 0; i < n; ++i) {
      if (copy[i].kind == Kind::kClose)
        copy[i].span = copy[copy[i].match].span;
      else
        copy[i].span = next++;
    }
    return wire_of(copy.data(), copy.size());
  };
  std::vector<std::uint8_t> a = number(attr, attr_n);
  std::vector<std::uint8_t> b = number(item, item_n);
  return {std::move(a), std::move(b)};
}

// Where two printed outputs part, with some of what comes before it: the
// body of a failure's message.
inline std::string parting(const std::string& expected, const std::string& got) {
  std::size_t at = 0;
  while (at < expected.size() && at < got.size() && expected[at] == got[at])
    ++at;
  const std::size_t from = at < 300 ? 0 : at - 300;
  return "\nat " + std::to_string(at) + ", today:\n" + expected.substr(from, 600) + "\nplain:\n" +
         got.substr(from, 600);
}

// ---------------------------------------------------------------------------
// Today's entry and the plain core, side by side

// Today's entry (the C ABI function the bridge calls) running `macro`
// (`make_ule`, `VarULE`) on `attr` and `item`: its output decoded as
// `decoded` gives it, or an internal failure's message.
inline std::string today_expansion(std::string_view macro, const std::vector<std::uint8_t>& attr,
                                   const std::vector<std::uint8_t>& item) {
  std::uint8_t* out = nullptr;
  std::size_t len = 0;
  const int rc = kestvec_derive_expand(macro.data(), macro.size(), attr.data(), attr.size(),
                                       item.data(), item.size(), &out, &len);
  std::string text = rc == 0 ? decoded(out, len, attr, item)
                             : "internal: " + std::string(reinterpret_cast<char*>(out), len);
  kestvec_derive_free(out, len);
  return text;
}

struct Tally {
  int compared = 0;
  // Outputs of today's entry with no `compile_error!`.
  int expanded = 0;
  int shown = 0;
};

// Counts one comparison of today's decoded output with the plain core's,
// and reports the first eight that differ, from a little before where
// they part.
inline void expect_same_expansion(const std::string& expected, const std::string& got,
                                  const std::string& where, Tally& tally) {
  ++tally.compared;
  tally.expanded += expected.find("compile_error") == std::string::npos ? 1 : 0;
  if (expected == got || tally.shown++ >= 8)
    return;
  ADD_FAILURE() << where << parting(expected, got);
}

// Whether `path` is a source file of the end-to-end crates.
inline bool is_end_to_end(const std::string& path) {
  return path.find("/tests/e2e/") != std::string::npos;
}

// `item` alone, or with its variants (`variants_of`) when `vary`; those
// that decode.
inline std::vector<std::vector<std::uint8_t>> inputs_of(const std::vector<std::uint8_t>& item,
                                                        bool vary) {
  std::vector<std::vector<std::uint8_t>> inputs;
  if (vary)
    variants_of(item, inputs);
  else
    inputs.push_back(item);
  std::erase_if(inputs, [](const std::vector<std::uint8_t>& input) {
    return !input.empty() && Flat(input).tokens.empty();
  });
  return inputs;
}

}  // namespace kestvec::plain::testing
