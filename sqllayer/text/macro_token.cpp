/*
 * Splits a macro token at its first "%": with prefix '!', "TBL%MYTABLE" gives the name "!TBL" and
 * the default "MYTABLE", while "!TBL" alone leaves default_text untouched.
 */
#include "sqllayer/text/macro_token.h"

namespace sqllayer {

void SplitMacroToken(std::string_view token, char prefix, std::string& default_text,
                     std::string& name_part) {
  const auto percent = token.find('%');
  std::string name;
  if (token.empty() || token.front() != prefix) name += prefix;
  name += token.substr(0, percent);
  if (percent != std::string_view::npos) default_text = std::string(token.substr(percent + 1));
  name_part = std::move(name);
}

}  // namespace sqllayer
