#pragma once
// The routines of DuckDB's C API that hueprep uses, loaded when a Parquet
// file is first read or written: the library is some 60 MB, which no run that reads
// text should map.
#if HUEPREP_DUCKDB
#include <duckdb.h>

#define HUEPREP_DUCKDB_ROUTINES(X)    \
  X(create_config)                    \
  X(set_config)                       \
  X(destroy_config)                   \
  X(open_ext)                         \
  X(close)                            \
  X(connect)                          \
  X(disconnect)                       \
  X(free)                             \
  X(query)                            \
  X(destroy_result)                   \
  X(result_error)                     \
  X(column_count)                     \
  X(column_name)                      \
  X(column_logical_type)              \
  X(get_type_id)                      \
  X(list_type_child_type)             \
  X(array_type_child_type)            \
  X(array_type_array_size)            \
  X(destroy_logical_type)             \
  X(value_int64)                      \
  X(value_is_null)                    \
  X(row_count)                        \
  X(prepare)                          \
  X(prepare_error)                    \
  X(destroy_prepare)                  \
  X(pending_prepared_streaming)       \
  X(pending_error)                    \
  X(destroy_pending)                  \
  X(execute_pending)                  \
  X(fetch_chunk)                      \
  X(destroy_data_chunk)               \
  X(data_chunk_get_size)              \
  X(data_chunk_get_vector)            \
  X(vector_get_data)                  \
  X(vector_get_validity)              \
  X(string_t_length)                  \
  X(string_t_data)                    \
  X(create_table_function)            \
  X(destroy_table_function)           \
  X(table_function_set_name)          \
  X(table_function_set_extra_info)    \
  X(table_function_set_bind)          \
  X(table_function_set_init)          \
  X(table_function_set_function)      \
  X(register_table_function)          \
  X(bind_get_extra_info)              \
  X(bind_add_result_column)           \
  X(function_get_extra_info)          \
  X(function_get_init_data)           \
  X(init_set_init_data)               \
  X(init_set_error)                   \
  X(create_logical_type)              \
  X(vector_size)                      \
  X(vector_assign_string_element_len) \
  X(data_chunk_set_size)

namespace hueprep::parquet {

struct duckdb_routines {
#define HUEPREP_DUCKDB_POINTER(name) decltype(&::duckdb_##name) name;
  HUEPREP_DUCKDB_ROUTINES(HUEPREP_DUCKDB_POINTER)
#undef HUEPREP_DUCKDB_POINTER
};

}  // namespace hueprep::parquet
#endif

namespace hueprep::parquet {

struct duckdb_routines;

// The routines, or nullptr, with the reason and the command that installs
// the library in `why`, when DuckDB cannot be loaded.
const duckdb_routines* duckdb(const char*& why);

}  // namespace hueprep::parquet
