// The form of each field of a `#[make_varule]` struct: sized, stored in the
// companion as its byte form, or unsized, one of a fixed set of
// variable-length containers stored at the companion's end.
//
// A field is unsized when its type is written as a borrowed, boxed or
// copy-on-write string or slice, a `String` or `Vec`, the runtime's
// `KestVec`, `VarKestVec` or `VarKestCow`, or when it carries
// `#[kestvec::varule(V)]`. The containers are recognised by their names
// alone or by their standard paths (`::std::borrow::Cow`, `alloc::vec::Vec`,
// `kestvec::KestVec`), and `str` also as `::core::primitive::str`:
// recognition is by the text of the identifiers, with nothing resolved.
//
// A field that is not unsized is sized, with the message saying why it was
// not taken (a struct with no unsized field fails with its last field's).
// A field written as a container that cannot hold it (`Vec<u32>`, `&str`
// without a lifetime, `VarKestCow<'a, T>` of another type) is rejected: no
// form fits it, and the message says what to write instead.
#pragma once

#include <cstdint>

#include "syntax/messages.hpp"
#include "syntax/reader.hpp"
#include "syntax/support.hpp"

namespace kestvec::plain {

enum class Unsized : std::uint8_t {
  kCow,         // `Cow<'a, str>`, `Cow<'a, [T]>`
  kVarKestCow,  // `VarKestCow<'a, str>`, `VarKestCow<'a, [T]>`
  kKestVec,     // `KestVec<'a, T>`
  kVarKestVec,  // `VarKestVec<'a, T>`
  kCustom,      // a path with `#[kestvec::varule(V)]`
  kGrowable,    // `String`, `Vec<T>`
  kBoxed,       // `Box<str>`, `Box<[T]>`
  kRef,         // `&'a str`, `&'a [T]`
};

struct FieldForm {
  enum class Verdict : std::uint8_t { kSized, kUnsized, kRejected };
  Verdict verdict = Verdict::kSized;
  // kUnsized: the kind.
  Unsized kind = Unsized::kRef;
  // kCow, kVarKestCow, kGrowable, kBoxed, kRef: `str`, or a slice of
  // `elem`.
  bool holds_str = false;
  // The element of a slice; kKestVec, kVarKestVec: the type argument;
  // kCustom: the field's type. Token indices of the reader's.
  Range elem;
  // kCustom: the identifier `V`.
  std::uint32_t custom = kNoToken;
};

// The form of `field`, whose `#[kestvec::varule(V)]` identifier is `custom`
// (kNoToken when none). For kSized and kRejected, `why` is the message
// (kRejected: an error spanning the field); it may view text appended to
// `scratch`, valid until `scratch` grows again.
FieldForm classify_field(Reader& reader, const Field& field, std::uint32_t custom, Bytes& scratch,
                         Failure& why);

// Whether the field's value can be made by borrowing from the companion
// (every kind but the owning `String`, `Vec` and `Box`).
bool borrows(const FieldForm& form);

// Writes the unsized type holding an unsized field in the companion:
// `::core::primitive::str`, `[T]`, `kestvec::KestSlice<T>`,
// `kestvec::VarKestSlice<T>`, or `V`.
void write_varule_ty(const Reader& reader, const FieldForm& form, Bytes& out);

}  // namespace kestvec::plain
