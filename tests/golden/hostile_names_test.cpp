// The names our templates introduce, harvested from the expansions of the
// golden inputs, must all be defined by the hostile-scope e2e fixture
// (tests/e2e/tests/common/hostile_names.rs), so that a new local in any
// template is tried against a user item of the same name. The fixture
// holds each name as a user would write it: without our reserved prefix.
// Every primitive type an expansion names, bare or spelled out
// (`::core::primitive::usize`), is harvested too, so that the fixture
// shadows it and a template that writes it bare fails to build there.
// The same harvest collects every method the templates call with method
// syntax, for which the fixture declares blanket traits with a method of
// that name, so that a new method call is tried against a user trait that
// a receiver without that method of its own would pick.
// KV_UPDATE_GOLDEN=1 rewrites the fixture from the harvest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "expand.hpp"
#include "source/syntax/tokens/lexer.hpp"

namespace kestvec {
namespace {

namespace fs = std::filesystem;

const fs::path kSourceDir = KV_SOURCE_DIR;
const fs::path kFixture = kSourceDir / "tests/e2e/tests/common/hostile_names.rs";

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool is_primitive(std::string_view name) {
  static const std::set<std::string_view> kPrimitives = {
      "bool", "char", "str", "u8",  "u16",  "u32",   "u64", "u128", "usize",
      "i8",   "i16",  "i32", "i64", "i128", "isize", "f32", "f64"};
  return kPrimitives.contains(name);
}

void collect_idents(const TokenStream& tokens, std::set<std::string>& out) {
  for (const TokenTree& token : tokens) {
    if (const Ident* ident = token.ident()) {
      out.insert(ident->text);
    } else if (const Group* group = token.group()) {
      collect_idents(group->stream, out);
    }
  }
}

struct Harvest {
  // Identifiers the expansion declares, binds or refers to on its own: not
  // path segments after `::`, roots of paths, macro names, fields or
  // methods after `.`, attribute contents and keywords. Primitive types are
  // collected wherever they stand, the user's included.
  std::set<std::string> names;
  // Methods called with method syntax (`x.name(` or `x.name::<`).
  std::set<std::string> methods;
};

bool is_method_call(const TokenStream& tokens, std::size_t i) {
  if (i == 0 || !tokens[i - 1].is_punct('.') || i + 1 >= tokens.size())
    return false;
  const Group* args = tokens[i + 1].group();
  return (args != nullptr && args->delimiter == Delimiter::kParenthesis) ||
         tokens[i + 1].is_punct(':');
}

void harvest(const TokenStream& tokens, const std::set<std::string>& input_names, Harvest& out) {
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const TokenTree& token = tokens[i];
    if (token.is_punct('#') && i + 1 < tokens.size() && tokens[i + 1].group() != nullptr &&
        tokens[i + 1].group()->delimiter == Delimiter::kBracket) {
      ++i;
      continue;
    }
    if (const Group* group = token.group()) {
      harvest(group->stream, input_names, out);
      continue;
    }
    const Ident* ident = token.ident();
    if (ident != nullptr && is_primitive(ident->text)) {
      out.names.insert(ident->text);
      continue;
    }
    if (ident == nullptr || ident->text == "_" || is_keyword(ident->text) ||
        input_names.contains(ident->text)) {
      continue;
    }
    if (is_method_call(tokens, i)) {
      out.methods.insert(ident->text);
      continue;
    }
    const bool after_path = i >= 1 && (tokens[i - 1].is_punct(':') || tokens[i - 1].is_punct('.'));
    const bool before_path_or_bang =
        i + 1 < tokens.size() && (tokens[i + 1].is_punct(':') || tokens[i + 1].is_punct('!'));
    if (!after_path && !before_path_or_bang)
      out.names.insert(ident->text);
  }
}

// `__kestvec_name` and `__KESTVEC_NAME` as a user would call them; the
// module-level size constant of derive(VarULE) is named after its struct.
std::string without_reserved_prefix(const std::string& name) {
  for (std::string_view prefix : {"__kestvec_", "__KESTVEC_", "__IMPL_VarULE_FOR_"}) {
    if (name.starts_with(prefix))
      return name.substr(prefix.size());
  }
  return name;
}

std::string fixture_list(std::string_view macro, const std::set<std::string>& names) {
  std::string text(macro);
  text += "! {\n   ";
  std::size_t column = 3;
  for (const std::string& name : names) {
    if (column + name.size() + 1 > 99) {
      text += "\n   ";
      column = 3;
    }
    text += ' ';
    text += name;
    column += name.size() + 1;
  }
  return text + "\n}\n";
}

std::string fixture_text(const Harvest& harvest) {
  return fixture_list("hostile_names", harvest.names) +
         fixture_list("hostile_methods", harvest.methods);
}

TEST(HostileScopeTest, FixtureDefinesEveryNameTheTemplatesIntroduce) {
  Harvest all;
  int inputs = 0;
  for (const auto& entry : fs::directory_iterator(kSourceDir / "tests/golden")) {
    if (entry.path().extension() != ".rs")
      continue;
    SCOPED_TRACE(entry.path().string());
    const std::string source = read_file(entry.path());
    const expand::Result result = expand::expand_source(source);
    ASSERT_TRUE(result.expansion) << result.failure->message;
    std::set<std::string> input_names;
    collect_idents(lex(source).value(), input_names);
    Harvest introduced;
    harvest(result.expansion->output, input_names, introduced);
    for (const std::string& name : introduced.names)
      all.names.insert(without_reserved_prefix(name));
    all.methods.merge(introduced.methods);
    ++inputs;
  }
  ASSERT_GT(inputs, 0);

  const std::string expected = fixture_text(all);
  if (const char* update = std::getenv("KV_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::ofstream(kFixture) << expected;
    return;
  }
  EXPECT_EQ(read_file(kFixture), expected)
      << "the templates introduce names or call methods the hostile-scope fixture does not "
         "define; rerun with "
         "KV_UPDATE_GOLDEN=1 and run the e2e tests";
}

}  // namespace
}  // namespace kestvec
