#!/usr/bin/env bash
# A fill names its bindings by keys checked against the template's text when
# the library is compiled: a fill that binds a name its template does not
# have, or a template with more placeholders than a template may hold, does
# not compile, and says why. A fill with the right names compiles.
#   template_keys_test.sh CXX INCLUDE_DIR
set -euo pipefail
cxx="${1:?compiler}"
include="${2:?include directory}"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT

# compiles FILE_TEXT EXPECTED: EXPECTED empty means the text must compile;
# otherwise it must fail with EXPECTED in the compiler's message.
compiles() {
  printf '#include "syntax/quote/quote.hpp"\nnamespace kestvec {\n%s\n}\n' "$1" >"$dir/fill.cpp"
  if "$cxx" -std=c++20 -fsyntax-only -Wall -Wextra -Werror -I"$include" "$dir/fill.cpp" \
    >"$dir/log" 2>&1; then
    if [[ -n "$2" ]]; then
      echo "compiled, but should fail with '$2':"
      cat "$dir/fill.cpp"
      exit 1
    fi
  elif [[ -z "$2" ]]; then
    echo "does not compile:"
    cat "$dir/fill.cpp" "$dir/log"
    exit 1
  elif ! grep -q -- "$2" "$dir/log"; then
    echo "fails, but not with '$2':"
    cat "$dir/fill.cpp" "$dir/log"
    exit 1
  fi
}

template='const Template kT = quote<"fn #name() -> #ty {}">();'
compiles "$template
TokenStream ok(const Ident& n) { return kT.fill({{\"name\", n}, {\"ty\", n}}); }" ""
compiles "$template
TokenStream typo(const Ident& n) { return kT.fill({{\"name\", n}, {\"type\", n}}); }" \
  "template_has_no_placeholder_of_this_name"
compiles "$template
TokenStream other(const Ident& n) { return kT.fill({{\"body\", n}}); }" \
  "template_has_no_placeholder_of_this_name"
compiles 'const Template kT = quote<"#a #b #c #d #e #f #g #h #i #j #k #l #m #n #o #p #q">();' \
  "more placeholders than kMaxPlaceholders"
compiles 'const Template kT = quote<"a /* b">();' "ends inside a comment or a literal"
echo "template keys: ok"
