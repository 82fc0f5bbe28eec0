/*
 * Builds the difference of two string lists by testing each line of `source` against `excluded`
 * and keeping it, with its object, in a local list that is copied into `target` at the end.
 */
#include "dbclient/text/string_list_difference.h"

namespace dbclient {

void StringListDifference(const runtime::TStringList& source, const runtime::TStringList& excluded,
                          runtime::TStringList& target) {
  // The survivors are gathered apart from `target`, because `target` may be `source` or
  // `excluded`; clearing it before the loop would empty the lists being read.
  runtime::TStringList kept;
  for (std::size_t i = 0; i < source.Count(); ++i) {
    std::size_t unused = 0;
    // The position that Find reports is not needed; only the found flag counts.
    bool held = excluded.Sorted() ? excluded.Find(source[i], unused) : excluded.IndexOf(source[i]) >= 0;
    if (!held) kept.AddObject(source[i], source.Objects(i));
  }
  target.Clear();
  for (std::size_t i = 0; i < kept.Count(); ++i) target.AddObject(kept[i], kept.Objects(i));
}

}  // namespace dbclient
