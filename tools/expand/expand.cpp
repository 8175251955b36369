#include "expand.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "source/entry/entry.hpp"
#include "source/syntax/quote/render.hpp"
#include "source/syntax/tokens/lex_chars.hpp"
#include "source/syntax/tokens/lexer.hpp"
#include "source/syntax/tokens/printer.hpp"
#include "source/syntax/tree/parse.hpp"

namespace kestvec::expand {
namespace {

// One use of a macro found in the file.
struct MacroUse {
  const MacroEntry* macro = nullptr;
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

// Our macro of that kind and name, or null.
const MacroEntry* macro_named(MacroKind kind, std::string_view name) {
  const MacroEntry* macro = find_macro(name);
  return macro != nullptr && macro->kind == kind ? macro : nullptr;
}

// For `#[derive(A, B)]`: our derives it names, in order.
std::vector<const MacroEntry*> derives_named(const TokenStream& attr_body) {
  std::vector<const MacroEntry*> derives;
  if (attr_body.size() != 2 || !attr_body[0].is_ident("derive") ||
      attr_body[1].group() == nullptr) {
    return derives;
  }
  for (const TokenStream& path : split_commas(attr_body[1].group()->stream)) {
    if (const Ident* last = path_last_ident(path)) {
      if (const MacroEntry* derive = macro_named(MacroKind::kDerive, last->text))
        derives.push_back(derive);
    }
  }
  return derives;
}

// For `#[make_ule(Foo)]` or `#[kestvec_derive::make_ule(Foo)]`.
const MacroEntry* attribute_named(const TokenStream& attr_body, TokenStream& args) {
  if (attr_body.empty())
    return nullptr;
  TokenStream path(attr_body.begin(), attr_body.end() - 1);
  const Group* group = attr_body.back().group();
  if (group == nullptr || group->delimiter != Delimiter::kParenthesis) {
    path = attr_body;
    group = nullptr;
  }
  const Ident* last = path_last_ident(path);
  if (last == nullptr)
    return nullptr;
  const MacroEntry* macro = macro_named(MacroKind::kAttribute, last->text);
  if (macro != nullptr)
    args = group != nullptr ? group->stream : TokenStream{};
  return macro;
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

// The uses of our macros in one run of outer attributes, `tokens[begin..end)`,
// with the attributes the item keeps in `kept`. rustc runs the first
// attribute macro on the item, which hands its output on; derives before it
// see the item as written. So the uses are every derive of ours up to the
// first attribute macro of ours, or that attribute macro alone when it comes
// first.
std::vector<MacroUse> uses_in_attributes(const TokenStream& tokens, std::size_t begin,
                                         std::size_t end, TokenStream& kept) {
  std::vector<MacroUse> uses;
  bool attribute_macro = false;
  for (std::size_t a = begin; a < end; a += 2) {
    const TokenStream& body = tokens[a + 1].group()->stream;
    bool ours = false;
    if (!attribute_macro) {
      for (const MacroEntry* derive : derives_named(body)) {
        uses.push_back(MacroUse{derive, {}, {}, tokens[a].span()});
        ours = true;
      }
      TokenStream args;
      if (!ours && uses.empty()) {
        if (const MacroEntry* attribute = attribute_named(body, args)) {
          uses.push_back(MacroUse{attribute, std::move(args), {}, tokens[a].span()});
          attribute_macro = true;
          ours = true;
        }
      }
    }
    if (!ours) {
      kept.push_back(tokens[a]);
      kept.push_back(tokens[a + 1]);
    }
  }
  return uses;
}

// Appends to `out`, in document order, every use of our macros in `tokens`,
// descending into brace groups (module and function bodies) outside the
// items that carry them. Depth is bounded by the lexer.
void find_uses(const TokenStream& tokens, std::vector<MacroUse>& out) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (const Group* group = tokens[i].group(); group && group->delimiter == Delimiter::kBrace) {
      find_uses(group->stream, out);
      continue;
    }
    if (!is_attribute_start(tokens, i))
      continue;
    // Gather the run of outer attributes starting here.
    std::size_t j = i;
    while (is_attribute_start(tokens, j))
      j += 2;
    TokenStream item;
    std::vector<MacroUse> uses = uses_in_attributes(tokens, i, j, item);
    if (uses.empty()) {
      i = j - 1;
      continue;
    }
    std::size_t end = j;
    if (auto parsed_end = item_end(tokens, j, item)) {
      end = *parsed_end;
    } else {
      // Not a struct, enum or union: hand the macro what follows up to the
      // next `;` or brace group, so that it reports its own error.
      while (end < tokens.size() && !may_end_item(tokens[end]))
        ++end;
      end = std::min(end + 1, tokens.size());
    }
    item.insert(item.end(), tokens.begin() + static_cast<std::ptrdiff_t>(j),
                tokens.begin() + static_cast<std::ptrdiff_t>(end));
    for (std::size_t k = 0; k < uses.size(); ++k) {
      // The last use takes the item; the others copy it.
      uses[k].item = k + 1 == uses.size() ? std::move(item) : item;
      out.push_back(std::move(uses[k]));
    }
    i = end - 1;
  }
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

namespace {

// How the header above an expansion names the macro: `#[derive(ULE)]`,
// `#[make_ule(MarkULE)]`.
std::string macro_label(const MacroUse& use) {
  if (use.macro->kind == MacroKind::kDerive)
    return "#[" + display_name(*use.macro) + "]";
  return "#[" + std::string(use.macro->name) + "(" + to_string(use.attr) + ")]";
}

// `struct Mark`, or "the item" when it is none the macros take.
std::string item_label(const TokenStream& item) {
  auto parsed = parse_derive_input(item);
  if (!parsed)
    return "the item";
  return parsed->keyword.text + " " + parsed->ident.spelling();
}

Expansion expand_use(const MacroUse& use, const TokenStream& source) {
  Expansion expansion;
  expansion.macro = macro_label(use);
  expansion.item = item_label(use.item);
  expansion.line = use.position.kind() == Span::Kind::kText ? use.position.line() : 0;
  try {
    expansion.output = use.macro->run(use.attr, use.item);
    expansion.errors = find_errors(expansion.output, source, use.position);
  } catch (const std::exception& e) {
    // A broken invariant of the core (`InternalError`, whose text starts
    // "internal error: "), or memory running out, is that use's error, as
    // the bridge reports it to rustc.
    const std::string what = e.what();
    const std::string prefix = what.starts_with("internal error: ") ? "" : "internal error: ";
    expansion.output.clear();
    expansion.errors = {
        diagnostic_at(use.position, use.position, display_name(*use.macro) + ": " + prefix + what)};
  }
  return expansion;
}

}  // namespace

AllResult expand_all(std::string_view source) {
  auto tokens = lex(source);
  if (!tokens) {
    const Error& error = tokens.error();
    return {{}, diagnostic_at(error.start, Span::call_site(), error.message)};
  }
  std::vector<MacroUse> uses;
  find_uses(*tokens, uses);
  if (uses.empty()) {
    std::string names;
    for (const MacroEntry& entry : macros())
      names += std::string(names.empty() ? "" : ", ") + display_name(entry);
    return {{}, Diagnostic{0, 0, "no item uses a kestvec-derive macro (" + names + ")"}};
  }
  AllResult result;
  for (const MacroUse& use : uses)
    result.expansions.push_back(expand_use(use, *tokens));
  return result;
}

Result expand_source(std::string_view source) {
  AllResult all = expand_all(source);
  if (all.failure)
    return {std::nullopt, std::move(all.failure)};
  return {std::move(all.expansions.front()), std::nullopt};
}

}  // namespace kestvec::expand
