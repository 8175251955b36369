#include "source/entry/wire.hpp"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "source/syntax/tokens/lex_chars.hpp"
#include "source/syntax/tokens/lexer.hpp"
#include "source/syntax/tokens/printer.hpp"

namespace kestvec {
namespace {

Span span_from_wire(std::uint32_t id) {
  return id == kWireCallSite ? Span::call_site() : Span::host(id);
}

std::uint32_t span_to_wire(Span span) {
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
    if (bytes_.size() - pos_ < 4)
      return truncated();
    std::uint32_t v = 0;
    for (int k = 3; k >= 0; --k)
      v = (v << 8) | bytes_[pos_ + k];
    pos_ += 4;
    return v;
  }

  // `len` bytes, as they are, seen in the buffer: an identifier's text is
  // interned straight from it, with no string of its own on the way.
  Expected<std::string_view> raw_text(std::uint32_t len) {
    if (bytes_.size() - pos_ < len)
      return truncated();
    const std::string_view out(reinterpret_cast<const char*>(bytes_.data() + pos_), len);
    pos_ += len;
    return out;
  }

  // A length-prefixed, non-empty UTF-8 text; `what` names it in errors.
  Expected<std::string_view> text(Span at, const char* what) {
    KV_TRY_ASSIGN(len, u32());
    KV_TRY_ASSIGN(out, raw_text(len));
    if (out.empty())
      return malformed(at, std::string("empty ") + what);
    if (!lexing::is_utf8(out))
      return malformed(at, std::string("invalid UTF-8 in ") + what);
    return out;
  }

 private:
  Error truncated() const { return malformed(Span::call_site(), "truncated"); }

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// A group whose close record has not been read yet.
struct OpenGroup {
  Delimiter delimiter;
  Span span;
  TokenStream stream;
};

Expected<TokenTree> read_leaf(Reader& in, WireTag tag, Span span) {
  switch (tag) {
    case WireTag::kIdent: {
      KV_TRY_ASSIGN(text, in.text(span, "identifier"));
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
      return TokenTree(Literal{std::string(text), span});
    }
    default:
      return malformed(span, "unexpected record");
  }
}

// Builds a stream from records read one at a time. Open groups are kept on
// a stack, so decoding never recurses and the depth is bounded.
class TreeBuilder {
 public:
  // With `handles`, Handles records stand for copies of their trees, and
  // Run and LastRun records for copies of the trees of the run of `runs`
  // they name.
  // Without, they are unknown tags as any other.
  TreeBuilder(const HostTokens* handles, std::span<const TokenStream> runs)
      : handles_(handles), runs_(runs), runs_done_(runs.size(), false) {}

  Expected<Unit> step(Reader& in) {
    const std::size_t at = in.pos();
    KV_TRY_ASSIGN(tag_byte, in.u8());
    const auto tag = static_cast<WireTag>(tag_byte);
    const bool keep = std::exchange(keep_next_, false);
    if (keep && tag != WireTag::kHandles && tag != WireTag::kIdent) {
      return malformed(Span::call_site(), "a Keep record before neither handles nor an identifier");
    }
    if (handles_ != nullptr) {
      if (tag == WireTag::kKeep) {
        keep_next_ = true;
        return Unit{};
      }
      if (tag == WireTag::kPiece || tag == WireTag::kLastPiece) {
        KV_TRY_ASSIGN(index, in.u32());
        if (index >= pieces_.size() || pieces_done_[index]) {
          return malformed(Span::call_site(), "no piece " + std::to_string(index) + " to name");
        }
        pieces_done_[index] = tag == WireTag::kLastPiece;
        extend(current(), pieces_[index]);
        return Unit{};
      }
    }
    if (tag == WireTag::kClose) {
      if (open_.empty()) {
        return malformed(Span::call_site(), "unbalanced group close at byte " + std::to_string(at));
      }
      OpenGroup done = std::move(open_.back());
      open_.pop_back();
      current().push_back(make_group(done.delimiter, std::move(done.stream), done.span));
      return Unit{};
    }
    if ((tag == WireTag::kRun || tag == WireTag::kLastRun) && handles_ != nullptr) {
      KV_TRY_ASSIGN(index, in.u32());
      if (index >= runs_.size()) {
        return malformed(Span::call_site(), "run " + std::to_string(index) + " of " +
                                                std::to_string(runs_.size()) + " in the text");
      }
      if (runs_done_[index])
        return malformed(Span::call_site(), "run " + std::to_string(index) + " after its last");
      runs_done_[index] = tag == WireTag::kLastRun;
      extend(current(), runs_[index]);
      return Unit{};
    }
    const bool leaf_or_open = tag_byte >= static_cast<std::uint8_t>(WireTag::kIdent) &&
                              tag_byte <= static_cast<std::uint8_t>(WireTag::kOpen);
    if (!leaf_or_open && !(tag == WireTag::kHandles && handles_ != nullptr)) {
      return malformed(Span::call_site(), "unknown tag " + std::to_string(tag_byte) + " at byte " +
                                              std::to_string(at));
    }
    KV_TRY_ASSIGN(span_id, in.u32());
    const Span span = span_from_wire(span_id);
    if (tag == WireTag::kHandles) {
      KV_TRY_ASSIGN(count, in.u32());
      for (std::uint32_t k = 0; k < count; ++k) {
        const TokenTree* tree = span_id + k < span_id ? nullptr : handles_->find(span_id + k);
        if (tree == nullptr) {
          return malformed(Span::call_site(), "no input token with span " +
                                                  std::to_string(std::uint64_t{span_id} + k));
        }
        current().push_back(*tree);
      }
      if (keep)
        keep_last(count);
      return Unit{};
    }
    if (tag == WireTag::kOpen) {
      KV_TRY_ASSIGN(delimiter, in.u8());
      if (delimiter > static_cast<std::uint8_t>(Delimiter::kNone)) {
        return malformed(span, "invalid delimiter " + std::to_string(delimiter));
      }
      if (open_.size() >= static_cast<std::size_t>(kMaxNestingDepth)) {
        return Error(span, nesting_too_deep_message());
      }
      open_.push_back(OpenGroup{static_cast<Delimiter>(delimiter), span, {}});
      return Unit{};
    }
    KV_TRY_ASSIGN(leaf, read_leaf(in, tag, span));
    current().push_back(std::move(leaf));
    if (keep)
      keep_last(1);
    return Unit{};
  }

  // The stream read so far, once every group is closed.
  Expected<TokenStream> finish() {
    if (!open_.empty())
      return malformed(open_.back().span, "unclosed group");
    if (keep_next_)
      return malformed(Span::call_site(), "a Keep record at the end");
    return std::move(top_);
  }

 private:
  // Keeps the last `count` trees of the current stream as the next piece.
  void keep_last(std::size_t count) {
    const TokenStream& out = current();
    pieces_.emplace_back(out.end() - static_cast<std::ptrdiff_t>(count), out.end());
    pieces_done_.push_back(false);
  }

  TokenStream& current() { return open_.empty() ? top_ : open_.back().stream; }

  const HostTokens* handles_;
  std::span<const TokenStream> runs_;
  // Which runs have had their LastRun record.
  std::vector<bool> runs_done_;
  // The kept pieces, which have had their LastPiece record, and whether the
  // record just read was a Keep.
  std::vector<TokenStream> pieces_;
  std::vector<bool> pieces_done_;
  bool keep_next_ = false;
  TokenStream top_;
  std::vector<OpenGroup> open_;
};

}  // namespace

Expected<TokenStream> decode_tokens(std::span<const std::uint8_t> bytes) {
  Reader in(bytes);
  TreeBuilder builder(nullptr, {});
  while (!in.at_end())
    KV_TRY(builder.step(in));
  return builder.finish();
}

namespace {

// One insertion for the four bytes, not one call per byte.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                 static_cast<std::uint8_t>(v >> 16),
                                 static_cast<std::uint8_t>(v >> 24)};
  out.insert(out.end(), bytes, bytes + 4);
}

void put_record(std::vector<std::uint8_t>& out, WireTag tag, Span span) {
  out.push_back(static_cast<std::uint8_t>(tag));
  put_u32(out, span_to_wire(span));
}

void put_text(std::vector<std::uint8_t>& out, std::string_view text) {
  put_u32(out, static_cast<std::uint32_t>(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

// Trees are bounded in depth by whoever built them from outside input, so
// recursion is safe here. With `input`, a tree equal to the input tree of
// its span id is written as a Handles record.
void put_tree(std::vector<std::uint8_t>& out, const TokenTree& token, const HostTokens* input) {
  if (input != nullptr && input->is_received(token)) {
    put_record(out, WireTag::kHandles, token.span());
    put_u32(out, 1);
    return;
  }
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
    for (const TokenTree& inner : group->stream)
      put_tree(out, inner, input);
    out.push_back(static_cast<std::uint8_t>(WireTag::kClose));
  }
}

inline bool is_host(Span span) {
  return span.kind() == Span::Kind::kHost;
}

// True when the printer's text for `ident` lexes back as this identifier.
// Anything unusual (non-ASCII, a name that cannot be raw) is spelled out
// instead, so that the bridge's own checks see it.
inline bool ident_prints_exactly(const Ident& ident) {
  return ident.text.is_ascii_word() && (!ident.raw || !is_reserved_raw_name(ident.text));
}

// True when `literal` lexes back as one literal. A leading `-` does not:
// the compiler reads `-1` as two tokens.
inline bool literal_prints_exactly(const Literal& literal) {
  if (literal.text.empty())
    return false;
  const char c = literal.text[0];
  return (c >= '0' && c <= '9') || c == '"' || c == '\'' || c == 'b' || c == 'c' || c == 'r';
}

// True when `punct`, printed right before `next` (null when nothing of the
// same run follows), lexes back with its own spacing. The printer glues a
// joint character to a following punctuation character (except a `'`, and
// except where `//` or `/*` would start a comment) and a `'` to a following
// identifier; the lexer makes exactly the glued ones joint, and reads a
// glued `'` as a lifetime's.
inline bool punct_prints_exactly(const Punct& punct, const TokenTree* next) {
  const Ident* next_ident = next != nullptr ? next->ident() : nullptr;
  const Punct* next_punct = next != nullptr ? next->punct() : nullptr;
  if (punct.ch == '\'')
    return punct.spacing == Spacing::kJoint && next_ident != nullptr && !next_ident->raw;
  if (punct.spacing == Spacing::kAlone)
    return true;
  return next_punct != nullptr && next_punct->ch != '\'' &&
         !(punct.ch == '/' && (next_punct->ch == '/' || next_punct->ch == '*'));
}

// How a tree of the output travels.
enum class Carry : std::uint8_t {
  // In a run of text.
  kText,
  // As its own record: a Handle, or spelled out.
  kRecord,
  // A group that can be printed but holds records: Open, its trees, Close.
  kGroup,
};

// Whether a group leaves its delimiters and spans to the text.
inline bool group_prints(const Group& group) {
  return !is_host(group.span) && !is_host(group.open) && !is_host(group.close) &&
         group.delimiter != Delimiter::kNone;
}

// How an identifier or literal travels.
inline Carry leaf_carry(const TokenTree& token) {
  if (is_host(token.span()))
    return Carry::kRecord;
  if (const Ident* ident = token.ident())
    return ident_prints_exactly(*ident) ? Carry::kText : Carry::kRecord;
  return literal_prints_exactly(*token.literal()) ? Carry::kText : Carry::kRecord;
}

// How a punctuation character travels, given whether the tree after it
// (`next`, null at the end) is in the same run.
inline Carry punct_carry(const Punct& punct, const TokenTree* next, bool next_in_run) {
  if (is_host(punct.span))
    return Carry::kRecord;
  return punct_prints_exactly(punct, next_in_run ? next : nullptr) ? Carry::kText : Carry::kRecord;
}

// The helpers above are `inline` so that they are inlined where the core is
// built with little optimisation (inside the compiler, through the bridge's
// build script): the encoder calls them for every tree of the output.

// The distinct byte strings among pieces of one buffer, each named by the
// index of its first piece: an open-addressing table, kept at most half
// full, of indices into the list of pieces by the hash of their bytes.
class DistinctPieces {
 public:
  explicit DistinctPieces(const std::vector<std::uint8_t>& buffer) : buffer_(buffer) {}

  std::size_t size() const { return pieces_.size(); }
  std::size_t start(std::uint32_t index) const { return pieces_[index].start; }

  // The index of the bytes of the buffer from `start` to `end`, and whether
  // they are new: then they are listed, as they stand in the buffer, which
  // must keep them there.
  std::pair<std::uint32_t, bool> find_or_add(std::size_t start, std::size_t end) {
    const std::string_view bytes = view(start, end);
    const std::size_t hash = std::hash<std::string_view>{}(bytes);
    if (2 * (pieces_.size() + 1) > slots_.size())
      rehash();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const std::uint32_t index = slots_[at];
      if (index == kNone) {
        slots_[at] = static_cast<std::uint32_t>(pieces_.size());
        pieces_.push_back(Piece{start, end, hash});
        return {slots_[at], true};
      }
      const Piece& piece = pieces_[index];
      if (piece.hash == hash && view(piece.start, piece.end) == bytes)
        return {index, false};
    }
  }

 private:
  struct Piece {
    std::size_t start;
    std::size_t end;
    std::size_t hash;
  };
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;

  std::string_view view(std::size_t start, std::size_t end) const {
    return std::string_view(reinterpret_cast<const char*>(buffer_.data()) + start, end - start);
  }

  // Doubles the table (from 64 slots).
  void rehash() {
    slots_.assign(std::max<std::size_t>(64, 2 * slots_.size()), kNone);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t index = 0; index < pieces_.size(); ++index) {
      std::size_t at = pieces_[index].hash & mask;
      while (slots_[at] != kNone)
        at = (at + 1) & mask;
      slots_[at] = static_cast<std::uint32_t>(index);
    }
  }

  const std::vector<std::uint8_t>& buffer_;
  std::vector<Piece> pieces_;
  std::vector<std::uint32_t> slots_;
};

// Writes an output stream as runs of text and the records between them.
class OutputEncoder {
 public:
  explicit OutputEncoder(const HostTokens& input) : input_(input), runs_(out_), kept_(records_) {}

  std::vector<std::uint8_t> encode(const TokenStream& tokens) {
    // The text goes straight into the output, behind its header, which is
    // filled in once the runs are counted; the records follow it.
    out_.assign(kHeaderSize, 0);
    {
      BasicTextPrinter<std::vector<std::uint8_t>> printer(out_);
      printer_ = &printer;
      analyze(tokens);
      level(tokens, 0);
      printer_ = nullptr;
    }
    const std::size_t text_size = out_.size() - kHeaderSize;
    out_[0] = static_cast<std::uint8_t>(WireTag::kText);
    set_u32(1, static_cast<std::uint32_t>(runs_.size()));
    set_u32(5, static_cast<std::uint32_t>(text_size));
    for (const std::size_t at : last_run_record_)
      records_[at] = static_cast<std::uint8_t>(WireTag::kLastRun);
    name_repeated_records();
    out_.insert(out_.end(), records_.begin(), records_.end());
    return std::move(out_);
  }

 private:
  static constexpr std::size_t kHeaderSize = 9;

  void set_u32(std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
      out_[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
  }

  // Decides how each tree of `tokens` and of the groups in it travels, in
  // one walk: the carries of one stream's trees are a block of `carry_`.
  // Returns the block of `tokens`. A group travels as text when everything
  // in it does; the blocks of the groups that do not are listed in
  // `blocks_` in the order `level` meets them (pre-order), so only those
  // groups take an entry. Groups are decided first, left to right; then
  // the other trees, right to left, since whether a punctuation
  // character's spacing survives depends on the tree after it. Recursion
  // follows the output's depth, which the input's bounds.
  std::size_t analyze(const TokenStream& tokens) {
    const std::size_t base = carry_.size();
    const std::size_t n = tokens.size();
    carry_.resize(base + n);
    for (std::size_t i = 0; i < n; ++i) {
      const Group* group = tokens[i].group();
      if (group == nullptr)
        continue;
      if (!group_prints(*group)) {
        carry_[base + i] = Carry::kRecord;
        continue;
      }
      const std::size_t slot = blocks_.size();
      blocks_.push_back(0);
      const std::size_t block = analyze(group->stream);
      if (all_text(block, group->stream.size())) {
        // Printed whole, with everything in it: no entry for it or for
        // any group inside it (those are text too).
        blocks_.resize(slot);
        carry_[base + i] = Carry::kText;
      } else {
        blocks_[slot] = block;
        carry_[base + i] = Carry::kGroup;
      }
    }
    for (std::size_t i = n; i-- > 0;) {
      const TokenTree& token = tokens[i];
      if (token.group() != nullptr)
        continue;
      if (const Punct* punct = token.punct()) {
        const bool next_in_run = i + 1 < n && carry_[base + i + 1] == Carry::kText;
        carry_[base + i] = punct_carry(*punct, i + 1 < n ? &tokens[i + 1] : nullptr, next_in_run);
      } else {
        carry_[base + i] = leaf_carry(token);
      }
    }
    return base;
  }

  bool all_text(std::size_t block, std::size_t n) const {
    for (std::size_t i = 0; i < n; ++i) {
      if (carry_[block + i] != Carry::kText)
        return false;
    }
    return true;
  }

  // Writes one level left to right, as `analyze` decided in the block
  // `base`.
  void level(const TokenStream& tokens, std::size_t base) {
    const std::size_t n = tokens.size();
    std::size_t i = 0;
    while (i < n) {
      const Carry carry = carry_[base + i];
      if (carry == Carry::kText) {
        std::size_t end = i + 1;
        while (end < n && carry_[base + end] == Carry::kText)
          ++end;
        const std::size_t start = printer_->end();
        printer_->write('(');
        printer_->print(std::span<const TokenTree>(tokens).subspan(i, end - i));
        printer_->write(')');
        const auto [index, added] = runs_.find_or_add(start, printer_->end());
        if (added) {
          last_run_record_.push_back(0);
        } else {
          // Printed before: the text keeps the first copy.
          printer_->rewind(start);
        }
        last_run_record_[index] = records_.size();
        records_.push_back(static_cast<std::uint8_t>(WireTag::kRun));
        put_u32(records_, index);
        i = end;
        continue;
      }
      if (carry == Carry::kGroup) {
        const Group& group = *tokens[i].group();
        put_record(records_, WireTag::kOpen, group.span);
        records_.push_back(static_cast<std::uint8_t>(group.delimiter));
        level(group.stream, blocks_[next_block_++]);
        records_.push_back(static_cast<std::uint8_t>(WireTag::kClose));
      } else if (input_.is_received(tokens[i])) {
        // The user's tokens often come back as they stand in the input
        // (a field's type), one after another: one record for all.
        const std::uint32_t first = tokens[i].span().host_index();
        std::uint32_t count = 1;
        while (i + count < n && carry_[base + i + count] == Carry::kRecord &&
               tokens[i + count].span() == Span::host(first + count) &&
               input_.is_received(tokens[i + count])) {
          ++count;
        }
        const std::size_t at = records_.size();
        put_record(records_, WireTag::kHandles, tokens[i].span());
        put_u32(records_, count);
        note_record(at);
        i += count;
        continue;
      } else {
        const std::size_t at = records_.size();
        put_tree(records_, tokens[i], &input_);
        if (tokens[i].ident() != nullptr)
          note_record(at);
      }
      ++i;
    }
  }

  // Notes the Handles or Ident record just written at `at`. The user's
  // tokens and the identifiers made with their spans recur (a field's type,
  // its name, its size's constant): a record written before is dropped
  // again, to be named by its index when `name_repeated_records` is done.
  void note_record(std::size_t at) {
    const auto [index, added] = kept_.find_or_add(at, records_.size());
    if (added) {
      kept_uses_.push_back(1);
    } else {
      ++kept_uses_[index];
      records_.resize(at);
    }
    recurring_.push_back(Recurring{at, index});
  }

  // Rewrites the records so that each Handles or Ident record that recurs is
  // a Keep record and itself the first time, then a Piece record naming it,
  // and a LastPiece record the last time; the records that do not recur
  // stay as they are.
  void name_repeated_records() {
    bool any = false;
    for (const std::uint32_t uses : kept_uses_)
      any = any || uses > 1;
    if (!any)
      return;
    std::vector<std::uint8_t> out;
    out.reserve(records_.size() + 5 * recurring_.size());
    // For each record that recurs, its piece index and how often it has
    // been named so far.
    std::vector<std::uint32_t> piece(kept_uses_.size(), 0);
    std::vector<std::uint32_t> named(kept_uses_.size(), 0);
    std::uint32_t next_piece = 0;
    std::size_t copied = 0;
    for (const Recurring& r : recurring_) {
      const std::uint32_t uses = kept_uses_[r.index];
      const bool first = r.at == kept_.start(r.index);
      out.insert(out.end(), records_.begin() + static_cast<std::ptrdiff_t>(copied),
                 records_.begin() + static_cast<std::ptrdiff_t>(r.at));
      copied = r.at;
      if (uses == 1)
        continue;
      if (first) {
        out.push_back(static_cast<std::uint8_t>(WireTag::kKeep));
        piece[r.index] = next_piece++;
      } else {
        const bool last = ++named[r.index] + 1 == uses;
        out.push_back(static_cast<std::uint8_t>(last ? WireTag::kLastPiece : WireTag::kPiece));
        put_u32(out, piece[r.index]);
      }
    }
    out.insert(out.end(), records_.begin() + static_cast<std::ptrdiff_t>(copied), records_.end());
    records_ = std::move(out);
  }

  // A Handles or Ident record: where it is (or, dropped as a repeat, would
  // be) in `records_`, and the index of its bytes in `kept_`.
  struct Recurring {
    std::size_t at;
    std::uint32_t index;
  };

  const HostTokens& input_;
  std::vector<Carry> carry_;
  // The blocks of the groups rebuilt from records, in pre-order, and the
  // next one `level` takes.
  std::vector<std::size_t> blocks_;
  std::size_t next_block_ = 0;
  // The header, the text and, once the text is done, the records.
  std::vector<std::uint8_t> out_;
  std::vector<std::uint8_t> records_;
  // Prints the runs into `out_` while `encode` runs.
  BasicTextPrinter<std::vector<std::uint8_t>>* printer_ = nullptr;
  // The distinct runs of the text, and where each one's last Run record is.
  DistinctPieces runs_;
  std::vector<std::size_t> last_run_record_;
  // The distinct Handles and Ident records of `level`, how often each is
  // written, and every one written, in order.
  DistinctPieces kept_;
  std::vector<std::uint32_t> kept_uses_;
  std::vector<Recurring> recurring_;
};

}  // namespace

std::vector<std::uint8_t> encode_tokens(const TokenStream& tokens) {
  std::vector<std::uint8_t> out;
  for (const TokenTree& token : tokens)
    put_tree(out, token, nullptr);
  return out;
}

HostTokens::HostTokens(std::initializer_list<const TokenStream*> streams) {
  std::size_t count = 0;
  std::vector<const TokenStream*> pending(streams.begin(), streams.end());
  while (!pending.empty()) {
    const TokenStream* stream = pending.back();
    pending.pop_back();
    count += stream->size();
    for (const TokenTree& token : *stream) {
      if (const Group* group = token.group())
        pending.push_back(&group->stream);
    }
  }
  by_id_.assign(count, nullptr);
  for (const TokenStream* stream : streams)
    add(*stream);
}

void HostTokens::add(const TokenStream& tokens) {
  // Decoded input is at most `kMaxNestingDepth` deep.
  for (const TokenTree& token : tokens) {
    const Span span = token.span();
    if (is_host(span) && span.host_index() < by_id_.size() && by_id_[span.host_index()] == nullptr)
      by_id_[span.host_index()] = &token;
    if (const Group* group = token.group())
      add(group->stream);
  }
}

bool HostTokens::is_received(const TokenTree& token) const {
  const Span span = token.span();
  if (!is_host(span))
    return false;
  const TokenTree* received = find(span.host_index());
  return received != nullptr && *received == token;
}

std::vector<std::uint8_t> encode_output(const TokenStream& tokens, const HostTokens& input) {
  return OutputEncoder(input).encode(tokens);
}

Expected<TokenStream> decode_output(std::span<const std::uint8_t> bytes, const HostTokens& input) {
  Reader in(bytes);
  KV_TRY_ASSIGN(tag, in.u8());
  if (tag != static_cast<std::uint8_t>(WireTag::kText))
    return malformed(Span::call_site(), "output does not start with its text");
  KV_TRY_ASSIGN(count, in.u32());
  KV_TRY_ASSIGN(text_len, in.u32());
  KV_TRY_ASSIGN(text, in.raw_text(text_len));
  if (!lexing::is_utf8(text))
    return malformed(Span::call_site(), "invalid UTF-8 in text");
  auto lexed = lex(text, LexOptions{.fixed_span = Span::call_site()});
  if (!lexed)
    return malformed(Span::call_site(), "text does not lex: " + lexed.error().message);
  std::vector<TokenStream> runs;
  for (TokenTree& token : *lexed) {
    Group* group = token.group();
    if (group == nullptr || group->delimiter != Delimiter::kParenthesis)
      return malformed(Span::call_site(), "a run of text is not in parentheses");
    runs.push_back(std::move(group->stream));
  }
  if (runs.size() != count) {
    return malformed(Span::call_site(), "text holds " + std::to_string(runs.size()) +
                                            " runs, not " + std::to_string(count));
  }
  TreeBuilder builder(&input, runs);
  while (!in.at_end())
    KV_TRY(builder.step(in));
  return builder.finish();
}

std::uint32_t assign_host_spans(TokenStream& tokens, std::uint32_t first) {
  std::uint32_t next = first;
  for (TokenTree& token : tokens) {
    const Span span = Span::host(next++);
    if (Group* group = token.group()) {
      group->span = group->open = group->close = span;
      next = assign_host_spans(group->stream, next);
    } else {
      token.set_span(span);
    }
  }
  return next;
}

}  // namespace kestvec
