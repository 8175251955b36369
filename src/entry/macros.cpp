#include "entry/macros.hpp"

#include "make_ule/make_ule.hpp"
#include "make_varule/make_varule.hpp"
#include "syntax/messages.hpp"
#include "syntax/tokens.hpp"
#include "syntax/writer.hpp"
#include "ule/ule.hpp"
#include "utils/model.hpp"
#include "varule/varule.hpp"

namespace kestvec::plain {
namespace {

// A derive has no argument, and the bridge sends none; a stream that
// does not decode is still refused, as for an attribute macro, once the
// item has decoded. True when it was, with the failure as the output.
bool refuses_argument(const std::uint8_t* attr, std::size_t attr_len, const std::uint8_t* item,
                      std::size_t item_len, Bytes& out) {
  if (attr_len == 0)
    return false;
  Array<Token> tokens;
  Failure failure;
  if (!decode(item, item_len, tokens, failure) || decode(attr, attr_len, tokens, failure))
    return false;
  failure_wire(failure, Array<Token>(), out);
  return true;
}

void run_ule(const std::uint8_t* attr, std::size_t attr_len, const std::uint8_t* item,
             std::size_t item_len, Bytes& out) {
  if (!refuses_argument(attr, attr_len, item, item_len, out))
    derive_ule(item, item_len, out);
}

void run_varule(const std::uint8_t* attr, std::size_t attr_len, const std::uint8_t* item,
                std::size_t item_len, Bytes& out) {
  if (!refuses_argument(attr, attr_len, item, item_len, out))
    derive_varule(item, item_len, out);
}

constexpr MacroEntry kMacros[] = {
    {MacroKind::kDerive, "ULE", &run_ule},
    {MacroKind::kDerive, "VarULE", &run_varule},
    {MacroKind::kAttribute, "make_ule", &make_ule},
    {MacroKind::kAttribute, "make_varule", &make_varule},
};

}  // namespace

const MacroEntry* macros(std::size_t& count) {
  count = sizeof kMacros / sizeof kMacros[0];
  return kMacros;
}

const MacroEntry* find_macro(Str name) {
  for (const MacroEntry& entry : kMacros) {
    if (entry.name == name)
      return &entry;
  }
  return nullptr;
}

void display_name(Str name, Bytes& out) {
  if (const MacroEntry* entry = find_macro(name)) {
    const bool derive = entry->kind == MacroKind::kDerive;
    out.text(derive ? Str("derive(") : Str("#["));
    out.text(entry->name);
    out.text(derive ? Str(")") : Str("]"));
    return;
  }
  out.text("kestvec-derive");
  if (!name.empty()) {
    out.text(" macro `");
    out.text(name);
    out.text("`");
  }
}

void run_macro(Str name, const std::uint8_t* attr, std::size_t attr_len, const std::uint8_t* item,
               std::size_t item_len, Bytes& out) {
  if (const MacroEntry* entry = find_macro(name)) {
    entry->run(attr, attr_len, item, item_len, out);
    return;
  }
  // The name came from outside the core: quoted only when it is text.
  const bool text = is_utf8(reinterpret_cast<const std::uint8_t*>(name.data), name.size);
  Failure failure;
  failure.msg = text ? Msg::kNoMacro : Msg::kNoMacroUnnamed;
  if (text)
    failure.with(name);
  Array<Token> none;
  Writer w(none);
  write_failure(failure, w);
  w.finish(out);
}

}  // namespace kestvec::plain
