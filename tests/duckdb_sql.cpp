// Runs SQL statements, one an argument, on an in-memory DuckDB database
// through the library hueprep loads: how the tests write their Parquet
// files and HATS trees (COPY ... TO ... (FORMAT parquet)). Exits 77, with
// the reason, when the library cannot be loaded; 1 when a statement fails.
#include <cstdio>

#include "hueprep/formats/parquet/duckdb_library.h"

int main(int argc, char** argv) {
  const char* why = nullptr;
  const hueprep::parquet::duckdb_routines* db = hueprep::parquet::duckdb(why);
  if (db == nullptr) {
    std::fprintf(stderr, "%s\n", why);
    return 77;
  }
#if HUEPREP_DUCKDB
  duckdb_database database;
  duckdb_connection connection;
  duckdb_config config;
  db->create_config(&config);
  db->set_config(config, "threads", "1");
  char* error = nullptr;
  if (db->open_ext(nullptr, &database, config, &error) != DuckDBSuccess) {
    std::fprintf(stderr, "%s\n", error != nullptr ? error : "DuckDB cannot start");
    return 1;
  }
  db->destroy_config(&config);
  db->connect(database, &connection);
  int status = 0;
  for (int k = 1; k < argc && status == 0; ++k) {
    duckdb_result result;
    if (db->query(connection, argv[k], &result) != DuckDBSuccess) {
      std::fprintf(stderr, "%s\n%s\n", argv[k], db->result_error(&result));
      status = 1;
    }
    db->destroy_result(&result);
  }
  db->disconnect(&connection);
  db->close(&database);
  return status;
#else
  static_cast<void>(argc);
  static_cast<void>(argv);
  return 77;
#endif
}
