/*
 * Names variant type codes for the messages of conversion errors.
 */
#include "runtime/var_type.h"

namespace runtime {

namespace {

const char* KindName(TVarType kind) {
  switch (kind) {
    case varEmpty: return "Empty";
    case varNull: return "Null";
    case varSmallint: return "Smallint";
    case varInteger: return "Integer";
    case varSingle: return "Single";
    case varDouble: return "Double";
    case varCurrency: return "Currency";
    case varDate: return "Date";
    case varOleStr: return "OleStr";
    case varDispatch: return "Dispatch";
    case varError: return "Error";
    case varBoolean: return "Boolean";
    case varVariant: return "Variant";
    case varUnknown: return "Unknown";
    case varShortInt: return "ShortInt";
    case varByte: return "Byte";
    case varWord: return "Word";
    case varLongWord: return "LongWord";
    case varInt64: return "Int64";
    case varUInt64: return "UInt64";
    case varString: return "String";
    default: return "Unknown";
  }
}

}  // namespace

// Only the low 12 bits choose the name, so varByRef is left out of it, and codes with no name,
// such as 14, read Unknown. varArray adds a prefix, so varArray | varVariant reads Array Variant.
std::string VarTypeName(TVarType type) {
  std::string name = KindName(type & varTypeMask);
  if (type & varArray) name = "Array " + name;
  return name;
}

}  // namespace runtime
