// How generated code spells the names it uses from `core` and the
// runtime: one place, so that a change of spelling is one edit. They are
// string literals, to be joined with a template's text where they stand
// (`"fn f() -> " KV_U8 " {"`).
#pragma once

#define KV_U8 "::core::primitive::u8"
#define KV_RESULT "::core::result::Result"
#define KV_OPTION "::core::option::Option"
#define KV_STR "::core::primitive::str"
#define KV_USIZE "::core::primitive::usize"
