#include "syntax/quote.hpp"

#include <algorithm>

#include "syntax/internal_error.hpp"
#include "syntax/lexer.hpp"

namespace kestvec {
namespace {

bool is_placeholder(const TokenStream& tokens, std::size_t i) {
  return i + 1 < tokens.size() && tokens[i].is_punct('#') && tokens[i + 1].ident() != nullptr;
}

const Binding* find_binding(std::initializer_list<Binding> bindings, std::string_view name) {
  const auto* it = std::find_if(bindings.begin(), bindings.end(),
                                [&](const Binding& b) { return b.name == name; });
  return it == bindings.end() ? nullptr : it;
}

// The number of tokens `tokens` fills to at its own level, so the output is
// allocated once.
std::size_t filled_size(const TokenStream& tokens, std::initializer_list<Binding> bindings) {
  std::size_t size = 0;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (is_placeholder(tokens, i)) {
      const Binding* binding = find_binding(bindings, tokens[i + 1].ident()->text);
      size += binding != nullptr ? binding->tokens.size() : 0;
      ++i;
    } else {
      ++size;
    }
  }
  return size;
}

// Template tokens nest no deeper than the literal text of a generator, so
// recursion here is bounded by the templates themselves, not by user input
// (interpolated streams are copied whole, not walked).
TokenStream fill_stream(const TokenStream& tokens, std::initializer_list<Binding> bindings) {
  TokenStream out;
  out.reserve(filled_size(tokens, bindings));
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const TokenTree& token = tokens[i];
    if (is_placeholder(tokens, i)) {
      const std::string& name = tokens[i + 1].ident()->text;
      const Binding* binding = find_binding(bindings, name);
      if (binding == nullptr)
        internal_error("template placeholder `#" + name + "` has no value");
      extend(out, binding->tokens);
      ++i;
      continue;
    }
    if (const Group* group = token.group()) {
      out.emplace_back(Group{group->delimiter, fill_stream(group->stream, bindings), group->span,
                             group->open, group->close});
      continue;
    }
    out.push_back(token);
  }
  return out;
}

// A punctuation character written right before `#name` lexes as joint with
// the `#`; what replaces the placeholder is a separate token, so the
// character stands alone (`<#ty>` must not glue `<` to a `<` that starts
// the type).
void detach_placeholders(TokenStream& tokens) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (Group* group = tokens[i].group()) {
      detach_placeholders(group->stream);
    } else if (auto* punct = std::get_if<Punct>(&tokens[i].value);
               punct != nullptr && is_placeholder(tokens, i + 1)) {
      punct->spacing = Spacing::kAlone;
    }
  }
}

}  // namespace

Template::Template(std::string_view source) {
  auto lexed = lex(source, LexOptions{.fixed_span = Span::call_site()});
  if (lexed) {
    tokens_ = std::move(lexed).value();
    detach_placeholders(tokens_);
  } else {
    lex_error_ = std::move(lexed).error();
  }
}

TokenStream Template::fill(std::initializer_list<Binding> bindings) const {
  if (lex_error_)
    internal_error("template does not lex: " + lex_error_->message);
  return fill_stream(tokens_, bindings);
}

TokenStream join_with_commas(const std::vector<TokenStream>& items) {
  TokenStream out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0)
      out.emplace_back(make_punct(','));
    extend(out, items[i]);
  }
  return out;
}

}  // namespace kestvec
