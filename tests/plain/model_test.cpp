// The item model's options beside today's reader of them
// (utils/attrs.hpp), for both attribute macros: every combination of two
// option attributes from a table of forms, right and wrong, each also in
// the variants of its item (every token left out, runs in invisible
// groups). What each side found is written as one line: the flags and the
// format, or the failure with its message and span.
#include "utils/model.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry/wire.hpp"
#include "plain_support.hpp"
#include "syntax/tree/parse.hpp"
#include "utils/attrs.hpp"

namespace kestvec::plain {
namespace {

using Wire = std::vector<std::uint8_t>;

// Both overloads write a span the same way, so spans from the two sides can be compared as
// strings: a host span as its decimal index, and a span of another kind as "c".
std::string id(Span span) {
  return span.kind() == Span::Kind::kHost ? std::to_string(span.host_index()) : "c";
}
// The plain core keeps a span as a bare integer in which kCallSite is a reserved value, so it has
// to be caught here before it is printed as a number.
std::string id(std::uint32_t span) {
  return span == kCallSite ? "c" : std::to_string(span);
}

// Writes one digit per flag, in parameter order; debug and hash alone give 00000011. Both callers
// must pass the eight bools in this same order, because the compiler accepts a swapped pair and
// the digits would then stand for different flags on each side.
std::string flags(bool skip_kv, bool skip_ord, bool skip_toowned, bool skip_from, bool serialize,
                  bool deserialize, bool debug, bool hash) {
  std::string out;
  for (const bool flag :
       {skip_kv, skip_ord, skip_toowned, skip_from, serialize, deserialize, debug, hash})
    out += flag ? '1' : '0';
  return out;
}

// Empty when the item does not read.
std::string today(const Wire& wire, AttributeMacro macro) {
  auto tokens = decode_tokens(wire);
  if (!tokens)
    return "";
  auto item = parse_derive_input(*tokens);
  if (!item)
    return "";
  // By this point the item has been read, so a failure here concerns its attributes and becomes
  // part of the compared text instead of an empty string.
  auto attrs = extract_attributes_common(item->attrs, item->first_span(), item->last_span(), macro);
  if (!attrs) {
    const Error& e = attrs.error();
    return "error " + id(e.start) + "-" + id(e.end) + " " + e.message;
  }
  const KestVecAttrs& a = *attrs;
  // The last two values are bools turned into 0 or 1. The wording and spacing must stay identical
  // to the line plain() builds, since the two are compared whole.
  return "options " +
         flags(a.skip_kv, a.skip_ord, a.skip_toowned, a.skip_from, a.serialize, a.deserialize,
               a.debug, a.hash) +
         " format=" + std::to_string(a.format.has_value()) +
         " by_name=" + std::to_string(a.format_as_written.has_value());
}

// Returns an empty string when decoding or reading the item fails, as today() does. If only one
// side can read an input, an empty string meets a non-empty one and the comparison fails.
std::string plain(const Wire& wire, Macro macro) {
  Array<Token> tokens;
  Failure failure;
  if (!decode(wire.data(), wire.size(), tokens, failure))
    return "";
  Reader reader(tokens);
  Item item;
  if (!reader.read_item(item))
    return "";
  Model model;
  Bytes scratch;
  // today() takes no companion name, so a fixed one is passed at the call site's span. Any failure
  // of read_model becomes an error line, so today's reader must fail with the same message and the
  // same start and end spans for the case to pass.
  if (!read_model(reader, item, kCallSite, "EULE", macro, model, scratch, failure)) {
    return "error " + id(failure.span) + "-" + id(failure.end_span()) + " " +
           testing::message_of(failure);
  }
  const Options& o = model.options;
  return "options " +
         flags(o.skip_kv, o.skip_ord, o.skip_toowned, o.skip_from, o.serialize, o.deserialize,
               o.debug, o.hash) +
         " format=" + std::to_string(o.has_format) + " by_name=" + std::to_string(o.format_by_name);
}

TEST(PlainModelTest, ReadsTheOptionsAsTodaysReaderDoes) {
  // Each entry is paired with every entry, itself included, in both orders. That covers an option
  // given twice, and two wrong options where the result depends on which is reported first.
  const char* const options[] = {
      "",
      "#[kestvec::derive(Debug, Hash,)]",
      "#[kestvec::skip_derive(KestMapKV, Ord, ToOwned, From)]",
      "#[kestvec::derive(Serialize, Deserialize)]",
      "#[kestvec::derive(Bogus)]",
      "#[kestvec::derive(r#Debug, r#Bogus)]",
      "#[kestvec::derive]",
      "#[kestvec::derive = \"Debug\"]",
      "#[kestvec::skip_derive[Ord]]",
      "#[kestvec::skip_derive(1)]",
      "#[kestvec::format(Index8)]",
      "#[kestvec::format(kestvec::vecs::Index32)]",
      "#[kestvec::format(Index16, Index8)]",
      "#[kestvec::format()]",
      "#[kestvec::format = \"Index16\"]",
      "#[kestvec::format = \"Other\"]",
      "#[kestvec::format]",
      "#[kestvec::format(a::B<'c>, #!x) ]",
      "#[kestvec::frobnicate]",
      "#[::kestvec::derive(Hash)]",
      "#[r#kestvec::skip_derive(Ord)]",
      "#[kestvec::a::b] #[a::kestvec] #[kestvec]",
      "#[doc = \"x\"]",
  };
  std::size_t compared = 0;
  for (const char* first : options) {
    for (const char* second : options) {
      const std::string text = std::string(first) + " " + second + " #[repr(u8)] enum E { A = 1 }";
      std::vector<Wire> inputs;
      testing::variants_of(testing::wire_of(text), inputs);
      for (const Wire& input : inputs) {
        // The same bytes go through both macros, so a difference in how either one treats an
        // option shows up separately.
        for (const bool var : {false, true}) {
          const std::string expected =
              today(input, var ? AttributeMacro::kMakeVarule : AttributeMacro::kMakeUle);
          const std::string got = plain(input, var ? Macro::kMakeVarule : Macro::kMakeUle);
          // Two empty strings also compare equal, so only inputs that today's reader could read
          // are counted.
          compared += expected.empty() ? 0 : 1;
          ASSERT_EQ(expected, got) << text << (var ? " (make_varule)" : " (make_ule)");
        }
      }
    }
  }
  // Without this floor the test would still pass if every input were unreadable on both sides.
  EXPECT_GT(compared, 10000u);
}

// A field's option attributes, each field of a struct beside today's
// reader of them.
TEST(PlainModelTest, ReadsTheFieldsOptionsAsTodaysReaderDoes) {
  const char* const options[] = {
      "",
      "#[kestvec::varule(AULE)]",
      "#[kestvec::varule(AULE, BULE)]",
      "#[kestvec::varule()]",
      "#[kestvec::varule]",
      "#[kestvec::varule = \"A\"]",
      "#[kestvec::varule(1)]",
      "#[kestvec::varule(r#AULE)]",
      "#[kestvec::other(A)]",
      "#[::kestvec::varule(AULE)]",
      "#[doc = \"x\"] #[cfg(test)]",
  };
  std::size_t compared = 0;
  for (const char* first : options) {
    for (const char* second : options) {
      const std::string text = std::string("struct S { ") + first + " " + second + " a: u8 }";
      std::vector<Wire> inputs;
      testing::variants_of(testing::wire_of(text), inputs);
      for (const Wire& input : inputs) {
        auto tokens = decode_tokens(input);
        // A failed decode is turned into a failed Expected, so the single check of `item` below
        // covers both decoding and parsing.
        auto item = tokens ? parse_derive_input(*tokens) : Expected<DeriveInput>(Error(Span(), ""));
        Array<Token> flat;
        Failure failure;
        // Some variants lose a token the struct needs, or its field; there is then nothing to
        // compare. `item` is tested first because the fields are reached through it.
        if (!item || item->fields.fields.empty() ||
            !decode(input.data(), input.size(), flat, failure))
          continue;
        Reader reader(flat);
        Item read;
        // Today's parser has accepted the item by now, so the plain reader must accept it too.
        ASSERT_TRUE(reader.read_item(read));
        auto custom = extract_field_attributes(item->fields.fields[0].attrs);
        // Three outcomes are told apart: a failed result is an error, an empty optional inside a
        // good result is "none", and otherwise the span of the value found is written.
        const std::string expected =
            custom ? (*custom ? "varule " + id(custom->value().span) : "none")
                   : "error " + id(custom.error().start) + "-" + id(custom.error().end) + " " +
                         custom.error().message;
        // Starts as kNoToken so that a successful read which finds no such attribute can be told
        // from one that does.
        std::uint32_t varule = kNoToken;
        const bool ok =
            read_field_options(reader, reader.fields[read.fields.begin].attrs, varule, failure);
        // `varule` is an index into `flat`, so it is looked up only after a successful read and
        // once it is known not to be kNoToken.
        const std::string got =
            ok ? (varule != kNoToken ? "varule " + id(flat[varule].span) : "none")
               : "error " + id(failure.span) + "-" + id(failure.end_span()) + " " +
                     testing::message_of(failure);
        ++compared;
        ASSERT_EQ(expected, got) << text;
      }
    }
  }
  // Skipped inputs are not counted, so this fails if the checks above start to drop nearly all of
  // them.
  EXPECT_GT(compared, 1000u);
}

}  // namespace
}  // namespace kestvec::plain
