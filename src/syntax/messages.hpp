// Every message a user can see from the plain core, whole, in one table: a
// search for the text of an error finds it here. A message may hold named
// holes (`{keyword}`), which the failure's arguments fill in the order the
// names first appear: a name that recurs takes the same argument again.
#pragma once

#include <cstdint>

#include "syntax/support.hpp"

namespace kestvec::plain {

// X(name, text)
// clang-format off
#define KV_PLAIN_MESSAGES(X) \
  /* Decoding the token stream the bridge sends. */ \
  X(kWireTruncated, "malformed token stream: truncated") \
  X(kWireEmptyIdent, "malformed token stream: empty identifier") \
  X(kWireIdentUtf8, "malformed token stream: invalid UTF-8 in identifier") \
  X(kWireIdentChars, "malformed token stream: an identifier holds a character no identifier holds") \
  X(kWireEmptyRaw, "malformed token stream: empty raw identifier") \
  X(kWireEmptyLiteral, "malformed token stream: empty literal") \
  X(kWireLiteralUtf8, "malformed token stream: invalid UTF-8 in literal") \
  X(kWirePunct, "malformed token stream: invalid punctuation character {char}") \
  X(kWireSpacing, "malformed token stream: invalid spacing {spacing}") \
  X(kWireDelimiter, "malformed token stream: invalid delimiter {delimiter}") \
  X(kWireUnbalanced, "malformed token stream: unbalanced group close at byte {byte}") \
  X(kWireUnknownTag, "malformed token stream: unknown tag {tag} at byte {byte}") \
  X(kWireUnclosed, "malformed token stream: unclosed group") \
  X(kNestingTooDeep, "nesting too deep: more than 256 levels") \
  /* Naming the macro. */ \
  X(kNoMacro, "kestvec-derive has no macro `{name}`") \
  X(kNoMacroUnnamed, "kestvec-derive has no macro") \
  /* Reading the item. */ \
  X(kExpectedItem, "expected `struct`, `enum` or `union`") \
  X(kInnerAttribute, "an inner attribute is not permitted here") \
  X(kExpectedBracket, "expected `[`") \
  X(kExpectedIdent, "expected identifier") \
  X(kFoundKeyword, "expected identifier, found keyword `{keyword}`") \
  X(kUnexpectedToken, "unexpected token") \
  X(kExpectedExpression, "expected expression") \
  X(kExpectedStructBody, "expected `where`, `{`, `(` or `;`") \
  X(kExpectedBraceOrSemi, "expected `{` or `;`") \
  X(kExpectedBrace, "expected `{`") \
  X(kExpectedParen, "expected `(`") \
  X(kExpectedComma, "expected `,`") \
  X(kExpectedCommaOrGt, "expected `,` or `>`") \
  X(kExpectedColon, "expected `:`") \
  X(kExpectedSemi, "expected `;`") \
  X(kExpectedLt, "expected `<`") \
  X(kExpectedGt, "expected `>`") \
  X(kExpectedColons, "expected `::`") \
  X(kExpectedType, "expected type") \
  X(kExpectedMutOrConst, "expected `mut` or `const`") \
  X(kExpectedTraitBound, "expected trait bound") \
  X(kExpectedFn, "expected `fn`") \
  X(kExpectedConst, "expected `const`") \
  X(kExpectedLifetime, "expected lifetime") \
  X(kExpectedCaptured, "expected lifetime or type parameter") \
  X(kExpectedConstDefault, "expected a literal, a block or a path") \
  X(kExpectedLiteral, "expected literal") \
  /* The option attributes of the attribute macros. */ \
  X(kOptionList, "#[kestvec::{option}(..)] takes in a comma separated list of identifiers") \
  X(kOptionUnknown, "Found unknown or duplicate attribute for #[{macro}]") \
  X(kOptionUnknownWord, "Found unknown derive attribute for #[{macro}]: #[kestvec::{option}({word})]") \
  X(kOptionNoSerde, "#[make_ule] does not support #[kestvec::derive(Serialize, Deserialize)]") \
  X(kFormatTwice, "Can only specify a single VarKestVecFormat via #[kestvec::format(..)]") \
  X(kFormatForm, "#[kestvec::format(..)] takes the index format as a type in parentheses: write {suggestion}") \
  X(kFormatNotType, "#[kestvec::format(..)] takes one type, the index format: kestvec::vecs::Index8, kestvec::vecs::Index16 or kestvec::vecs::Index32") \
  X(kFieldVaruleTwice, "Found multiple #[kestvec::varule()] on one field") \
  X(kFieldOptionUnknown, "Found unusable #[kestvec::] attrs on field, only #[kestvec::varule()] supported") \
  /* The form of a #[make_varule] field: why a field is not variable-length, or cannot be stored. */ \
  X(kVarNotPathOrReference, "Can only automatically detect corresponding VarULE types for path and reference types") \
  X(kVarNotSingleSegment, "Can only automatically detect corresponding VarULE types for path types with a single path segment") \
  X(kVarParenArguments, "Can only automatically detect corresponding VarULE types for path types with none or angle bracketed generics") \
  X(kVarGenerics, "Can only automatically detect corresponding VarULE types for path types with at most one lifetime and at most one generic parameter. VarKestVecFormat\n            types are not currently supported") \
  X(kVarUnknownPath, "Can only automatically detect corresponding VarULE types for path types that are Cow, KestVec, VarKestVec, Box, String, or Vec") \
  X(kVarNonStrInside, "Cannot automatically detect corresponding VarULE type for non-str path type inside a {container}") \
  X(kVarNonSliceInside, "Cannot automatically detect corresponding VarULE type for non-slice/path type inside a {container}") \
  X(kVarRefLifetime, "a reference field needs the struct's lifetime: write `&'a {type}`, with `'a` declared on the struct (`struct Name<'a>`)") \
  X(kVarWideSequence, "a sequence of `{element}` is written `KestVec<'a, {element}>` (`'a` the struct's lifetime), which stores each value as its byte form; `Vec`, slices, and `Cow` or `Box` of a slice hold byte types only, such as `u8`, `bool` or a #[make_ule] companion") \
  X(kVarTargetSized, "`{element}` has no byte form, its size depends on the target: store `{fixed}` values, written `KestVec<'a, {fixed}>` (`'a` the struct's lifetime)") \
  X(kVarTupleUnsizedLast, "#[make_varule] requires its unsized fields to be at the end for tuple structs") \
  X(kVarCfgTuple, "#[make_varule] does not support #[cfg] on the fields of a tuple struct, since the positions of the fields after it would change; give the struct named fields") \
  X(kVarCfgUnsized, "#[make_varule] does not support #[cfg] on a variable-length field, since the layout of the companion's variable-length part would change; put #[cfg] on the whole struct, with one struct for each configuration") \
  X(kVarKestCowOther, "#[make_varule] recognises `VarKestCow<'a, str>` and `VarKestCow<'a, [T]>` only; for a field of another #[make_varule] struct, write that struct's own type with #[kestvec::varule(ItsULE)] on the field") \
  /* The item as a whole, under an attribute macro. */ \
  X(kCompanionClash, "#[{macro}({name})] gives the companion the name of the {kind} itself; name it apart, such as #[{macro}({name}ULE)]") \
  X(kCfgInsideCfgAttr, "{macro} does not support #[cfg] inside #[cfg_attr] on a field or variant; write the condition as one #[cfg(...)]") \
  X(kMakeUleGenerics, "#[make_ule] must be applied to a struct without any generics") \
  X(kMakeUleUnion, "#[make_ule] must be applied to a struct") \
  /* #[make_ule] on an enum. */ \
  X(kEnumNotU8, "#[make_ule] can only be applied to #[repr(u8)] enums") \
  X(kEnumEmpty, "#[make_ule] cannot be applied to empty enums") \
  X(kEnumDataVariant, "#[make_ule] can only be applied to enums with dataless variants") \
  X(kEnumNoDiscriminant, "#[make_ule] must be applied to enums with explicit discriminants") \
  X(kEnumNotInteger, "#[make_ule] must be applied to enums with explicit integer discriminants") \
  X(kEnumTooLarge, "#[make_ule] only supports discriminants from 0 to 255") \
  /* Messages the generated code gives, in panics and failed assertions. */ \
  X(kEnumStoredAs, "#[make_ule]: variant `{variant}` of `{name}` is not stored as the byte {value}; an attribute applied after #[make_ule] may have changed the enum's representation or discriminants") \
  X(kEnumInvalidByte, "`{ule}` holds a byte that is no discriminant of `{name}`") \
  /* The derives' checks of a plain-bytes struct. */ \
  X(kPlainBytesRepr, "{macro} must be applied to a #[repr(C, packed)] or #[repr(transparent)] type") \
  X(kPlainBytesGenerics, "{macro} must be applied to a struct without any generics") \
  X(kPlainBytesNotStruct, "{macro} must be applied to a struct") \
  X(kPlainBytesEmpty, "{macro} must be applied to a non-empty struct") \
  /* The layout proofs' messages are the runtime's: kestvec::ule::__prove_sized and its siblings make them from the words a proof gives. */ \
  /* #[make_ule] on a struct. */ \
  X(kMakeUleCfgTuple, "#[make_ule] does not support #[cfg] on the fields of a tuple struct, since the positions of the fields after it would change; give the struct named fields") \
  X(kMakeUleZeroSized, "#[make_ule]: every field of `{name}` is zero-sized, so `{ule}` holds no bytes and a KestVec of it could not record how many values it holds; give `{name}` a field whose values hold data") \
  /* #[make_varule]: the driver's checks of the item. */ \
  X(kVaruleGenerics, "#[make_varule] must be applied to a struct without any type or const parameters and at most one lifetime") \
  X(kVaruleLifetimeBounds, "#[make_varule] must be applied to a struct without lifetime bounds") \
  X(kVaruleNoFields, "#[make_varule] must be applied to a struct with at least one field") \
  X(kVaruleKestFromLifetime, "Can only generate KestFrom impls for types with lifetimes") \
  /* #[make_varule]: the text of documentation, panics and assertions in the generated code. */ \
  X(kVaruleCompanionDoc, "[`VarULE`](kestvec::ule::VarULE) type for [`{name}`]. See [`{name}`] for documentation.") \
  X(kVaruleGetterDoc, "Access the VarULE type behind {field}") \
  X(kVaruleUnreachable, "other two methods implemented") \
  X(kVaruleZeroSized, "#[make_varule]: the elements of {field} of `{name}` are zero-sized, so its bytes could not record how many there are; store elements whose values hold data") \
  X(kVaruleBorrowOnly, "&{ule} can only deserialize in zero-copy ways")
// clang-format on

enum class Msg : std::uint8_t {
#define KV_PLAIN_MESSAGE_NAME(name, text) name,
  KV_PLAIN_MESSAGES(KV_PLAIN_MESSAGE_NAME)
#undef KV_PLAIN_MESSAGE_NAME
};

// The text of `msg`, holes unfilled.
Str message_text(Msg msg);

// The span the wire names the call site with.
inline constexpr std::uint32_t kCallSite = 0xFFFFFFFF;

// A failure as a value: where, what, and what fills the message's holes.
struct Failure {
  struct Arg {
    Str text;
    std::uint64_t number = 0;
    bool is_text = false;
  };
  static constexpr std::uint8_t kMaxArgs = 4;
  std::uint32_t span = kCallSite;
  // Where the failure ends, when it covers more than one token (an
  // attribute, the whole item): the compiler underlines `span` to `end`.
  std::uint32_t end = kCallSite;
  bool has_end = false;
  Msg msg = Msg::kUnexpectedToken;
  Arg args[kMaxArgs];
  std::uint8_t arg_count = 0;

  static Failure at(std::uint32_t from, std::uint32_t to, Msg msg) {
    Failure f;
    f.span = from;
    f.end = to;
    f.has_end = true;
    f.msg = msg;
    return f;
  }
  std::uint32_t end_span() const { return has_end ? end : span; }

  // Fills the next hole, in the order the message names them (a hole
  // named twice takes its argument twice: see `write_message`).
  Failure& with(Str text) {
    if (arg_count < kMaxArgs)
      args[arg_count++] = Arg{text, 0, true};
    return *this;
  }
  Failure& with(std::uint64_t number) {
    if (arg_count < kMaxArgs)
      args[arg_count++] = Arg{Str(), number, false};
    return *this;
  }
};

// Appends the message of `failure` with its holes filled.
void write_message(const Failure& failure, Bytes& out);

}  // namespace kestvec::plain
