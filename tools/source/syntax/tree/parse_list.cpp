// Comma-separated lists.
#include "source/syntax/tree/grammar.hpp"

namespace kestvec::grammar {
namespace {

// One `>` is enough, so in `Vec<Vec<u8>>` the inner list ends at the first and the outer at the
// second.
bool at_list_end(const Cursor& c, ListEnd end) {
  return end == ListEnd::kAngle ? c.peek_punct('>') : c.at_end();
}

}  // namespace

// A closing `>` stays unread for the caller to skip. `on_comma` runs only after an item has
// succeeded, so callers can attach the comma to the last one they stored.
Expected<Unit> comma_separated(Cursor& c, ListEnd end, FunctionRef<Expected<Unit>(Cursor&)> item,
                               FunctionRef<void(const Punct&)> on_comma) {
  while (!at_list_end(c, end)) {
    KV_TRY(item(c));
    if (at_list_end(c, end))
      break;
    if (!c.peek_punct(','))
      return c.error(end == ListEnd::kAngle ? "expected `,` or `>`" : "expected `,`");
    on_comma(*c.take().punct());
  }
  return Unit{};
}

Expected<Unit> comma_separated(Cursor& c, ListEnd end, FunctionRef<Expected<Unit>(Cursor&)> item) {
  return comma_separated(c, end, item, [](const Punct&) {});
}

}  // namespace kestvec::grammar
