// Taking up a query's SQL text: parsing it into the user's parameters,
// putting macro values and null comparisons into the text that the server
// prepares, and deciding when that text must be built again.
#include <string>

#include "sqllayer/statement/sql_query.h"
#include "sqllayer/statement/xsqlda.h"
#include "sqllayer/statement/xsqlvar.h"

namespace sqllayer {

namespace {

// One SQL string literal: quoted at both ends, every quote inside doubled.
bool IsOneStringLiteral(const std::string& value) {
  if (value.size() < 2 || value.front() != '\'' || value.back() != '\'') return false;
  for (std::size_t i = 1; i + 1 < value.size(); ++i) {
    if (value[i] != '\'') continue;
    if (value[i + 1] != '\'' || i + 2 == value.size()) return false;
    ++i;
  }
  return true;
}

// The text a quoted macro puts in: a literal stays as it is; anything else,
// without a leading "#", goes between single quotes with its quotes doubled.
std::string QuoteMacroValue(const std::string& value) {
  if (IsOneStringLiteral(value)) return value;
  std::string quoted = "'";
  for (std::size_t i = !value.empty() && value.front() == '#' ? 1 : 0; i < value.size(); ++i) {
    if (value[i] == '\'') quoted.push_back('\'');
    quoted.push_back(value[i]);
  }
  quoted.push_back('\'');
  return quoted;
}

// Skipped walking left from a parameter to its comparison operator.
bool SkippedBeforeMarker(char c) {
  return c == '\0' || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '"' || c == '(' || c == '-' ||
         c == '/' || c == ';';
}

}  // namespace

void TVdSqlQuery::PreprocessSQL() {
  std::string text;
  for (const std::string& line : sql_) text.append(line).append("\r\n");
  scanner_.SetText(text);
  if (update_count_ > 0) return;
  ++sql_change_count_;
  sql_stamp_ = "-1";
  param_check_in_effect_ = param_check_;
  macro_value_spans_.clear();
  if (param_check_in_effect_ && sql_.Count() > 0 && !HasNoParamMarkers(text)) {
    ScanParams(text, TScanMode::Parse);
    statement_text_ = user_params_->Count() == 0 ? text : std::string();
    // A macro's default may bring parameters of its own: the server's
    // parameters are known only once the text is generated.
    for (int32_t i = 0; i < user_params_->Count(); ++i) {
      if (user_params_->Var(i).IsMacro()) params_stale_ = true;
    }
  } else {
    user_params_->SetCount(0);
    server_params_->SetCount(0);
    statement_text_ = text;
  }
  FreeHandle();
  sql_parsed_ = true;
  sql_is_utf8_ = false;
}

void TVdSqlQuery::EndUpdate() {
  if (update_count_ > 0 && --update_count_ == 0) PreprocessSQL();
}

TVdXSQLDA& TVdSqlQuery::GetUserParams() {
  if (user_params_->AsXSQLDA() == nullptr && !sql_parsed_) PreprocessSQL();
  return *user_params_;
}

std::string TVdSqlQuery::ApplyMacrosAndNulls() {
  macros_applied_ = false;
  macro_value_spans_.clear();
  const std::string& source = scanner_.Text();
  const int32_t source_length = static_cast<int32_t>(source.size());
  // The text is built from left to right: source up to each replacement,
  // then the replacement.
  std::string text;
  text.reserve(source.size());
  // The last source position replaced so far; rewrites never reach back over it.
  int32_t replaced_up_to = 0;
  // Returns where the replacement starts in the text (0-based).
  auto replace = [&](int32_t from, int32_t to, const std::string& replacement) {
    text.append(source, static_cast<std::size_t>(replaced_up_to),
                static_cast<std::size_t>(from - 1 - replaced_up_to));
    const auto at = static_cast<int32_t>(text.size());
    text += replacement;
    replaced_up_to = to;
    macros_applied_ = true;
    return at;
  };
  const bool null_checks = NullChecksInEffect();
  TVdXSQLDA& params = GetUserParams();
  for (int32_t i = 0; i < params.Count(); ++i) {
    TVdXSQLVAR& var = params.Var(i);
    if (var.MarkerStart() <= replaced_up_to || var.MarkerEnd() > source_length) continue;
    if (var.IsMacro()) {
      std::string value = var.AsString();
      const std::string replacement = var.QuotedMacro() ? QuoteMacroValue(value) : value;
      macro_value_spans_.emplace_back(replace(var.MarkerStart(), var.MarkerEnd(), replacement),
                                      static_cast<int32_t>(replacement.size()));
      var.SetAppliedValue(std::move(value));
      continue;
    }
    var.SetAppliedValue(runtime::Variant());
    if (!null_checks || !var.InWhere() || !var.StandsAlone() || !var.IsNull()) continue;
    int32_t k = var.MarkerStart() - 1;
    bool bracket = false;
    while (k > 1 && SkippedBeforeMarker(source[static_cast<std::size_t>(k - 1)])) {
      bracket = bracket || source[static_cast<std::size_t>(k - 1)] == '(';
      --k;
    }
    // A bracket between operator and marker would be left unmatched.
    if (bracket || k < 1) continue;
    const char c = source[static_cast<std::size_t>(k - 1)];
    const char before = k > 1 ? source[static_cast<std::size_t>(k - 2)] : '\0';
    int32_t from = 0;
    const char* words = nullptr;
    if (c == '=' && (before == '!' || before == '^' || before == '~')) {
      from = k - 1;
      words = " IS NOT NULL ";
    } else if (c == '=' && before != '<' && before != '>') {
      from = k;
      words = " IS NULL ";
    } else if (c == '>' && before == '<') {
      from = k - 1;
      words = " IS NOT NULL ";
    }
    if (words == nullptr || from <= replaced_up_to) continue;
    replace(from, var.MarkerEnd(), words);
    var.SetAppliedValue(runtime::Variant::Null());
  }
  text.append(source, static_cast<std::size_t>(replaced_up_to));
  return text;
}

bool TVdSqlQuery::NullChecksInEffect() const {
  return (query_options_ & NoIsNullSubstitution) == 0 &&
         ((query_state_ & NullCheckInPrepare) != 0 || (query_state_ & Preparing) == 0);
}

bool TVdSqlQuery::NeedsRegeneration() {
  if (!prepared_ || params_stale_) return true;
  // A null value changes the text only where comparisons with it are
  // rewritten; while preparing they are not, so there it changes nothing.
  const bool null_checks = NullChecksInEffect();
  TVdXSQLDA& params = GetUserParams();
  for (int32_t i = 0; i < params.Count(); ++i) {
    TVdXSQLVAR& var = params.Var(i);
    const runtime::Variant& applied = var.AppliedValue();
    if (var.IsMacro()) {
      if (applied.IsEmpty() || applied.IsNull() || applied.ToString() != var.AsString()) return true;
    } else if (null_checks && var.StandsAlone() && var.IsNull() != applied.IsNull()) {
      return true;
    }
  }
  return false;
}

void TVdSqlQuery::RegenerateServerSQL() {
  if (IsDesigning()) return;
  Close();
  FreeHandle();
  ScanParams(ApplyMacrosAndNulls(), TScanMode::Generate);
  params_stale_ = false;
}

}  // namespace sqllayer
