#include "syntax/quote/quote.hpp"

#include <algorithm>
#include <atomic>
#include <utility>

#include "syntax/tokens/internal_error.hpp"
#include "syntax/tokens/lexer.hpp"

namespace kestvec {
namespace {

// Head of the registry: a list threaded through the templates themselves,
// so that entering it cannot fail. Zero-initialised before any template is
// built, whatever the order in which the library's files are initialised.
constinit std::atomic<const TemplateCore*> registry_head{nullptr};

bool is_placeholder(const TokenStream& tokens, std::size_t i) {
  return i + 1 < tokens.size() && tokens[i].is_punct('#') && tokens[i + 1].ident() != nullptr;
}

// True when `group` holds a placeholder, at any depth.
bool holds_placeholder(const Group& group) {
  const TokenStream& tokens = group.stream;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (is_placeholder(tokens, i))
      return true;
    if (const Group* inner = tokens[i].group(); inner != nullptr && holds_placeholder(*inner))
      return true;
  }
  return false;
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

TemplateCore::TemplateCore(std::string_view source, const Placeholders& placeholders) noexcept
    : source_(source), placeholders_(placeholders) {
  next_ = registry_head.load(std::memory_order_relaxed);
  while (!registry_head.compare_exchange_weak(next_, this, std::memory_order_release,
                                              std::memory_order_relaxed)) {
  }
}

void TemplateCore::prepare() const {
  std::call_once(prepared_, [this] {
    if (lexed_ == nullptr)
      lexed_ = new Lexed;
    lexed_->defect = lex_and_check();
  });
}

std::optional<std::string> TemplateCore::lex_and_check() const {
  auto lexed = lex(source_, LexOptions{.fixed_span = Span::call_site()});
  if (!lexed)
    return "template does not lex: " + lexed.error().message;
  lexed_->tokens = std::move(lexed).value();
  detach_placeholders(lexed_->tokens);

  // The placeholders found in the text when the library was compiled are
  // those of its tokens, name for name and use for use.
  std::vector<std::string_view> used;
  collect_placeholders(lexed_->tokens, used);
  for (std::string_view name : used) {
    if (std::find(placeholders_.used_names().begin(), placeholders_.used_names().end(), name) ==
        placeholders_.used_names().end())
      return "template tokens hold " + placeholder(name) + ", which the scan of its text missed";
  }
  for (std::size_t i = 0; i < placeholders_.count; ++i) {
    const auto uses =
        static_cast<std::size_t>(std::count(used.begin(), used.end(), placeholders_.names[i]));
    if (uses != placeholders_.uses[i])
      return "template uses " + placeholder(placeholders_.names[i]) + " " + std::to_string(uses) +
             " times, not the " + std::to_string(placeholders_.uses[i]) + " its text shows";
  }
  lexed_->plans.clear();
  plan(lexed_->tokens);
  return std::nullopt;
}

std::optional<std::string> TemplateCore::defect() const {
  prepare();
  return lexed_->defect;
}

// A binding is moved into the output at its last use and copied before it,
// so a large interpolated stream (a chain of per-field code) is not held
// twice.
struct TemplateCore::FillState {
  std::array<const BindingValue*, kMaxPlaceholders> bound{};
  std::array<std::size_t, kMaxPlaceholders> left{};

  bool is_last_use(std::size_t slot) const { return left[slot] == 1; }

  // Appends the binding of `slot` to `out`. An empty `out` takes over the
  // buffer of a binding at its last use and then grows to `size`: a stream
  // that starts with a long chain holds the chain once, not moved-from
  // beside a copy.
  void use(TokenStream& out, std::size_t slot, std::size_t size) {
    const BindingValue& value = *bound[slot];
    if (--left[slot] > 0) {
      extend(out, value.tokens);
    } else if (out.empty()) {
      out = std::move(value.tokens);
      out.reserve(size);
    } else {
      extend(out, std::move(value.tokens));
    }
  }
};

std::uint32_t TemplateCore::plan(const TokenStream& tokens) const {
  const auto index = static_cast<std::uint32_t>(lexed_->plans.size());
  lexed_->plans.push_back(StreamPlan{&tokens, {}, 0});
  std::vector<FillStep> steps;
  std::size_t fixed = 0;
  const auto copy = [&](std::size_t i) {
    if (!steps.empty() && steps.back().kind == FillStep::Kind::kCopy &&
        steps.back().first + steps.back().count == i) {
      ++steps.back().count;
    } else {
      steps.push_back({FillStep::Kind::kCopy, static_cast<std::uint32_t>(i), 1});
    }
    ++fixed;
  };
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (is_placeholder(tokens, i)) {
      const std::string_view name = tokens[i + 1].ident()->text;
      std::uint32_t slot = 0;
      while (slot + 1 < placeholders_.count && placeholders_.names[slot] != name)
        ++slot;
      steps.push_back({FillStep::Kind::kHole, slot, 0});
      ++i;
    } else if (const Group* group = tokens[i].group();
               group != nullptr && holds_placeholder(*group)) {
      steps.push_back({FillStep::Kind::kGroup, static_cast<std::uint32_t>(i), plan(group->stream)});
      ++fixed;
    } else {
      copy(i);
    }
  }
  lexed_->plans[index].steps = std::move(steps);
  lexed_->plans[index].fixed = fixed;
  return index;
}

// Template tokens nest no deeper than the literal text of a generator, so
// recursion here is bounded by the templates themselves, not by user input
// (interpolated streams are copied or moved whole, not walked). Every
// placeholder has a binding: `fill` checked the bindings against the
// placeholders found in the text, and `prepare` those against the tokens.
TokenStream TemplateCore::fill_plan(const StreamPlan& plan, FillState& state) const {
  std::size_t size = plan.fixed;
  for (const FillStep& step : plan.steps) {
    if (step.kind == FillStep::Kind::kHole)
      size += state.bound[step.first]->tokens.size();
  }
  TokenStream out;
  // A stream that starts with a binding's last use grows from that
  // binding's buffer instead.
  const bool starts_with_last_use = !plan.steps.empty() &&
                                    plan.steps[0].kind == FillStep::Kind::kHole &&
                                    state.is_last_use(plan.steps[0].first);
  if (!starts_with_last_use)
    out.reserve(size);
  const TokenStream& tokens = *plan.tokens;
  for (const FillStep& step : plan.steps) {
    switch (step.kind) {
      case FillStep::Kind::kCopy:
        out.insert(out.end(), tokens.begin() + step.first,
                   tokens.begin() + step.first + step.count);
        break;
      case FillStep::Kind::kHole:
        state.use(out, step.first, size);
        break;
      case FillStep::Kind::kGroup: {
        const Group& group = *tokens[step.first].group();
        out.emplace_back(Group{group.delimiter, fill_plan(lexed_->plans[step.count], state),
                               group.span, group.open, group.close});
        break;
      }
    }
  }
  return out;
}

TokenStream TemplateCore::fill(std::span<const BindingValue* const> bindings) const {
  prepare();
  if (lexed_->defect)
    internal_error(*lexed_->defect);
  FillState state;
  for (const BindingValue* binding : bindings) {
    if (state.bound[binding->slot] != nullptr)
      internal_error("template placeholder " + placeholder(placeholders_.names[binding->slot]) +
                     " is bound twice");
    state.bound[binding->slot] = binding;
  }
  for (std::size_t i = 0; i < placeholders_.count; ++i) {
    if (state.bound[i] == nullptr)
      internal_error("template placeholder " + placeholder(placeholders_.names[i]) +
                     " has no value");
    state.left[i] = placeholders_.uses[i];
  }
  return fill_plan(lexed_->plans[0], state);
}

std::vector<const TemplateCore*> TemplateCore::registry() {
  std::vector<const TemplateCore*> out;
  for (const TemplateCore* t = registry_head.load(std::memory_order_acquire); t != nullptr;
       t = t->next_)
    out.push_back(t);
  return out;
}

}  // namespace kestvec
