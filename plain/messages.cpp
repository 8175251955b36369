#include "plain/messages.hpp"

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
  std::size_t next_arg = 0;
  for (std::size_t i = 0; i < text.size; ++i) {
    // A hole is `{name}` where a letter follows the brace: `{` alone, as in
    // "expected `{`", is text.
    const bool hole = text[i] == '{' && i + 1 < text.size && text[i + 1] >= 'a' &&
                      text[i + 1] <= 'z' && next_arg < failure.arg_count;
    if (!hole) {
      out.ch(text[i]);
      continue;
    }
    while (text[i] != '}')
      ++i;
    const Failure::Arg& arg = failure.args[next_arg++];
    if (arg.is_text)
      out.text(arg.text);
    else
      out.number(arg.number);
  }
}

}  // namespace kestvec::plain
