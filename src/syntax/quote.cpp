#include "syntax/quote.hpp"

#include <algorithm>
#include <utility>

#include "syntax/internal_error.hpp"
#include "syntax/lexer.hpp"

namespace kestvec {
namespace {

// Head of the registry: a list threaded through the templates themselves,
// so that entering it cannot fail. Zero-initialised before any template is
// built, whatever the order in which the library's files are initialised.
constinit std::atomic<const Template*> registry_head{nullptr};

bool is_placeholder(const TokenStream& tokens, std::size_t i) {
  return i + 1 < tokens.size() && tokens[i].is_punct('#') && tokens[i + 1].ident() != nullptr;
}

const Binding* find_binding(std::initializer_list<Binding> bindings, std::string_view name) {
  const auto* it = std::find_if(bindings.begin(), bindings.end(),
                                [&](const Binding& b) { return b.name == name; });
  return it == bindings.end() ? nullptr : it;
}

// Every placeholder name in `tokens`, groups included, in order of use.
void collect_placeholders(const TokenStream& tokens, std::vector<std::string_view>& names) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (is_placeholder(tokens, i)) {
      names.push_back(tokens[i + 1].ident()->text);
      ++i;
    } else if (const Group* group = tokens[i].group()) {
      collect_placeholders(group->stream, names);
    }
  }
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

// Uses of each binding still ahead in a fill: a binding is moved into the
// output at its last use and copied before it, so a large interpolated
// stream (a chain of per-field code) is not held twice.
struct UsesLeft {
  std::initializer_list<Binding> bindings;
  std::vector<std::pair<std::string_view, std::size_t>> counts;

  std::size_t* left(std::string_view name) {
    for (auto& [counted, left] : counts) {
      if (counted == name)
        return &left;
    }
    return nullptr;
  }
  bool is_last_use(std::string_view name) {
    const std::size_t* n = left(name);
    return n != nullptr && *n == 1;
  }

  // Appends the binding of `name` to `out`. An empty `out` takes over the
  // buffer of a binding at its last use and then grows to `size`: a stream
  // that starts with a long chain holds the chain once, not moved-from
  // beside a copy.
  void use(TokenStream& out, std::string_view name, std::size_t size) {
    const Binding* binding = find_binding(bindings, name);
    std::size_t* n = left(name);
    if (n == nullptr || --*n > 0) {
      extend(out, binding->tokens);
    } else if (out.empty()) {
      out = std::move(binding->tokens);
      out.reserve(size);
    } else {
      extend(out, std::move(binding->tokens));
    }
  }
};

// Template tokens nest no deeper than the literal text of a generator, so
// recursion here is bounded by the templates themselves, not by user input
// (interpolated streams are copied or moved whole, not walked). Every
// placeholder has a binding: `fill` checked the bindings against the
// declared names, and `prepare` the declared names against the text.
TokenStream fill_stream(const TokenStream& tokens, UsesLeft& uses) {
  TokenStream out;
  const std::size_t size = filled_size(tokens, uses.bindings);
  // A stream that starts with a binding's last use grows from that
  // binding's buffer instead.
  if (!(is_placeholder(tokens, 0) && uses.is_last_use(tokens[1].ident()->text)))
    out.reserve(size);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const TokenTree& token = tokens[i];
    if (is_placeholder(tokens, i)) {
      uses.use(out, tokens[i + 1].ident()->text, size);
      ++i;
      continue;
    }
    if (const Group* group = token.group()) {
      out.emplace_back(Group{group->delimiter, fill_stream(group->stream, uses), group->span,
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

std::string placeholder(std::string_view name) {
  return "`#" + std::string(name) + "`";
}

}  // namespace

TokenStream join(std::vector<TokenStream> items, char separator) {
  std::size_t size = 0;
  for (const TokenStream& item : items)
    size += item.size() + 1;
  TokenStream out;
  out.reserve(size);
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0 && separator != '\0')
      out.emplace_back(make_punct(separator));
    extend(out, std::move(items[i]));
  }
  return out;
}

namespace {

void respan(TokenStream& tokens, Span span) {
  for (TokenTree& token : tokens) {
    if (Group* group = token.group()) {
      if (group->span.is_call_site()) {
        group->span = span;
        group->open = span;
        group->close = span;
      }
      respan(group->stream, span);
    } else if (token.span().is_call_site()) {
      token.set_span(span);
    }
  }
}

}  // namespace

TokenStream spanned_at(TokenStream tokens, Span span) {
  respan(tokens, span);
  return tokens;
}

TokenStream join_with_commas(const std::vector<TokenStream>& items) {
  return join(items, ',');
}

Template::Template(std::string_view source, std::span<const std::string_view> placeholders) noexcept
    : source_(source) {
  for (std::string_view name : placeholders) {
    if (name_count_ == kMaxPlaceholders) {
      too_many_names_ = true;
      break;
    }
    names_[name_count_++] = name;
  }
  next_ = registry_head.load(std::memory_order_relaxed);
  while (!registry_head.compare_exchange_weak(next_, this, std::memory_order_release,
                                              std::memory_order_relaxed)) {
  }
}

void Template::prepare() const {
  for (;;) {
    int state = state_.load(std::memory_order_acquire);
    if (state == 2)
      return;
    // 1: another thread is lexing the template, which takes microseconds.
    if (state == 0 && state_.compare_exchange_weak(state, 1, std::memory_order_acquire))
      break;
  }
  try {
    defect_ = lex_and_check();
  } catch (...) {
    // Out of memory: leave the template for the next caller to prepare.
    tokens_.clear();
    used_.clear();
    state_.store(0, std::memory_order_release);
    throw;
  }
  state_.store(2, std::memory_order_release);
}

std::optional<std::string> Template::lex_and_check() const {
  auto lexed = lex(source_, LexOptions{.fixed_span = Span::call_site()});
  if (!lexed)
    return "template does not lex: " + lexed.error().message;
  tokens_ = std::move(lexed).value();
  detach_placeholders(tokens_);
  if (too_many_names_)
    return "template declares more than " + std::to_string(kMaxPlaceholders) + " placeholders";

  const std::string_view* declared_begin = names_.data();
  const std::string_view* declared_end = names_.data() + name_count_;
  std::vector<std::string_view>& used = used_;
  collect_placeholders(tokens_, used);
  for (const std::string_view* name = declared_begin; name != declared_end; ++name) {
    if (std::find(declared_begin, name, *name) != name)
      return "template declares " + placeholder(*name) + " twice";
    if (std::find(used.begin(), used.end(), *name) == used.end())
      return "template declares " + placeholder(*name) + " but does not use it";
  }
  for (std::string_view name : used) {
    if (std::find(declared_begin, declared_end, name) == declared_end)
      return "template uses " + placeholder(name) + " without declaring it";
  }
  return std::nullopt;
}

std::optional<std::string> Template::defect() const {
  prepare();
  return defect_;
}

TokenStream Template::fill(std::initializer_list<Binding> bindings) const {
  prepare();
  if (defect_)
    internal_error(*defect_);
  const std::string_view* declared_begin = names_.data();
  const std::string_view* declared_end = names_.data() + name_count_;
  for (const Binding& binding : bindings) {
    if (std::find(declared_begin, declared_end, binding.name) == declared_end)
      internal_error("template has no placeholder " + placeholder(binding.name));
    if (find_binding(bindings, binding.name) != &binding)
      internal_error("template placeholder " + placeholder(binding.name) + " is bound twice");
  }
  for (const std::string_view* name = declared_begin; name != declared_end; ++name) {
    if (find_binding(bindings, *name) == nullptr)
      internal_error("template placeholder " + placeholder(*name) + " has no value");
  }
  UsesLeft uses{bindings, {}};
  uses.counts.reserve(name_count_);
  for (const std::string_view* name = declared_begin; name != declared_end; ++name)
    uses.counts.emplace_back(*name, std::count(used_.begin(), used_.end(), *name));
  return fill_stream(tokens_, uses);
}

std::vector<const Template*> Template::registry() {
  std::vector<const Template*> out;
  for (const Template* t = registry_head.load(std::memory_order_acquire); t != nullptr;
       t = t->next_)
    out.push_back(t);
  return out;
}

}  // namespace kestvec
