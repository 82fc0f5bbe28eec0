#pragma once
// The events a database raises around the swap files of its blob streams.
// Each names the blob's table, column and row key values and the swap file.
// A Before-event may change the file name and refuse the load or save by
// clearing its flag. The events run outside the swap-file lock.
#include <functional>
#include <string>

#include "dbclient/values/dyn_array.h"

namespace sqllayer {

class TVdBlobStream;

using TBeforeLoadBlobFromSwap =
    std::function<void(const std::string& table_name, const std::string& field_name,
                       const dbclient::TDynArray& key_values, std::string& file_name, bool& can_load)>;
using TAfterLoadBlobFromSwap =
    std::function<void(const std::string& table_name, const std::string& field_name,
                       const dbclient::TDynArray& key_values, const std::string& file_name)>;
using TBeforeSaveBlobToSwap =
    std::function<void(const std::string& table_name, const std::string& field_name,
                       const dbclient::TDynArray& key_values, TVdBlobStream& stream, std::string& file_name,
                       bool& can_save)>;
using TAfterSaveBlobToSwap = TAfterLoadBlobFromSwap;

struct TBlobSwapEvents {
  TBeforeLoadBlobFromSwap BeforeLoadBlobFromSwap;
  TAfterLoadBlobFromSwap AfterLoadBlobFromSwap;
  TBeforeSaveBlobToSwap BeforeSaveBlobToSwap;
  TAfterSaveBlobToSwap AfterSaveBlobToSwap;
};

}  // namespace sqllayer
