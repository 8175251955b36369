// A `#[make_varule]` struct split into its sized and unsized fields, as the
// driver splits it: every field offered to `UnsizedField::new_for_field`,
// the recognised ones unsized, the rest sized.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "make_varule/unsized_fields.hpp"
#include "test_support.hpp"
#include "utils/fields.hpp"

namespace kestvec::testing {

// Token text with every punctuation character printed alone, so that
// comparisons do not depend on whether a template wrote `>::` or `> ::`.
inline void detach_all(TokenStream& tokens) {
  for (TokenTree& token : tokens) {
    if (Group* group = token.group()) {
      detach_all(group->stream);
    } else if (auto* punct = std::get_if<Punct>(&token.value)) {
      punct->spacing = Spacing::kAlone;
    }
  }
}
inline std::string flat(TokenStream tokens) {
  detach_all(tokens);
  return to_string(tokens);
}
inline std::string flat(std::string_view text) {
  return flat(tokens_of(text));
}
inline std::string flat(const std::string& text) {
  return flat(std::string_view(text));
}
inline std::string flat(const char* text) {
  return flat(std::string_view(text));
}

// The records point into `item`, so a split is neither copied nor moved.
struct SplitStruct {
  DeriveInput item;
  std::vector<FieldInfo> sized;
  std::optional<make_varule::UnsizedFields> unsized;

  explicit SplitStruct(std::string_view text, std::optional<std::string_view> format = std::nullopt)
      : item(item_of(text)) {
    std::vector<make_varule::UnsizedField> fields;
    for (std::size_t i = 0; i < item.fields.fields.size(); ++i) {
      const Field& field = item.fields.fields[i];
      auto classified = make_varule::UnsizedField::new_for_field(field, i, std::nullopt);
      if (auto* found = std::get_if<make_varule::UnsizedField>(&classified)) {
        fields.push_back(std::move(*found));
      } else {
        sized.push_back(FieldInfo::new_for_field(field, i));
      }
    }
    unsized.emplace(std::move(fields),
                    format ? std::optional<TokenStream>(tokens_of(*format)) : std::nullopt);
  }
  SplitStruct(const SplitStruct&) = delete;
  SplitStruct& operator=(const SplitStruct&) = delete;
};

}  // namespace kestvec::testing
