/*
 * Gathers representation hints from outer `repr` attributes into flags, so hints split over
 * several attributes count together.
 */
#include "utils/repr.hpp"

#include "utils/ident_list.hpp"

namespace kestvec {

ReprInfo ReprInfo::compute(const std::vector<Attribute>& attrs) {
  ReprInfo info;
  for (const Attribute& attr : attrs) {
    if (attr.inner || !attr.path.is_ident("repr"))
      continue;
    auto list = IdentListAttribute::parse(attr);
    if (!list)
      continue;
    // Words outside the four tested are skipped: `repr(C, u16)` sets only `c`.
    for (const Ident& word : list->idents) {
      if (word.text == "C" || word.text == "c") {
        info.c = true;
      } else if (word.text == "transparent") {
        info.transparent = true;
      } else if (word.text == "packed") {
        info.packed = true;
      } else if (word.text == "u8") {
        info.u8 = true;
      }
    }
  }
  return info;
}

}  // namespace kestvec
