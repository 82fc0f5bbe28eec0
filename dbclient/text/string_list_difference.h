#pragma once
// The lines of one list that another does not hold.
#include "runtime/string_list.h"

namespace dbclient {

// `target` receives, in order and with their objects, the lines of `source`
// that `excluded` does not hold by its own comparison (its sorted search
// when sorted, a walk otherwise). Any of the three may be the same list.
void StringListDifference(const runtime::TStringList& source, const runtime::TStringList& excluded,
                          runtime::TStringList& target);

}  // namespace dbclient
