/*
 * Names the 83 database parameter block item codes, in code order, so that a code can be shown by
 * name: code c is found at index c - 1, so the first entry names code 1 and the last names code
 * 83.
 */
#include "dbclient/dpb_parameter_names.h"

namespace dbclient {

// The position of an entry is its lookup. Inserting, removing or moving an entry shifts the name
// of every later code, and the array size must equal the highest named code, since a code above it
// has no slot.
const std::array<const char*, 83> DpbParameterNames = {
    "cdd_pathname", "allocation", "journal", "page_size", "num_buffers",
    "buffer_length", "debug", "garbage_collect", "verify", "sweep",
    "enable_journal", "disable_journal", "dbkey_scope", "number_of_users", "trace",
    "no_garbage_collect", "damaged", "license", "sys_user_name", "encrypt_key",
    "activate_shadow", "sweep_interval", "delete_shadow", "force_write", "begin_log",
    "quit_log", "no_reserve", "user_name", "password", "password_enc",
    "sys_user_name_enc", "interp", "online_dump", "old_file_size", "old_num_files",
    "old_file", "old_start_page", "old_start_seqno", "old_start_file", "drop_walfile",
    "old_dump_id", "wal_backup_dir", "wal_chkptlen", "wal_numbufs", "wal_bufsize",
    "wal_grp_cmt_wait", "lc_messages", "lc_ctype", "cache_manager", "shutdown",
    "online", "shutdown_delay", "reserved", "overwrite", "sec_attach",
    "disable_wal", "connect_timeout", "dummy_packet_interval", "gbak_attach", "sql_role_name",
    "set_page_buffers", "working_directory", "sql_dialect", "set_db_readonly", "set_db_sql_dialect",
    "gfix_attach", "gstat_attach", "gbak_ods_version", "gbak_ods_minor_version", "set_group_commit",
    "gbak_validate", "client_interbase_var", "admin_option", "flush_interval", "instance_name",
    "old_overwrite", "archive_database", "archive_journals", "archive_sweep", "archive_dumps",
    "archive_recover", "recover_until", "force",
};

}  // namespace dbclient
