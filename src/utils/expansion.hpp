// One expansion of an attribute macro: what `#[make_ule(Name)]` and
// `#[make_varule(Name)]` read from their argument and their item before
// generating anything.
#pragma once

#include <string>
#include <utility>

#include "syntax/tokens/error.hpp"
#include "syntax/tree/ast.hpp"
#include "utils/attrs.hpp"

namespace kestvec {

struct Expansion {
  // The companion's name, the macro's argument.
  Ident ule_name;
  // The item without its option attributes, as the macro re-emits it.
  DeriveInput item;
  // The item as written, option attributes included. Every error about the
  // whole item spans it, so all of them cover the same lines.
  Span first;
  Span last;
  KestVecAttrs options;

  // Takes the item's span, then moves the option attributes out of it and
  // reads them.
  static Expected<Expansion> read(Ident ule_name, DeriveInput item, AttributeMacro macro) {
    const Span first = item.first_span();
    const Span last = item.last_span();
    KV_TRY_ASSIGN(options, extract_attributes_common(item.attrs, first, last, macro));
    return Expansion{std::move(ule_name), std::move(item), first, last, std::move(options)};
  }

  // An error spanning the whole item.
  Error item_error(std::string_view message) const { return Error(first, last, message); }
};

}  // namespace kestvec
