// The parameter scan of a query's text: finds named parameters (":NAME",
// "?NAME", ':"Quoted Name"') and macros outside strings and comments, and in
// generate mode writes the text with every parameter reference replaced by
// "?" and blanks of the same length.
#include <any>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dbclient/vd_errors.h"
#include "dbclient/owner_chain.h"
#include "sqllayer/statement/sql_query.h"
#include "sqllayer/statement/xsqlda.h"
#include "sqllayer/statement/xsqlvar.h"
#include "sqllayer/text/clause_tests.h"
#include "sqllayer/text/macro_token.h"

namespace sqllayer {

namespace {

constexpr std::size_t kMacroNameLimit = 255;

bool IsNameChar(char c) {
  return c == '#' || c == '$' || c == '%' || c == '.' || c == '_' || (c >= '0' && c <= '9') ||
         (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsBlankOrLineEnd(char c) { return c == ' ' || c == '\r' || c == '\n'; }

// What may follow the AS that opens an EXECUTE BLOCK's body.
bool EndsAsKeyword(char c) {
  return c == '\0' || c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '"' || c == '(' || c == '-' ||
         c == '/' || c == ';';
}

// What may stand before a keyword: the text start or one of these.
bool PrecedesKeyword(char c) {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '"' || c == ')' || c == ';';
}

// A reference inside a WHERE clause stands alone unless an arithmetic or
// concatenation operator follows it (a following comment does not count).
bool StandsAloneAt(std::string_view text, std::size_t q, bool in_where) {
  if (!in_where) return false;
  while (q < text.size() && (text[q] == '\t' || text[q] == '\n' || text[q] == '\r' || text[q] == ' ')) ++q;
  if (q >= text.size()) return true;
  const char next = q + 1 < text.size() ? text[q + 1] : '\0';
  switch (text[q]) {
    case '*': case '+': case '|':
      return false;
    case '-':
      return next == '-';
    case '/':
      return next == '*';
    default:
      return true;
  }
}

struct Reference {
  std::string name;
  bool is_macro;
  bool in_where;
  bool stands_alone;
  bool quoted;
  int32_t start;
  int32_t end;
};

enum class ScanState { Normal, BlockComment, String, ParamName, MacroName, LineComment };

[[noreturn]] void RaiseParseError(const TVdSqlQuery* query, const char* reason) {
  dbclient::RaiseClientError(51, {dbclient::FullComponentName(query), reason});
}

// The first entry of `area` registered under `name` that was not taken yet,
// marked taken; null when none is left. A name registered more than once
// hands out its entries in the order of its registrations.
TVdXSQLVAR* TakeEntry(TVdXSQLDA& area, const std::string& name, std::vector<bool>& taken) {
  const runtime::TStringList& names = area.Names();
  std::size_t entry = 0;
  if (!names.Find(name, entry)) return nullptr;
  for (; entry < names.Count() && names.CompareStrings(names[entry], name) == 0; ++entry) {
    const auto index = static_cast<std::size_t>(std::any_cast<int32_t>(names.Objects(entry)));
    if (taken[index]) continue;
    taken[index] = true;
    return &area.Var(static_cast<int32_t>(index));
  }
  return nullptr;
}

}  // namespace

bool TVdSqlQuery::HasNoParamMarkers(std::string_view text) const {
  if (text.size() < 2) return true;
  enum class State { Normal, String, BlockComment, LineComment } state = State::Normal;
  char quote = 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    const char before = text[i - 1];
    switch (state) {
      case State::Normal:
        if (c == '\'' || c == '"') {
          quote = c;
          state = State::String;
        } else if (c == '*' && before == '/') {
          state = State::BlockComment;
        } else if (c == '-' && before == '-') {
          state = State::LineComment;
        } else if (c == ':' || c == '?' || c == macro_prefix_) {
          return false;
        }
        break;
      case State::String:
        if (c == quote) state = State::Normal;
        break;
      case State::BlockComment:
        if (c == '/' && before == '*') state = State::Normal;
        break;
      case State::LineComment:
        if (c == '\r') state = State::Normal;
        break;
    }
  }
  return true;
}

void TVdSqlQuery::ScanParams(std::string_view text, TScanMode mode) {
  const bool generate = mode == TScanMode::Generate;
  const int32_t length = static_cast<int32_t>(text.size());
  auto at = [&](int32_t i) { return i >= 0 && i < length ? text[static_cast<std::size_t>(i)] : '\0'; };
  const TStatementKind kind = scanner_.StatementKind();
  const bool tracks_where = kind != TStatementKind::ExecuteProcedure && kind != TStatementKind::ExecuteBlock;
  const bool loading = dbclient::IsLoadingInOwnerChain(this);

  std::string output;
  if (generate) {
    sql_is_utf8_ = false;
    output.reserve(text.size());
  }
  auto emit = [&](char c) {
    if (generate) output.push_back(c);
  };
  auto span = macro_value_spans_.begin();
  // The end (0-based, exclusive) of the macro value being scanned; -1
  // outside values.
  int32_t value_end = -1;

  ScanState state = ScanState::Normal;
  char quote = 0;
  bool quoted = false;
  bool single_prefix = false;
  std::string name;
  int32_t start = 0;
  bool in_where = false;
  int32_t depth = 0;
  bool before_block_body = true;
  std::vector<Reference> references;
  auto record = [&](int32_t end, std::size_t after) {
    references.push_back({std::move(name), state == ScanState::MacroName, in_where,
                          StandsAloneAt(text, after, in_where), quoted, start, end});
    state = ScanState::Normal;
    quoted = false;
    name.clear();
  };

  for (int32_t i = 0; i < length; ++i) {
    // A macro value put into the text is scanned for parameters on its own:
    // a string or comment it leaves open ends with it, a parameter name ends
    // at its end, and a macro prefix in it is an ordinary character.
    if (i == value_end) {
      value_end = -1;
      if (state == ScanState::String || state == ScanState::BlockComment || state == ScanState::LineComment) {
        state = ScanState::Normal;
      }
    }
    if (generate && state == ScanState::Normal && span != macro_value_spans_.end() && span->first == i) {
      value_end = span->first + span->second;
      ++span;
      if (i == value_end) {
        value_end = -1;
        --i;
        continue;
      }
    }
    const bool in_value = value_end != -1;
    const char c = text[static_cast<std::size_t>(i)];
    const char next = in_value && i + 1 == value_end && state == ScanState::ParamName ? '\0' : at(i + 1);
    if (state == ScanState::Normal && tracks_where) {
      if (!in_where) {
        if (IsWhereAt(text, i + 1)) {
          in_where = true;
          depth = 0;
        }
      } else {
        if (c == '(') ++depth;
        if (c == ')') --depth;
        in_where = depth >= 0 && !IsClauseEndAt(text, i + 1);
      }
    }
    switch (state) {
      case ScanState::Normal:
        if (c == '\'' || c == '"') {
          quote = c;
          state = ScanState::String;
        } else if (c == '-' && next == '-') {
          state = ScanState::LineComment;
        } else if (c == '/' && next == '*') {
          state = ScanState::BlockComment;
          emit(c);
          emit(next);
          ++i;
          continue;
        } else if ((c == ':' || c == '?') && scanner_.MarkersAllowed() && before_block_body) {
          state = ScanState::ParamName;
          start = i + 1;
          emit('?');
          continue;
        } else if ((c == 'A' || c == 'a') && kind == TStatementKind::ExecuteBlock && before_block_body &&
                   i + 2 < length && (next == 'S' || next == 's') && EndsAsKeyword(at(i + 2)) &&
                   (i == 0 || PrecedesKeyword(at(i - 1)))) {
          before_block_body = false;
        } else if (c == macro_prefix_ && !in_value) {
          state = ScanState::MacroName;
          single_prefix = next != macro_prefix_;
          if (single_prefix) name.assign(1, c);
          start = i + 1;
          emit(' ');
          continue;
        }
        break;
      case ScanState::BlockComment:
        if (c == '\0') RaiseParseError(this, "EOF in comment detected");
        if (c == '*' && next == '/') state = ScanState::Normal;
        break;
      case ScanState::String:
        if (c == '\0') RaiseParseError(this, "EOF in string detected");
        if (c == quote) {
          if (next == quote) {
            emit(c);
            ++i;
          } else {
            state = ScanState::Normal;
          }
        }
        break;
      case ScanState::LineComment:
        if (c == '\0' || c == '\n' || c == '\r') state = ScanState::Normal;
        break;
      case ScanState::ParamName:
      case ScanState::MacroName: {
        const bool param = state == ScanState::ParamName;
        if (param && c == '"' && !quoted && name.empty()) {
          quoted = true;
          emit(' ');
          if (next == '"') {
            if (loading) return;
            RaiseParseError(this, "Parameter name expected");
          }
          continue;
        }
        const bool takes = c != '\0' && (quoted || (param ? IsNameChar(c) : !single_prefix || !IsBlankOrLineEnd(c)));
        if (!takes) {
          if (loading) return;
          RaiseParseError(this, "Parameter name expected");
        }
        name.push_back(c);
        emit(' ');
        if (param && quoted) {
          if (next == '"') {
            emit(' ');
            ++i;
            record(i + 1, static_cast<std::size_t>(i) + 1);
          }
        } else if (param) {
          if (!IsNameChar(next)) record(i + 1, static_cast<std::size_t>(i) + 1);
        } else if (single_prefix) {
          if (next == '\0' || IsBlankOrLineEnd(next)) record(i + 1, static_cast<std::size_t>(i) + 1);
        } else if (next == macro_prefix_) {
          emit(' ');
          ++i;
          record(i + 1, static_cast<std::size_t>(i) + 1);
        }
        continue;
      }
    }
    emit(text[static_cast<std::size_t>(i)]);
  }
  switch (state) {
    case ScanState::String:
      RaiseParseError(this, "EOF in string detected");
    case ScanState::BlockComment:
      RaiseParseError(this, "EOF in comment detected");
    case ScanState::ParamName:
    case ScanState::MacroName:
      if (loading) return;
      RaiseParseError(this, "Parameter name expected");
    default:
      break;
  }
  if (generate) statement_text_ = std::move(output);

  int32_t count = 0;
  for (const Reference& reference : references) count += generate && reference.is_macro ? 0 : 1;
  auto area = std::make_unique<TVdXSQLDA>(true);
  area->SetQuery(this);
  area->SetCount(count);
  // Parameters that keep their names keep their values.
  TVdXSQLDA& replaced = generate ? *server_params_ : *user_params_;
  std::vector<bool> taken(static_cast<std::size_t>(replaced.Count()), false);
  // Every entry gets its starting value before any name is registered: a
  // value given to a name applies to all its occurrences, and would reach
  // the values already carried over into earlier ones.
  std::vector<std::pair<std::string, bool>> names;
  names.reserve(static_cast<std::size_t>(count));
  int32_t index = 0;
  for (const Reference& reference : references) {
    if (generate && reference.is_macro) continue;
    TVdXSQLVAR& var = area->Var(index++);
    if (reference.is_macro) {
      // The default is split off after the prefix, so that a prefix "%"
      // is not taken for the start of the default.
      std::string_view token = reference.name;
      if (!token.empty() && token.front() == macro_prefix_) token.remove_prefix(1);
      std::string default_text;
      std::string name_part;
      SplitMacroToken(token, macro_prefix_, default_text, name_part);
      names.emplace_back(name_part.substr(name_part.empty() ? 0 : 1, kMacroNameLimit), false);
      var.SetValue(SQL_TEXT, static_cast<int>(default_text.size()), TValueChange::StoreData, default_text.data());
      var.SetIsMacro(true);
      const bool quoted_macro = !default_text.empty() && default_text.front() == '#';
      var.SetQuotedMacro(quoted_macro);
      var.SetMacroDefault(quoted_macro ? default_text.substr(1) : default_text);
    } else {
      names.emplace_back(reference.name, reference.quoted);
      const bool is_null = true;
      var.SetValue(0, 0, TValueChange::ApplyNull, &is_null);
      if (!generate) var.SqlVar()->sqltype = 0;
      var.SetValueAssigned(false);
      var.SetInWhere(reference.in_where);
      var.SetStandsAlone(reference.stands_alone);
    }
    var.SetMarkers(reference.start, reference.end);
  }
  for (index = 0; index < count; ++index) {
    const auto& [name, as_is] = names[static_cast<std::size_t>(index)];
    area->AddName(name, index, as_is);
    TVdXSQLVAR& var = area->Var(index);
    TVdXSQLVAR* old = TakeEntry(replaced, var.Name(), taken);
    if (old != nullptr && old->SQLType() != SQL_BLOB) {
      var.ExchangeValue(*old);
      var.SetAppliedValue(old->AppliedValue());
    }
  }
  (generate ? server_params_ : user_params_) = std::move(area);
}

}  // namespace sqllayer
