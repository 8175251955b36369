#include "make_ule/make_ule.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "syntax/quote/quote.hpp"
#include "syntax/quote/render.hpp"

namespace kestvec::make_ule {
namespace {

// The driver's checks, in order; the first failure is the whole output.
// On success the option attributes have been moved out of the item.
Expected<Expansion> check_and_read_options(Ident ule_name, DeriveInput input) {
  if (!input.generics.params.empty()) {
    return error_spanning(input.generics.tokens,
                          "#[make_ule] must be applied to a struct without any generics");
  }
  if (ule_name.text == input.ident.text) {
    // The companion would be a second item of that name: every item made
    // for it would then clash with the user's own.
    const std::string_view kind = input.kind == DeriveInput::Kind::kEnum ? "enum" : "struct";
    return Error(ule_name.span, "#[make_ule(" + ule_name.text +
                                    ")] gives the companion the name of the " + std::string(kind) +
                                    " itself; name it apart, such as #[make_ule(" + ule_name.text +
                                    "ULE)]");
  }
  KV_TRY_ASSIGN(expansion,
                Expansion::read(std::move(ule_name), std::move(input), AttributeMacro::kMakeUle));
  if (expansion.item.kind == DeriveInput::Kind::kUnion)
    return expansion.item_error("#[make_ule] must be applied to a struct");
  return expansion;
}

const Template kMakeUleDebug = quote<R"(
  #[allow(deprecated)]
  impl ::core::fmt::Debug for #ule_name #bounds {
    fn fmt(&self, __kestvec_formatter: &mut ::core::fmt::Formatter<'_>) -> ::core::fmt::Result {
      let __kestvec_this = <#name as kestvec::ule::AsULE>::from_unaligned(*self);
      <#name as ::core::fmt::Debug>::fmt(&__kestvec_this, __kestvec_formatter)
    }
  }
)">();

// How a companion value prints: as the value it converts back to.
TokenStream debug_item(const Ident& name, const Ident& ule_name, const TokenStream& bounds) {
  return kMakeUleDebug.fill({{"name", name}, {"ule_name", ule_name}, {"bounds", bounds}});
}

const Template kMakeUleMapGlue = quote<R"(
  #[allow(deprecated)]
  impl<'a> kestvec::maps::KestMapKV<'a> for #name #bounds {
    type Container = kestvec::KestVec<'a, #name>;
    type Slice = kestvec::KestSlice<#name>;
    type GetType = #ule_name;
    type OwnedType = #name;
  }
)">();

// The containers of the item's values, for generic map code.
TokenStream map_glue_item(const Ident& name, const Ident& ule_name, const TokenStream& bounds) {
  return kMakeUleMapGlue.fill({{"name", name}, {"ule_name", ule_name}, {"bounds", bounds}});
}

}  // namespace

TokenStream make_ule_impl(Ident ule_name, DeriveInput input) {
  auto expansion = check_and_read_options(std::move(ule_name), std::move(input));
  if (!expansion)
    return render_error(expansion.error());

  const DeriveInput& item = expansion->item;
  const Ident& name = item.ident;
  const KestVecAttrs& attrs = expansion->options;
  TokenStream out = item.to_tokens();
  TokenStream companion;
  TokenStream bounds;
  if (item.kind == DeriveInput::Kind::kEnum) {
    companion = make_ule_enum_impl(*expansion);
  } else {
    companion = make_ule_struct_impl(*expansion);
    bounds = struct_bounds(name, item.fields);
  }
  // Without a companion, the shared items would only repeat the error as
  // a missing `AsULE` implementation.
  const bool failed = read_rendered_error(companion).has_value();
  extend(out, std::move(companion));
  if (failed)
    return out;
  if (attrs.debug)
    extend(out, debug_item(name, expansion->ule_name, bounds));
  if (!attrs.skip_kv)
    extend(out, map_glue_item(name, expansion->ule_name, bounds));
  return out;
}

}  // namespace kestvec::make_ule
