// Describing a prepared statement: its parameters and columns, the user's
// parameter values aligned with what the server described, and the array
// objects of array columns.
#include <algorithm>
#include <memory>
#include <string>

#include "dbclient/vd_errors.h"
#include "dbclient/status_vector.h"
#include "dbclient/text/string_list_difference.h"
#include "sqllayer/array/vd_array.h"
#include "sqllayer/database/sql_database.h"
#include "sqllayer/statement/sql_query.h"
#include "sqllayer/statement/xsqlda.h"
#include "sqllayer/statement/xsqlvar.h"
#include "sqllayer/statement/record_buffers.h"

namespace sqllayer {

namespace {

// The size of an array identifier, the least an array column's buffer holds.
constexpr uint32_t kArrayIdSize = sizeof(ISC_QUAD);

// These are the types whose value AlignParamTypes reads through AsFloat and sets again as a
// date-time when the server describes a date or time stamp.
bool HoldsDayCount(int32_t sql_type) {
  return sql_type == SQL_DOUBLE || sql_type == SQL_FLOAT || sql_type == SQL_D_FLOAT || sql_type == SQL_INT64;
}

}  // namespace

// Describes parameters into server_params_ and then, for statement types that return rows, the
// columns. After that it aligns the user values and binds the array columns. With macros applied,
// the assigned values in server_params_ are saved before the describe overwrites the records and
// written back after Initialize. Without macros, user parameters are matched to server parameters
// by position.
void TVdSqlQuery::DescribeStatement() {
  TVdSqlDatabase& database = *GetDatabase();
  dbclient::IClientLibrary& library = database.GetClientLibrary();
  // With macros put into the text, the server parameters are the ones the user assigns; otherwise
  // it is the user area.
  TVdXSQLDA& reference = macros_applied_ ? *server_params_ : *user_params_;
  // An area that never held an entry has no XSQLDA to describe into.
  if (reference.AsXSQLDA() != nullptr && server_params_->AsXSQLDA() != nullptr) {
    if (macros_applied_) SaveOrRestoreParamValues(*server_params_, true);
    CheckStatementCall(library.isc_dsql_describe_bind(dbclient::CurrentStatusVector(), &statement_handle_,
                                                      database.SQLDialect(), server_params_->AsXSQLDA()),
                       true);
    // Runs before Initialize, reading the types just described into the server records.
    if (!macros_applied_) AlignParamsByPosition();
  }
  // Sizes each server record's data buffer to its described size and sets or frees its null
  // indicator.
  server_params_->Initialize();
  // Restored only after Initialize, so the values go into buffers of the described size.
  if (macros_applied_) SaveOrRestoreParamValues(*server_params_, false);
  if (statement_type_ == kStatementSelect || statement_type_ == kStatementExecProcedure ||
      statement_type_ == kStatementSelectForUpdate) {
    // The prepare described into an area of one entry, so sqld holds the real column count. For
    // example, 5 columns against sqln 1 grows the area to 5 and describes again, while 1 column
    // keeps the existing description.
    const ISC_SHORT reported = columns_->AsXSQLDA()->sqld;
    if (reported > columns_->AsXSQLDA()->sqln) {
      columns_->SetCount(reported);
      CheckStatementCall(library.isc_dsql_describe(dbclient::CurrentStatusVector(), &statement_handle_,
                                                   database.SQLDialect(), columns_->AsXSQLDA()),
                         true);
    } else if (reported == 0) {
      // With no columns, Initialize walks no records.
      columns_->SetCount(0);
    }
    columns_->Initialize();
  } else {
    // Any other statement type returns no columns.
    columns_->SetCount(0);
  }
  AlignParamTypes();
  BindArrayColumns();
}

// Pairs entries by index up to the shorter area, and extra entries on either side stay as they
// are. A null user value takes the described type, scale, length and subtype plus a buffer of the
// described size, and stays null. A non-null scalar aimed at a blob or array parameter is read as
// text, retyped to the described type and then set again from that text.
void TVdSqlQuery::AlignParamsByPosition() {
  // Without macros put in, user and server parameters correspond by position.
  const int32_t count = std::min(user_params_->Count(), server_params_->Count());
  for (int32_t i = 0; i < count; ++i) {
    TVdXSQLVAR& user = user_params_->Var(i);
    TVdXSQLVAR& server = server_params_->Var(i);
    const XSQLVAR& described = *server.SqlVar();
    XSQLVAR& record = *user.SqlVar();
    if (user.IsNull()) {
      record.sqltype = described.sqltype;
      record.sqlscale = described.sqlscale;
      record.sqllen = described.sqllen;
      record.sqlsubtype = described.sqlsubtype;
      // A type with no known size gets an empty buffer instead of an error.
      ResizeRecordData(record, DescribedDataSize(described).value_or(0));
      // Set again after the retyping, so the parameter is still sent as null.
      user.SetIsNull(true);
    } else if (server.IsBlobOrArray() && !user.IsBlobOrArray()) {
      // SQL_TEXT data is copied raw for sqllen bytes, padding included; any other type converts
      // through AsString.
      const std::string text = user.SQLType() == SQL_TEXT
                                   ? std::string(record.sqldata, static_cast<std::size_t>(record.sqllen))
                                   : user.AsString();
      record.sqltype = described.sqltype;
      record.sqllen = described.sqllen;
      ResizeRecordData(record, static_cast<uint32_t>(described.sqllen));
      record.sqlsubtype = described.sqlsubtype;
      user.SetDescribedType(server.SQLType());
      server.SetDescribedType(server.SQLType());
      user.SetDescribedSubtype(described.sqlsubtype);
      // The text setter converts for the described type of a prepared query.
      prepared_ = true;
      user.SetAsString(text);
    }
  }
}

// Works only when macros were applied. Each user parameter is looked up in the server area by its
// name in double quotes, and entries with no match are skipped. MacroParamNames is rebuilt from
// both areas' name lists.
void TVdSqlQuery::AlignParamTypes() {
  // Cleared first, so the list is empty whenever no macros were applied.
  macro_param_names_.Clear();
  if (!macros_applied_) return;
  for (int32_t i = 0; i < user_params_->Count(); ++i) {
    TVdXSQLVAR& user = user_params_->Var(i);
    TVdXSQLVAR* server = server_params_->ByName('"' + user.Name() + '"');
    if (server == nullptr) continue;
    const int32_t server_type = server->SQLType();
    // For example, a user value held as a double of 45000.5 against a time-stamp parameter is
    // passed to SetAsDateTime as 45000.5.
    if ((server_type == SQL_TIMESTAMP || server_type == SQL_TYPE_DATE) && HoldsDayCount(user.SQLType())) {
      user.SetAsDateTime(user.AsFloat());
    } else if (server->IsBlobOrArray() && server_type != user.SQLType()) {
      const bool was_null = user.IsNull();
      const bool array = server_type == SQL_ARRAY;
      // An array value is not carried over as text; only its subtype is, and when the value is
      // null it also takes the server's quad.
      const std::string text = array ? std::string() : user.AsString();
      user.SqlVar()->sqlsubtype = server->SQLSubtype();
      if (was_null) {
        // The server's identifier is copied, then the entry is marked null again.
        user.SetAsQuad(server->AsQuad());
        user.SetIsNull(true);
      } else if (!array) {
        user.SetAsString(text);
      }
    }
  }
  dbclient::StringListDifference(server_params_->Names(), user_params_->Names(), macro_param_names_);
}

// Saving copies a value into AppliedValue only when one was assigned. Restoring skips blob and
// array entries, and an entry with no saved value that is SQL_VARYING is turned into SQL_TEXT.
void TVdSqlQuery::SaveOrRestoreParamValues(TVdXSQLDA& area, bool save) {
  for (int32_t i = 0; i < area.Count(); ++i) {
    TVdXSQLVAR& var = area.Var(i);
    if (save) {
      if (var.ValueAssigned()) var.SetAppliedValue(var.AsVariant());
    } else if (!var.IsBlobOrArray()) {
      if (!var.AppliedValue().IsEmpty()) {
        var.SetAsVariant(var.AppliedValue());
      } else if (var.SQLType() == SQL_VARYING) {
        var.SqlVar()->sqltype = SQL_TEXT;
      }
    }
  }
}

// keep_buffer is true, so column buffers keep the size Initialize gave them and only the array
// object is attached.
void TVdSqlQuery::BindArrayColumns() {
  for (int32_t i = 0; i < columns_->Count(); ++i) {
    TVdXSQLVAR& column = columns_->Var(i);
    if (!column.IsArrayColumn()) continue;
    BindArrayColumn(&column, RelationNameField(*column.SqlVar()), SqlNameField(*column.SqlVar()), true);
  }
}

void TVdSqlQuery::BindArrayColumn(TVdXSQLVAR* entry, const std::string& table_name,
                                   const std::string& column_name, bool keep_buffer) {
  if (entry == nullptr) dbclient::RaiseClientError(32);
  // An array object made for an earlier statement's column, or for a record
  // that has moved since, would read another array or a freed record.
  const TVdArray* array = entry->ColumnArray();
  // The object is kept only when it points at this very record and names the same table and
  // column; otherwise a new one replaces it through the unique_ptr.
  if (array == nullptr || array->ArrayColumn() != entry->SqlVar() || array->ArrayRelationName() != table_name ||
      array->ArrayFieldName() != column_name) {
    entry->SetColumnArray(std::make_unique<TVdArray>(GetDatabase()->GetClientLibrary(), entry->SqlVar(),
                                                       DatabaseHandleAddress(), TransactionHandleAddress(),
                                                       table_name, column_name));
  }
  if (keep_buffer) return;
  XSQLVAR& record = *entry->SqlVar();
  // The buffer is sized to zero, then to the larger of the slice size and 8 bytes. For example, a
  // 4-byte slice still gets 8 and a 400-byte slice gets 400.
  ResizeRecordData(record, 0);
  ResizeRecordData(record, std::max(static_cast<uint32_t>(entry->ColumnArray()->SliceSize()), kArrayIdSize));
  // The plain type is assigned, so the record's nullable bit is cleared.
  record.sqltype = SQL_ARRAY;
}

}  // namespace sqllayer
