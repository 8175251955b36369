// The fuzz targets' oracles (tools/fuzz/fuzz_check.hpp) must hold for real
// expansions and fail on planted faults: an oracle that never fails finds
// nothing however long the fuzzer runs.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "../../tools/fuzz/fuzz_check.hpp"
#include "test_support.hpp"

namespace kestvec::fuzz {
namespace {

// One use of a macro, numbered and encoded as the bridge does, and its
// output decoded as the bridge would read it.
struct Use {
  TokenStream attr;
  TokenStream item;
  // Built from the addresses of `attr` and `item`, so both streams must be complete and numbered
  // before this is assigned.
  HostTokens input;
  TokenStream out;

  // The constructor does the whole round trip: lex both texts, number the tokens, run the macro,
  // then encode and decode what it returned. Tests therefore judge the tokens that came back over
  // the wire, not the macro's direct result.
  Use(std::string_view macro, std::string_view attr_text, std::string_view item_text)
      : attr(testing::tokens_of(attr_text)), item(testing::tokens_of(item_text)) {
    // The inner call runs first, and its result is the starting point for the item, so the
    // attribute's and the item's tokens share one numbering.
    assign_host_spans(item, assign_host_spans(attr));
    input = HostTokens({&attr, &item});
    // Encoding and decoding get the same `input`, since a host span in the output is only an index
    // into these tokens.
    auto decoded = decode_output(encode_output(run_macro(macro, attr, item), input), input);
    // gtest's fatal assertions cannot be used in a constructor, so a failed decode is recorded
    // here and leaves `out` empty.
    EXPECT_TRUE(decoded.ok());
    if (decoded)
      out = std::move(decoded).value();
  }
  // A memberwise copy would take over an `input` that was made from the other object's streams.
  Use(const Use&) = delete;

  // Looks at `out` as it is at the time of the call, so a test can change `out` and ask again. An
  // empty optional means that no oracle objects.
  std::optional<std::string> fault() const { return output_fault(out, &input); }
};

// The item fixtures differ in what their fields are: sized only, a `str` tail, plain `Copy`
// fields, and fields borrowed for `'a`.
constexpr std::string_view kStruct = "#[repr(C, packed)] pub struct S { a: u8, b: bool }";
constexpr std::string_view kVarStruct = "#[repr(C, packed)] pub struct S { a: u8, tail: str }";
constexpr std::string_view kPlain = "#[derive(Copy, Clone)] pub struct P { a: u8, b: char }";
constexpr std::string_view kBorrowing = "pub struct P<'a> { a: u8, b: &'a str, c: &'a [u8] }";

// A macro that refuses its input with a rendered error has still given a proper output, so the
// error cases expect no fault either.
TEST(FuzzOraclesTest, HoldForTheExpansionsAndErrorsOfEveryMacro) {
  struct Case {
    std::string_view macro, attr;
    // Owned, unlike the two views, because some items are put together at run time and a view of
    // such a temporary would dangle.
    std::string item;
  };
  // The list's type is deduced from its elements, so each must spell out `Case`; the array behind
  // it lives until the loop ends.
  for (const Case& c : {
           Case{"ULE", "", std::string(kStruct)},
           Case{"VarULE", "", std::string(kVarStruct)},
           Case{"make_ule", "PULE", std::string(kPlain)},
           Case{"make_ule", "EULE", "#[repr(u8)] #[derive(Copy, Clone)] enum E { A = 0, B = 7 }"},
           Case{"make_varule", "PULE", std::string(kBorrowing)},
           // Errors: at a field, at the argument, and for the whole item.
           Case{"ULE", "", "#[repr(C)] struct S { a: u8 }"},
           Case{"make_ule", "", std::string(kPlain)},
           Case{"make_varule", "PULE", "struct P { a: u8 }"},
           Case{"ULE", "", ""},
           // The user's own words in the messages: no internal error.
           Case{"make_varule", "PULE",
                std::string("#[kestvec::format(internal error)] ").append(kBorrowing)},
           Case{"make_varule", "PULE",
                std::string("#[kestvec::format(\"internal error: x\")] ").append(kBorrowing)},
           Case{"make_ule", "internal error", std::string(kPlain)},
           Case{"make_ule", "PULE",
                "/// internal error: x\n#[derive(Copy, Clone)] pub struct P {\n"
                "/// internal error: y\na: u8 }"},
           Case{"make_varule", "PULE",
                "/// internal error: x\npub struct P<'a> {\n/// internal error: y\na: &'a str }"},
       }) {
    const Use use(c.macro, c.attr, c.item);
    EXPECT_EQ(use.fault(), std::nullopt) << c.macro << " on " << c.item;
  }
}

// Each fault goes into an output that has just passed, and the oracle must then name that very
// fault.
TEST(FuzzOraclesTest, FailOnPlantedFaults) {
  struct Plant {
    std::string_view what;
    // A plain function pointer, which only a lambda without captures converts to.
    void (*plant)(TokenStream&);
    std::string_view says;
  };
  // Static, so that the plants can call it without capturing it and still convert to function
  // pointers.
  static auto append = [](TokenStream& out, TokenStream more) {
    out.insert(out.end(), more.begin(), more.end());
  };
  for (const Plant& p : {
           Plant{"a stray identifier at the end",
                 [](TokenStream& out) { out.emplace_back(make_ident("stray")); }, "not items"},
           Plant{"a stray comma at the end",
                 [](TokenStream& out) { out.emplace_back(make_punct(',')); }, "not items"},
           Plant{"an item without its body",
                 [](TokenStream& out) {
                   out.emplace_back(make_ident("impl"));
                   out.emplace_back(make_ident("S"));
                 },
                 "not items"},
           Plant{"an error with an empty message",
                 [](TokenStream& out) { append(out, render_error(Error(Span::call_site(), ""))); },
                 "empty message"},
           Plant{"an error at a token the bridge does not have",
                 [](TokenStream& out) {
                   // No fixture comes near 9999 tokens. The span is planted after decoding, so
                   // only the oracle meets it.
                   append(out, render_error(Error(Span::host(9999), "somewhere")));
                 },
                 "without a span"},
           Plant{"an internal error",
                 [](TokenStream& out) {
                   // The same words are accepted above when they come from the user's own
                   // attributes or docs; here the message itself begins with them.
                   append(out, render_error(Error(Span::call_site(), "internal error: broken")));
                 },
                 "internal error in the output"},
           Plant{"a literal that does not lex",
                 [](TokenStream& out) {
                   TokenStream body;
                   // The text opens a quote and never closes it. Inside braces after `const`, it
                   // must be reported as a lexing fault and not as "not items".
                   body.emplace_back(Literal{"\"open", Span::call_site()});
                   out.emplace_back(make_ident("const"));
                   out.emplace_back(make_group(Delimiter::kBrace, std::move(body)));
                 },
                 "does not lex"},
           Plant{"an identifier that prints as two",
                 [](TokenStream& out) {
                   TokenStream body;
                   // One identifier token here prints as `two words`, which lexes back as two
                   // tokens.
                   body.emplace_back(make_ident("two words"));
                   out.emplace_back(make_ident("fn"));
                   out.emplace_back(make_group(Delimiter::kBrace, std::move(body)));
                 },
                 "lexes to other tokens"},
       }) {
    for (std::string_view macro : {"ULE", "make_varule"}) {
      // A new use for each plant and macro, so that faults do not pile up: 8 plants in 2 outputs
      // make 16 runs.
      Use use(macro, macro == "ULE" ? "" : "PULE", macro == "ULE" ? kStruct : kBorrowing);
      // Without this check, a fault found below could have been there before the plant.
      ASSERT_EQ(use.fault(), std::nullopt);
      p.plant(use.out);
      const std::optional<std::string> fault = use.fault();
      ASSERT_TRUE(fault.has_value()) << p.what << " in " << macro;
      // `says` is only a part of the report, but it is enough to show that the right oracle fired.
      EXPECT_NE(fault->find(p.says), std::string::npos) << p.what << ": " << *fault;
    }
  }
}

}  // namespace
}  // namespace kestvec::fuzz
