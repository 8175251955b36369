#include "make_varule/unsized_fields.hpp"

#include "syntax/quote/quote.hpp"
#include "syntax/tokens/internal_error.hpp"
#include "syntax/tokens/printer.hpp"

namespace kestvec::make_varule {
namespace {

const Template kKestSliceTy = quote<"kestvec::KestSlice<#type_arg>">();

const Template kVarKestSliceTy = quote<"kestvec::VarKestSlice<#type_arg>">();

const Template kVarUleTrait = quote<"kestvec::ule::VarULE">();

const Template kRefValue = quote<"&#value">();

const Template kDerefRefValue = quote<"&*#value">();

const Template kSelfField = quote<"self.#accessor">();

const Template kEncodeCall = quote<
    "<#encodeable_ty as kestvec::ule::EncodeAsVarULE<#varule_ty>>::#method(#encodeable_value, "
    "#extra)">();

const Template kStrTy = quote<"::core::primitive::str">();

const Template kAsUleForm = quote<"<#ty as kestvec::ule::AsULE>::ULE">();

const Template kElementHoldsBytes =
    quote<"const _: () = ::core::assert!(::core::mem::size_of::<#element_ty>() != 0, #message);">();

const Template kDefaultIndexFormat = quote<"kestvec::vecs::Index16">();

const Template kMultiFieldsTy = quote<"kestvec::ule::MultiFieldsULE::<#count, #format>">();

const Template kMultiValidator = quote<
    "let __kestvec_multi = <#multi_ty as kestvec::ule::VarULE>::parse_bytes(#bytes)?; "
    "unsafe { #field_checks }">();

const Template kMultiFieldCheck =
    quote<"__kestvec_multi.validate_field_at::<#varule_ty>(#position, #depth)?;">();

// Called by path: the receiver is the unsized field itself, for which a
// user's blanket trait method taking `self` would be chosen over the
// inherent method taking `&self`.
const Template kMultiGetter = quote<
    "#[doc = #doc_text] pub fn #getter<'a>(&'a self) -> &'a #varule_ty { "
    "unsafe { #multi_ty::get_field::<#varule_ty>(&self.#multi_accessor, #position) } }">();

const Template kKestFromInit = quote<
    "#setter <#field_ty as kestvec::__kestvec_internal_reexport::KestFrom<#lt, #varule_ty>>"
    "::kest_from(&#other.#read)">();

const Template kGetterCall = quote<"#getter()">();

const Template kMultiEncodedLen = quote<"#multi_ty::compute_encoded_len_for([#len_exprs])">();

const Template kMultiTryEncodedLen =
    quote<"#multi_ty::try_compute_encoded_len_for([#len_exprs])?">();

const Template kTryLen = quote<"#call?">();

const Template kMultiEncodeWrite = quote<
    "let __kestvec_lengths = [#len_exprs]; "
    "let __kestvec_multi = #multi_ty::new_from_lengths_partially_initialized("
    "__kestvec_lengths, #out); "
    "unsafe { #field_writes }">();

const Template kMultiFieldWrite = quote<
    "__kestvec_multi.set_field_at::<#varule_ty, #encodeable_ty>(#position, #encodeable_value);">();

constexpr std::string_view kNotPathOrReference =
    "Can only automatically detect corresponding VarULE types for path and reference types";
constexpr std::string_view kNotSingleSegment =
    "Can only automatically detect corresponding VarULE types for path types with a single path "
    "segment";
constexpr std::string_view kParenthesizedArguments =
    "Can only automatically detect corresponding VarULE types for path types with none or angle "
    "bracketed generics";
constexpr std::string_view kPathTypeGenericsError =
    "Can only automatically detect corresponding VarULE types for path types with at most one "
    "lifetime and at most one generic parameter. VarKestVecFormat\n"
    "            types are not currently supported";

// `word` names the container, so `Box<u32>` yields a message ending in "inside a Box".
std::string non_str_path_inside(std::string_view word) {
  return "Cannot automatically detect corresponding VarULE type for non-str path type inside a " +
         std::string(word);
}

std::string non_slice_inside(std::string_view word) {
  return "Cannot automatically detect corresponding VarULE type for non-slice/path type inside "
         "a " +
         std::string(word);
}

// A type written through a `macro_rules!` fragment (`$t:ty`) arrives in an
// invisible group; it is judged as the type inside, as it reads in the
// source. The parser bounds the nesting.
const Type& look_through_groups(const Type& ty) {
  const Type* inner = &ty;
  while (inner->kind == Type::Kind::kGroup && inner->elem)
    inner = inner->elem.get();
  return *inner;
}

// A raw identifier such as `r#String` does not match, even though its text is the same.
bool is_plain_ident(const Ident& ident, std::string_view text) {
  return !ident.raw && ident.text == text;
}

// `str` as the type inside a string container: the bare name, or the
// primitive spelled out through the standard library's `primitive` module
// (`::core::primitive::str`, `std::primitive::str`), which is how a user
// whose module defines an item named `str` writes it.
bool is_str_path(const Type& ty) {
  if (ty.qself)
    return false;
  if (ty.path.is_ident("str"))
    return true;
  const std::vector<PathSegment>& segments = ty.path.segments;
  if (segments.size() != 3)
    return false;
  for (const PathSegment& segment : segments) {
    if (segment.arguments.kind != PathArguments::Kind::kNone)
      return false;
  }
  return (is_plain_ident(segments[0].ident, "core") || is_plain_ident(segments[0].ident, "std")) &&
         is_plain_ident(segments[1].ident, "primitive") && is_plain_ident(segments[2].ident, "str");
}

using Kind = UnsizedFieldKind::Kind;

// The generic arguments a container word is recognised with.
enum class Args { kNone, kType, kLifetimeAndType };

// What a kind holds, and so how its `VarULE` type is formed.
enum class Holds {
  // `str` (`String`).
  kStr,
  // A slice of the type argument (`Vec<T>`).
  kSliceOfArg,
  // A `str` or a slice written inside the container (`Cow<'a, str>`,
  // `&[T]`): an `OwnULETy`.
  kOwnInArg,
  // The type argument, inside the row's slice type (`KestVec<'a, T>`).
  kArg,
  // The field's own type, stored as its `#[kestvec::varule(V)]`.
  kCustom,
};

// How a kind is recognised.
enum class Written {
  // A one-segment path type named `word`, listed in the message for an
  // unknown path type.
  kListedPath,
  // The same, not listed: `VarKestCow` holds only `str` or a slice and has
  // its own message when written around anything else
  // (`UnsizedField::rejected`).
  kPath,
  // By the shape of the type (a reference, or a path with
  // `#[kestvec::varule(V)]`).
  kShape,
};

// One variable-length field kind.
struct KindRow {
  Kind kind;
  // The kind's name in debug strings.
  std::string_view name;
  Written written;
  // The container's name, in messages too ("reference" for `&T`).
  std::string_view word;
  Args args;
  Holds holds;
  // Whether the field can be made by borrowing from the companion.
  bool borrows;
  // kArg: the companion's slice type, and whether the elements are the
  // sized byte forms of the argument (`KestVec`) rather than
  // variable-length values (`VarKestVec`). Both slice types take the one
  // placeholder `type_arg`, so they are templates of one type.
  const decltype(kKestSliceTy)* slice_ty = nullptr;
  bool sized_elements = false;
};

constexpr Args kLtTy = Args::kLifetimeAndType;

constexpr KindRow kKinds[] = {
    {Kind::kCow, "Cow", Written::kListedPath, "Cow", kLtTy, Holds::kOwnInArg, true},
    {Kind::kVarKestCow, "VarKestCow", Written::kPath, "VarKestCow", kLtTy, Holds::kOwnInArg, true},
    {Kind::kKestVec, "KestVec", Written::kListedPath, "KestVec", kLtTy, Holds::kArg, true,
     &kKestSliceTy, /*sized_elements=*/true},
    {Kind::kVarKestVec, "VarKestVec", Written::kListedPath, "VarKestVec", kLtTy, Holds::kArg, true,
     &kVarKestSliceTy},
    {Kind::kBoxed, "Boxed", Written::kListedPath, "Box", Args::kType, Holds::kOwnInArg, false},
    {Kind::kGrowable, "Growable", Written::kListedPath, "String", Args::kNone, Holds::kStr, false},
    {Kind::kGrowable, "Growable", Written::kListedPath, "Vec", Args::kType, Holds::kSliceOfArg,
     false},
    {Kind::kRef, "Ref", Written::kShape, "reference", Args::kType, Holds::kOwnInArg, true},
    {Kind::kCustom, "Custom", Written::kShape, "", Args::kNone, Holds::kCustom, true},
};

// The row of a kind; a kind with several words (`Growable`) shares its
// behaviour between its rows.
const KindRow& row_of(Kind kind) {
  for (const KindRow& row : kKinds) {
    if (row.kind == kind)
      return row;
  }
  internal_error("a variable-length field kind without its row");
}

// "... that are Cow, KestVec, VarKestVec, Box, String, or Vec": the listed
// words, in the order of the table.
std::string path_type_identity_error() {
  std::vector<std::string_view> words;
  for (const KindRow& row : kKinds) {
    if (row.written == Written::kListedPath)
      words.push_back(row.word);
  }
  std::string out =
      "Can only automatically detect corresponding VarULE types for path types that are ";
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i != 0)
      out += i + 1 == words.size() ? ", or " : ", ";
    out += words[i];
  }
  return out;
}

UnsizedFieldKind with_own(Kind kind, OwnULETy own) {
  UnsizedFieldKind out;
  out.kind = kind;
  out.own = own;
  return out;
}

UnsizedFieldKind with_type(Kind kind, const Type& ty) {
  UnsizedFieldKind out;
  out.kind = kind;
  out.ty = &ty;
  return out;
}

// The field of `row`'s kind whose type argument (or content) is `arg`, or
// the message `OwnULETy::classify` gave.
Classified<UnsizedFieldKind> of_row(const KindRow& row, const Type* arg) {
  switch (row.holds) {
    case Holds::kStr:
      return with_own(row.kind, OwnULETy{OwnULETy::Kind::kStr, nullptr});
    case Holds::kSliceOfArg:
      return with_own(row.kind, OwnULETy{OwnULETy::Kind::kSlice, arg});
    case Holds::kArg:
    case Holds::kCustom:
      return with_type(row.kind, *arg);
    case Holds::kOwnInArg:
      break;
  }
  Classified<OwnULETy> own = OwnULETy::classify(*arg, row.word);
  if (std::string* message = std::get_if<std::string>(&own))
    return std::move(*message);
  return with_own(row.kind, std::get<OwnULETy>(own));
}

// A path type with one segment and no custom identifier: the segment's
// identifier and generic arguments decide.
Classified<UnsizedFieldKind> classify_single_segment(const PathSegment& segment) {
  Args args = Args::kNone;
  const Type* type_arg = nullptr;
  switch (segment.arguments.kind) {
    case PathArguments::Kind::kNone:
      break;
    case PathArguments::Kind::kParenthesized:
      return std::string(kParenthesizedArguments);
    case PathArguments::Kind::kAngleBracketed: {
      // At most one lifetime and exactly one type, in any order.
      bool has_lifetime = false;
      for (const GenericArgument& arg : segment.arguments.args) {
        if (arg.kind == GenericArgument::Kind::kLifetime && !has_lifetime) {
          has_lifetime = true;
        } else if (arg.kind == GenericArgument::Kind::kType && type_arg == nullptr && arg.ty) {
          type_arg = arg.ty.get();
        } else {
          return std::string(kPathTypeGenericsError);
        }
      }
      if (type_arg == nullptr)
        return std::string(kPathTypeGenericsError);
      args = has_lifetime ? Args::kLifetimeAndType : Args::kType;
      break;
    }
  }
  for (const KindRow& row : kKinds) {
    if (row.written != Written::kShape && row.args == args &&
        is_plain_ident(segment.ident, row.word)) {
      return of_row(row, type_arg);
    }
  }
  return path_type_identity_error();
}

// The paths a container of the table is reached by, besides its bare name:
// the standard library's and the runtime's own. The leading `::` is
// optional; each prefix segment is a bare identifier.
struct StandardPath {
  std::string_view prefix[2];
  std::string_view word;
};

constexpr StandardPath kStandardPaths[] = {
    {{"std", "borrow"}, "Cow"},      {{"alloc", "borrow"}, "Cow"},
    {{"std", "vec"}, "Vec"},         {{"alloc", "vec"}, "Vec"},
    {{"std", "string"}, "String"},   {{"alloc", "string"}, "String"},
    {{"std", "boxed"}, "Box"},       {{"alloc", "boxed"}, "Box"},
    {{"kestvec", ""}, "KestVec"},    {{"kestvec", ""}, "VarKestVec"},
    {{"kestvec", ""}, "VarKestCow"},
};

// Whether `path` is one of the standard paths: `std::vec::Vec<u8>`,
// `::std::borrow::Cow<'a, str>`, `kestvec::KestVec<'a, u16>`.
bool is_standard_path(const Path& path) {
  const std::vector<PathSegment>& segments = path.segments;
  for (const StandardPath& standard : kStandardPaths) {
    const std::size_t prefix_len = standard.prefix[1].empty() ? 1 : 2;
    if (segments.size() != prefix_len + 1 ||
        !is_plain_ident(segments.back().ident, standard.word)) {
      continue;
    }
    bool matches = true;
    for (std::size_t i = 0; i < prefix_len; ++i) {
      matches = matches && segments[i].arguments.kind == PathArguments::Kind::kNone &&
                is_plain_ident(segments[i].ident, standard.prefix[i]);
    }
    if (matches)
      return true;
  }
  return false;
}

// Element types whose values are not bytes of their own: a slice of them
// is no byte form, where a `KestVec` of them is (it stores each value's
// byte form). `usize` and `isize` have no byte form at all.
constexpr std::string_view kWideElements[] = {"u16",  "u32", "u64", "u128", "i16",   "i32",  "i64",
                                              "i128", "f32", "f64", "char", "usize", "isize"};

// The classification's kind of a field, before the checks of `unfit_field`.
Classified<UnsizedFieldKind> classify_written(const Type& outer, std::optional<Ident> custom);

// Why a recognised field is not one after all, and what to write instead:
// a slice kind of wide elements (`Vec<u32>`, `&'a [u32]`), or a reference
// without a lifetime (`&str`), which no struct field may be.
std::optional<std::string> unfit_field(const Type& outer, const UnsizedFieldKind& kind) {
  const Type& ty = look_through_groups(outer);
  if (ty.kind == Type::Kind::kReference && !ty.lifetime) {
    return "a reference field needs the struct's lifetime: write `&'a " +
           to_string(ty.elem->tokens) + "`, with `'a` declared on the struct (`struct Name<'a>`)";
  }
  if (kind.kind == Kind::kKestVec || kind.kind == Kind::kVarKestVec || kind.kind == Kind::kCustom ||
      kind.own.kind != OwnULETy::Kind::kSlice) {
    return std::nullopt;
  }
  const Type& elem = look_through_groups(*kind.own.elem);
  if (elem.kind != Type::Kind::kPath || elem.qself || elem.path.segments.size() != 1 ||
      elem.path.segments.front().arguments.kind != PathArguments::Kind::kNone) {
    return std::nullopt;
  }
  const Ident& name = elem.path.segments.front().ident;
  for (std::string_view wide : kWideElements) {
    if (!is_plain_ident(name, wide))
      continue;
    const std::string element(wide);
    if (wide == "usize" || wide == "isize") {
      const std::string fixed = wide == "usize" ? "u64" : "i64";
      return "`" + element + "` has no byte form, its size depends on the target: store `" + fixed +
             "` values, written `KestVec<'a, " + fixed + ">` (`'a` the struct's lifetime)";
    }
    return "a sequence of `" + element + "` is written `KestVec<'a, " + element +
           ">` (`'a` the struct's lifetime), which stores each value as its byte form; `Vec`, "
           "slices, and `Cow` or `Box` of a slice hold byte types only, such as `u8`, `bool` or a "
           "#[make_ule] companion";
  }
  return std::nullopt;
}

// The suffix fixes the literal's type: position 1 is written as `1usize`.
Literal usize_literal(std::size_t value) {
  return make_int_literal(value, "usize");
}

}  // namespace

// ---------------------------------------------------------------------------
// OwnULETy

Classified<OwnULETy> OwnULETy::classify(const Type& outer, std::string_view word) {
  const Type& ty = look_through_groups(outer);
  switch (ty.kind) {
    case Type::Kind::kPath:
      if (is_str_path(ty))
        return OwnULETy{Kind::kStr, nullptr};
      return non_str_path_inside(word);
    case Type::Kind::kSlice:
      if (!ty.elem)
        internal_error("a slice type without its element type");
      return OwnULETy{Kind::kSlice, ty.elem.get()};
    default:
      return non_slice_inside(word);
  }
}

TokenStream OwnULETy::varule_ty() const {
  if (kind == Kind::kStr)
    return kStrTy.fill({});
  // The brackets point at the element type, so that an element without a
  // byte form is reported where it is written.
  return {make_group(Delimiter::kBracket, elem->tokens, elem->first_span())};
}

std::string OwnULETy::debug_string() const {
  if (kind == Kind::kStr)
    return "Str";
  return "Slice(" + to_string(elem->tokens) + ")";
}

// ---------------------------------------------------------------------------
// UnsizedFieldKind

Classified<UnsizedFieldKind> UnsizedFieldKind::classify(const Type& outer,
                                                        std::optional<Ident> custom) {
  Classified<UnsizedFieldKind> kind = classify_written(outer, std::move(custom));
  if (const auto* recognised = std::get_if<UnsizedFieldKind>(&kind)) {
    if (auto message = unfit_field(outer, *recognised))
      return std::move(*message);
  }
  return kind;
}

namespace {

Classified<UnsizedFieldKind> classify_written(const Type& outer, std::optional<Ident> custom) {
  const Type& ty = look_through_groups(outer);
  switch (ty.kind) {
    case Type::Kind::kPath: {
      if (custom) {
        UnsizedFieldKind out = with_type(Kind::kCustom, ty);
        out.custom = std::move(custom);
        return out;
      }
      if (ty.path.segments.size() != 1 && (ty.qself || !is_standard_path(ty.path)))
        return std::string(kNotSingleSegment);
      return classify_single_segment(ty.path.segments.back());
    }
    case Type::Kind::kReference:
      // The lifetime and mutability are not examined; a custom identifier
      // has no effect on a reference.
      if (!ty.elem)
        internal_error("a reference type without its referent");
      return of_row(row_of(Kind::kRef), ty.elem.get());
    default:
      return std::string(kNotPathOrReference);
  }
}

}  // namespace

TokenStream UnsizedFieldKind::varule_ty() const {
  const KindRow& row = row_of(kind);
  if (row.holds == Holds::kArg)
    return spanned_at(row.slice_ty->fill({{"type_arg", *ty}}), ty->first_span());
  if (row.holds == Holds::kCustom)
    return {*custom};
  return own.varule_ty();
}

TokenStream UnsizedFieldKind::encodeable_ty() const {
  if (row_of(kind).holds == Holds::kCustom)
    return ty->tokens;
  return varule_ty();
}

TokenStream UnsizedFieldKind::encodeable_value(TokenStream value) const {
  // A custom type is encoded as itself; every other kind derefs to its
  // `VarULE` type.
  const auto& shape = row_of(kind).holds == Holds::kCustom ? kRefValue : kDerefRefValue;
  return shape.fill({{"value", std::move(value)}});
}

bool UnsizedFieldKind::has_kf() const {
  return row_of(kind).borrows;
}

std::optional<TokenStream> UnsizedFieldKind::sized_element_ty() const {
  const KindRow& row = row_of(kind);
  switch (row.holds) {
    case Holds::kArg:
      if (row.sized_elements)
        return kAsUleForm.fill({{"ty", *ty}});
      return std::nullopt;
    case Holds::kCustom:
      return std::nullopt;
    default:
      if (own.kind == OwnULETy::Kind::kSlice)
        return own.elem->tokens;
      return std::nullopt;
  }
}

std::string UnsizedFieldKind::debug_string() const {
  const KindRow& row = row_of(kind);
  const std::string out(row.name);
  switch (row.holds) {
    case Holds::kArg:
      return out + "(" + to_string(ty->tokens) + ")";
    case Holds::kCustom:
      return out + "(" + to_string(ty->tokens) + ", " + custom->spelling() + ")";
    default:
      return out + "(" + own.debug_string() + ")";
  }
}

// ---------------------------------------------------------------------------
// UnsizedField

Classified<UnsizedField> UnsizedField::new_for_field(const Field& field, std::size_t index,
                                                     std::optional<Ident> custom) {
  // A message is passed on unchanged, which is how split_fields learns that the field is sized.
  // `index` must be the position among all fields of the struct, as the accessor is derived from
  // it.
  Classified<UnsizedFieldKind> kind = UnsizedFieldKind::classify(field.ty, std::move(custom));
  if (std::string* message = std::get_if<std::string>(&kind))
    return std::move(*message);
  return UnsizedField{std::get<UnsizedFieldKind>(std::move(kind)),
                      FieldInfo::new_for_field(field, index)};
}

std::optional<std::string> UnsizedField::rejected(const Field& field) {
  // A field of a variable-length container that `classify` refused for
  // what it holds or how it borrows cannot be sized either.
  Classified<UnsizedFieldKind> written = classify_written(field.ty, std::nullopt);
  if (const auto* recognised = std::get_if<UnsizedFieldKind>(&written)) {
    if (auto message = unfit_field(field.ty, *recognised))
      return message;
  }
  // A `VarKestCow` is never `AsULE`: taken for a sized field, it would fail
  // far from here (its lifetime is undeclared in the companion).
  const Type& ty = look_through_groups(field.ty);
  if (ty.kind != Type::Kind::kPath || ty.path.segments.size() != 1 ||
      !is_plain_ident(ty.path.segments.front().ident, "VarKestCow")) {
    return std::nullopt;
  }
  return "#[make_varule] recognises `VarKestCow<'a, str>` and `VarKestCow<'a, [T]>` only; for a "
         "field of another #[make_varule] struct, write that struct's own type with "
         "#[kestvec::varule(ItsULE)] on the field";
}

// The type and the borrowed `self` expression are produced together so that they stay a matching
// pair for the encoder templates.
std::pair<TokenStream, TokenStream> UnsizedField::encodeable_tokens() const {
  return {kind.encodeable_ty(),
          kind.encodeable_value(kSelfField.fill({{"accessor", field.accessor}}))};
}

TokenStream UnsizedField::encode_func(const TokenStream& method, const TokenStream& extra) const {
  // The comma after the value stays when `extra` is empty.
  auto [encodeable_ty, encodeable_value] = encodeable_tokens();
  return kEncodeCall.fill({{"encodeable_ty", std::move(encodeable_ty)},
                           {"varule_ty", kind.varule_ty()},
                           {"method", method},
                           {"encodeable_value", std::move(encodeable_value)},
                           {"extra", extra}});
}

std::string UnsizedField::debug_string() const {
  return "UnsizedField { kind: " + kind.debug_string() + ", field: " + to_string(field.accessor) +
         " }";
}

// ---------------------------------------------------------------------------
// UnsizedFields

UnsizedFields::UnsizedFields(std::vector<UnsizedField> fields, std::optional<TokenStream> format)
    : fields_(std::move(fields)) {
  // Later methods call front() without checking, so the list must never be empty.
  if (fields_.empty())
    internal_error("Must have at least one unsized field");
  format_ = format ? std::move(*format) : kDefaultIndexFormat.fill({});
}

TokenStream UnsizedFields::multi_ty() const {
  return kMultiFieldsTy.fill({{"count", usize_literal(fields_.size())}, {"format", format_}});
}

// In single mode the first field alone describes the tail; the other methods that tell the modes
// apart use it in the same way.
TokenStream UnsizedFields::varule_ty() const {
  return is_multi() ? multi_ty() : fields_.front().kind.varule_ty();
}

namespace {

// The name of a multi-mode tail, in a struct with named fields.
constexpr std::string_view kMultiTailName = "__kestvec_unsized_fields";

// Whether a multi-mode tail has a name: the struct has named fields.
bool named_tail(const std::vector<UnsizedField>& fields) {
  // Asking the first field is enough, because a Rust struct has either named or positional fields
  // throughout.
  return fields.front().field.field->ident.has_value();
}

}  // namespace

TokenStream UnsizedFields::varule_accessor() const {
  // A tuple struct's unsized fields are its last fields, after the sized
  // ones, so the first one's position is the tail's position in the
  // companion.
  if (is_multi() && named_tail(fields_))
    return {make_ident(kMultiTailName)};
  return fields_.front().field.accessor;
}

PlainTail UnsizedFields::companion_tail(std::size_t index) const {
  if (!is_multi()) {
    const Field& field = *fields_.front().field.field;
    return {
        PlainField::declared(index, to_tokens(field.vis), field.ident, varule_ty(), std::nullopt),
        {}};
  }
  std::optional<Ident> name;
  if (named_tail(fields_))
    name = make_ident(kMultiTailName);
  PlainField field = PlainField::declared(index, {}, std::move(name), multi_ty(), std::nullopt);
  return {std::move(field), [this](const TailBindings& tail) {
            std::vector<TokenStream> checks;
            checks.reserve(fields_.size());
            for (std::size_t i = 0; i < fields_.size(); ++i) {
              checks.push_back(kMultiFieldCheck.fill({{"varule_ty", fields_[i].kind.varule_ty()},
                                                      {"position", usize_literal(i)},
                                                      {"depth", tail.depth}}));
            }
            return kMultiValidator.fill({{"multi_ty", multi_ty()},
                                         {"bytes", tail.bytes},
                                         {"field_checks", std::move(checks), '\0'}});
          }};
}

std::optional<TokenStream> UnsizedFields::maybe_multi_getters() const {
  if (!is_multi())
    return std::nullopt;
  const TokenStream multi_accessor = varule_accessor();
  const TokenStream multi = multi_ty();
  TokenStream getters;
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const FieldInfo& field = fields_[i].field;
    extend(getters,
           kMultiGetter.fill({{"doc_text", make_string_literal("Access the VarULE type behind " +
                                                               field.getter_doc_name())},
                              {"getter", field.getter()},
                              {"varule_ty", fields_[i].kind.varule_ty()},
                              {"multi_ty", multi},
                              {"multi_accessor", multi_accessor},
                              {"position", usize_literal(i)}}));
  }
  return getters;
}

bool UnsizedFields::has_kf() const {
  return first_owned_type() == nullptr;
}

std::vector<TypeBound> UnsizedFields::type_bounds() const {
  std::vector<TypeBound> bounds;
  for (const UnsizedField& field : fields_) {
    if (!field.kind.sized_element_ty())
      continue;
    bounds.push_back(
        {field.kind.varule_ty(), kVarUleTrait.fill({}), field.field.field->ty.first_span()});
  }
  return bounds;
}

const Type* UnsizedFields::first_owned_type() const {
  for (const UnsizedField& field : fields_) {
    if (!field.kind.has_kf())
      return &field.field.field->ty;
  }
  return nullptr;
}

void UnsizedFields::push_kf_setters(const TokenStream& lt, const Ident& other,
                                    std::vector<TokenStream>& list) const {
  // In single mode the companion's tail is the field itself, under its own
  // name or position; in multi mode the getter reads it from the tail.
  for (const UnsizedField& unsized : fields_) {
    const FieldInfo& field = unsized.field;
    TokenStream read = is_multi() ? kGetterCall.fill({{"getter", field.getter()}}) : field.accessor;
    list.push_back(kKestFromInit.fill({{"setter", field.setter()},
                                       {"field_ty", field.field->ty},
                                       {"lt", lt},
                                       {"varule_ty", unsized.kind.varule_ty()},
                                       {"other", other},
                                       {"read", std::move(read)}}));
  }
}

TokenStream UnsizedFields::element_size_checks(const Ident& name) const {
  TokenStream checks;
  for (const UnsizedField& unsized : fields_) {
    std::optional<TokenStream> element_ty = unsized.kind.sized_element_ty();
    if (!element_ty)
      continue;
    const Field& field = *unsized.field.field;
    const std::string what = field.ident ? "field `" + field.ident->text + "`"
                                         : "field " + std::to_string(unsized.field.index);
    extend(checks,
           kElementHoldsBytes.fill(
               {{"element_ty", std::move(*element_ty)},
                {"message", make_string_literal(
                                "#[make_varule]: the elements of " + what + " of `" + name.text +
                                "` are zero-sized, so its bytes could not record how "
                                "many there are; store elements whose values hold data")}}));
  }
  return checks;
}

std::vector<TokenStream> UnsizedFields::len_exprs(std::string_view method) const {
  const TokenStream method_tokens{make_ident(std::string(method))};
  std::vector<TokenStream> calls;
  calls.reserve(fields_.size());
  for (const UnsizedField& field : fields_)
    calls.push_back(field.encode_func(method_tokens, {}));
  return calls;
}

TokenStream UnsizedFields::encode_len() const {
  if (!is_multi())
    return fields_.front().encode_func({make_ident("encode_var_ule_len")}, {});
  return kMultiEncodedLen.fill(
      {{"multi_ty", multi_ty()}, {"len_exprs", len_exprs("encode_var_ule_len"), ','}});
}

TokenStream UnsizedFields::try_encode_len() const {
  if (!is_multi()) {
    return kTryLen.fill(
        {{"call", fields_.front().encode_func({make_ident("try_encode_var_ule_len")}, {})}});
  }
  return kMultiTryEncodedLen.fill(
      {{"multi_ty", multi_ty()}, {"len_exprs", len_exprs("try_encode_var_ule_len"), ','}});
}

TokenStream UnsizedFields::encode_write(const TokenStream& out) const {
  if (!is_multi())
    return fields_.front().encode_func({make_ident("encode_var_ule_write")}, out);
  // `new_from_lengths_partially_initialized` hands back `&mut` to the
  // layout over `out`; the binding itself is never reassigned.
  std::vector<TokenStream> writes;
  writes.reserve(fields_.size());
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    auto [encodeable_ty, encodeable_value] = fields_[i].encodeable_tokens();
    writes.push_back(kMultiFieldWrite.fill({{"varule_ty", fields_[i].kind.varule_ty()},
                                            {"encodeable_ty", std::move(encodeable_ty)},
                                            {"position", usize_literal(i)},
                                            {"encodeable_value", std::move(encodeable_value)}}));
  }
  return kMultiEncodeWrite.fill({{"len_exprs", len_exprs("encode_var_ule_len"), ','},
                                 {"multi_ty", multi_ty()},
                                 {"out", out},
                                 {"field_writes", std::move(writes), '\0'}});
}

}  // namespace kestvec::make_varule
