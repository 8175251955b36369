#include "syntax/messages.hpp"

namespace kestvec::plain {
namespace {

constexpr Str kTexts[] = {
#define KV_PLAIN_MESSAGE_TEXT(name, text) Str(text),
    KV_PLAIN_MESSAGES(KV_PLAIN_MESSAGE_TEXT)
#undef KV_PLAIN_MESSAGE_TEXT
};

}  // namespace

Str message_text(Msg msg) {
  return kTexts[static_cast<std::size_t>(msg)];
}

void write_message(const Failure& failure, Bytes& out) {
  const Str text = message_text(failure.msg);
  // The holes' names in the order they first appear: a name that recurs
  // takes the same argument again.
  Str names[Failure::kMaxArgs];
  std::size_t named = 0;
  for (std::size_t i = 0; i < text.size; ++i) {
    // A hole is `{name}` where a letter follows the brace: `{` alone, as in
    // "expected `{`", is text.
    const bool hole =
        text[i] == '{' && i + 1 < text.size && text[i + 1] >= 'a' && text[i + 1] <= 'z';
    std::size_t end = i + 1;
    while (hole && end < text.size && text[end] != '}')
      ++end;
    const Str name(text.data + i + 1, end - i - 1);
    std::size_t arg = 0;
    while (hole && arg < named && !(names[arg] == name))
      ++arg;
    if (hole && arg == named && named < failure.arg_count)
      names[named++] = name;
    if (!hole || arg >= named) {
      // Up to the next `{`, at once.
      std::size_t next = i + 1;
      while (next < text.size && text[next] != '{')
        ++next;
      out.text(Str(text.data + i, next - i));
      i = next - 1;
      continue;
    }
    i = end;
    const Failure::Arg& value = failure.args[arg];
    if (value.is_text)
      out.text(value.text);
    else
      out.number(value.number);
  }
}

}  // namespace kestvec::plain
