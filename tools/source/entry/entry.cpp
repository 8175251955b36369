/*
 * Expands a macro on in-memory token streams by sending them through the C ABI and back. The input
 * spans are saved in a list, the tokens are renumbered so that each host id is an index into that
 * list, and both streams are encoded for the core. The decoded output then gets the saved spans
 * back by the same index. The table's entries and the direct calls all end in this one path.
 */
#include "source/entry/entry.hpp"

#include <utility>
#include <vector>

#include "entry/c_api.h"
#include "source/entry/wire.hpp"
#include "source/syntax/tokens/internal_error.hpp"

namespace kestvec {
namespace {

// What each host span id stands for: a token's span, or a group's three
// (whole, open, close).
struct SourceSpans {
  Span span;
  Span open;
  Span close;
};

// Walks in pre-order: a group takes one entry, before its contents. An entry's position must equal
// the id `assign_host_spans` gives the same token.
void collect_spans(const TokenStream& tokens, std::vector<SourceSpans>& out) {
  for (const TokenTree& token : tokens) {
    if (const Group* group = token.group()) {
      out.push_back({group->span, group->open, group->close});
      collect_spans(group->stream, out);
    } else {
      out.push_back({token.span(), token.span(), token.span()});
    }
  }
}

// Null means the span stays as it is: it is no host span, or its id is past the list. With three
// entries, ids 0 to 2 resolve and 3 does not.
const SourceSpans* source_of(Span span, const std::vector<SourceSpans>& spans) {
  if (span.kind() != Span::Kind::kHost || span.host_index() >= spans.size())
    return nullptr;
  return &spans[span.host_index()];
}

void restore_spans(TokenStream& tokens, const std::vector<SourceSpans>& spans) {
  for (TokenTree& token : tokens) {
    if (Group* group = token.group()) {
      if (const SourceSpans* s = source_of(group->span, spans)) {
        group->span = s->span;
        group->open = s->open;
        group->close = s->close;
      }
      // Descends even when the group's own span was not found, since a generated group can hold
      // input tokens.
      restore_spans(group->stream, spans);
    } else if (const SourceSpans* s = source_of(token.span(), spans)) {
      token.set_span(s->span);
    }
  }
}

TokenStream run_core(std::string_view name, const TokenStream& attr_in,
                     const TokenStream& item_in) {
  TokenStream attr = attr_in;
  TokenStream item = item_in;
  std::vector<SourceSpans> spans;
  // Must run before the renumbering below overwrites the spans, and in the same order, argument
  // first.
  collect_spans(attr, spans);
  collect_spans(item, spans);
  assign_host_spans(item, assign_host_spans(attr));
  const std::vector<std::uint8_t> attr_wire = encode_tokens(attr);
  const std::vector<std::uint8_t> item_wire = encode_tokens(item);
  std::uint8_t* out = nullptr;
  std::size_t len = 0;
  const int status =
      kestvec_derive_expand(name.data(), name.size(), attr_wire.data(), attr_wire.size(),
                            item_wire.data(), item_wire.size(), &out, &len);
  if (status != 0) {
    // The core's message names the macro first: `derive(ULE): internal
    // error: ...`.
    std::string message = out == nullptr ? std::string("internal error: out of memory")
                                         : std::string(reinterpret_cast<const char*>(out), len);
    kestvec_derive_free(out, len);
    // Drops the macro's name: in `derive(ULE): internal error: x` the match is at 13, leaving
    // `internal error: x`.
    const std::size_t at = message.find("internal error: ");
    throw InternalError(at == std::string::npos ? message : message.substr(at));
  }
  const HostTokens input({&attr, &item});
  auto decoded = decode_output({out, len}, input);
  kestvec_derive_free(out, len);
  if (!decoded)
    internal_error("the core's output does not decode: " + decoded.error().message);
  TokenStream output = std::move(*decoded);
  restore_spans(output, spans);
  return output;
}

constexpr MacroEntry kMacros[] = {
    {MacroKind::kDerive, "ULE",
     [](const TokenStream&, const TokenStream& item) { return run_core("ULE", {}, item); }},
    {MacroKind::kDerive, "VarULE",
     [](const TokenStream&, const TokenStream& item) { return run_core("VarULE", {}, item); }},
    {MacroKind::kAttribute, "make_ule",
     [](const TokenStream& attr, const TokenStream& item) {
       return run_core("make_ule", attr, item);
     }},
    {MacroKind::kAttribute, "make_varule",
     [](const TokenStream& attr, const TokenStream& item) {
       return run_core("make_varule", attr, item);
     }},
};

}  // namespace

std::span<const MacroEntry> macros() {
  return kMacros;
}

const MacroEntry* find_macro(std::string_view name) {
  for (const MacroEntry& entry : kMacros) {
    if (entry.name == name)
      return &entry;
  }
  return nullptr;
}

std::string display_name(const MacroEntry& entry) {
  const std::string name(entry.name);
  return entry.kind == MacroKind::kDerive ? "derive(" + name + ")" : "#[" + name + "]";
}

// Does not consult the table: the name goes to the core as given, and `attr` is passed on even for
// a derive, whose table entry would drop it.
TokenStream run_macro(std::string_view name, const TokenStream& attr, const TokenStream& item) {
  return run_core(name, attr, item);
}

TokenStream ule_derive(const TokenStream& item) {
  return run_core("ULE", {}, item);
}

}  // namespace kestvec
