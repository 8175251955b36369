#include <gtest/gtest.h>

#include "entry/wire.hpp"
#include "syntax/quote/quote.hpp"
#include "syntax/tokens/internal_error.hpp"
#include "test_support.hpp"
#include "ule/derive.hpp"
#include "utils/fields.hpp"
#include "utils/offsets.hpp"
#include "utils/plain_bytes.hpp"
#include "utils/repr.hpp"

namespace kestvec {
namespace {

using testing::item_of;
using testing::normalized;

TEST(ReprInfoTest, ReadsPlainIdentifierListsOnly) {
  struct Case {
    const char* attrs;
    bool c, transparent, u8, packed, plain_bytes;
  };
  const Case cases[] = {
      {"#[repr(C, packed)]", true, false, false, true, true},
      {"#[repr(packed, C)]", true, false, false, true, true},
      {"#[repr(C)] #[repr(packed)]", true, false, false, true, true},
      {"#[repr(C)]", true, false, false, false, false},
      {"#[repr(packed)]", false, false, false, true, false},
      {"#[repr(C, packed(1))]", true, false, false, true, true},
      {"#[repr(packed(1), C,)]", true, false, false, true, true},
      {"#[repr(C, packed(2))]", false, false, false, false, false},
      {"#[repr(C, packed(1) u8)] #[repr(C, packed())]", false, false, false, false, false},
      {"#[repr(transparent)] #[repr(align(4))]", false, true, false, false, true},
      {"#[repr(c)]", true, false, false, false, false},
      {"#[repr(u8)]", false, false, true, false, false},
      {"#[repr(u16)] #[repr(i8)]", false, false, false, false, false},
      {"#[repr] #[repr()]", false, false, false, false, false},
      {"#[core::repr(C, packed)] #[derive(Copy)] #[doc = \"x\"]", false, false, false, false,
       false},
      {"#[repr(C, packed,)]", true, false, false, true, true},
      {"#[r#repr(C, packed)]", true, false, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attrs);
    const DeriveInput item = item_of(std::string(c.attrs) + " struct S(u8);");
    const ReprInfo info = ReprInfo::compute(item.attrs);
    EXPECT_EQ(info.c, c.c);
    EXPECT_EQ(info.transparent, c.transparent);
    EXPECT_EQ(info.u8, c.u8);
    EXPECT_EQ(info.packed, c.packed);
    EXPECT_EQ(info.cpacked_or_transparent(), c.plain_bytes);
  }
}

// Replaces every `$N` in `tokens` by an invisible group holding the tokens
// of `fragments[N]`, as `macro_rules!` hands a `$x:frag` to a derive.
TokenStream with_fragments(const TokenStream& tokens, const std::vector<std::string>& fragments) {
  // Built anew because the input is const and a placeholder's two tokens become one group.
  TokenStream out;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    // The lexer splits `$0` into a `$` and a literal `0`. The bounds check leaves index null at
    // the last token, so a trailing `$` is copied as it is.
    const Literal* index = i + 1 < tokens.size() ? tokens[i + 1].literal() : nullptr;
    if (tokens[i].is_punct('$') && index != nullptr) {
      // at() throws when a case names a fragment it does not supply, which fails the test instead
      // of reading past the vector.
      const std::string& text = fragments.at(std::stoul(index->text));
      // Each fragment is lexed by itself, so its spans start again at 1:1. An empty fragment still
      // leaves an empty invisible group, as an empty `$vis` does.
      out.push_back(make_group(Delimiter::kNone, testing::tokens_of(text)));
      // Steps over the literal, which the group has already replaced.
      ++i;
    } else if (const Group* g = tokens[i].group()) {
      // Copying the group keeps its delimiter and spans; only the stream is rebuilt, so
      // placeholders are found at any depth.
      Group copy = *g;
      copy.stream = with_fragments(g->stream, fragments);
      out.push_back(std::move(copy));
    } else {
      out.push_back(tokens[i]);
    }
  }
  return out;
}

// Items written by a `macro_rules!`: every fragment kind in generics, field
// types, array lengths and attributes reads as the tokens inside it, and
// the output holds the user's groups and crosses the wire unchanged.
TEST(MacroRulesItemTest, FragmentsReadAsTheirTokens) {
  struct Case {
    const char* item;
    std::vector<std::string> fragments;
    // The derive's error message; empty when it implements the trait.
    const char* error;
  };
  const char* const generics = "derive(ULE) must be applied to a struct without any generics";
  const char* const repr =
      "derive(ULE) must be applied to a #[repr(C, packed)] or #[repr(transparent)] type";
  const Case cases[] = {
      // $l:lifetime
      {"#[repr(transparent)] struct W<$0>(&$0 u8);", {"'a"}, generics},
      {"#[repr(C, packed)] struct S { a: u8, b: [PhantomData<&$0 u8>; 0] }", {"'a"}, ""},
      {"#[repr(C, packed)] struct S<$0: 'static> { a: &$0 u8 }", {"'a"}, generics},
      // $p:path, $m:meta, $i:ident and r#repr in the repr attribute
      {"#[repr(C, $0)] struct S { a: u8 }", {"packed"}, ""},
      {"#[repr($0, $1)] struct S { a: u8 }", {"C", "packed"}, ""},
      {"#[repr(C, packed($0))] struct S { a: u8 }", {"1"}, ""},
      {"#[$0] struct S { a: u8 }", {"repr(C, packed)"}, ""},
      {"#[$0(C, packed)] struct S { a: u8 }", {"repr"}, ""},
      {"#[$0] struct S { a: u8 }", {"repr(C)"}, repr},
      {"#[r#repr(C, packed)] struct S { a: u8 }", {}, ""},
      // $vis (empty too), $ty, $expr and $literal in fields and lengths
      {"#[repr(C, packed)] $0 struct S { $1 a: $2, $0 b: [$2; $3], c: [u8; $4] }",
       {"", "pub(crate)", "u16", "N + 1", "4usize"},
       ""},
      {"#[repr(transparent)] $0 struct S($0 $1);", {"pub", "dyn Tr + Send"}, ""},
      {"#[repr(C, packed)] struct S { a: Foo<$0, $1> }", {"3", "'static"}, ""},
      {"#[repr(C, packed)] enum E { A = $0 }",
       {"1 + 2"},
       "derive(ULE) must be applied to a struct"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    TokenStream tokens = with_fragments(testing::tokens_of(c.item), c.fragments);
    assign_host_spans(tokens);
    auto item = parse_derive_input(tokens);
    ASSERT_TRUE(item.ok()) << item.error().message;
    EXPECT_TRUE(item->tokens == tokens);
    EXPECT_TRUE(item->to_tokens() == tokens);
    const TokenStream out = ule::derive_impl(*item);
    EXPECT_EQ(testing::error_message(out), c.error);
    auto wired = decode_tokens(encode_tokens(out));
    ASSERT_TRUE(wired.ok());
    EXPECT_TRUE(*wired == out);
  }
}

// Field types keep the group of a `$t:ty`, and a node that covers part of
// an invisible group keeps just the tokens it covers.
TEST(MacroRulesItemTest, NodesKeepTheGroupsTheyCover) {
  // The three placeholders cover different amounts of a node: `$0` holds an attribute's path and
  // arguments together, `$1` is a whole field type, and `$2` is just the lifetime inside a
  // reference type.
  const TokenStream tokens = with_fragments(
      testing::tokens_of("#[$0] struct S { a: $1, b: &$2 u8 }"), {"repr(C, packed)", "u8", "'a"});
  const DeriveInput item = parse_derive_input(tokens).value();
  ASSERT_EQ(item.attrs.size(), 1u);
  // The path and the arguments each take their part of the fragment, so neither keeps the group
  // that enclosed both.
  EXPECT_EQ(to_string(item.attrs[0].path.tokens), "repr");
  EXPECT_EQ(to_string(item.attrs[0].args->stream), "C , packed");
  const Field& a = item.fields.fields[0];
  EXPECT_EQ(a.ty.kind, Type::Kind::kGroup);
  // The type is one token, the invisible group itself, and not the `u8` inside it.
  ASSERT_EQ(a.ty.tokens.size(), 1u);
  EXPECT_EQ(a.ty.tokens[0].group()->delimiter, Delimiter::kNone);
  const Type& b = item.fields.fields[1].ty;
  ASSERT_EQ(b.kind, Type::Kind::kReference);
  ASSERT_TRUE(b.lifetime.has_value());
  // The identifier is stored without its quote.
  EXPECT_EQ(b.lifetime->ident.text, "a");
  // The tokens are `&`, the group around `'a`, and `u8`; the group survives because the reference
  // type covers it entirely.
  ASSERT_EQ(b.tokens.size(), 3u);
  EXPECT_EQ(b.tokens[1].group()->delimiter, Delimiter::kNone);
}

// Where an invisible group holds what cannot stand there, the error is the
// one the tokens inside would give, at their span.
TEST(MacroRulesItemTest, ErrorsInsideFragments) {
  struct Case {
    const char* item;
    std::vector<std::string> fragments;
    const char* message;
    // A position within the fragment's own text, not the item's. In "u8 u8" the first type is
    // accepted and the second, at column 4, is unexpected; in "mut 'a" the `mut` is consumed and
    // the lifetime at column 5 stands where a type is needed.
    const char* at;
  };
  const Case cases[] = {
      {"struct S { a: $0 }", {"u8 u8"}, "unexpected token", "1:4"},
      {"struct S { $0: u8 }", {"struct"}, "expected identifier, found keyword `struct`", "1:1"},
      {"struct S<$0>(u8);", {"+"}, "expected identifier", "1:1"},
      {"struct S { a: &$0 u8 }", {"mut 'a"}, "expected type", "1:5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    auto item = parse_derive_input(with_fragments(testing::tokens_of(c.item), c.fragments));
    ASSERT_FALSE(item.ok());
    EXPECT_EQ(item.error().message, c.message);
    EXPECT_EQ(testing::position(item.error().start), c.at);
  }
}

// A named field uses its name as accessor and getter. A tuple field is accessed by number, which
// cannot name a method, so its getter becomes `field_1`; its setter prefix is empty because
// positional initialisers have no `name :` part.
TEST(FieldInfoTest, NamedAndTupleFields) {
  const DeriveInput named = item_of("struct S { a: u32, pub b: u8 }");
  const auto nf = FieldInfo::make_list(named.fields.fields);
  ASSERT_EQ(nf.size(), 2u);
  EXPECT_EQ(to_string(nf[0].accessor), "a");
  EXPECT_EQ(to_string(nf[1].accessor), "b");
  EXPECT_EQ(nf[1].index, 1u);
  EXPECT_EQ(to_string(nf[0].getter()), "a");
  EXPECT_EQ(to_string(nf[1].setter()), "b :");
  EXPECT_EQ(nf[0].getter_doc_name(), "the unsized `a` field");

  const DeriveInput tuple = item_of("struct T(u8, [u16; 2]);");
  const auto tf = FieldInfo::make_list(tuple.fields.fields);
  ASSERT_EQ(tf.size(), 2u);
  EXPECT_EQ(to_string(tf[0].accessor), "0");
  EXPECT_EQ(to_string(tf[1].accessor), "1");
  EXPECT_EQ(to_string(tf[1].getter()), "field_1");
  EXPECT_TRUE(tf[0].setter().empty());
  EXPECT_EQ(tf[1].getter_doc_name(), "tuple struct field #1");
  // Identifiers made from a field carry the field's span.
  EXPECT_EQ(tf[1].getter()[0].span(), tuple.fields.fields[1].first_span());
}

TEST(FieldInfoTest, Wrapping) {
  const DeriveInput one = item_of("struct S { a: u8 }");
  const DeriveInput two = item_of("struct S(u8, u8);");
  const std::vector<TokenStream> items = {testing::tokens_of("x : 1"), testing::tokens_of("y : 2")};
  EXPECT_EQ(to_string(wrap_field_inits(items, one.fields)), normalized("{ x : 1 , y : 2 }"));
  EXPECT_EQ(to_string(wrap_field_inits(items, two.fields)), normalized("( x : 1 , y : 2 )"));
  EXPECT_EQ(to_string(wrap_field_inits({items[0]}, two.fields)), normalized("( x : 1 )"));
}

TEST(FieldInfoTest, WrappingAUnitStructIsAnInternalError) {
  const DeriveInput unit = item_of("struct S;");
  // EXPECT_THROW checks the type but not the message, so the call is repeated below to read it.
  // This first check is also what fails if nothing is thrown, as the try block would then pass
  // silently.
  EXPECT_THROW(wrap_field_inits({}, unit.fields), InternalError);
  try {
    wrap_field_inits({}, unit.fields);
  } catch (const InternalError& e) {
    EXPECT_STREQ(e.what(),
                 "internal error: entered unreachable code: #[make_(var)ule] should have already "
                 "checked that there are fields");
  }
}

TokenStream marker(std::size_t index, const TokenStream& start, const TokenStream& end) {
  TokenStream out = {make_ident("P" + std::to_string(index))};
  extend(out, start);
  extend(out, end);
  return out;
}

TokenStream run_marker(TokenStream statements) {
  TokenStream out = {make_ident("RUN")};
  extend(out, statements);
  return out;
}

TEST(OffsetChainTest, AddsUpTheSizesInOneConstant) {
  const DeriveInput empty = item_of("#[repr(C, packed)] struct S {}");
  int calls = 0;
  const auto none = generate_per_field_offsets(
      PlainBytesStruct::of_item(empty, false).fields,
      [&](std::size_t, const TokenStream&, const TokenStream&) {
        ++calls;
        return TokenStream{};
      },
      run_marker);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(to_string(none.declarations),
            normalized("const __KESTVEC_ENDS: [::core::primitive::usize; 0] = { let "
                       "__kestvec_ends = kestvec::ule::__ends([]); __kestvec_ends }; "
                       "let [] = __KESTVEC_ENDS;"));
  EXPECT_EQ(to_string(none.end), "0usize");
  EXPECT_EQ(to_string(none.const_end), "0usize");

  const DeriveInput two = item_of("struct S { a: A, #[cfg(x)] b: B }");
  const auto chain = generate_per_field_offsets(PlainBytesStruct::of_item(two, false).fields,
                                                marker, run_marker, testing::tokens_of("PROOF;"));
  // One constant whatever the number of fields, with the caller's proof in
  // it: no offset is computed from a constant of the one before it. A field
  // under `#[cfg]` has size 0 where it does not exist, and its statement
  // its condition.
  EXPECT_EQ(to_string(chain.declarations),
            normalized("const __KESTVEC_ENDS: [::core::primitive::usize; 2] = { let "
                       "__kestvec_ends = kestvec::ule::__ends([::core::mem::size_of::<A>(), ({ "
                       "#[cfg(x)] const __KESTVEC_FIELD_SIZE: ::core::primitive::usize = "
                       "::core::mem::size_of::<B>(); "
                       "#[cfg(not(x))] const __KESTVEC_FIELD_SIZE: ::core::primitive::usize = 0; "
                       "__KESTVEC_FIELD_SIZE })]); PROOF; __kestvec_ends }; "
                       "let [__kestvec_end_0, __kestvec_end_1] = __KESTVEC_ENDS;"));
  EXPECT_EQ(to_string(chain.per_field),
            normalized("P0 0usize __kestvec_end_0 #[cfg(x)] { P1 __kestvec_end_0 "
                       "__kestvec_end_1 }"));
  EXPECT_EQ(to_string(chain.end), "__kestvec_end_1");
  ASSERT_NE(chain.end[0].ident(), nullptr);
  EXPECT_EQ(chain.end[0].ident()->span, two.fields.fields[1].first_span());
  EXPECT_EQ(to_string(chain.const_end), normalized("__KESTVEC_ENDS[1]"));

  // A field is laid out as the type its record gives, not as declared.
  const std::vector<PlainField> declared = {
      PlainField::declared(0, {}, std::nullopt, testing::tokens_of("U32Form"), std::nullopt)};
  const auto laid = generate_per_field_offsets(declared, marker, run_marker);
  EXPECT_NE(to_string(laid.declarations).find(normalized("::core::mem::size_of::<U32Form>()")),
            std::string::npos);
}

// A wide struct's fields come in runs: each run's sizes are a constant of
// their own, and each run's statements stand in the caller's body for it,
// after a constant of the run's ends bound to the same locals; the chain's
// end is the constant's last element, since no local outlives its run.
TEST(OffsetChainTest, ReadsAWideStructInRuns) {
  std::string text = "#[repr(C, packed)] struct S {";
  const std::size_t count = kRunFields + 2;
  for (std::size_t i = 0; i < count; ++i)
    text += " f" + std::to_string(i) + ": A,";
  const DeriveInput wide = item_of(text + " }");
  int runs = 0;
  const auto chain = generate_per_field_offsets(
      PlainBytesStruct::of_item(wide, false).fields, marker,
      [&](TokenStream statements) {
        ++runs;
        return run_marker(std::move(statements));
      },
      testing::tokens_of("PROOF;"));
  EXPECT_EQ(runs, 2);
  const std::string declarations = to_string(chain.declarations);
  for (const char* part :
       {"kestvec::ule::__ends", "kestvec::ule::__join",
        "const __KESTVEC_SIZES: [::core::primitive::usize; 64] =",
        "const __KESTVEC_SIZES: [::core::primitive::usize; 2] =", "PROOF; __kestvec_ends"}) {
    EXPECT_NE(declarations.find(normalized(part)), std::string::npos) << part;
  }
  EXPECT_EQ(declarations.find("let"), declarations.rfind("let"));  // only `__kestvec_ends`
  const std::string per_field = to_string(chain.per_field);
  std::string first_run =
      "RUN const __KESTVEC_RUN_ENDS: [::core::primitive::usize; 65] = "
      "kestvec::ule::__ends_of_run(&__KESTVEC_ENDS, 0usize); let [_";
  for (std::size_t i = 0; i < kRunFields; ++i)
    first_run += ", __kestvec_end_" + std::to_string(i);
  first_run += "] = __KESTVEC_RUN_ENDS;";
  EXPECT_EQ(per_field.find(normalized(first_run)), 0u);
  EXPECT_NE(per_field.find(normalized("P0 0usize __kestvec_end_0 P1 __kestvec_end_0")),
            std::string::npos);
  EXPECT_NE(per_field.find(normalized(
                "RUN const __KESTVEC_RUN_ENDS: [::core::primitive::usize; 3] = "
                "kestvec::ule::__ends_of_run(&__KESTVEC_ENDS, 64usize); let [__kestvec_end_63, "
                "__kestvec_end_64, __kestvec_end_65] = __KESTVEC_RUN_ENDS; P64 __kestvec_end_63 "
                "__kestvec_end_64 P65 __kestvec_end_64 __kestvec_end_65")),
            std::string::npos);
  EXPECT_EQ(to_string(chain.end), normalized("__KESTVEC_ENDS[65]"));

  // The total size comes in one term per run.
  const auto terms = field_size_terms(PlainBytesStruct::of_item(wide, false).fields);
  ASSERT_EQ(terms.size(), 2u);
  EXPECT_EQ(to_string(terms[1]),
            normalized("({ const __KESTVEC_RUN_SIZE: ::core::primitive::usize = "
                       "::core::mem::size_of::<A>() + ::core::mem::size_of::<A>(); "
                       "__KESTVEC_RUN_SIZE })"));
}

// What an attribute macro declares of its companion and what its model
// says agree: the declaration printed from the model, parsed back, gives
// the model again, spans included. The fields are laid out as their byte
// forms, of a field's attributes only its `#[cfg]` is declared, and the
// identifiers made from a field carry the span of its first token after
// its attributes, which is where a derive on the declared struct would
// put them. `tail` makes the last field a dynamically sized tail of a
// type with no span of its own, as a generated tail type has.
TEST(PlainBytesStructTest, CompanionModelIsWhatItsDeclarationParsesTo) {
  struct Case {
    const char* item;
    bool tail;
    const char* repr;
    const char* body;
  };
  const char* u32_form =
      "<u32 as kestvec::__kestvec_internal_reexport::FieldForm<{ "
      "kestvec::__kestvec_internal_reexport::has_byte_form::<u32>() }>>::ULE";
  const char* u8_form =
      "<u8 as kestvec::__kestvec_internal_reexport::FieldForm<{ "
      "kestvec::__kestvec_internal_reexport::has_byte_form::<u8>() }>>::ULE";
  const std::string named_body = std::string("{ pub a: ") + u32_form +
                                 ", #[cfg(feature = \"f\")] pub(crate) b: " + u8_form + " }";
  const std::string cfgs_body = std::string("{ #[cfg(all(x, y))] c: ") + u8_form + " }";
  const std::string tuple_body = std::string("(") + u8_form + ", pub " + u32_form + ");";
  const std::string named_tail_body = std::string("{ a: ") + u32_form + ", pub rest: Tail }";
  const std::string tuple_tail_body = std::string("(") + u8_form + ", Tail);";
  // A companion is transparent around the item's single field, which may
  // be its tail.
  const char* packed = "C , packed";
  const Case cases[] = {
      {"struct S { #[doc = \"x\"] pub a: u32, #[cfg(feature = \"f\")] pub(crate) b: u8 }", false,
       packed, named_body.c_str()},
      {"struct S { #[cfg(x)] #[cfg(y)] c: u8 }", false, "transparent", cfgs_body.c_str()},
      {"struct S(u8, pub u32);", false, packed, tuple_body.c_str()},
      {"struct S { a: u32, pub rest: String }", true, packed, named_tail_body.c_str()},
      {"struct S(u8, Vec<u8>);", true, packed, tuple_tail_body.c_str()},
      {"struct S(pub Vec<u8>);", true, "transparent", "(pub Tail);"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const DeriveInput item = item_of(c.item);
    const std::vector<FieldInfo> infos = FieldInfo::make_list(item.fields.fields);
    const std::size_t sized = c.tail ? infos.size() - 1 : infos.size();
    PlainBytesStruct model = PlainBytesStruct::companion(
        make_ident("SULE"), item.fields,
        std::vector<FieldInfo>(infos.begin(), infos.begin() + static_cast<std::ptrdiff_t>(sized)));
    if (c.tail) {
      const Field& last = item.fields.fields.back();
      model.tail = PlainTail{
          PlainField::declared(sized, to_tokens(last.vis), last.ident, {make_ident("Tail")}, {}),
          {}};
    }
    EXPECT_EQ(to_string(model.repr()), c.repr);
    EXPECT_EQ(to_string(model.body()), normalized(c.body));

    TokenStream declaration = testing::tokens_of("#[repr()] struct SULE");
    declaration[1].group()->stream[1].group()->stream = model.repr();
    extend(declaration, model.body());
    auto reparsed = parse_derive_input(declaration);
    ASSERT_TRUE(reparsed.ok());
    const PlainBytesStruct back = PlainBytesStruct::of_item(*reparsed, c.tail);
    EXPECT_EQ(back.transparent, model.transparent);
    EXPECT_EQ(back.style, model.style);
    std::vector<std::pair<const PlainField*, const PlainField*>> pairs;
    ASSERT_EQ(back.fields.size(), model.fields.size());
    for (std::size_t i = 0; i < model.fields.size(); ++i)
      pairs.emplace_back(&back.fields[i], &model.fields[i]);
    ASSERT_EQ(back.tail.has_value(), model.tail.has_value());
    if (model.tail)
      pairs.emplace_back(&back.tail->field, &model.tail->field);
    for (const auto& [from_parse, from_model] : pairs) {
      SCOPED_TRACE(from_model->name_phrase());
      EXPECT_EQ(from_parse->accessor, from_model->accessor);
      EXPECT_EQ(from_parse->ident, from_model->ident);
      EXPECT_EQ(from_parse->index, from_model->index);
      EXPECT_EQ(from_parse->vis, from_model->vis);
      EXPECT_EQ(from_parse->ty, from_model->ty);
      EXPECT_EQ(from_parse->cfg, from_model->cfg);
      EXPECT_EQ(testing::position(from_parse->span), testing::position(from_model->span));
    }
  }
}

}  // namespace
}  // namespace kestvec
