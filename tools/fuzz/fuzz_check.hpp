// Checks shared by the fuzz targets: a failed property aborts, so libFuzzer
// records the input as a crash and prints what went wrong.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "entry/c_api.h"
#include "source/entry/entry.hpp"
#include "source/entry/wire.hpp"
#include "source/syntax/quote/render.hpp"
#include "source/syntax/tokens/lexer.hpp"
#include "source/syntax/tokens/printer.hpp"
#include "source/syntax/tokens/token.hpp"

namespace kestvec::fuzz {

[[noreturn]] inline void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "fuzz property failed: %s\n%s\n", what, detail.c_str());
  std::abort();
}

inline void check(bool ok, const char* what, const std::string& detail = {}) {
  if (!ok)
    fail(what, detail);
}

// The target that fuzzes one macro of the table: `fuzz_make_ule` for
// `make_ule`, `fuzz_ule` for `ULE`.
inline std::string target_name(std::string_view macro) {
  std::string name = "fuzz_";
  for (char c : macro)
    name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// `fuzz_wire`'s header: the first byte picks the row of the table, the
// second is the length of the encoded attribute argument that follows.
// Bytes 0xF0 to 0xFE name rows past the table's end and 0xFF the largest
// row number, so the unknown-row path is reached too; every other byte is
// one of the table's rows.
inline std::uint32_t wire_row(std::uint8_t header, std::size_t rows) {
  if (header == 0xFF)
    return 0xFFFFFFFF;
  if (header >= 0xF0)
    return header;
  return header % rows;
}
inline constexpr std::uint8_t kUnknownRowHeaders[] = {0xF0, 0xFF};

// The name a row stands for across the C ABI: the table's own name, and for
// a row past its end a name the core does not know.
inline std::string row_name(std::uint32_t row) {
  const std::span<const MacroEntry> table = macros();
  if (row < table.size())
    return std::string(table[row].name);
  return "NoMacroAtRow" + std::to_string(row);
}
inline constexpr std::size_t kMaxWireAttrLen = 0xFF;

// A literal as the lexer reads it back from printed text: a CR before a line
// feed (only possible in the blanks after a string's line continuation) is
// part of the line break.
// Each lexing drops one CR of a run, so the pass does not look back.
inline std::string relexed_literal(std::string text) {
  for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;)
    text.erase(at, 1);
  return text;
}

// Token equality without spans: the same kinds, text, characters, spacing,
// delimiters and nesting. With `relexed`, `b` is `a` printed and lexed
// again, so literals of `a` are compared as they lex back.
inline bool same_ignoring_spans(const TokenStream& a, const TokenStream& b, bool relexed = false);

inline bool same_ignoring_spans(const TokenTree& a, const TokenTree& b, bool relexed) {
  if (a.value.index() != b.value.index())
    return false;
  if (const Ident* x = a.ident()) {
    const Ident* y = b.ident();
    return x->text == y->text && x->raw == y->raw;
  }
  if (const Punct* x = a.punct()) {
    const Punct* y = b.punct();
    return x->ch == y->ch && x->spacing == y->spacing;
  }
  if (const Literal* x = a.literal())
    return (relexed ? relexed_literal(x->text) : x->text) == b.literal()->text;
  const Group* x = a.group();
  const Group* y = b.group();
  return x->delimiter == y->delimiter && same_ignoring_spans(x->stream, y->stream, relexed);
}

inline bool same_ignoring_spans(const TokenStream& a, const TokenStream& b, bool relexed) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!same_ignoring_spans(a[i], b[i], relexed))
      return false;
  }
  return true;
}

// `tokens` with every none-delimited group replaced by its trees, as
// printing it (and lexing the text back) does.
inline TokenStream without_invisible_groups(const TokenStream& tokens) {
  TokenStream out;
  for (const TokenTree& token : tokens) {
    const Group* group = token.group();
    if (!group) {
      out.push_back(token);
      continue;
    }
    TokenStream inner = without_invisible_groups(group->stream);
    if (group->delimiter == Delimiter::kNone) {
      out.insert(out.end(), inner.begin(), inner.end());
    } else {
      out.emplace_back(make_group(group->delimiter, std::move(inner), group->span));
    }
  }
  return out;
}

// The first tree where `relexed` (`a` printed and lexed again) differs
// from `a`, shown as the trees of both from there; nullopt when they agree.
// The spacing of a punctuation character counts only before another one:
// before anything else, joint and alone print alike, and the compiler takes
// them alike.
inline std::optional<std::string> first_difference(const TokenStream& a,
                                                   const TokenStream& relexed) {
  auto show = [](const TokenStream& s, std::size_t i) {
    std::string out;
    for (std::size_t at = i; at < s.size() && at < i + 3; ++at) {
      out += to_string(TokenStream{s[at]});
      if (const Punct* punct = s[at].punct())
        out += punct->spacing == Spacing::kJoint ? "(joint)" : "(alone)";
      out += ' ';
    }
    return out;
  };
  for (std::size_t i = 0; i < a.size() && i < relexed.size(); ++i) {
    const Punct* x = a[i].punct();
    const Punct* y = relexed[i].punct();
    const Group* g = a[i].group();
    const Group* h = relexed[i].group();
    bool same;
    if (x && y) {
      const bool before_punct = i + 1 < a.size() && a[i + 1].punct();
      same = x->ch == y->ch && (!before_punct || x->spacing == y->spacing);
    } else if (g && h && g->delimiter == h->delimiter) {
      if (auto inner = first_difference(g->stream, h->stream))
        return inner;
      same = true;
    } else {
      same = same_ignoring_spans(a[i], relexed[i], true);
    }
    if (!same)
      return "`" + show(a, i) + "` lexed back as `" + show(relexed, i) + "`";
  }
  if (a.size() != relexed.size())
    return std::string("the end of a stream");
  return std::nullopt;
}

inline int group_depth(const TokenStream& tokens) {
  int depth = 0;
  for (const TokenTree& token : tokens) {
    if (const Group* group = token.group())
      depth = std::max(depth, 1 + group_depth(group->stream));
  }
  return depth;
}

// Where the item that starts at `tokens[at]` (after its attributes and
// visibility) ends, read at the level of token trees: its keyword (with the
// qualifiers of a function) or a macro call, then the tokens up to the `;`
// or the brace group that closes such an item. nullopt when no item starts
// there. A brace group inside generic arguments (`Foo<{ N }>`) does not
// close an item: angle brackets are counted, not those of `->` and `=>`.
inline std::optional<std::size_t> item_end(const TokenStream& tokens, std::size_t at) {
  const std::size_t n = tokens.size();
  auto ident_at = [&](std::size_t i, std::string_view text) {
    return i < n && tokens[i].is_ident(text);
  };
  // Up to the first `;` or, when `brace_ends`, the first brace group
  // outside angle brackets, whichever comes first.
  auto scan = [&](std::size_t i, bool brace_ends) -> std::optional<std::size_t> {
    int angles = 0;
    for (; i < n; ++i) {
      const TokenTree& token = tokens[i];
      if (token.is_punct(';'))
        return i + 1;
      const Punct* before = i > 0 ? tokens[i - 1].punct() : nullptr;
      const bool arrow =
          before && before->spacing == Spacing::kJoint && (before->ch == '-' || before->ch == '=');
      if (token.is_punct('<'))
        ++angles;
      else if (token.is_punct('>') && !arrow && angles > 0)
        --angles;
      const Group* group = token.group();
      if (brace_ends && angles == 0 && group && group->delimiter == Delimiter::kBrace)
        return i + 1;
    }
    return std::nullopt;
  };
  std::size_t i = at;
  // A function's qualifiers: `const`, `async`, `unsafe`, `extern "ABI"`.
  for (;;) {
    if ((ident_at(i, "const") || ident_at(i, "async")) &&
        (ident_at(i + 1, "fn") || ident_at(i + 1, "unsafe") || ident_at(i + 1, "extern")))
      ++i;
    else if (ident_at(i, "unsafe") || (ident_at(i, "extern") && !ident_at(i + 1, "crate")))
      i += ident_at(i, "extern") && i + 1 < n && tokens[i + 1].literal() ? 2 : 1;
    else
      break;
  }
  if (i >= n)
    return std::nullopt;
  for (std::string_view keyword : {"const", "static", "type", "use"}) {
    if (ident_at(i, keyword))
      return scan(i + 1, false);
  }
  if (ident_at(i, "extern") && ident_at(i + 1, "crate"))
    return scan(i + 2, false);
  for (std::string_view keyword : {"fn", "impl", "trait", "mod", "struct", "enum", "union"}) {
    if (ident_at(i, keyword))
      return scan(i + 1, true);
  }
  return std::nullopt;
}

// A macro call as an item: `path! { ... }`, or `path!(...);` and
// `path![...];`, where the path is `::`-separated identifiers with an
// optional leading `::`. The end of the call, or nullopt.
inline std::optional<std::size_t> macro_call_end(const TokenStream& tokens, std::size_t i) {
  const std::size_t n = tokens.size();
  auto colons = [&](std::size_t at) {
    return at + 1 < n && tokens[at].is_punct(':') && tokens[at + 1].is_punct(':');
  };
  if (colons(i))
    i += 2;
  if (i >= n || !tokens[i].ident())
    return std::nullopt;
  ++i;
  while (colons(i) && i + 2 < n && tokens[i + 2].ident())
    i += 3;
  if (i >= n || !tokens[i].is_punct('!'))
    return std::nullopt;
  ++i;
  // `macro_rules! name { ... }`
  if (i < n && tokens[i].ident())
    ++i;
  const Group* body = i < n ? tokens[i].group() : nullptr;
  if (!body)
    return std::nullopt;
  ++i;
  if (body->delimiter == Delimiter::kBrace)
    return i;
  if (i < n && tokens[i].is_punct(';'))
    return i + 1;
  return std::nullopt;
}

// The index of the first token of `tokens` where no item starts (after the
// items before it), or nullopt when the stream is a sequence of items: each
// its outer attributes, a visibility, then an item (see `item_end`) or a
// macro call.
inline std::optional<std::size_t> first_non_item(const TokenStream& tokens) {
  const std::size_t n = tokens.size();
  std::size_t i = 0;
  while (i < n) {
    const std::size_t start = i;
    while (i + 1 < n && tokens[i].is_punct('#') && tokens[i + 1].group() &&
           tokens[i + 1].group()->delimiter == Delimiter::kBracket)
      i += 2;
    if (i < n && tokens[i].is_ident("pub")) {
      ++i;
      if (i < n && tokens[i].group() && tokens[i].group()->delimiter == Delimiter::kParenthesis)
        ++i;
    }
    std::optional<std::size_t> end = i < n ? macro_call_end(tokens, i) : std::nullopt;
    if (!end && i < n)
      end = item_end(tokens, i);
    if (!end)
      return start;
    i = *end;
  }
  return std::nullopt;
}

// What starts every message of the core about a broken invariant of its own
// (see `internal_error`): a user's tokens inside a message never come first.
inline constexpr std::string_view kInternalErrorPrefix = "internal error: ";

// Checks every compile error and string literal the core made in `tokens`
// (at any depth); the first fault, or nullopt. An error needs a message and
// spans that exist (the call site, a position in text, a token of `input`);
// no string the core made may report one of its internal errors. Without
// `input` (an input that does not decode), host spans go unchecked.
inline std::optional<std::string> error_fault(const TokenStream& tokens, const HostTokens* input) {
  // A host span must name a token of the input (the bridge would show any
  // other id at the call site).
  auto known = [&](Span span) {
    return !input || span.kind() != Span::Kind::kHost || input->find(span.host_index()) != nullptr;
  };
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const TokenTree& token = tokens[i];
    if (auto error = read_rendered_error(tokens, i)) {
      if (error->message.empty())
        return "a compile error with an empty message";
      if (!known(error->start) || !known(error->end))
        return "a compile error without a span: " + error->message;
    }
    if (const Literal* literal = token.literal()) {
      auto value = string_literal_value(*literal);
      if (value && value->starts_with(kInternalErrorPrefix) &&
          !(input && input->is_received(token)))
        return "internal error in the output: " + *value;
    } else if (const Group* group = token.group()) {
      if (auto fault = error_fault(group->stream, input))
        return fault;
    }
  }
  return std::nullopt;
}

// What is wrong with `out`, the decoded output of a macro run on `input`
// (null when its spans cannot be checked), or nullopt: its errors (see
// `error_fault`); printed, it must lex back to itself when `lexing` (and
// unless it nests deeper than the lexer takes: the generator may wrap an
// item already at the limit in groups of its own, which rustc takes;
// none-delimited groups print as their trees); and it must be a sequence
// of items.
inline std::optional<std::string> output_fault(const TokenStream& out, const HostTokens* input,
                                               bool lexing = true) {
  if (auto fault = error_fault(out, input))
    return fault;
  const TokenStream flat = without_invisible_groups(out);
  if (lexing && group_depth(out) <= kMaxNestingDepth) {
    const std::string text = to_string(out);
    auto relexed = lex(text);
    if (!relexed)
      return "the output does not lex: " + relexed.error().message + "\n" + text;
    if (auto where = first_difference(flat, *relexed))
      return "the output lexes to other tokens, first at " + *where + "\n" + text;
  }
  if (auto at = first_non_item(flat))
    return "the output is not items from token " + std::to_string(*at) + ": " +
           to_string(TokenStream(flat.begin() + static_cast<std::ptrdiff_t>(*at), flat.end()));
  return std::nullopt;
}

// True when decoded input streams are what the bridge could send: numbered
// as it numbers tokens (from 0, in pre-order, the attribute's first), and
// tokens the compiler could hand over, which printed lex back to
// themselves. Raw wire bytes may hold anything else (`a+b` as one
// identifier), and the output that passes such tokens back cannot lex
// either, through no fault of the core's.
inline bool as_the_bridge_sends(const TokenStream& attr, const TokenStream& item) {
  TokenStream numbered_attr = attr;
  TokenStream numbered_item = item;
  assign_host_spans(numbered_item, assign_host_spans(numbered_attr));
  if (numbered_attr != attr || numbered_item != item)
    return false;
  for (const TokenStream* stream : {&attr, &item}) {
    if (group_depth(*stream) > kMaxNestingDepth)
      return false;
    auto relexed = lex(to_string(*stream));
    if (!relexed || first_difference(without_invisible_groups(*stream), *relexed))
      return false;
  }
  return true;
}

// Runs the macro of `row` on encoded streams through the C ABI, as the
// bridge does. The call must succeed (status 0, which includes a user's
// compile error), its output must decode as the bridge would read it,
// for input the bridge could send be the macro's own stream, and have no fault (see
// `output_fault`).
inline void check_expansion(std::uint32_t row, std::span<const std::uint8_t> attr,
                            std::span<const std::uint8_t> item) {
  const std::string name = row_name(row);
  std::uint8_t* out = nullptr;
  std::size_t out_len = 0;
  const std::int32_t status = kestvec_derive_expand(
      name.data(), name.size(), attr.empty() ? nullptr : attr.data(), attr.size(),
      item.empty() ? nullptr : item.data(), item.size(), &out, &out_len);
  if (status != 0) {
    fail(status == 1 ? "internal failure" : "status",
         status == 1 ? std::string(reinterpret_cast<const char*>(out), out_len)
                     : std::to_string(status));
  }
  // Output may nest deeper than input is allowed to (the generator wraps an
  // item that is already at the limit in groups of its own); the bridge
  // takes any depth, our lexer does not.
  auto attr_tokens = decode_tokens(attr);
  auto item_tokens = decode_tokens(item);
  const bool decoded_input = attr_tokens && item_tokens;
  const HostTokens handles =
      decoded_input ? HostTokens({&*attr_tokens, &*item_tokens}) : HostTokens();
  auto result = decode_output({out, out_len}, handles);
  kestvec_derive_free(out, out_len);
  check(result.ok() || result.error().message.find("nesting too deep") != std::string::npos,
        "output does not decode", result ? "" : result.error().message);
  if (!result)
    return;
  // Input the bridge could send (its tokens numbered as the bridge numbers
  // them) gives the stream the macro gives on its tokens; any other is
  // spelled back where its ids name no token the core meant, so only its
  // spans and text are checked (with input that does not decode, the
  // output is the error that says so).
  const bool sendable = decoded_input && as_the_bridge_sends(*attr_tokens, *item_tokens);
  if (sendable) {
    check(*result == run_macro(name, *attr_tokens, *item_tokens),
          "output differs from the macro's stream");
  }
  if (auto fault = output_fault(*result, sendable ? &handles : nullptr, sendable || !decoded_input))
    fail("output fault", *fault);
}

}  // namespace kestvec::fuzz
