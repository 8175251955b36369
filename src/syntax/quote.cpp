#include "syntax/quote.hpp"

#include <algorithm>

#include "syntax/lexer.hpp"
#include "utils/internal_error.hpp"

namespace kestvec {
namespace {

const Binding* find_binding(std::initializer_list<Binding> bindings, std::string_view name) {
  const auto* it = std::find_if(bindings.begin(), bindings.end(),
                                [&](const Binding& b) { return b.name == name; });
  return it == bindings.end() ? nullptr : it;
}

// Template tokens nest no deeper than the literal text of a generator, so
// recursion here is bounded by the templates themselves, not by user input
// (interpolated streams are copied whole, not walked).
TokenStream fill_stream(const TokenStream& tokens, std::initializer_list<Binding> bindings) {
  TokenStream out;
  out.reserve(tokens.size());
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const TokenTree& token = tokens[i];
    if (token.is_punct('#') && i + 1 < tokens.size() && tokens[i + 1].ident() != nullptr) {
      const std::string& name = tokens[i + 1].ident()->text;
      const Binding* binding = find_binding(bindings, name);
      if (binding == nullptr) internal_error("template placeholder `#" + name + "` has no value");
      extend(out, binding->tokens);
      ++i;
      continue;
    }
    if (const Group* group = token.group()) {
      Group filled = *group;
      filled.stream = fill_stream(group->stream, bindings);
      out.emplace_back(std::move(filled));
      continue;
    }
    out.push_back(token);
  }
  return out;
}

}  // namespace

Template::Template(std::string_view source) {
  auto lexed = lex(source, LexOptions{.fixed_span = Span::call_site()});
  if (lexed) {
    tokens_ = std::move(lexed).value();
  } else {
    lex_error_ = std::move(lexed).error();
  }
}

TokenStream Template::fill(std::initializer_list<Binding> bindings) const {
  if (lex_error_) internal_error("template does not lex: " + lex_error_->message);
  return fill_stream(tokens_, bindings);
}

TokenStream join_with_commas(const std::vector<TokenStream>& items) {
  TokenStream out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out.emplace_back(make_punct(','));
    extend(out, items[i]);
  }
  return out;
}

}  // namespace kestvec
