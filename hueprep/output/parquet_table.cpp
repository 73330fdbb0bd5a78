#include "hueprep/output/parquet_table.h"

#include <string>
#include <vector>

#include "hueprep/formats/parquet/duckdb_library.h"
#include "hueprep/select/colours.h"

namespace hueprep {

bool load_parquet_writing(const char*& why) { return parquet::duckdb(why) != nullptr; }

#if HUEPREP_DUCKDB
namespace {

using parquet::duckdb_routines;

const char* sql_type(column_kind kind) {
  switch (kind) {
    case column_kind::text:
      return "VARCHAR";
    case column_kind::integer:
      return "BIGINT";
    case column_kind::single:
      return "FLOAT";
    case column_kind::real:
      break;
  }
  return "DOUBLE";
}

// A database of its own, in memory, on one thread, so that the file's bytes
// never depend on the machine; closed with everything it holds.
class database {
 public:
  explicit database(const duckdb_routines& db) : db_(db) {}
  database(const database&) = delete;
  database& operator=(const database&) = delete;
  ~database() {
    if (appender_ != nullptr) db_.appender_destroy(&appender_);
    if (connection_ != nullptr) db_.disconnect(&connection_);
    if (database_ != nullptr) db_.close(&database_);
  }

  bool open(std::string& why) {
    duckdb_config config;
    if (db_.create_config(&config) != DuckDBSuccess) {
      why = "DuckDB cannot make its configuration";
      return false;
    }
    const char* settings[][2] = {{"threads", "1"},
                                 {"autoinstall_known_extensions", "false"},
                                 {"autoload_known_extensions", "false"}};
    bool set = true;
    for (const auto& s : settings) set = set && db_.set_config(config, s[0], s[1]) == DuckDBSuccess;
    char* error = nullptr;
    const bool opened = set && db_.open_ext(nullptr, &database_, config, &error) == DuckDBSuccess;
    db_.destroy_config(&config);
    if (!opened) {
      why = std::string("DuckDB cannot start: ") + (error != nullptr ? error : "its settings");
      database_ = nullptr;
    }
    if (error != nullptr) db_.free(error);
    if (!opened) return false;
    if (db_.connect(database_, &connection_) != DuckDBSuccess) {
      connection_ = nullptr;
      why = "DuckDB cannot connect to its database";
      return false;
    }
    return true;
  }

  bool run(const std::string& sql, std::string& why) {
    duckdb_result result;
    const bool ok = db_.query(connection_, sql.c_str(), &result) == DuckDBSuccess;
    if (!ok) {
      const char* error = db_.result_error(&result);
      why = std::string("DuckDB cannot write the table: ") + (error != nullptr ? error : "");
    }
    db_.destroy_result(&result);
    return ok;
  }

  duckdb_appender appender(const char* table, std::string& why) {
    if (db_.appender_create(connection_, nullptr, table, &appender_) != DuckDBSuccess) {
      appender_fails(why);
      return nullptr;
    }
    return appender_;
  }

  bool appender_fails(std::string& why) {
    const char* error = appender_ != nullptr ? db_.appender_error(appender_) : nullptr;
    why = std::string("DuckDB cannot write the table: ") + (error != nullptr ? error : "");
    return false;
  }

 private:
  const duckdb_routines& db_;
  duckdb_database database_ = nullptr;
  duckdb_connection connection_ = nullptr;
  duckdb_appender appender_ = nullptr;
};

}  // namespace

bool write_parquet_table(int fd, const selection_table& table, std::string& why) {
  const char* unloaded = nullptr;
  const duckdb_routines* db = parquet::duckdb(unloaded);
  if (db == nullptr) {
    why = unloaded;
    return false;
  }
  database base(*db);
  if (!base.open(why)) return false;
  const std::vector<output_column> columns = table_columns(table);
  std::string create = "CREATE TABLE selection (";
  std::string metadata;
  for (std::size_t c = 0; c < columns.size(); ++c) {
    create += (c == 0 ? "\"" : ", \"") + columns[c].name + "\" " + sql_type(columns[c].kind);
    if (columns[c].unit != nullptr)
      metadata += (metadata.empty() ? "'unit:" : ", 'unit:") + columns[c].name + "': '" +
                  columns[c].unit + "'";
  }
  if (!base.run(create + ")", why)) return false;
  const duckdb_appender rows = base.appender("selection", why);
  if (rows == nullptr) return false;
  double offset[4];
  for (int j = 0; j < 4; ++j) offset[j] = colour_offset(j);
  for (std::int64_t k = 0; k < table.rows; ++k) {
    bool ok = true;
    for (const output_column& c : columns) {
      switch (c.value) {
        case column_value::catalogue: {
          const std::string& name = (*table.catalogues)[table.places->catalogue(k)];
          ok = db->append_varchar_length(rows, name.data(), name.size()) == DuckDBSuccess;
          break;
        }
        case column_value::number:
          ok = db->append_int64(rows, table.places->number(k)) == DuckDBSuccess;
          break;
        case column_value::id: {
          const std::string_view id = table.places->id(k);
          ok = db->append_varchar_length(rows, id.data(), id.size()) == DuckDBSuccess;
          break;
        }
        case column_value::colour:
          ok = db->append_double(rows, true_colour(*table.tables, k, c.index, table.avg, offset)) ==
               DuckDBSuccess;
          break;
        case column_value::error:
          ok = db->append_float(rows, table_error(table, k, c.index)) == DuckDBSuccess;
          break;
        case column_value::projection:
          ok = db->append_double(rows, table_projection(table, k, c.index)) == DuckDBSuccess;
          break;
      }
      if (!ok) return base.appender_fails(why);
    }
    if (db->appender_end_row(rows) != DuckDBSuccess) return base.appender_fails(why);
  }
  if (db->appender_close(rows) != DuckDBSuccess) return base.appender_fails(why);
  // Written through the descriptor's own name: the file is the temporary
  // one beside the table's final name, renamed with the run's other files.
  return base.run("COPY selection TO '/proc/self/fd/" + std::to_string(fd) +
                      "' (FORMAT parquet, USE_TMP_FILE false, KV_METADATA {" + metadata + "})",
                  why);
}
#else
bool write_parquet_table(int, const selection_table&, std::string& why) {
  const char* unloaded = nullptr;
  parquet::duckdb(unloaded);
  why = unloaded;
  return false;
}
#endif

}  // namespace hueprep
