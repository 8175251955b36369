#include "make_ule/make_ule.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "syntax/quote/quote.hpp"
#include "syntax/quote/render.hpp"
#include "utils/bounds.hpp"
#include "utils/fields.hpp"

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

const Template kCopyValue = quote<"kestvec::__kestvec_internal_reexport::CopyValue">();

// `#name: Copy`, which `AsULE` requires of the item, spanned at its name,
// through the runtime's `CopyValue`, whose message says what to derive.
TypeBound copy_bound(const Ident& name) {
  return TypeBound{{name}, spanned_at(kCopyValue.fill({}), name.span), name.span};
}

const Template kMakeUleCopyCheck = quote<
    "#[allow(deprecated)] const _: fn() = "
    "kestvec::__kestvec_internal_reexport::check_copy::<#name>;">();

}  // namespace

TokenStream item_bounds(const DeriveInput& item) {
  std::vector<TypeBound> bounds;
  if (item.kind != DeriveInput::Kind::kEnum)
    bounds = byte_form_bounds(FieldInfo::make_list(item.fields.fields));
  bounds.push_back(copy_bound(item.ident));
  return where_for_all(bounds);
}

TokenStream copy_check(const Ident& name) {
  return kMakeUleCopyCheck.fill({{"name", name}});
}

TokenStream make_ule_impl(Ident ule_name, DeriveInput input) {
  auto expansion = check_and_read_options(std::move(ule_name), std::move(input));
  if (!expansion)
    return render_error(expansion.error());

  const DeriveInput& item = expansion->item;
  const Ident& name = item.ident;
  const KestVecAttrs& attrs = expansion->options;
  TokenStream out = item.to_tokens();
  const TokenStream companion = item.kind == DeriveInput::Kind::kEnum
                                    ? make_ule_enum_impl(*expansion)
                                    : make_ule_struct_impl(*expansion);
  const TokenStream bounds = item_bounds(item);
  // Without a companion, the shared items would only repeat the error as
  // a missing `AsULE` implementation.
  const bool failed = read_rendered_error(companion).has_value();
  extend(out, companion);
  if (failed)
    return out;
  if (attrs.debug)
    extend(out, debug_item(name, expansion->ule_name, bounds));
  if (!attrs.skip_kv)
    extend(out, map_glue_item(name, expansion->ule_name, bounds));
  return out;
}

}  // namespace kestvec::make_ule
