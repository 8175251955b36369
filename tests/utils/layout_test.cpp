// The layout proofs of all four macros name the struct a fixed number of
// times per item, whatever the number of fields, while the message of each
// field still names the field.
#include <gtest/gtest.h>

#include <string>

#include "expand.hpp"
#include "syntax/tokens/printer.hpp"

namespace kestvec {
namespace {

// `fields` fields of `ty`, named `f0`, `f1`...
std::string fields_of(int fields, const std::string& ty) {
  std::string out;
  for (int i = 0; i < fields; ++i)
    out += "pub f" + std::to_string(i) + ": " + ty + ", ";
  return out;
}

// Each macro on a struct of `fields` fields, with a long name.
std::string items(int fields, const std::string& name) {
  return "#[derive(ULE)] #[repr(C, packed)] pub struct " + name + "A { " +
         fields_of(fields, "[u8; 2]") + "}\n" + "#[derive(VarULE)] #[repr(C, packed)] pub struct " +
         name + "B { " + fields_of(fields, "[u8; 2]") + "pub tail: str }\n" + "#[make_ule(" + name +
         "CULE)] #[derive(Clone, Copy, PartialEq, Eq, PartialOrd, Ord)] pub struct " + name +
         "C { " + fields_of(fields, "u16") + "}\n" + "#[make_varule(" + name +
         "DULE)] #[kestvec::skip_derive(Ord)] pub struct " + name + "D<'a> { " +
         fields_of(fields, "u16") + "pub text: &'a str }\n";
}

std::size_t count(const std::string& text, const std::string& word) {
  std::size_t n = 0;
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
    ++n;
  return n;
}

TEST(LayoutProofTest, NamesTheStructAFixedNumberOfTimesWhateverTheFieldCount) {
  const std::string name(300, 'N');
  std::size_t names_at_3 = 0;
  for (int fields : {3, 40}) {
    const expand::AllResult result = expand::expand_all(items(fields, name));
    ASSERT_FALSE(result.failure) << result.failure->message;
    ASSERT_EQ(result.expansions.size(), 4u);
    std::string text;
    for (const expand::Expansion& expansion : result.expansions) {
      ASSERT_TRUE(expansion.errors.empty()) << expansion.macro;
      text += to_string(expansion.output);
    }
    // Each field's message names the field: in each proof, and make_varule
    // has two (its companion's and its encoder's).
    EXPECT_EQ(count(text, "\"field `f" + std::to_string(fields - 1) + "`\""), 5u) << fields;
    if (fields == 3)
      names_at_3 = count(text, name);
    else
      EXPECT_EQ(count(text, name), names_at_3);
  }
  EXPECT_GT(names_at_3, 0u);
}

}  // namespace
}  // namespace kestvec
