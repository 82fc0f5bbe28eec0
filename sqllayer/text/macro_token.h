#pragma once
// Splitting a macro reference such as !TBL%MYTABLE into its name and its
// default text.
#include <string>
#include <string_view>

namespace sqllayer {

// With a "%" in `token`: `name_part` := the text before the first "%",
// `default_text` := the text after it (only the first "%" splits). Without
// one: `name_part` := the token and `default_text` stays as it was. Either way
// `prefix` is put in front of the name when the token does not begin with it.
void SplitMacroToken(std::string_view token, char prefix, std::string& default_text,
                     std::string& name_part);

}  // namespace sqllayer
