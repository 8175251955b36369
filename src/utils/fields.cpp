#include "utils/fields.hpp"

#include "syntax/paths.hpp"
#include "utils/model.hpp"

namespace kestvec::plain {
namespace {

using K = TypeShape::Kind;

bool is_path(const TypeShape& s) {
  return s.kind == K::kOneSegment || s.kind == K::kPath;
}

bool is_word(const Reader& r, std::uint32_t token, Str word) {
  return token != kNoToken && r.token(token).is_word(word);
}

// The generic arguments a container is recognised with.
enum class Args : std::uint8_t { kNone, kType, kLifetimeAndType };

// What a container holds.
enum class Holds : std::uint8_t {
  kStr,         // `String`
  kSliceOfArg,  // `Vec<T>`: a slice of the type argument
  kOwnInArg,    // `Cow<'a, str>`, `Box<[T]>`: a `str` or a slice, written as the argument
  kArg,         // `KestVec<'a, T>`: the type argument itself
};

// A container recognised by its name; `word` names it in messages too.
struct Container {
  Unsized kind;
  Str word;
  Args args;
  Holds holds;
};

constexpr Container kContainers[] = {
    {Unsized::kCow, "Cow", Args::kLifetimeAndType, Holds::kOwnInArg},
    {Unsized::kVarKestCow, "VarKestCow", Args::kLifetimeAndType, Holds::kOwnInArg},
    {Unsized::kKestVec, "KestVec", Args::kLifetimeAndType, Holds::kArg},
    {Unsized::kVarKestVec, "VarKestVec", Args::kLifetimeAndType, Holds::kArg},
    {Unsized::kBoxed, "Box", Args::kType, Holds::kOwnInArg},
    {Unsized::kGrowable, "String", Args::kNone, Holds::kStr},
    {Unsized::kGrowable, "Vec", Args::kType, Holds::kSliceOfArg},
};

// The paths a container is reached by besides its bare name, a leading
// `::` optional: the standard library's and the runtime's own.
struct StandardPath {
  Str first;
  Str second;  // empty for a two-segment path
  Str word;
};

constexpr StandardPath kStandardPaths[] = {
    {"std", "borrow", "Cow"},      {"alloc", "borrow", "Cow"},    {"std", "vec", "Vec"},
    {"alloc", "vec", "Vec"},       {"std", "string", "String"},   {"alloc", "string", "String"},
    {"std", "boxed", "Box"},       {"alloc", "boxed", "Box"},     {"kestvec", "", "KestVec"},
    {"kestvec", "", "VarKestVec"}, {"kestvec", "", "VarKestCow"},
};

bool is_standard_path(const Reader& r, const TypeShape& s) {
  if (s.qself || s.prefix_args)
    return false;
  for (const StandardPath& p : kStandardPaths) {
    const bool two = p.second.empty();
    if (s.segments == (two ? 2u : 3u) && is_word(r, s.name, p.first) &&
        (two || is_word(r, s.second, p.second)) && is_word(r, s.last, p.word)) {
      return true;
    }
  }
  return false;
}

// `str` inside a string container: the bare name (`r#str` too), or the
// primitive through the standard library's `primitive` module
// (`::core::primitive::str`), as a user whose module defines a `str` writes
// it.
bool is_str_path(const Reader& r, const TypeShape& s) {
  if (!is_path(s) || s.qself || s.args != TypeShape::Args::kNone || s.prefix_args)
    return false;
  if (s.segments == 1)
    return !s.leading_colon && r.token(s.name).str() == Str("str");
  return s.segments == 3 && (is_word(r, s.name, "core") || is_word(r, s.name, "std")) &&
         is_word(r, s.second, "primitive") && is_word(r, s.last, "str");
}

// Element types whose values are not bytes of their own: a slice of them is
// no byte form, where a `KestVec` of them is.
constexpr Str kWideElements[] = {"u16",  "u32", "u64", "u128", "i16",   "i32",  "i64",
                                 "i128", "f32", "f64", "char", "usize", "isize"};

FieldForm unsized(Unsized kind) {
  FieldForm form;
  form.verdict = FieldForm::Verdict::kUnsized;
  form.kind = kind;
  return form;
}

FieldForm sized(Failure& why, Msg msg) {
  why = Failure{};
  why.msg = msg;
  return FieldForm{};
}

// The `str` or slice written inside a container named `word` ("reference"
// for `&T`).
FieldForm own_in(Reader& r, Unsized kind, Range arg, Str word, Failure& why) {
  TypeShape s;
  if (!r.read_type(arg, s))
    s.kind = K::kOther;
  FieldForm form = unsized(kind);
  if (is_path(s)) {
    if (is_str_path(r, s)) {
      form.holds_str = true;
      return form;
    }
    why = Failure{};
    why.msg = Msg::kVarNonStrInside;
    why.with(word);
    return FieldForm{};
  }
  if (s.kind == K::kSlice) {
    form.elem = s.elem;
    return form;
  }
  why = Failure{};
  why.msg = Msg::kVarNonSliceInside;
  why.with(word);
  return FieldForm{};
}

// A path of one segment, or a standard path, with no `V`: the last
// segment's identifier and arguments decide.
FieldForm by_name(Reader& r, const TypeShape& s, Failure& why) {
  Args args = Args::kNone;
  if (s.args == TypeShape::Args::kParen)
    return sized(why, Msg::kVarParenArguments);
  if (s.args == TypeShape::Args::kAngle) {
    if (s.lifetimes > 1 || s.types != 1 || s.others != 0)
      return sized(why, Msg::kVarGenerics);
    args = s.lifetimes == 1 ? Args::kLifetimeAndType : Args::kType;
  }
  for (const Container& c : kContainers) {
    if (c.args != args || !r.token(s.last).is_word(c.word))
      continue;
    FieldForm form = unsized(c.kind);
    switch (c.holds) {
      case Holds::kStr:
        form.holds_str = true;
        return form;
      case Holds::kSliceOfArg:
      case Holds::kArg:
        form.elem = s.type_arg;
        return form;
      case Holds::kOwnInArg:
        return own_in(r, c.kind, s.type_arg, c.word, why);
    }
  }
  return sized(why, Msg::kVarUnknownPath);
}

// The type `ty` without the invisible groups it is written in as a whole:
// the type as it reads in the source.
Range inside_groups(const Reader& r, Range ty) {
  ty = trimmed(r, ty);
  while (ty.size() >= 2 && r.token(ty.begin).is_invisible() &&
         r.token(ty.begin).match == ty.end - 1) {
    ty = Range{ty.begin + 1, ty.end - 1};
  }
  return ty;
}

// The kind the type `s` is written as, before the checks of `unfit`.
FieldForm written(Reader& r, const Field& field, const TypeShape& s, std::uint32_t custom,
                  Failure& why) {
  if (is_path(s)) {
    if (custom != kNoToken) {
      FieldForm form = unsized(Unsized::kCustom);
      form.elem = inside_groups(r, field.ty);
      form.custom = custom;
      return form;
    }
    if (s.segments != 1 && (s.qself || !is_standard_path(r, s)))
      return sized(why, Msg::kVarNotSingleSegment);
    return by_name(r, s, why);
  }
  // The lifetime and mutability are looked at later; `V` has no effect
  // on a reference.
  if (s.kind == K::kReference)
    return own_in(r, Unsized::kRef, s.elem, "reference", why);
  return sized(why, Msg::kVarNotPathOrReference);
}

// Why a recognised field cannot be stored after all: a reference without a
// lifetime (`&str`), which no struct field may be, or a slice kind of wide
// elements (`Vec<u32>`, `&'a [u32]`). False when it can.
bool unfit(Reader& r, const TypeShape& s, const FieldForm& form, Bytes& scratch, Failure& why) {
  if (s.kind == K::kReference && s.lifetime.empty()) {
    const std::size_t at = scratch.size();
    print_tokens(r, s.elem, scratch);
    why = Failure{};
    why.msg = Msg::kVarRefLifetime;
    why.with(Str(reinterpret_cast<const char*>(scratch.data()) + at, scratch.size() - at));
    return true;
  }
  if (form.kind == Unsized::kKestVec || form.kind == Unsized::kVarKestVec ||
      form.kind == Unsized::kCustom || form.holds_str) {
    return false;
  }
  TypeShape elem;
  if (!r.read_type(form.elem, elem) || elem.kind != K::kOneSegment || elem.qself ||
      elem.args != TypeShape::Args::kNone) {
    return false;
  }
  for (const Str wide : kWideElements) {
    if (!r.token(elem.name).is_word(wide))
      continue;
    why = Failure{};
    if (wide == Str("usize") || wide == Str("isize")) {
      why.msg = Msg::kVarTargetSized;
      why.with(wide).with(wide == Str("usize") ? Str("u64") : Str("i64"));
    } else {
      why.msg = Msg::kVarWideSequence;
      why.with(wide);
    }
    return true;
  }
  return false;
}

}  // namespace

FieldForm classify_field(Reader& r, const Field& field, std::uint32_t custom, Bytes& scratch,
                         Failure& why) {
  const TypeShape& s = field.shape;
  FieldForm form = written(r, field, s, custom, why);
  if (form.verdict == FieldForm::Verdict::kUnsized) {
    // Taken for a sized field, a container refused for what it holds or
    // how it borrows would fail far from here.
    if (!unfit(r, s, form, scratch, why))
      return form;
  } else if (is_path(s) && s.segments == 1 && is_word(r, s.last, "VarKestCow")) {
    // Nor is a `VarKestCow` of another type ever `AsULE`.
    why = Failure{};
    why.msg = Msg::kVarKestCowOther;
  } else {
    return FieldForm{};
  }
  why.span = first_span(r, field.tokens);
  why.end = last_span(r, field.tokens);
  why.has_end = true;
  FieldForm out;
  out.verdict = FieldForm::Verdict::kRejected;
  return out;
}

bool borrows(const FieldForm& form) {
  return form.kind != Unsized::kGrowable && form.kind != Unsized::kBoxed;
}

void write_varule_ty(const Reader& r, const FieldForm& form, Bytes& out) {
  switch (form.kind) {
    case Unsized::kKestVec:
    case Unsized::kVarKestVec:
      out.text(form.kind == Unsized::kKestVec ? Str("kestvec::KestSlice<")
                                              : Str("kestvec::VarKestSlice<"));
      print_tokens(r, form.elem, out);
      out.ch('>');
      return;
    case Unsized::kCustom:
      print_tokens(r, Range{form.custom, form.custom + 1}, out);
      return;
    default:
      if (form.holds_str) {
        out.text(KV_STR);
        return;
      }
      out.ch('[');
      print_tokens(r, form.elem, out);
      out.ch(']');
  }
}

}  // namespace kestvec::plain
