#include "utils/attrs.hpp"

#include <string>
#include <utility>

#include "syntax/quote/quote.hpp"
#include "syntax/tokens/printer.hpp"
#include "syntax/tree/parse.hpp"
#include "utils/ident_list.hpp"

namespace kestvec {
namespace {

// The option an option attribute selects: its second path segment.
const Ident& option_name(const Attribute& attr) {
  // Needs an attribute that passed `is_kestvec_attribute`: the index is unchecked and relies on
  // there being two segments.
  return attr.path.segments[1].ident;
}

bool is_option(const Attribute& attr, std::string_view name) {
  return option_name(attr).text == name;
}

Error attribute_error(const Attribute& attr, std::string_view message) {
  return Error(attr.first_span(), attr.last_span(), message);
}

std::string list_message(std::string_view name) {
  return "#[kestvec::" + std::string(name) + "(..)] takes in a comma separated list of identifiers";
}

constexpr std::string_view kIndexFormats[] = {"Index8", "Index16", "Index32"};

// `#[kestvec::format = "Index8"]` or `#[kestvec::format]`: the format goes
// in parentheses, as a type. A string naming one of the runtime's formats
// is turned into the attribute to write.
std::string format_form_message(const Attribute& attr) {
  std::string written;
  if (attr.kind == Attribute::Kind::kNameValue && attr.value.size() == 1) {
    if (const Literal* literal = attr.value.front().literal()) {
      const std::string& text = literal->text;
      if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        written = text.substr(1, text.size() - 2);
    }
  }
  std::string suggestion;
  for (std::string_view format : kIndexFormats) {
    if (written == format)
      suggestion = "#[kestvec::format(kestvec::vecs::" + written + ")]";
  }
  if (suggestion.empty()) {
    suggestion =
        "#[kestvec::format(kestvec::vecs::Index8)], #[kestvec::format(kestvec::vecs::Index16)] "
        "or #[kestvec::format(kestvec::vecs::Index32)]";
  }
  return "#[kestvec::format(..)] takes the index format as a type in parentheses: write " +
         suggestion;
}

// Moves the attributes for which `take` holds out of `attrs`, in order.
template <typename Pred>
std::vector<Attribute> take_if(std::vector<Attribute>& attrs, Pred take) {
  std::vector<Attribute> taken;
  std::vector<Attribute> kept;
  for (Attribute& attr : attrs)
    (take(attr) ? taken : kept).push_back(std::move(attr));
  // Until this assignment `attrs` holds only moved-from elements.
  attrs = std::move(kept);
  return taken;
}

std::string unknown_derive(std::string_view macro, std::string_view option, std::string_view what) {
  return "Found unknown derive attribute for #[" + std::string(macro) +
         "]: #[kestvec::" + std::string(option) + "(" + std::string(what) + ")]";
}

// The words of `derive(...)` and `skip_derive(...)`: the list a word is
// written in, the flag it sets and the macros that accept it. A word that a
// macro does not accept is an unknown word at that word, unless the row has
// a refusal: the macro then reads it and refuses it at the whole item, once
// every option has been read.
struct OptionWord {
  std::string_view list;
  std::string_view word;
  bool KestVecAttrs::*flag;
  unsigned accepted_by;
  const char* refusal = nullptr;
};

constexpr unsigned kBoth = (1U << static_cast<unsigned>(AttributeMacro::kMakeUle)) |
                           (1U << static_cast<unsigned>(AttributeMacro::kMakeVarule));
constexpr unsigned kVarOnly = 1U << static_cast<unsigned>(AttributeMacro::kMakeVarule);
constexpr const char* kNoSerde =
    "#[make_ule] does not support #[kestvec::derive(Serialize, Deserialize)]";

constexpr OptionWord kOptionWords[] = {
    {"derive", "Serialize", &KestVecAttrs::serialize, kVarOnly, kNoSerde},
    {"derive", "Deserialize", &KestVecAttrs::deserialize, kVarOnly, kNoSerde},
    {"derive", "Debug", &KestVecAttrs::debug, kBoth},
    {"derive", "Hash", &KestVecAttrs::hash, kBoth},
    {"skip_derive", "KestMapKV", &KestVecAttrs::skip_kv, kBoth},
    {"skip_derive", "Ord", &KestVecAttrs::skip_ord, kBoth},
    {"skip_derive", "ToOwned", &KestVecAttrs::skip_toowned, kVarOnly},
    {"skip_derive", "From", &KestVecAttrs::skip_from, kVarOnly},
};

bool accepts(const OptionWord& row, AttributeMacro macro) {
  return (row.accepted_by & (1U << static_cast<unsigned>(macro))) != 0;
}

// The row of `word` in `list` that `macro` reads, or nullptr.
const OptionWord* find_option_word(std::string_view list, std::string_view word,
                                   AttributeMacro macro) {
  for (const OptionWord& row : kOptionWords) {
    if (row.list == list && row.word == word && (accepts(row, macro) || row.refusal != nullptr))
      return &row;
  }
  return nullptr;
}

const Template kRuntimeFormat = quote<"kestvec::vecs::#format">();

const Template kFormatCheck = quote<
    "const _: ::core::marker::PhantomData<#written> = ::core::marker::PhantomData::<#format>;">();

}  // namespace

std::string companion_name_clash(const Ident& ule_name, std::string_view kind,
                                 AttributeMacro macro) {
  const std::string call = macro == AttributeMacro::kMakeUle ? "#[make_ule(" : "#[make_varule(";
  return call + ule_name.text + ")] gives the companion the name of the " + std::string(kind) +
         " itself; name it apart, such as " + call + ule_name.text + "ULE)]";
}

TokenStream format_check(const KestVecAttrs& attrs) {
  if (!attrs.format_as_written || !attrs.format)
    return {};
  return kFormatCheck.fill({{"written", *attrs.format_as_written}, {"format", *attrs.format}});
}

// Inner attributes (`#![..]`) are never options and stay in the list.
bool is_kestvec_attribute(const Attribute& attr) {
  // The segment is compared by its name, as rustc resolves it: `r#kestvec`
  // is `kestvec`.
  return !attr.inner && attr.path.segments.size() == 2 &&
         attr.path.segments[0].ident.text == "kestvec";
}

std::vector<Attribute> extract_kestvec_attributes(std::vector<Attribute>& attrs) {
  return take_if(attrs, is_kestvec_attribute);
}

Expected<std::vector<Ident>> extract_parenthetical_kestvec_attrs(
    std::vector<Attribute>& option_attrs, std::string_view name) {
  // Several attributes add up: `derive(Debug)` followed by `derive(Hash)` gives the same list as
  // `derive(Debug, Hash)`.
  std::vector<Ident> idents;
  std::optional<Error> error;
  for (const Attribute& attr :
       take_if(option_attrs, [&](const Attribute& a) { return is_option(a, name); })) {
    auto list = IdentListAttribute::parse(attr);
    if (list) {
      for (Ident& ident : list->idents)
        idents.push_back(std::move(ident));
    } else {
      // The loop goes on after a failure, so all attributes of this name are consumed and a later
      // error replaces this one.
      error = attribute_error(attr, list_message(name));
    }
  }
  // One malformed list discards the identifiers gathered from the well-formed ones.
  if (error)
    return std::move(*error);
  return idents;
}

Expected<std::optional<TokensOption>> extract_single_tt_attr(std::vector<Attribute>& option_attrs,
                                                             std::string_view name) {
  std::optional<TokensOption> value;
  std::optional<Error> error;
  for (const Attribute& attr :
       take_if(option_attrs, [&](const Attribute& a) { return is_option(a, name); })) {
    if (value) {
      error = attribute_error(
          attr, "Can only specify a single VarKestVecFormat via #[kestvec::format(..)]");
    } else if (attr.kind == Attribute::Kind::kList && attr.args &&
               attr.args->delimiter == Delimiter::kParenthesis) {
      value = TokensOption{attr.args->stream, attr.first_span(), attr.last_span()};
    } else {
      error =
          attribute_error(attr, name == "format" ? format_form_message(attr) : list_message(name));
    }
  }
  if (error)
    return std::move(*error);
  return value;
}

Expected<KestVecAttrs> extract_attributes_common(std::vector<Attribute>& item_attrs,
                                                 Span item_first, Span item_last,
                                                 AttributeMacro macro) {
  const bool is_var = macro == AttributeMacro::kMakeVarule;
  const std::string_view macro_name = is_var ? "make_varule" : "make_ule";
  std::vector<Attribute> options = extract_kestvec_attributes(item_attrs);
  KV_TRY_ASSIGN(derives, extract_parenthetical_kestvec_attrs(options, "derive"));
  KV_TRY_ASSIGN(skips, extract_parenthetical_kestvec_attrs(options, "skip_derive"));
  KV_TRY_ASSIGN(format, extract_single_tt_attr(options, "format"));
  if (!options.empty()) {
    return attribute_error(options.front(), "Found unknown or duplicate attribute for #[" +
                                                std::string(macro_name) + "]");
  }

  KestVecAttrs attrs;
  for (const auto& [list, words] :
       {std::pair{"derive", &derives}, std::pair{"skip_derive", &skips}}) {
    for (const Ident& word : *words) {
      const OptionWord* row = find_option_word(list, word.text, macro);
      if (row == nullptr)
        return Error(word.span, unknown_derive(macro_name, list, word.spelling()));
      attrs.*(row->flag) = true;
    }
  }
  if (format) {
    // An empty argument has no tokens of its own to point at: its errors
    // are at the attribute.
    const TokenStream& tokens = format->tokens;
    auto at_tokens = [&](std::string_view message) {
      return tokens.empty() ? Error(format->first, format->last, message)
                            : error_spanning(tokens, message);
    };
    if (!is_var)
      return at_tokens(unknown_derive(macro_name, "format", to_string(tokens)));
    // The tokens stand as a type argument in the companion, so they must be
    // one type: anything else would be reported against our own generated
    // code instead of the user's attribute.
    if (tokens.empty() || !parse_type(tokens)) {
      return at_tokens(
          "#[kestvec::format(..)] takes one type, the index format: kestvec::vecs::Index8, "
          "kestvec::vecs::Index16 or kestvec::vecs::Index32");
    }
    attrs.format = tokens;
    // A runtime format named without its path (`Index32`) resolves only
    // where it is imported, and stands in several generated items: each of
    // them would report it missing. The items name it by its path, and one
    // check ties that to the name as written.
    if (tokens.size() == 1) {
      for (std::string_view format_name : kIndexFormats) {
        if (tokens.front().is_ident(format_name)) {
          attrs.format =
              spanned_at(kRuntimeFormat.fill({{"format", tokens}}), tokens.front().span());
          attrs.format_as_written = tokens;
        }
      }
    }
  }
  // A word refused at the item is reported after every option has been
  // read, so that an unknown word or a bad format is reported first.
  for (const OptionWord& row : kOptionWords) {
    if (row.refusal != nullptr && attrs.*(row.flag) && !accepts(row, macro))
      return Error(item_first, item_last, row.refusal);
  }
  return attrs;
}

Expected<std::optional<Ident>> extract_field_attributes(std::vector<Attribute>& field_attrs) {
  std::vector<Attribute> options = extract_kestvec_attributes(field_attrs);
  KV_TRY_ASSIGN(idents, extract_parenthetical_kestvec_attrs(options, "varule"));
  // Identifiers of separate attributes were concatenated, so `varule(A, B)` and `varule(A)` plus
  // `varule(B)` both fail here, at `B`.
  if (idents.size() > 1)
    return Error(idents[1].span, "Found multiple #[kestvec::varule()] on one field");
  if (!options.empty()) {
    return attribute_error(
        options.front(),
        "Found unusable #[kestvec::] attrs on field, only #[kestvec::varule()] supported");
  }
  // An empty `varule()` ends here too, with the same result as no attribute.
  if (idents.empty())
    return std::optional<Ident>();
  return std::optional<Ident>(std::move(idents.front()));
}

}  // namespace kestvec
