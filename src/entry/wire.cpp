/*
 * Turns token streams into flat byte records and back. Decoding walks the buffer once through a
 * cursor that checks bounds on each read, and keeps groups whose close has not arrived on an
 * explicit stack; a finished group or a leaf is appended to the innermost open group, or to the
 * top level when none is open. The first failure ends decoding and is returned as the error, so a
 * partial stream never reaches the caller. Encoding recurses over the tree and writes the same
 * layout, so the two sides must change together.
 */
#include "entry/wire.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "syntax/lex_chars.hpp"

namespace kestvec {
namespace {

Span span_from_wire(std::uint32_t id) {
  return id == kWireCallSite ? Span::call_site() : Span::host(id);
}

std::uint32_t span_to_wire(Span span) {
  // Any span that is not a host span collapses to the call site marker, so a position in text does
  // not survive a round trip.
  return span.kind() == Span::Kind::kHost ? span.host_index() : kWireCallSite;
}

Error malformed(Span at, std::string what) {
  return Error(at, "malformed token stream: " + std::move(what));
}

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool at_end() const { return pos_ == bytes_.size(); }
  std::size_t pos() const { return pos_; }

  Expected<std::uint8_t> u8() {
    if (at_end())
      return truncated();
    return bytes_[pos_++];
  }

  Expected<std::uint32_t> u32() {
    // Since `pos_` never passes the end, this subtraction cannot wrap.
    if (bytes_.size() - pos_ < 4)
      return truncated();
    std::uint32_t v = 0;
    // Starts at the highest byte so that the first one ends up lowest: 01 02 00 00 reads as 513.
    for (int k = 3; k >= 0; --k)
      v = (v << 8) | bytes_[pos_ + k];
    pos_ += 4;
    return v;
  }

  // A length-prefixed, non-empty UTF-8 text; `what` names it in errors.
  Expected<std::string> text(Span at, const char* what) {
    KV_TRY_ASSIGN(len, u32());
    // The claimed length is compared with what is left before the string is built, so a huge
    // length in a short buffer allocates nothing.
    if (bytes_.size() - pos_ < len)
      return truncated();
    std::string out(reinterpret_cast<const char*>(bytes_.data() + pos_), len);
    pos_ += len;
    if (out.empty())
      return malformed(at, std::string("empty ") + what);
    if (!lexing::is_utf8(out))
      return malformed(at, std::string("invalid UTF-8 in ") + what);
    return out;
  }

 private:
  Error truncated() const { return malformed(Span::call_site(), "truncated"); }

  // A view, not a copy: the caller's buffer must outlive the reader.
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// A group whose close record has not been read yet.
struct OpenGroup {
  Delimiter delimiter;
  Span span;
  TokenStream stream;
};

// Reads only what follows the tag and span, which the caller has consumed already. The default
// case covers the group tags, which `decode_tokens` handles itself.
Expected<TokenTree> read_leaf(Reader& in, WireTag tag, Span span) {
  switch (tag) {
    case WireTag::kIdent: {
      KV_TRY_ASSIGN(text, in.text(span, "identifier"));
      // A bare raw prefix passes the non-empty test in `text`, yet names nothing.
      if (text == "r#")
        return malformed(span, "empty raw identifier");
      return TokenTree(make_ident(text, span));
    }
    case WireTag::kPunct: {
      KV_TRY_ASSIGN(ch, in.u8());
      KV_TRY_ASSIGN(spacing, in.u8());
      if (!lexing::is_punct_char(ch)) {
        return malformed(span, "invalid punctuation character " + std::to_string(ch));
      }
      if (spacing > 1)
        return malformed(span, "invalid spacing " + std::to_string(spacing));
      return TokenTree(make_punct(static_cast<char>(ch),
                                  spacing == 1 ? Spacing::kJoint : Spacing::kAlone, span));
    }
    case WireTag::kLiteral: {
      KV_TRY_ASSIGN(text, in.text(span, "literal"));
      return TokenTree(Literal{std::move(text), span});
    }
    default:
      return malformed(span, "unexpected record");
  }
}

}  // namespace

Expected<TokenStream> decode_tokens(std::span<const std::uint8_t> bytes) {
  Reader in(bytes);
  TokenStream top;
  // Open groups, innermost last; the stack bounds the depth, so decoding
  // never recurses.
  std::vector<OpenGroup> open;
  while (!in.at_end()) {
    // Taken before the tag is read, so that error messages give the offset of the tag itself.
    const std::size_t at = in.pos();
    KV_TRY_ASSIGN(tag_byte, in.u8());
    const auto tag = static_cast<WireTag>(tag_byte);
    // Must come before the span is read: a close record is a single byte, and four more would be
    // eaten from the next records.
    if (tag == WireTag::kClose) {
      if (open.empty()) {
        return malformed(Span::call_site(), "unbalanced group close at byte " + std::to_string(at));
      }
      OpenGroup done = std::move(open.back());
      open.pop_back();
      // Chosen after the pop, so it is the enclosing group. For `(a)`, the open record pushes a
      // group, `a` joins its stream, and the close appends the whole group to `top`.
      TokenStream& parent = open.empty() ? top : open.back().stream;
      parent.emplace_back(make_group(done.delimiter, std::move(done.stream), done.span));
      continue;
    }
    if (tag_byte < static_cast<std::uint8_t>(WireTag::kIdent) ||
        tag_byte > static_cast<std::uint8_t>(WireTag::kOpen)) {
      return malformed(Span::call_site(), "unknown tag " + std::to_string(tag_byte) + " at byte " +
                                              std::to_string(at));
    }
    KV_TRY_ASSIGN(span_id, in.u32());
    const Span span = span_from_wire(span_id);
    if (tag == WireTag::kOpen) {
      KV_TRY_ASSIGN(delimiter, in.u8());
      if (delimiter > static_cast<std::uint8_t>(Delimiter::kNone)) {
        return malformed(span, "invalid delimiter " + std::to_string(delimiter));
      }
      // Tested before the push, so at most `kMaxNestingDepth` groups are ever open at once.
      if (open.size() >= static_cast<std::size_t>(kMaxNestingDepth)) {
        return Error(span, nesting_too_deep_message());
      }
      open.push_back(OpenGroup{static_cast<Delimiter>(delimiter), span, {}});
      continue;
    }
    KV_TRY_ASSIGN(leaf, read_leaf(in, tag, span));
    (open.empty() ? top : open.back().stream).push_back(std::move(leaf));
  }
  // The innermost open group is the one reported.
  if (!open.empty())
    return malformed(open.back().span, "unclosed group");
  return top;
}

namespace {

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int k = 0; k < 4; ++k)
    out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

void put_record(std::vector<std::uint8_t>& out, WireTag tag, Span span) {
  out.push_back(static_cast<std::uint8_t>(tag));
  put_u32(out, span_to_wire(span));
}

void put_text(std::vector<std::uint8_t>& out, std::string_view text) {
  // The length counts bytes, not characters: `é` is written with length 2.
  put_u32(out, static_cast<std::uint32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

// Trees are bounded in depth by whoever built them from outside input, so
// recursion is safe here.
void encode_into(std::vector<std::uint8_t>& out, const TokenStream& tokens) {
  for (const TokenTree& token : tokens) {
    if (const Ident* ident = token.ident()) {
      put_record(out, WireTag::kIdent, ident->span);
      put_text(out, ident->spelling());
    } else if (const Punct* punct = token.punct()) {
      put_record(out, WireTag::kPunct, punct->span);
      out.push_back(static_cast<std::uint8_t>(punct->ch));
      out.push_back(punct->spacing == Spacing::kJoint ? 1 : 0);
    } else if (const Literal* literal = token.literal()) {
      put_record(out, WireTag::kLiteral, literal->span);
      put_text(out, literal->text);
    } else if (const Group* group = token.group()) {
      put_record(out, WireTag::kOpen, group->span);
      out.push_back(static_cast<std::uint8_t>(group->delimiter));
      encode_into(out, group->stream);
      // Written without `put_record`, because a close carries no span.
      out.push_back(static_cast<std::uint8_t>(WireTag::kClose));
    }
  }
}

}  // namespace

std::vector<std::uint8_t> encode_tokens(const TokenStream& tokens) {
  std::vector<std::uint8_t> out;
  encode_into(out, tokens);
  return out;
}

// For `a (b) c` counted from 0, `a` gets 0, the group 1, `b` 2 and `c` 3, and 4 is returned.
std::uint32_t assign_host_spans(TokenStream& tokens, std::uint32_t first) {
  std::uint32_t next = first;
  for (TokenTree& token : tokens) {
    const Span span = Span::host(next++);
    if (Group* group = token.group()) {
      // An open record has room for one span, so the group and both its delimiters share one id.
      group->span = group->open = group->close = span;
      // The contents continue the count, and the next sibling takes up where they stopped.
      next = assign_host_spans(group->stream, next);
    } else {
      std::visit([&](auto& t) { t.span = span; }, token.value);
    }
  }
  return next;
}

}  // namespace kestvec
