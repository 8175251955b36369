#include "make_varule/make_varule.hpp"

#include <cstddef>
#include <string>
#include <utility>

#include "make_varule/encode.hpp"
#include "syntax/quote/quote.hpp"
#include "syntax/quote/render.hpp"
#include "utils/bounds.hpp"
#include "utils/cfg.hpp"
#include "utils/expansion.hpp"
#include "varule/derive.hpp"

namespace kestvec::make_varule {
namespace {

constexpr const char* kGenericsMessage =
    "#[make_varule] must be applied to a struct without any type or const parameters and at most "
    "one lifetime";

// The struct's fields, split; pointers into the item, which must outlive it.
struct FieldSplit {
  std::vector<FieldInfo> sized;
  std::vector<UnsizedField> unsized;
};

// Whether a lifetime parameter was written with a colon (`'a:`, with or
// without bounds after it).
bool has_colon(const GenericParam& param) {
  for (const TokenTree& token : param.tokens) {
    if (token.is_punct(':'))
      return true;
  }
  return false;
}

// The checks that come before the fields: generics, option attributes,
// lifetime bounds, the kind of item, a field at all. On success the option
// attributes have been moved out of the item.
Expected<Expansion> check_item(Ident ule_name, DeriveInput input) {
  const Generics& generics = input.generics;
  std::size_t lifetimes = 0;
  for (const GenericParam& param : generics.params)
    lifetimes += param.kind == GenericParam::Kind::kLifetime;
  if (generics.has_type_params() || generics.has_const_params() || lifetimes > 1)
    return error_spanning(generics.tokens, kGenericsMessage);

  if (ule_name.text == input.ident.text)
    return Error(ule_name.span,
                 companion_name_clash(ule_name, "struct", AttributeMacro::kMakeVarule));
  KV_TRY_ASSIGN(expansion, Expansion::read(std::move(ule_name), std::move(input),
                                           AttributeMacro::kMakeVarule));
  const DeriveInput& item = expansion.item;
  for (const GenericParam& param : item.generics.params) {
    if (param.kind == GenericParam::Kind::kLifetime &&
        (!param.lifetime.bounds.empty() || has_colon(param)))
      return error_spanning(item.generics.tokens,
                            "#[make_varule] must be applied to a struct without lifetime bounds");
  }
  if (item.kind != DeriveInput::Kind::kStruct)
    return expansion.item_error("#[make_varule] must be applied to a struct");
  if (item.fields.empty())
    return expansion.item_error(
        "#[make_varule] must be applied to a struct with at least one field");
  return expansion;
}

// A `#[cfg]` on a sized field of a struct with named fields is carried onto
// every piece that names the field. On a tuple-struct field it is refused
// (the positions of the fields after it would change), and so is one on a
// variable-length field (the companion's tail, and the number of fields in
// its shared index, would change).
std::optional<Error> check_varule_field_cfgs(const Fields& fields,
                                             const std::vector<UnsizedField>& unsized) {
  for (const Field& field : fields.fields) {
    if (auto error = check_cfg_attr(field.attrs, "#[make_varule]"))
      return error;
    const Attribute* cfg = first_cfg(field.attrs);
    if (cfg == nullptr)
      continue;
    if (fields.style == Fields::Style::kUnnamed) {
      return Error(cfg->first_span(), cfg->last_span(),
                   "#[make_varule] does not support #[cfg] on the fields of a tuple struct, since "
                   "the positions of the fields after it would change; give the struct named "
                   "fields");
    }
    for (const UnsizedField& u : unsized) {
      if (u.field.field == &field) {
        return Error(cfg->first_span(), cfg->last_span(),
                     "#[make_varule] does not support #[cfg] on a variable-length field, since "
                     "the layout of the companion's variable-length part would change; put "
                     "#[cfg] on the whole struct, with one struct for each configuration");
      }
    }
  }
  return std::nullopt;
}

// Reads every field's option attributes, then sorts the fields into sized
// and unsized ones; a struct without variable-length fields, or a tuple
// struct with one before a sized field, is an error.
Expected<FieldSplit> split_fields(Fields& fields) {
  std::vector<std::optional<Ident>> customs;
  customs.reserve(fields.fields.size());
  for (Field& field : fields.fields) {
    KV_TRY_ASSIGN(custom, extract_field_attributes(field.attrs));
    customs.push_back(std::move(custom));
  }

  FieldSplit split;
  // Why the last field is not variable-length, for a struct without any.
  std::string last_message;
  for (std::size_t i = 0; i < fields.fields.size(); ++i) {
    const Field& field = fields.fields[i];
    auto classified = UnsizedField::new_for_field(field, i, customs[i]);
    if (auto* unsized = std::get_if<UnsizedField>(&classified)) {
      split.unsized.push_back(std::move(*unsized));
    } else if (auto rejected = UnsizedField::rejected(field)) {
      return Error(field.first_span(), field.last_span(), std::move(*rejected));
    } else {
      last_message = std::get<std::string>(std::move(classified));
      split.sized.push_back(FieldInfo::new_for_field(field, i));
    }
  }

  const std::size_t n = fields.fields.size();
  if (split.unsized.empty()) {
    const Field& last = fields.fields.back();
    return Error(last.first_span(), last.last_span(), std::move(last_message));
  }
  const UnsizedField& first_unsized = split.unsized.front();
  if (first_unsized.field.index != n - split.unsized.size() && !first_unsized.field.field->ident) {
    const Field& field = *first_unsized.field.field;
    return Error(field.first_span(), field.last_span(),
                 "#[make_varule] requires its unsized fields to be at the end for tuple structs");
  }
  if (auto error = check_varule_field_cfgs(fields, split.unsized))
    return std::move(*error);
  return split;
}

const Template kCompanionStruct = quote<R"(
  #cfg
  #[repr(#repr)]
  #[doc = #doc]
  #[allow(missing_docs)]
  #vis struct #ule_name #body
)">();

// The companion is compiled with its fields' byte forms named through
// `FieldForm` (utils/bounds.hpp), which a reader of the documentation would
// see as `<u16 as FieldForm<{ _ }>>::ULE`; the documentation is given the
// same struct with `<u16 as AsULE>::ULE`. Nothing is compiled under
// `cfg(doc)`, so the one declaration is what every item is checked against.
const Template kCompiledOnly = quote<"#[cfg(not(doc))]">();

const Template kDocumentedOnly = quote<"#[cfg(doc)]">();

const Template kGettersBlock = quote<"impl #ule_name #bounds { #getters }">();

}  // namespace

std::optional<Lifetime> lifetime_of(const DeriveInput& item) {
  for (const GenericParam& param : item.generics.params) {
    if (param.kind == GenericParam::Kind::kLifetime)
      return param.lifetime.lifetime;
  }
  return std::nullopt;
}

TokenStream make_varule_impl(Ident companion_name, DeriveInput input) {
  auto expansion = check_item(std::move(companion_name), std::move(input));
  if (!expansion)
    return render_error(expansion.error());
  DeriveInput& item = expansion->item;
  auto split = split_fields(item.fields);
  if (!split)
    return render_error(split.error());

  const Ident& name = item.ident;
  const Ident& ule_name = expansion->ule_name;
  const std::optional<Lifetime> lt = lifetime_of(item);
  const UnsizedFields unsized(std::move(split->unsized), expansion->options.format);

  // The companion: the sized fields as their byte forms, then the tail.
  PlainBytesStruct companion = PlainBytesStruct::companion(ule_name, item.fields, split->sized, lt);
  companion.tail = unsized.companion_tail(split->sized.size());
  const Literal doc =
      make_string_literal("[`VarULE`](kestvec::ule::VarULE) type for [`" + name.text +
                          "`]. See [`" + name.text + "`] for documentation.");
  auto declare = [&](const PlainBytesStruct& shown, TokenStream cfg) {
    return kCompanionStruct.fill({{"cfg", std::move(cfg)},
                                  {"repr", shown.repr()},
                                  {"doc", doc},
                                  {"vis", item.vis},
                                  {"ule_name", ule_name},
                                  {"body", shown.body()}});
  };

  // A sized field without a byte form is reported once, at the field, by
  // its byte form's check; an unsized one by the check of its bound, which
  // every item carries.
  const std::vector<TypeBound> unsized_bounds = unsized.type_bounds();
  const TokenStream bounds = where_for_all(unsized_bounds);
  TokenStream out = item.to_tokens();
  extend(out, check_bounds(unsized_bounds));
  extend(out, format_check(expansion->options));
  if (split->sized.empty()) {
    extend(out, declare(companion, {}));
  } else {
    PlainBytesStruct documented = companion;
    for (std::size_t i = 0; i < split->sized.size(); ++i)
      documented.fields[i].ty = documented_byte_form_of(split->sized[i].field->ty, lt);
    extend(out, declare(companion, kCompiledOnly.fill({})));
    extend(out, declare(documented, kDocumentedOnly.fill({})));
  }
  if (auto getters = unsized.maybe_multi_getters()) {
    extend(out,
           kGettersBlock.fill(
               {{"ule_name", ule_name}, {"bounds", bounds}, {"getters", std::move(*getters)}}));
  }
  const VarExpansion var{*expansion, lt, split->sized, unsized, companion, bounds};
  extend(out, make_encode_impl(var));
  extend(out, make_kf_and_from_impl(var));
  extend(out, unsized.element_size_checks(name));
  extend(out, varule::derive_impl(companion, bounds));
  extend(out, make_trait_impls(var));
  return out;
}

}  // namespace kestvec::make_varule
