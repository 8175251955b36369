#include "expand.hpp"

#include <algorithm>
#include <utility>

#include "entry/entry.hpp"
#include "syntax/lex_chars.hpp"
#include "syntax/lexer.hpp"
#include "syntax/parse.hpp"
#include "syntax/render.hpp"

namespace kestvec::expand {
namespace {

// One use of a macro found in the file.
struct MacroUse {
  std::uint32_t row = 0;
  TokenStream attr;
  TokenStream item;
  Span position;
};

bool is_attribute_start(const TokenStream& tokens, std::size_t i) {
  return i + 1 < tokens.size() && tokens[i].is_punct('#') && tokens[i + 1].group() != nullptr &&
         tokens[i + 1].group()->delimiter == Delimiter::kBracket;
}

// The last identifier of a path such as `kestvec_derive::ULE`, when the
// tokens are exactly a path.
const Ident* path_last_ident(const TokenStream& path) {
  const Ident* last = nullptr;
  for (const TokenTree& token : path) {
    if (token.ident() != nullptr) {
      last = token.ident();
    } else if (!token.is_punct(':')) {
      return nullptr;
    }
  }
  return last;
}

// Splits `a, b::c, d` at top-level commas.
std::vector<TokenStream> split_commas(const TokenStream& tokens) {
  std::vector<TokenStream> parts(1);
  for (const TokenTree& token : tokens) {
    if (token.is_punct(',')) {
      parts.emplace_back();
    } else {
      parts.back().push_back(token);
    }
  }
  return parts;
}

std::optional<std::uint32_t> row_of(MacroKind kind, std::string_view name) {
  for (std::uint32_t row = 0; row < kMacros.size(); ++row) {
    if (kMacros[row].kind == kind && kMacros[row].name == name)
      return row;
  }
  return std::nullopt;
}

// For `#[derive(A, B)]`: the row of the first of our derives it names.
std::optional<std::uint32_t> derive_row(const TokenStream& attr_body) {
  if (attr_body.size() != 2 || !attr_body[0].is_ident("derive") ||
      attr_body[1].group() == nullptr) {
    return std::nullopt;
  }
  for (const TokenStream& path : split_commas(attr_body[1].group()->stream)) {
    if (const Ident* last = path_last_ident(path)) {
      if (auto row = row_of(MacroKind::kDerive, last->text))
        return row;
    }
  }
  return std::nullopt;
}

// For `#[make_ule(Foo)]` or `#[kestvec_derive::make_ule(Foo)]`.
std::optional<std::uint32_t> attribute_row(const TokenStream& attr_body, TokenStream& args) {
  if (attr_body.empty())
    return std::nullopt;
  TokenStream path(attr_body.begin(), attr_body.end() - 1);
  const Group* group = attr_body.back().group();
  if (group == nullptr || group->delimiter != Delimiter::kParenthesis) {
    path = attr_body;
    group = nullptr;
  }
  const Ident* last = path_last_ident(path);
  if (last == nullptr)
    return std::nullopt;
  auto row = row_of(MacroKind::kAttribute, last->text);
  if (row)
    args = group != nullptr ? group->stream : TokenStream{};
  return row;
}

// An item ends with a `;` or with a brace group.
bool may_end_item(const TokenTree& token) {
  const Group* group = token.group();
  return token.is_punct(';') || (group != nullptr && group->delimiter == Delimiter::kBrace);
}

// The shortest run of tokens from `begin` that parses as an item, ending at
// a brace group or a `;`.
std::optional<std::size_t> item_end(const TokenStream& tokens, std::size_t begin,
                                    const TokenStream& attrs) {
  for (std::size_t end = begin; end < tokens.size(); ++end) {
    if (!may_end_item(tokens[end]))
      continue;
    TokenStream item = attrs;
    item.insert(item.end(), tokens.begin() + static_cast<std::ptrdiff_t>(begin),
                tokens.begin() + static_cast<std::ptrdiff_t>(end) + 1);
    if (parse_derive_input(item))
      return end + 1;
  }
  return std::nullopt;
}

// Searches `tokens` in document order, descending into brace groups (module
// bodies), for the first item carrying one of our macros. Depth is bounded
// by the lexer.
std::optional<MacroUse> find_use(const TokenStream& tokens) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (const Group* group = tokens[i].group(); group && group->delimiter == Delimiter::kBrace) {
      if (auto use = find_use(group->stream))
        return use;
      continue;
    }
    if (!is_attribute_start(tokens, i))
      continue;
    // Gather the run of outer attributes starting here.
    std::size_t j = i;
    while (is_attribute_start(tokens, j))
      j += 2;
    std::optional<MacroUse> use;
    TokenStream kept;
    for (std::size_t a = i; a < j; a += 2) {
      const TokenStream& body = tokens[a + 1].group()->stream;
      std::optional<std::uint32_t> row;
      TokenStream args;
      if (!use) {
        row = derive_row(body);
        if (!row)
          row = attribute_row(body, args);
      }
      if (row) {
        use = MacroUse{*row, std::move(args), {}, tokens[a].span()};
      } else {
        kept.push_back(tokens[a]);
        kept.push_back(tokens[a + 1]);
      }
    }
    if (!use) {
      i = j - 1;
      continue;
    }
    use->item = std::move(kept);
    if (auto end = item_end(tokens, j, use->item)) {
      use->item.insert(use->item.end(), tokens.begin() + static_cast<std::ptrdiff_t>(j),
                       tokens.begin() + static_cast<std::ptrdiff_t>(*end));
      return use;
    }
    // Not a struct, enum or union: hand the macro what follows up to the next
    // `;` or brace group, so that it reports its own error.
    for (std::size_t k = j; k < tokens.size(); ++k) {
      use->item.push_back(tokens[k]);
      if (may_end_item(tokens[k]))
        break;
    }
    return use;
  }
  return std::nullopt;
}

Diagnostic diagnostic_at(Span span, Span fallback, std::string message) {
  const Span at = span.kind() == Span::Kind::kText ? span : fallback;
  if (at.kind() != Span::Kind::kText)
    return Diagnostic{0, 0, std::move(message)};
  return Diagnostic{at.line(), at.column(), std::move(message)};
}

// The number of code points in `text`.
std::uint32_t width(std::string_view text) {
  std::uint32_t n = 0;
  for (unsigned char c : text)
    n += (c & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

// The position just after the source token at `span` (a whole group ends
// after its close delimiter), searched in `tokens`; nullopt when no token
// starts there.
std::optional<std::pair<std::uint32_t, std::uint32_t>> token_end(const TokenStream& tokens,
                                                                 Span span) {
  for (const TokenTree& token : tokens) {
    if (const Group* group = token.group()) {
      if (group->open == span && group->close.kind() == Span::Kind::kText)
        return std::pair{group->close.line(), group->close.column() + 1};
      if (auto inner = token_end(group->stream, span))
        return inner;
      continue;
    }
    if (token.span() != span)
      continue;
    if (const Ident* ident = token.ident())
      return std::pair{span.line(), span.column() + width(ident->spelling())};
    if (const Literal* literal = token.literal()) {
      // A string may run over several lines.
      const std::string_view text = literal->text;
      const std::size_t last_break = text.rfind('\n');
      if (last_break == std::string_view::npos)
        return std::pair{span.line(), span.column() + width(text)};
      const auto breaks = static_cast<std::uint32_t>(std::count(text.begin(), text.end(), '\n'));
      return std::pair{span.line() + breaks, 1 + width(text.substr(last_break + 1))};
    }
    return std::pair{span.line(), span.column() + 1};
  }
  return std::nullopt;
}

// The compile errors among the top-level tokens of `output`, with the end
// of each span found among the `source` tokens.
std::vector<Diagnostic> find_errors(const TokenStream& output, const TokenStream& source,
                                    Span fallback) {
  std::vector<Diagnostic> errors;
  for (std::size_t i = 0; i < output.size(); ++i) {
    if (auto error = read_rendered_error(output, i)) {
      Diagnostic d = diagnostic_at(error->start, fallback, std::move(error->message));
      if (d.line != 0 && error->start.kind() == Span::Kind::kText &&
          error->end.kind() == Span::Kind::kText) {
        if (auto end = token_end(source, error->end)) {
          d.end_line = end->first;
          d.end_column = end->second;
        }
      }
      errors.push_back(std::move(d));
      i += 7;
    }
  }
  return errors;
}

// Line `number` (from 1) of `source`, without its line break; nullopt past
// the last line.
std::optional<std::string_view> line_of(std::string_view source, std::uint32_t number) {
  if (source.starts_with("\xEF\xBB\xBF"))
    source.remove_prefix(3);
  for (std::uint32_t n = 1; n < number; ++n) {
    const std::size_t br = source.find('\n');
    if (br == std::string_view::npos)
      return std::nullopt;
    source.remove_prefix(br + 1);
  }
  std::string_view line = source.substr(0, source.find('\n'));
  if (line.ends_with('\r'))
    line.remove_suffix(1);
  return line;
}

// A line as shown, tabs as four spaces, and the display column of each
// code point column (from 1; one past the end for columns beyond it).
struct ShownLine {
  std::string text;
  std::vector<std::uint32_t> columns;

  std::uint32_t at(std::uint32_t column) const {
    if (column == 0)
      return 1;
    if (column <= columns.size())
      return columns[column - 1];
    return columns.back() + (column - static_cast<std::uint32_t>(columns.size()));
  }
};

ShownLine show(std::string_view line) {
  ShownLine shown;
  std::uint32_t display = 1;
  for (std::size_t i = 0; i < line.size();) {
    char32_t c = 0;
    std::size_t len = lexing::decode_utf8(line, i, c);
    if (len == 0)
      len = 1;
    shown.columns.push_back(display);
    if (c == '\t') {
      shown.text += "    ";
      display += 4;
    } else {
      shown.text.append(line.substr(i, len));
      display += 1;
    }
    i += len;
  }
  shown.columns.push_back(display);
  return shown;
}

}  // namespace

std::string source_snippet(std::string_view source, const Diagnostic& d) {
  if (d.line == 0)
    return {};
  const auto first = line_of(source, d.line);
  if (!first)
    return {};
  std::uint32_t end_line = d.end_line;
  std::uint32_t end_column = d.end_column;
  if (end_line < d.line || (end_line == d.line && end_column <= d.column)) {
    end_line = d.line;
    end_column = d.column + 1;
  }
  auto last = line_of(source, end_line);
  if (!last) {
    end_line = d.line;
    end_column = d.column + 1;
    last = first;
  }
  const std::string number_width(std::to_string(end_line).size(), ' ');
  const auto numbered = [&](std::uint32_t n, std::string_view margin, std::string_view text) {
    std::string num = std::to_string(n);
    return std::string(number_width.size() - num.size(), ' ') + num + " | " + std::string(margin) +
           std::string(text) + "\n";
  };
  std::string out = number_width + " |\n";
  const ShownLine start = show(*first);
  const std::uint32_t from = start.at(d.column);
  if (end_line == d.line) {
    const std::uint32_t to = start.at(end_column);
    out += numbered(d.line, "", start.text);
    out += number_width + " | " + std::string(from - 1, ' ') + std::string(to - from, '^') + "\n";
    return out;
  }
  // Several lines: a bar in the margin from the start to the end, as rustc
  // draws it; lines in between beyond the first two are elided.
  const bool starts_line = first->find_first_not_of(" \t") + 1 >= d.column;
  if (starts_line) {
    out += numbered(d.line, "/ ", start.text);
  } else {
    out += numbered(d.line, "  ", start.text);
    out += number_width + " |  " + std::string(from, '_') + "^\n";
  }
  const std::uint32_t middle = end_line - d.line - 1;
  for (std::uint32_t n = d.line + 1; n < end_line; ++n) {
    if (middle > 3 && n == d.line + 2) {
      out += "...\n";
      n = end_line - 2;
      continue;
    }
    out += numbered(n, "| ", show(*line_of(source, n)).text);
  }
  const ShownLine end = show(*last);
  out += numbered(end_line, "| ", end.text);
  const std::uint32_t last_char = end.at(std::max<std::uint32_t>(end_column, 2) - 1);
  out += number_width + " | |" + std::string(last_char, '_') + "^\n";
  return out;
}

Result expand_source(std::string_view source) {
  auto tokens = lex(source);
  if (!tokens) {
    const Error& error = tokens.error();
    return {std::nullopt, diagnostic_at(error.start, Span::call_site(), error.message)};
  }
  std::optional<MacroUse> use = find_use(*tokens);
  if (!use) {
    std::string names;
    for (const MacroEntry& entry : kMacros)
      names += std::string(names.empty() ? "" : ", ") + std::string(entry.display_name);
    return {std::nullopt, Diagnostic{0, 0, "no item uses a kestvec-derive macro (" + names + ")"}};
  }
  Expansion expansion;
  expansion.output = run_macro(use->row, use->attr, use->item);
  expansion.errors = find_errors(expansion.output, *tokens, use->position);
  return {std::move(expansion), std::nullopt};
}

}  // namespace kestvec::expand
